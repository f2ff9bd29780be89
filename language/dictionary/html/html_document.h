#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skl::dictionary {

// A fetched web page read with libxml2's forgiving HTML parser, queried the
// way the dictionary engines read their result pages: elements by class names
// (every listed class must be present) and by identifier, in document order.
// Text goes in and out as UTF-8. No Qt, so that the sanitizer build runs it
// on hostile pages.
class HtmlDocument {
public:
    // An opaque element of this document; valid while the document lives.
    struct Element {
        void* node = nullptr;
        bool isNull() const { return node == nullptr; }
    };

    HtmlDocument() = default;
    ~HtmlDocument();
    HtmlDocument(HtmlDocument&& other) noexcept;
    HtmlDocument& operator=(HtmlDocument&& other) noexcept;
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;

    // A page libxml2 cannot make anything of gives an invalid document whose
    // queries find nothing.
    static HtmlDocument parse(std::string_view html);
    bool isValid() const { return m_doc != nullptr; }

    // "a b" finds elements that carry both classes. Names other than letters,
    // digits, "-" and "_" find nothing.
    std::vector<Element> elementsByClassName(std::string_view classNames) const;
    Element firstElementByClassName(std::string_view classNames) const;
    Element elementById(std::string_view identifier) const;

    // The markup of the element's children, as the page would serialise it.
    std::string innerHtml(Element element) const;
    // The text of the element and everything below it.
    std::string textContent(Element element) const;

private:
    std::vector<Element> evaluate(const std::string& xpath) const;
    void* m_doc = nullptr;
};

}  // namespace skl::dictionary
