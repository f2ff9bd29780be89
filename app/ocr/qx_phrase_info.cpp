/*
 * Converts a recognised phrase and its rectangle to a property map and back, and compares and
 * prints such records. Serializing writes the rectangle with stringFromRect and
 * initWithSerialization reads it with rectFromString, so a change to the text form has to be made
 * in both. Unreadable input yields a null string or a zero rectangle instead of an error.
 */
#include "app/ocr/qx_phrase_info.h"

#include <QLocale>
#include <QRegularExpression>

namespace skl::app {

namespace {

const QString kPhraseStringKey = QStringLiteral("phraseString");
const QString kPhraseRectKey = QStringLiteral("phraseRect");

// Writes the fewest digits that still read back as the same double, so 0.1 becomes "0.1" and a
// finite rectangle compares equal after a round trip.
QString NumberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QXPhraseInfo::QXPhraseInfo(const QString& string, const QRectF& rect) : m_phraseString(string), m_phraseRect(rect) {}

QXPhraseInfo QXPhraseInfo::initWithSerialization(const QVariantMap& serialization) {
    const QVariant string = serialization.value(kPhraseStringKey);
    const QVariant rect = serialization.value(kPhraseRectKey);
    // The type is tested because QVariant would convert otherwise: a number 5 stored as the phrase
    // gives a null string, not "5".
    return QXPhraseInfo(string.typeId() == QMetaType::QString ? string.toString() : QString(),
                        rect.typeId() == QMetaType::QString ? rectFromString(rect.toString()) : QRectF());
}

QVariantMap QXPhraseInfo::serialize() const {
    QVariantMap map;
    if (!m_phraseString.isNull()) map.insert(kPhraseStringKey, m_phraseString);
    map.insert(kPhraseRectKey, stringFromRect(m_phraseRect));
    return map;
}

bool QXPhraseInfo::isEqual(const QXPhraseInfo* other) const {
    return other == this || isEqualToQXPhraseInfo(other);
}

bool QXPhraseInfo::isEqualToQXPhraseInfo(const QXPhraseInfo* other) const {
    if (other == nullptr) return false;
    // Exact values: QRectF's own comparison is fuzzy.
    const QRectF a = m_phraseRect;
    const QRectF b = other->m_phraseRect;
    if (a.x() != b.x() || a.y() != b.y() || a.width() != b.width() || a.height() != b.height()) return false;
    // QString treats two null strings as equal, so the null test is what keeps records without a
    // phrase unequal.
    return !m_phraseString.isNull() && m_phraseString == other->m_phraseString;
}

QString QXPhraseInfo::description() const {
    return QString::asprintf("x:%.1f y:%.1f w:%.1f h:%.1f (Phrase:", m_phraseRect.x(), m_phraseRect.y(),
                             m_phraseRect.width(), m_phraseRect.height()) +
           (m_phraseString.isNull() ? QStringLiteral("(null)") : m_phraseString) + QLatin1Char(')');
}

QString QXPhraseInfo::stringFromRect(const QRectF& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(NumberText(rect.x()), NumberText(rect.y()), NumberText(rect.width()), NumberText(rect.height()));
}

QRectF QXPhraseInfo::rectFromString(const QString& text) {
    static const QRegularExpression kForm(QStringLiteral(
        R"(^\s*\{\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*,\s*\{\s*([^,{}\s]+)\s*,\s*([^,{}\s]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = kForm.match(text);
    if (!match.hasMatch()) return {};
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        if (!ok) return {};
    }
    return {values[0], values[1], values[2], values[3]};
}

}  // namespace skl::app
