#pragma once

// The result record of the facade's phrase calls: the recognised phrase and
// its rectangle (pixels of the recognised image, origin top-left, y down).

#include <QRectF>
#include <QString>
#include <QVariantMap>

namespace skl::app {

class QXPhraseInfo {
public:
    // No string (a null QString) and the zero rectangle.
    QXPhraseInfo() = default;
    QXPhraseInfo(const QString& string, const QRectF& rect);

    // From the property-list form: the string under "phraseString" (null
    // when missing) and the rectangle read from the text under "phraseRect"
    // (the zero rectangle when missing or unreadable).
    static QXPhraseInfo initWithSerialization(const QVariantMap& serialization);
    // "phraseString" -> the string, "phraseRect" -> the rectangle as text
    // "{{x, y}, {w, h}}". An info without a string writes no "phraseString"
    // entry, so that reading it back gives an info without a string again.
    QVariantMap serialize() const;

    const QString& phraseString() const { return m_phraseString; }
    void setPhraseString(const QString& string) { m_phraseString = string; }
    QRectF phraseRect() const { return m_phraseRect; }
    void setPhraseRect(const QRectF& rect) { m_phraseRect = rect; }

    // True for the same object, else isEqualToQXPhraseInfo.
    bool isEqual(const QXPhraseInfo* other) const;
    // Rectangles with exactly the same origin and size, and this info's
    // string present and equal to the other's. Two infos without strings are
    // therefore unequal unless they are one object.
    bool isEqualToQXPhraseInfo(const QXPhraseInfo* other) const;
    bool operator==(const QXPhraseInfo& other) const { return isEqual(&other); }

    // "x:%.1f y:%.1f w:%.1f h:%.1f (Phrase:<string>)"; "(null)" without a string.
    QString description() const;
    QString debugDescription() const { return description(); }

    // The rectangle's text form "{{x, y}, {w, h}}" (shortest exact digits)
    // and its reading; the zero rectangle for text of any other shape.
    static QString stringFromRect(const QRectF& rect);
    static QRectF rectFromString(const QString& text);

private:
    QString m_phraseString;
    QRectF m_phraseRect;
};

}  // namespace skl::app
