#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <limits>

namespace skl::foundation {

class QXSettingsController;

// A range of indexes: location and length.
struct QXRange {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const QXRange&, const QXRange&) = default;
};

// The not-found index: the largest signed 64-bit value.
inline constexpr qsizetype kQXNotFound = std::numeric_limits<qint64>::max();

// Small string operations shared by every subsystem. Strings are UTF-16; the
// "UTF32" indexes count composed character sequences (a base character with
// its marks, or a surrogate pair, is one), the "UTF8" ones UTF-16 units.
namespace QXString {

// Text clean-up.
QString stringByStrippingHTMLTags(const QString& text);
QString stringReplacingHtmlSpecialCharacters(const QString& text);
QString stringReplacingInvlidFileNameCharacters(const QString& text);
QString stringByTrimmingUnvisibleChar(const QString& text);
QString stringByReplacingNewLine(const QString& text);

// Tests on a string (false for an empty string); any one unit suffices.
bool isCJK(const QString& text);
bool isThai(const QString& text);
bool hasKorean(const QString& text);
bool hasInvalidCharacter(const QString& text);
bool hasJapanese(const QString& text);
// The whole string matches.
bool isEmail(const QString& text);
bool isGUID(const QString& text);
bool isURL(const QString& text);

// Tests on one UTF-16 unit.
bool isAlphabetCharacter(char16_t c);
bool isCJKCharacter(char16_t c);
bool isThaiCharacter(char16_t c);
bool isKoreanCharacter(char16_t c);
bool isInvalidCharacter(char16_t c);
bool isSymbolCharacter(char16_t c);

// Width options: 1 letters and digits, 2 all other signs and the space.
enum ShapeOption : unsigned { kShapeAlphanumeric = 1, kShapeSymbols = 2 };
// Each returns a null string for an empty text, the text itself when no
// unit changed, else a new text of the same length.
QString semiShapedStringWithOptions(const QString& text, unsigned options);
QString fullShapedStringWithOptions(const QString& text, unsigned options);
QString hiraganaString(const QString& text);
QString katakanaString(const QString& text);

// Numbers, data and identifiers.
QString GUID();  // 36 lower-case characters
QByteArray hexToData(const QString& text);
QString stringWithData(const QByteArray& data);  // "%02X" per byte
QString stringWithInteger(qint64 value);
QString stringWithPoint(const QPointF& point);
QString stringWithSize(const QSizeF& size);
QString stringWithRect(const QRectF& rect);
qsizetype countOccurencesOf_options(const QString& text, const QString& part, Qt::CaseSensitivity cs);
// Case-insensitive, literal, with a forced order between texts equal but for case: -1, 0 or 1.
int unicodeCompare(const QString& a, const QString& b);

// Composed characters.
qsizetype characterCount(const QString& text);
QXRange rangeOfStringAtUTF32Index(const QString& text, qsizetype index);
QXRange utf8RangeFromUTF32Range(const QString& text, const QXRange& range);
QString substringWithUTF32Range(const QString& text, const QXRange& range);
qsizetype utf32IndexFromUTF8Index(const QString& text, qsizetype index);
QString swapedStringFromIndex_toIndex(const QString& text, qsizetype from, qsizetype to);

// Collections.
qsizetype indexOfString(const QStringList& array, const QString& text);

}  // namespace QXString

// The application's own ordered list of preferred languages ("AppleLanguages"
// in the settings store), over the user's system list.
namespace QXPreferredLanguages {

inline const QString kKey = QStringLiteral("AppleLanguages");

QStringList languages(QXSettingsController& store, const QStringList& systemLanguages);
// Moves the language to the front of the list, or makes it the whole list.
void setAppLanguage(const QString& language, QXSettingsController& store, const QStringList& systemLanguages);
// Drops the application's own list; with three or more system languages,
// brings the given one from index 2 or later to index 1 and stores the result.
void fixPrefferedLanguagesWithDefaultLanguage(const QString& language, QXSettingsController& store,
                                              const QStringList& systemLanguages);

}  // namespace QXPreferredLanguages

}  // namespace skl::foundation
