/*
 * Wraps a libxml2 tree and turns class and identifier lookups into XPath queries on it. parse()
 * builds the tree, which one object owns and frees; a move hands it over and leaves the source
 * empty. The lookups check the names, build the XPath and pass it to evaluate(), which gives back
 * bare pointers into the tree for innerHtml() and textContent() to read. With a null m_doc these
 * methods give empty results.
 */
#include "language/dictionary/html/html_document.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xpath.h>

#include <climits>

namespace skl::dictionary {

namespace {

// Names are pasted between single quotes in an XPath string, so a quote let through here would end
// the literal and change the query. Non-ASCII letters are refused too.
bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

htmlDocPtr doc(void* p) {
    return static_cast<htmlDocPtr>(p);
}

}  // namespace

HtmlDocument::~HtmlDocument() {
    if (m_doc) xmlFreeDoc(doc(m_doc));
}

HtmlDocument::HtmlDocument(HtmlDocument&& other) noexcept : m_doc(other.m_doc) {
    other.m_doc = nullptr;
}

HtmlDocument& HtmlDocument::operator=(HtmlDocument&& other) noexcept {
    // Without this test a self-move would free the tree and leave the object empty.
    if (this != &other) {
        if (m_doc) xmlFreeDoc(doc(m_doc));
        m_doc = other.m_doc;
        other.m_doc = nullptr;
    }
    return *this;
}

HtmlDocument HtmlDocument::parse(std::string_view html) {
    HtmlDocument result;
    // libxml2 takes the length as an int, so a longer page is refused before the cast could change
    // its value.
    if (html.empty() || html.size() > static_cast<size_t>(INT_MAX)) return result;
    result.m_doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    return result;
}

std::vector<HtmlDocument::Element> HtmlDocument::evaluate(const std::string& xpath) const {
    std::vector<Element> found;
    if (!m_doc) return found;
    xmlXPathContextPtr context = xmlXPathNewContext(doc(m_doc));
    if (!context) return found;
    xmlXPathObjectPtr object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context);
    // A failed evaluation gives a null object and leaves the list empty. The nodes belong to the
    // document tree, so their pointers stay good after the XPath object is freed.
    if (object && object->nodesetval) {
        for (int i = 0; i < object->nodesetval->nodeNr; ++i) found.push_back({object->nodesetval->nodeTab[i]});
    }
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(context);
    return found;
}

std::vector<HtmlDocument::Element> HtmlDocument::elementsByClassName(std::string_view classNames) const {
    std::string tests;
    size_t position = 0;
    while (position < classNames.size()) {
        // For "a", two spaces, "b", the second space yields an empty name, which is skipped. After
        // the last name position lies past the end and the loop stops.
        const size_t end = std::min(classNames.find(' ', position), classNames.size());
        const std::string_view name = classNames.substr(position, end - position);
        position = end + 1;
        if (name.empty()) continue;
        if (!isPlainName(name)) return {};
        if (!tests.empty()) tests += " and ";
        // The spaces around both sides make this a whole-word match: " note " is found in " x note
        // " but not in " footnote ". normalize-space first turns tabs and runs of spaces in the
        // attribute into single spaces.
        tests += "contains(concat(' ', normalize-space(@class), ' '), ' " + std::string(name) + " ')";
    }
    if (tests.empty()) return {};
    return evaluate("//*[" + tests + "]");
}

HtmlDocument::Element HtmlDocument::firstElementByClassName(std::string_view classNames) const {
    const std::vector<Element> all = elementsByClassName(classNames);
    return all.empty() ? Element{} : all.front();
}

HtmlDocument::Element HtmlDocument::elementById(std::string_view identifier) const {
    if (!isPlainName(identifier)) return {};
    const std::vector<Element> all = evaluate("//*[@id='" + std::string(identifier) + "']");
    return all.empty() ? Element{} : all.front();
}

std::string HtmlDocument::innerHtml(Element element) const {
    if (!m_doc || element.isNull()) return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) return {};
    for (xmlNodePtr child = static_cast<xmlNodePtr>(element.node)->children; child; child = child->next)
        htmlNodeDump(buffer, doc(m_doc), child);
    std::string html(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return html;
}

std::string HtmlDocument::textContent(Element element) const {
    if (!m_doc || element.isNull()) return {};
    xmlChar* content = xmlNodeGetContent(static_cast<xmlNodePtr>(element.node));
    if (!content) return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

}  // namespace skl::dictionary
