#pragma once

#include <QString>

// The web dictionaries' result pages cut up as text, outside the HTML
// reader: blocks between tags, HTML entities and percent escapes, and the
// Google translation spans and Yahoo entry pages read with them. Qt Core
// (and libxml2's entity table) only, so the sanitizer build fuzzes it too.
namespace skl::dictionary::page_slicing {

// A window of text: start position and length, in UTF-16 units.
struct Range {
    qsizetype location = 0;
    qsizetype length = 0;
};

// The block between startTag (found inside the range) and endTag, without
// the tags (ignoreTag) or with them; null when a tag is missing or the block
// is empty. The range moves on to the next block.
QString blockBetween(const QString& text, const QString& startTag, const QString& endTag, Range& range, bool ignoreTag);
// The same with an additional tag after the start tag where the block
// begins; an empty block is returned as it stands.
QString blockBetween(const QString& text, const QString& startTag, const QString& additionalTag, const QString& endTag,
                     Range& range, bool ignoreTag);
// The text without its first block between the tags (the tags kept when
// ignoreTag).
QString withoutBlock(const QString& text, const QString& startTag, const QString& endTag, bool ignoreTag);
// The HTML in a right-to-left division.
QString rightToLeftHtml(const QString& html);
// HTML entities (named and numeric) replaced by their characters.
QString replacingHtmlEntities(const QString& text);
// Percent escapes decoded as UTF-8; the text itself when that fails.
QString removingPercentEncoding(const QString& text);

// Google's translation page: the translated spans joined; null when there
// are none.
QString readGoogleTranslationPage(const QString& page);
// Yahoo Japan's entry page: its sections (right to left for Arabic); null
// when there is no entry.
QString readYahooJapanesePage(const QString& page, const QString& toLanguage);
// Yahoo Taiwan's entry page: its left column without the search lists; null
// when there is no entry.
QString readYahooTaiwanesePage(const QString& page);

}  // namespace skl::dictionary::page_slicing
