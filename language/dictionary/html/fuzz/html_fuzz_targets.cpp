/*
 * Splits a fuzz input into a query and a page, parses the page and runs the document's class,
 * identifier, markup and text readers over it. Fixed names are tried first, then the query taken
 * from the input. The strings read are thrown away, since only running the code matters.
 */
#include "language/dictionary/html/fuzz/html_fuzz_targets.h"

#include <string>
#include <string_view>

#include "language/dictionary/html/html_document.h"

namespace skl::dictionary {
namespace {

void Read(const HtmlDocument& document, HtmlDocument::Element element) {
    if (element.isNull()) return;
    (void)document.innerHtml(element);
    (void)document.textContent(element);
}

}  // namespace

int FuzzResultPage(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Input "ab", newline, "xyz" gives query "ab" and page "xyz". Without a newline the query is
    // empty and finds nothing.
    const size_t newline = input.find('\n');
    const std::string_view query = newline == std::string_view::npos ? std::string_view() : input.substr(0, newline);
    const std::string_view page = newline == std::string_view::npos ? input : input.substr(newline + 1);

    const HtmlDocument document = HtmlDocument::parse(page);
    int elements = 0;
    for (const HtmlDocument::Element& element :
         document.elementsByClassName("ordinary-output target-output clearfix")) {
        // Nested matches each serialise their shared subtree again, so at most 32 are read to
        // bound the time one input takes.
        if (++elements > 32) break;
        Read(document, element);
    }
    Read(document, document.firstElementByClassName("output-mod dictionary-wrap"));
    Read(document, document.elementById("transDetails"));
    Read(document, document.firstElementByClassName("gt-cd-c"));
    Read(document, document.firstElementByClassName("gt-cc"));
    elements = 0;
    for (const HtmlDocument::Element& element : document.elementsByClassName(query)) {
        if (++elements > 32) break;
        Read(document, element);
    }
    Read(document, document.elementById(query));
    return 0;
}

}  // namespace skl::dictionary
