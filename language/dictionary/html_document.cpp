/*
 * Reads a web page into a libxml2 tree and answers queries on it with Qt strings and lists. Class
 * names and identifiers become XPath text in elementsByClassName() and elementById(), evaluate()
 * runs it as UTF-8, and the nodes found can be passed to innerHtml() and textContent() of the same
 * document. The tree is freed by its owner's destructor or when another is moved in, which ends
 * the life of its elements.
 */
#include "html_document.h"

#include <QRegularExpression>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/xpath.h>

namespace {

// Keeps quotes and brackets out of the XPath built from the name. An empty name fails as well,
// because the pattern needs at least one character. The expression is static so that it is
// compiled once.
bool isPlainName(const QString& name) {
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return kName.match(name).hasMatch();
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
    if (this != &other) {
        if (m_doc) xmlFreeDoc(doc(m_doc));
        m_doc = other.m_doc;
        other.m_doc = nullptr;
    }
    return *this;
}

HtmlDocument HtmlDocument::parse(const QByteArray& html) {
    HtmlDocument result;
    if (html.isEmpty()) return result;
    // The encoding given here overrides what the page declares. The flags keep what can be made of
    // broken markup, silence libxml2's messages and forbid network access.
    result.m_doc = htmlReadMemory(html.constData(), html.size(), nullptr, "UTF-8",
                                  HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    return result;
}

QList<HtmlDocument::Element> HtmlDocument::evaluate(const QByteArray& xpath) const {
    QList<Element> found;
    if (!m_doc) return found;
    xmlXPathContextPtr context = xmlXPathNewContext(doc(m_doc));
    if (!context) return found;
    xmlXPathObjectPtr object = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.constData()), context);
    if (object && object->nodesetval) {
        for (int i = 0; i < object->nodesetval->nodeNr; ++i) found.append({object->nodesetval->nodeTab[i]});
    }
    // Accepts the null object of a failed evaluation. The object goes before its context, and
    // neither owns the element nodes just collected.
    xmlXPathFreeObject(object);
    xmlXPathFreeContext(context);
    return found;
}

QList<HtmlDocument::Element> HtmlDocument::elementsByClassName(const QString& classNames) const {
    const QStringList names = classNames.split(' ', Qt::SkipEmptyParts);
    if (names.isEmpty()) return {};
    QStringList tests;
    for (const QString& name : names) {
        if (!isPlainName(name)) return {};
        tests << QStringLiteral("contains(concat(' ', normalize-space(@class), ' '), ' %1 ')").arg(name);
    }
    return evaluate(QStringLiteral("//*[%1]").arg(tests.join(QStringLiteral(" and "))).toUtf8());
}

HtmlDocument::Element HtmlDocument::firstElementByClassName(const QString& classNames) const {
    const QList<Element> all = elementsByClassName(classNames);
    return all.isEmpty() ? Element{} : all.first();
}

HtmlDocument::Element HtmlDocument::elementById(const QString& identifier) const {
    if (!isPlainName(identifier)) return {};
    const QList<Element> all = evaluate(QStringLiteral("//*[@id='%1']").arg(identifier).toUtf8());
    // If several elements share the identifier, the first one found is taken.
    return all.isEmpty() ? Element{} : all.first();
}

QString HtmlDocument::innerHtml(Element element) const {
    if (!m_doc || element.isNull()) return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) return {};
    // Dumping the children one after another into the same buffer leaves out the element's own
    // tags.
    for (xmlNodePtr child = static_cast<xmlNodePtr>(element.node)->children; child; child = child->next)
        htmlNodeDump(buffer, doc(m_doc), child);
    // The bytes belong to the buffer, so they are converted before it is freed.
    QString html = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return html;
}

QString HtmlDocument::textContent(Element element) const {
    if (!m_doc || element.isNull()) return {};
    // libxml2 allocates this string for the caller, who must release it with xmlFree after the
    // conversion.
    xmlChar* content = xmlNodeGetContent(static_cast<xmlNodePtr>(element.node));
    if (!content) return QString();
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}
