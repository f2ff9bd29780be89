/*
 * Cleans up, tests, converts and measures UTF-16 text, and maintains the application's
 * preferred-language list. A few private helpers carry the shared work: one applies a conversion
 * unit by unit, one lifts a test on a single unit to a whole string, and one splits text into
 * composed characters, on which the index functions are built. The string functions return new
 * values and leave their arguments alone, while the language functions read and write the settings
 * store passed in by the caller.
 */
#include "foundation/helpers/string_additions.h"

#include "foundation/settings/settings_controller.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <syslog.h>
#include <algorithm>

namespace skl::foundation {

namespace {

bool inRange(char16_t c, char16_t lo, char16_t hi) {
    return c >= lo && c <= hi;
}

// Applies a unit-for-unit conversion: null for an empty text, the text
// itself when nothing changed.
template <typename F>
QString convertUnits(const QString& text, F convert) {
    if (text.isEmpty()) return {};
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t before = text.at(i).unicode();
        const char16_t after = convert(before);
        if (after == before) continue;
        // The copy is made at the first unit that changes. Until then out stays null, which also
        // tells the return below that the original can be handed back.
        if (out.isNull()) out = QString(text.constData(), text.size());
        out[i] = QChar(after);
    }
    return out.isNull() ? text : out;
}

template <typename F>
bool anyUnit(const QString& text, F test) {
    for (const QChar c : text) {
        if (test(c.unicode())) return true;
    }
    return false;
}

// Anchoring makes the pattern cover the whole text, so an address inside a longer sentence doesn't
// count as a match.
bool wholeMatch(const QString& text, const QString& pattern) {
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// The UTF-16 ranges of the composed characters.
QList<QXRange> composedRanges(const QString& text) {
    // The ranges are in order, without gaps, and together cover the text. For "e", a combining
    // accent and "a" they are {0, 2} and {2, 1}; an empty text gives an empty list.
    QList<QXRange> ranges;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        if (next > start) ranges << QXRange{start, next - start};
        start = next;
    }
    return ranges;
}

QString rangeText(const QXRange& r) {
    return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
}

}  // namespace

namespace QXString {

QString stringByStrippingHTMLTags(const QString& text) {
    // At least one character is needed between the brackets, so "<>" stays, as does a "<" that is
    // never closed. Anything else between them counts as a tag: "a<b c>d" becomes "ad".
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QString out = text;
    for (QRegularExpressionMatch m = tag.match(out); m.hasMatch(); m = tag.match(out)) {
        out.remove(m.capturedStart(), m.capturedLength());
    }
    return out;
}

QString stringReplacingHtmlSpecialCharacters(const QString& text) {
    struct Entity {
        const char* named;
        const char* numeric;
        char16_t character;
    };
    // Some entities turn into a plain ASCII sign: "&ndash;" gives "-", while "&mdash;" keeps its
    // own character.
    static constexpr Entity kEntities[] = {
        {"&quot;", "&#34;", u'"'},      {"&amp;", "&#38;", u'&'},        {"&apos;", "&#39;", u'\''},
        {"&lt;", "&#60;", u'<'},        {"&gt;", "&#62;", u'>'},         {"&nbsp;", "&#160;", u' '},
        {"&copy;", "&#169;", 0x00A9},   {"&reg;", "&#174;", 0x00AE},     {"&circ;", "&#710;", u'^'},
        {"&tilde;", "&#732;", u'~'},    {"&ndash;", "&#8211;", u'-'},    {"&mdash;", "&#8212;", 0x2014},
        {"&lsquo;", "&#8216;", 0x2018}, {"&rsquo;", "&#8217;", 0x2019},  {"&sbquo;", "&#8218;", 0x201A},
        {"&ldquo;", "&#8220;", 0x201C}, {"&rdquo;", "&#8221;", 0x201D},  {"&euro;", "&#8364;", 0x20AC},
        {"&trade;", "&#8482;", 0x2122}, {"&permil;", "&#8240;", 0x2030},
    };
    // "&amp;" goes last among the named forms, so an escaped named entity
    // ("&amp;lt;") comes out as its text ("&lt;") instead of being decoded
    // twice; escaped numeric entities are still decoded twice, as before.
    QString out = text;
    for (const Entity& e : kEntities) {
        if (e.character != u'&') out.replace(QLatin1String(e.named), QString(QChar(e.character)));
    }
    out.replace(QLatin1String("&amp;"), QStringLiteral("&"));
    // The numeric forms come after all named ones, so "&#38;lt;" ends as "&lt;" and is not decoded
    // further.
    for (const Entity& e : kEntities) out.replace(QLatin1String(e.numeric), QString(QChar(e.character)));
    return out;
}

QString stringReplacingInvlidFileNameCharacters(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Each forbidden character is replaced one for one, so the length stays, but different
        // names can end up equal: "a:b" and "a?b" both give "a_b".
        if (QStringLiteral("\\:*?\"<>|/").contains(c)) c = u'_';
    }
    return out;
}

