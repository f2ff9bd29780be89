#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// A fetched web page read with libxml2's forgiving HTML parser, queried the
// way the engines read their result pages: elements by class names (every
// listed class must be present) and by identifier, in document order.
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

    // Parses UTF-8 HTML; a page libxml2 cannot make anything of gives an
    // invalid document whose queries find nothing.
    static HtmlDocument parse(const QByteArray& html);
    bool isValid() const { return m_doc != nullptr; }

    // "a b" finds elements that carry both classes. Names other than letters,
    // digits, "-" and "_" find nothing.
    QList<Element> elementsByClassName(const QString& classNames) const;
    Element firstElementByClassName(const QString& classNames) const;
    Element elementById(const QString& identifier) const;

    // The markup of the element's children, as the page would serialise it.
    QString innerHtml(Element element) const;
    // The text of the element and everything below it.
    QString textContent(Element element) const;

private:
    QList<Element> evaluate(const QByteArray& xpath) const;
    void* m_doc = nullptr;
};
