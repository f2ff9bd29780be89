/*
 * Finds text in result pages by plain searches for tags, without building a tree, and decodes what
 * it cuts out. Both blockBetween() forms locate a block with findBlock(), then takeBlock() cuts it
 * and moves the caller's range on, which is how the page readers walk through a page. A missing
 * tag leaves the range where it was, so a reader can go on to look for something else from the
 * same place. Tags match without regard to case.
 */
#include "language/dictionary/page_slicing.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>

#include <optional>

namespace skl::dictionary::page_slicing {

namespace {

// Where a tagged block lies: the start tag found inside the range, then the
// additional tag (when there is one) and the end tag after it.
struct TagBlock {
    qsizetype startAt;
    // The first unit after the start tag, or after the additional tag when there is one. endAt is
    // where the end tag begins, so the content runs from contentFrom up to but not including
    // endAt.
    qsizetype contentFrom;
    qsizetype endAt;
};

std::optional<TagBlock> findBlock(const QString& text, const QString& startTag, const QString& additionalTag,
                                  const QString& endTag, const Range& range) {
    // The start tag must lie wholly inside the range, but the additional and end tags are searched
    // to the end of the text. The hit is relative to the window, so the location is added back
    // below.
    const qsizetype startInWindow =
        QStringView(text).mid(range.location, range.length).indexOf(startTag, 0, Qt::CaseInsensitive);
    if (startInWindow < 0) return std::nullopt;
    const qsizetype startAt = range.location + startInWindow;
    qsizetype contentFrom = startAt + startTag.size();
    if (!additionalTag.isNull()) {
        const qsizetype additionalAt = text.indexOf(additionalTag, contentFrom, Qt::CaseInsensitive);
        if (additionalAt < 0) return std::nullopt;
        contentFrom = additionalAt + additionalTag.size();
    }
    const qsizetype endAt = text.indexOf(endTag, contentFrom, Qt::CaseInsensitive);
    if (endAt < 0) return std::nullopt;
    return TagBlock{startAt, contentFrom, endAt};
}

// Moves the range past the block and returns its text: between the tags
// (ignoreTag) or with them.
QString takeBlock(const QString& text, const TagBlock& block, const QString& endTag, Range& range, bool ignoreTag) {
    // In "<b>x</b>y" the block has startAt 0, contentFrom 3 and endAt 4. Without the tags this
    // returns "x" and the range becomes {4, 5}, starting at the end tag; with them it returns
    // "<b>x</b>" and the range becomes {8, 1}.
    if (ignoreTag) {
        range = {block.endAt, text.size() - block.endAt};
        return text.mid(block.contentFrom, block.endAt - block.contentFrom);
    }
    const qsizetype after = block.endAt + endTag.size();
    range = {after, text.size() - after};
    return text.mid(block.startAt, after - block.startAt);
}

}  // namespace

QString blockBetween(const QString& text, const QString& startTag, const QString& endTag, Range& range,
                     bool ignoreTag) {
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return QString();
    const auto block = findBlock(text, startTag, QString(), endTag, range);
    if (!block) return QString();
    const QString result = takeBlock(text, *block, endTag, range, ignoreTag);
    // The range has already moved past an empty block, although the caller gets null as for a
    // missing tag.
    return result.isEmpty() ? QString() : result;
}

QString blockBetween(const QString& text, const QString& startTag, const QString& additionalTag, const QString& endTag,
                     Range& range, bool ignoreTag) {
    // A null additional tag switches to the other form, which turns an empty block into null.
    if (additionalTag.isNull()) return blockBetween(text, startTag, endTag, range, ignoreTag);
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return QString();
    const auto block = findBlock(text, startTag, additionalTag, endTag, range);
    if (!block) return QString();
    // This form returns an empty block as it stands.
    const QString result = takeBlock(text, *block, endTag, range, ignoreTag);
    // Null has to mean that no block was found: readGoogleTranslationPage() ends its loop on it,
    // and an empty span must not stop the spans after it from being read.
    return result.isNull() ? QStringLiteral("") : result;
}

// From "a<b>x</b>c" this makes "a<b></b>c" with ignoreTag and "ac" without. When a tag is missing
// the text comes back unchanged, and null stays null, so calls can be chained without checks.
QString withoutBlock(const QString& text, const QString& startTag, const QString& endTag, bool ignoreTag) {
    if (text.isNull() || startTag.isNull() || endTag.isNull()) return text;
    const qsizetype startAt = text.indexOf(startTag, 0, Qt::CaseInsensitive);
    if (startAt < 0) return text;
    const qsizetype endAt = text.indexOf(endTag, startAt + startTag.size(), Qt::CaseInsensitive);
    if (endAt < 0) return text;
    if (ignoreTag) return text.left(startAt + startTag.size()) + text.mid(endAt);
    return text.left(startAt) + text.mid(endAt + endTag.size());
}

QString rightToLeftHtml(const QString& html) {
    if (html.isNull()) return QString();
    return QStringLiteral("<div dir='rtl'>") + html + QStringLiteral("</div>");
}

QString replacingHtmlEntities(const QString& text) {
    if (text.isNull()) return QString();
    static const QRegularExpression kEntity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QString result;
    qsizetype last = 0;
    // Matches are taken from the original text and replacements go to result, so nothing is
    // decoded twice: "&amp;lt;" becomes "&lt;" and not "<".
    auto it = kEntity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // The entity as written is the default, so an unknown name, a zero, or a number too large
        // stays in the text.
        QString replacement = match.captured(0);
        if (name.startsWith('#')) {
            bool ok = false;
            // Skips "#x" or "#" before the digits: "#x41" is read as hexadecimal 41 and "#65" as
            // decimal 65, both "A".
            const uint code = (name.size() > 1 && (name[1] == 'x' || name[1] == 'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                                      : name.mid(1).toUInt(&ok, 10);
            // 0x10FFFF is the last Unicode code point. Above 0xFFFF fromUcs4() produces two UTF-16
            // units.
            if (ok && code > 0 && code <= 0x10FFFF)
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            // The pattern admits ASCII names only, so Latin-1 loses nothing. The array is a
            // variable of its own to keep the pointer valid during the look-up.
            const QByteArray latin = name.toLatin1();
            const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(latin.constData()));
            if (entity) {
                const char32_t value = entity->value;
                replacement = QString::fromUcs4(&value, 1);
            }
        }
        result += replacement;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

QString removingPercentEncoding(const QString& text) {
    if (text.isNull()) return QString();
    // Finds a % that two hex digits do not follow. One such sign returns the whole text undecoded:
    // "50% off %41" keeps its "%41" as well.
    static const QRegularExpression kBadEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (kBadEscape.match(text).hasMatch()) return text;
    const QByteArray decoded = QByteArray::fromPercentEncoding(text.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = decoder.decode(decoded);
    // Escapes that are not UTF-8, such as a lone "%FF", also give back the original text.
    return decoder.hasError() ? text : result;
}

QString readGoogleTranslationPage(const QString& page) {
    QString translated;
    Range range{0, page.size()};
    for (;;) {
        // The additional tag ends the opening span, so the title's value is skipped and the block
        // begins with the span's text. Each hit moves the range on until no span is left.
        const QString block = blockBetween(page, QStringLiteral("<span title="), QStringLiteral("\">"),
                                           QStringLiteral("</span>"), range, true);
        if (block.isNull()) break;
        translated += replacingHtmlEntities(block).replace(QStringLiteral("<br>"), "\n");
    }
    if (!translated.isEmpty()) return translated;
    // The loop may have moved its range past empty spans, so the second search starts again from
    // the top of the page.
    Range wholePage{0, page.size()};
    const QString block = blockBetween(page, QStringLiteral("<span id=result_box"), QStringLiteral(">"),
                                       QStringLiteral("</span>"), wholePage, true);
    if (block.isNull()) return QString();
    // Line breaks are replaced before the entities here, so a "<br>" written with entities stays
    // as those characters, while in the loop above it becomes a line break.
    return replacingHtmlEntities(QString(block).replace(QStringLiteral("<br>"), "\n"));
}

QString readYahooJapanesePage(const QString& page, const QString& toLanguage) {
    if (page.contains(QStringLiteral("<div class=\"noRes\">"), Qt::CaseInsensitive)) return QString();
    static const char* const kSections[] = {"1", "11", "12", "13", "2", "3", "4", "5", "6", "7", "8"};
    QString entry;
    Range range{0, page.size()};
    // The range moves past each section found, so the order of kSections matters: a section that
    // stands before the last one found is not picked up. A section that is absent leaves the range
    // alone.
    for (const char* section : kSections) {
        // The closing " -->" keeps section 1 from matching the marker of section 11. The markers
        // stay in the entry, as HTML comments.
        const QString found = blockBetween(page, QStringLiteral("<!-- DSm%1 -->").arg(section),
                                           QStringLiteral("<!-- /DSm%1 -->").arg(section), range, false);
        if (!found.isNull()) entry += found;
    }
    if (entry.isEmpty()) return QString();
    // A % without two hex digits anywhere in the entry, as in width="100%", leaves all its percent
    // escapes undecoded.
    QString result = removingPercentEncoding(replacingHtmlEntities(entry));
    if (toLanguage == QStringLiteral("MLS_Arabic")) result = rightToLeftHtml(result);
    return result;
}

QString readYahooTaiwanesePage(const QString& page) {
    if (page.contains(QStringLiteral("無法找到符合"), Qt::CaseInsensitive)) return QString();
    Range range{0, page.size()};
    // Null when the column is missing or empty. The next three calls pass null through, so the one
    // test after them is enough.
    QString entry = blockBetween(page, QStringLiteral("<div id=\"cols\"><div id=\"left\">"),
                                 QStringLiteral("</div><div id=\"right\">"), range, true);
    // Cuts from the list's opening tag through the first "</li></ol>" after it; a page without
    // this list is left as it is.
    entry = withoutBlock(entry, QStringLiteral("<ol class=\" reg searchCenterBottom\">"), QStringLiteral("</li></ol>"),
                         false);
    entry =
        withoutBlock(entry, QStringLiteral("<ol class=\" reg searchBottom\">"), QStringLiteral("</li></ol>"), false);
    entry = replacingHtmlEntities(entry);
    if (entry.isNull()) return QString();
    return removingPercentEncoding(entry);
}

}  // namespace skl::dictionary::page_slicing