QString stringByTrimmingUnvisibleChar(const QString& text) {
    return text.trimmed();
}

QString stringByReplacingNewLine(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Each unit is replaced separately, so a "\r\n" pair becomes two spaces.
        if (c == u'\r' || c == u'\n') c = u' ';
    }
    return out;
}

bool isCJK(const QString& text) {
    return anyUnit(text, isCJKCharacter);
}
bool isThai(const QString& text) {
    return anyUnit(text, isThaiCharacter);
}
bool hasKorean(const QString& text) {
    return anyUnit(text, isKoreanCharacter);
}
bool hasInvalidCharacter(const QString& text) {
    return anyUnit(text, isInvalidCharacter);
}
bool hasJapanese(const QString& text) {
    // Covers the hiragana and katakana blocks only; a text written purely in kanji gives false.
    return anyUnit(text, [](char16_t c) { return inRange(c, 0x3040, 0x30FF); });
}

bool isEmail(const QString& text) {
    return wholeMatch(text, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{1,23}"));
}

bool isGUID(const QString& text) {
    return wholeMatch(text,
                      QStringLiteral("^(\\{){0,1}[0-9a-fA-F]{8}\\-[0-9a-fA-F]{4}\\-[0-9a-fA-F]{4}\\-[0-9a-fA-F]{4}"
                                     "\\-[0-9a-fA-F]{12}(\\}){0,1}$"));
}

bool isURL(const QString& text) {
    return wholeMatch(text,
                      QStringLiteral("(http|https)://((\\w)*|([0-9]*)|([-|_])*)+([\\.|/]((\\w)*|([0-9]*)|([-|_])*))+"
                                     "(:[0-9]+)?(/|/([\\w#!:\\.\\?\\+=&%@!\\-\\/\\(\\)]+))?"));
}

bool isAlphabetCharacter(char16_t c) {
    return inRange(c, u'1', u'9') || inRange(c, u'A', u'Z') || inRange(c, u'a', u'z');
}

// Kana and Korean ranges are included, so each unit accepted by isKoreanCharacter is accepted here
// too. Characters stored as surrogate pairs are not, since surrogates lie outside these ranges.
bool isCJKCharacter(char16_t c) {
    return inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3040, 0x318F) || inRange(c, 0x31F0, 0x31FF) ||
           inRange(c, 0x3400, 0x4DB5) || inRange(c, 0x4E00, 0x9FBB) || inRange(c, 0xAC00, 0xD7AF) ||
           inRange(c, 0xF900, 0xFA2D) || inRange(c, 0xFA30, 0xFA6A) || inRange(c, 0xFA70, 0xFAD9) ||
           inRange(c, 0xFF66, 0xFF9D) || inRange(c, 0xFFA1, 0xFFDC);
}

bool isThaiCharacter(char16_t c) {
    return inRange(c, 0x0E00, 0x0E7F);
}

bool isKoreanCharacter(char16_t c) {
    return inRange(c, 0x1100, 0x11FF) || inRange(c, 0x3130, 0x318F) || inRange(c, 0xAC00, 0xD7AF);
}

bool isInvalidCharacter(char16_t c) {
    return c == 0xFFFF;
}

bool isSymbolCharacter(char16_t c) {
    return inRange(c, 0x0020, 0x002F) || inRange(c, 0x003A, 0x0040) || inRange(c, 0x005B, 0x0060) ||
           inRange(c, 0x007B, 0x007E) || inRange(c, 0x3001, 0x301F) || inRange(c, 0xFE10, 0xFE19) ||
           inRange(c, 0xFE30, 0xFE6B) || inRange(c, 0xFF01, 0xFF0F) || inRange(c, 0xFF1A, 0xFF20) ||
           inRange(c, 0xFF3B, 0xFF40) || inRange(c, 0xFF5B, 0xFF65) || inRange(c, 0xFFE9, 0xFFEE);
}

