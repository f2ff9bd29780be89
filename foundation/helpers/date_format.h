#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace skl::foundation {

// Date texts of our components: Unicode date patterns ("yy/MM/dd HH:mm:ss:SSS"),
// formatted in the local time zone with the fixed "en-US" locale unless a zone
// or locale is given.
namespace QXDate {

// Turns a Unicode date pattern into the pattern QLocale understands.
QString qtPatternFromUnicodePattern(const QString& pattern);

// A null format gives a null string.
QString stringWithFormat(const QDateTime& date, const QString& format);
QString stringWithFormat_timeZone(const QDateTime& date, const QString& format, const QTimeZone& zone);
QString stringWithFormat_timeZone_locale(const QDateTime& date, const QString& format, const QTimeZone& zone,
                                         const QLocale& locale);

// An invalid QDateTime when the text or the format is null or the text does not parse.
QDateTime dateFromString_format(const QString& text, const QString& format);
QDateTime dateFromString_format_timeZone(const QString& text, const QString& format, const QTimeZone& zone);

}  // namespace QXDate

}  // namespace skl::foundation
