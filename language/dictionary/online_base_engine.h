#pragma once

#include "language/dictionary/base_engine.h"
#include "language/dictionary/page_slicing.h"

#include <QUrl>

#include <atomic>

namespace skl::dictionary {

// The web engines' shared tools: cutting a text into request-sized pieces,
// cutting text out of HTML between tags, a synchronous GET.
class OnlineBaseDictionaryTranslationEngine : public BaseDictionaryTranslationEngine {
public:
    // A window of text: start position and length, in UTF-16 units.
    using Range = page_slicing::Range;

    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.9; rv:25.0) Gecko/20100101 Firefox/25.0";

    // Pieces of at most maxPartLength units (maxPartLength + 1 when no break
    // is found); an empty list for an empty text.
    static QStringList divideString_withLanguage_maxPartLength(const QString& text, const QString& language,
                                                               qint64 maxPartLength);
    // Null when a tag is missing or the text between them is empty; the range
    // moves on to the next block.
    static QString parsingString_withStartTag_endTag_remainRange_ignoreTag(const QString& text, const QString& startTag,
                                                                           const QString& endTag, Range& range,
                                                                           bool ignoreTag);
    static QString parsingString_withStartTag_additionalTag_endTag_remainRange_ignoreTag(const QString& text,
                                                                                         const QString& startTag,
                                                                                         const QString& additionalTag,
                                                                                         const QString& endTag,
                                                                                         Range& range, bool ignoreTag);
    static QString removeString_withStartTag_endTag_ignoreTag(const QString& text, const QString& startTag,
                                                              const QString& endTag, bool ignoreTag);
    // The body of a GET as text (whatever the status), null on failure.
    // Blocks the calling thread, which needs no event loop of its own.
    static QString responseStringWithURL_timeoutInterval_error(const QUrl& url, double timeoutSeconds, ErrorSlot error);
    static QString rtlHtmlTagWithHtml(const QString& html);
    // The body of a GET (empty, not null, for an empty body); null on failure
    // or when *cancelled turns true while waiting.
    static QByteArray fetchBytes(const QUrl& url, double timeoutSeconds, ErrorSlot error,
                                 const std::atomic<bool>* cancelled = nullptr);

    // HTML entities (named and numeric) replaced by their characters.
    static QString stringReplacingHtmlSpecialCharacters(const QString& text);
    // Percent escapes decoded as UTF-8; the text itself when that fails.
    static QString stringByRemovingPercentEncoding(const QString& text);
    // Text percent-escaped as UTF-8 for a query or fragment.
    static QString percentEscaped(const QString& text);
};

}  // namespace skl::dictionary