// The full-width forms U+FF01 to U+FF5E lie 0xFEE0 above ASCII 0x21 to 0x7E, so U+FF21 becomes
// 0x41, "A". The wide space U+3000 is outside that block and needs its own case. Units whose
// option bit is not set are kept.
QString semiShapedStringWithOptions(const QString& text, unsigned options) {
    return convertUnits(text, [options](char16_t c) -> char16_t {
        if (c == 0x3000) return (options & kShapeSymbols) ? u' ' : c;
        if (!inRange(c, 0xFF01, 0xFF5E)) return c;
        const bool alphanumeric =
            inRange(c, 0xFF10, 0xFF19) || inRange(c, 0xFF21, 0xFF3A) || inRange(c, 0xFF41, 0xFF5A);
        const unsigned needed = alphanumeric ? kShapeAlphanumeric : kShapeSymbols;
        return (options & needed) ? char16_t(c - 0xFEE0) : c;
    });
}

// The reverse of semiShapedStringWithOptions: "A", 0x41, becomes U+FF21. The space lies just below
// the shifted range and is mapped to U+3000 separately.
QString fullShapedStringWithOptions(const QString& text, unsigned options) {
    return convertUnits(text, [options](char16_t c) -> char16_t {
        if (c == u' ') return (options & kShapeSymbols) ? char16_t(0x3000) : c;
        if (!inRange(c, 0x21, 0x7E)) return c;
        const bool alphanumeric = inRange(c, u'0', u'9') || inRange(c, u'A', u'Z') || inRange(c, u'a', u'z');
        const unsigned needed = alphanumeric ? kShapeAlphanumeric : kShapeSymbols;
        return (options & needed) ? char16_t(c + 0xFEE0) : c;
    });
}

QString hiraganaString(const QString& text) {
    // The two kana blocks run parallel, 0x60 apart: U+30AB becomes U+304B. Marks outside the
    // range, such as the long-vowel sign U+30FC, are kept.
    return convertUnits(text, [](char16_t c) { return inRange(c, 0x30A1, 0x30F6) ? char16_t(c - 0x60) : c; });
}

QString katakanaString(const QString& text) {
    return convertUnits(text, [](char16_t c) { return inRange(c, 0x3041, 0x3096) ? char16_t(c + 0x60) : c; });
}

QString GUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QByteArray hexToData(const QString& text) {
    QByteArray out;
    // Only full pairs are read, so an odd last digit is dropped: "4A6" gives the single byte 0x4A.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        // A pair is read like strtol: leading hexadecimal digits, 0 when none.
        bool ok = false;
        int value = text.mid(i, 2).toInt(&ok, 16);
        // When the pair fails as a whole, its first digit alone may still count: "4G" gives 0x04,
        // "G1" gives 0x00.
        if (!ok) value = text.mid(i, 1).toInt(&ok, 16);
        out.append(char(ok ? value : 0));
    }
    return out;
}

QString stringWithData(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}
QString stringWithInteger(qint64 value) {
    return QString::number(value);
}
QString stringWithPoint(const QPointF& p) {
    return QString::asprintf("(x:%f y:%f)", p.x(), p.y());
}
QString stringWithSize(const QSizeF& s) {
    return QString::asprintf("(w:%f h:%f)", s.width(), s.height());
}
QString stringWithRect(const QRectF& r) {
    return QString::asprintf("(x:%f y:%f w:%f h:%f)", r.x(), r.y(), r.width(), r.height());
}

qsizetype countOccurencesOf_options(const QString& text, const QString& part, Qt::CaseSensitivity cs) {
    // An empty part would be found again at the same place, and the loop below would never end.
    if (part.isEmpty()) return 0;
    qsizetype count = 0;
    // The search resumes behind each hit, so overlapping hits are not counted: "aa" occurs twice
    // in "aaaa".
    for (qsizetype at = text.indexOf(part, 0, cs); at >= 0; at = text.indexOf(part, at + part.size(), cs)) ++count;
    return count;
}

