/*
 * Formats and parses date texts written with Unicode date patterns by translating each pattern
 * into Qt's syntax first. The shorter overloads fill in the system time zone and the en-US locale,
 * then hand over to the fullest one. Both directions share the same translation, so a pattern
 * means the same when writing and reading.
 */
#include "foundation/helpers/date_format.h"

#include <QLocale>

namespace skl::foundation {

namespace QXDate {
namespace {

QLocale enUS() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

}  // namespace

QString qtPatternFromUnicodePattern(const QString& pattern) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Quoted text passes through, quotes included; Qt reads it the same way.
            qsizetype j = i + 1;
            while (j < pattern.size() && pattern[j] != u'\'') ++j;
            // Without a closing quote, j stops at the end of the text and mid() takes what is
            // left.
            out += pattern.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // Runs of one letter are handled as a unit, because their length selects the form: "EEE"
        // gives "ddd", "EEEE" gives "dddd".
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        switch (c.unicode()) {
            case u'S': out += QStringLiteral("zzz"); break;
            case u'a': out += QStringLiteral("AP"); break;
            case u'E': out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"); break;
            case u'k': out += QString(run, u'H'); break;
            // Only exactly two letters give the short year; "y" and "yyyy" both become "yyyy".
            case u'y': out += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
            default:
                if (c.isLetter() && c != u'y' && c != u'M' && c != u'd' && c != u'H' && c != u'h' && c != u'm' &&
                    c != u's') {
                    // A field QLocale has no counterpart for is kept as literal text.
                    out += u'\'' + QString(run, c) + u'\'';
                } else {
                    out += QString(run, c);
                }
        }
        i += run;
    }
    return out;
}

QString stringWithFormat(const QDateTime& date, const QString& format) {
    return stringWithFormat_timeZone(date, format, QTimeZone::systemTimeZone());
}

QString stringWithFormat_timeZone(const QDateTime& date, const QString& format, const QTimeZone& zone) {
    return stringWithFormat_timeZone_locale(date, format, zone, enUS());
}

QString stringWithFormat_timeZone_locale(const QDateTime& date, const QString& format, const QTimeZone& zone,
                                         const QLocale& locale) {
    if (format.isNull()) return {};
    // Converting keeps the instant and moves the clock: 12:00 UTC prints as 14:00 in a zone at
    // UTC+2.
    return locale.toString(date.toTimeZone(zone), qtPatternFromUnicodePattern(format));
}

QDateTime dateFromString_format(const QString& text, const QString& format) {
    return dateFromString_format_timeZone(text, format, QTimeZone::systemTimeZone());
}

QDateTime dateFromString_format_timeZone(const QString& text, const QString& format, const QTimeZone& zone) {
    if (text.isNull() || format.isNull()) return {};
    QDateTime parsed = enUS().toDateTime(text, qtPatternFromUnicodePattern(format));
    if (!parsed.isValid()) return {};
    // The parsed clock reading is kept and only labelled with the zone, so "10:00" means 10:00
    // there, with no conversion.
    return QDateTime(parsed.date(), parsed.time(), zone);
}

}  // namespace QXDate

}  // namespace skl::foundation