int unicodeCompare(const QString& a, const QString& b) {
    int result = QString::compare(a, b, Qt::CaseInsensitive);
    // Only texts that differ in nothing but case get here: "a" against "A" gives 1, because "a"
    // has the higher code.
    if (result == 0) result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

qsizetype characterCount(const QString& text) {
    return composedRanges(text).size();
}

QXRange rangeOfStringAtUTF32Index(const QString& text, qsizetype index) {
    const QList<QXRange> ranges = composedRanges(text);
    if (index < 0 || index >= ranges.size()) return {kQXNotFound, 0};
    return ranges[index];
}

// Finds the start as the end of the preceding character and the length from the end of the last
// one. With "e", a combining accent and "a", {1, 1} becomes {2, 1}. Location and length must not
// be negative, as only the upper end is clamped to the text.
QXRange utf8RangeFromUTF32Range(const QString& text, const QXRange& range) {
    const QList<QXRange> ranges = composedRanges(text);
    auto endOf = [&](qsizetype character) {
        // Past the end: the end of the text.
        if (character >= ranges.size()) return text.size();
        return ranges[character].location + ranges[character].length;
    };
    QXRange out;
    if (range.location != 0) {
        out.location = endOf(range.location - 1);
        syslog(LOG_DEBUG, "utf8Location:%td tempRange:%s", ptrdiff_t(out.location), qPrintable(rangeText(range)));
    }
    if (range.length != 0) {
        out.length = endOf(range.location + range.length - 1) - out.location;
        syslog(LOG_DEBUG, "utf8Length:%td tempRange:%s", ptrdiff_t(out.length), qPrintable(rangeText(range)));
    }
    return out;
}

QString substringWithUTF32Range(const QString& text, const QXRange& range) {
    const QXRange units = utf8RangeFromUTF32Range(text, range);
    return text.mid(units.location, units.length);
}

// Thai characters count one per unit, others one per composed character. In a two-unit Thai
// character, index 1 gives 1; in "e" with a combining accent it gives 0. Results can therefore
// differ from the indexes used by rangeOfStringAtUTF32Index. An index outside the text gives -1,
// not kQXNotFound.
qsizetype utf32IndexFromUTF8Index(const QString& text, qsizetype index) {
    qsizetype counted = 0;
    for (const QXRange& r : composedRanges(text)) {
        const bool thai = isThai(text.mid(r.location, r.length));
        if (index >= r.location && index < r.location + r.length)
            return thai ? counted + (index - r.location) : counted;
        counted += thai ? r.length : 1;
    }
    return -1;
}

QString swapedStringFromIndex_toIndex(const QString& text, qsizetype from, qsizetype to) {
    const QList<QXRange> ranges = composedRanges(text);
    // Both indexes count composed characters, so marks move with their base. An index out of range
    // gives a null string, which also covers empty text.
    if (from < 0 || to < 0 || from >= ranges.size() || to >= ranges.size()) return {};
    QStringList parts;
    for (const QXRange& r : ranges) parts << text.mid(r.location, r.length);
    std::swap(parts[from], parts[to]);
    return parts.join(QString());
}

qsizetype indexOfString(const QStringList& array, const QString& text) {
    const qsizetype at = array.indexOf(text);
    return at < 0 ? kQXNotFound : at;
}

}  // namespace QXString

namespace QXPreferredLanguages {

QStringList languages(QXSettingsController& store, const QStringList& systemLanguages) {
    // The test is for presence, so a stored list wins over the system's even when it is empty.
    if (!store.hasStoredValue(kKey)) return systemLanguages;
    return store.arrayValueWithKey(kKey).toStringList();
}

void setAppLanguage(const QString& language, QXSettingsController& store, const QStringList& systemLanguages) {
    QStringList list = languages(store, systemLanguages);
    if (list.contains(language)) {
        // Removing all copies first keeps the language from appearing twice: "de" turns en, fr, de
        // into de, en, fr.
        list.removeAll(language);
        list.prepend(language);
    } else {
        list = QStringList{language};
    }
    store.setArrayValue_withKey(QVariant(list).toList(), kKey);
}

void fixPrefferedLanguagesWithDefaultLanguage(const QString& language, QXSettingsController& store,
                                              const QStringList& systemLanguages) {
    // The old list goes first, so with fewer than three system languages nothing is stored and
    // languages() falls back to the system list.
    store.removeValueWithKey(kKey);
    if (systemLanguages.size() < 3) return;
    QStringList list = systemLanguages;
    const qsizetype at = list.indexOf(language);
    // The two entries trade places and the rest stay: for "ja", en, fr, de, ja becomes en, ja, de,
    // fr. A language that is absent or already in the first two places leaves the order as it is,
    // and the list is still stored.
    if (at >= 2) list.swapItemsAt(at, 1);
    store.setArrayValue_withKey(QVariant(list).toList(), kKey);
}

}  // namespace QXPreferredLanguages

}  // namespace skl::foundation
