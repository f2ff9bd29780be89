/*
 * Collects facts about the application and the machine and turns them into a support mail or a URL
 * query string. The facts travel in one QXSupportSources value that the text builders take as an
 * argument, and the shorter overloads fill it from the running system. Reporting joins the pieces:
 * it checks that a mail can be composed, builds title and body from the same facts, adds
 * recipients and attachments, and opens the window last. No facts are kept between calls.
 */
#include "foundation/support/support_controller.h"

#include "foundation/helpers/date_format.h"
#include "foundation/settings/settings_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace skl::foundation {

// Built during static initialisation, whose order across source files is not fixed, so another
// file's static initialisers must not read these keys.
const QString QXSupportController::kAdditionalInfoPrevMessageKey =
    QStringLiteral("QXSupportControllerAdditionalInfoKey_PrevMessage");
const QString QXSupportController::kAdditionalInfoPostMessageKey =
    QStringLiteral("QXSupportControllerAdditionalInfoKey_PostMessage");

namespace {

// Gives an empty string when the file cannot be opened, so callers treat a missing file and a
// blank first line alike. Trimming drops the line end.
QString readFirstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}

// Starts with values from the running application and lays the resource file over them, so the
// order of the two steps decides which one wins.
QVariantMap applicationInfo() {
    QVariantMap info;
    info.insert(QStringLiteral("CFBundleName"), QCoreApplication::applicationName());
    info.insert(QStringLiteral("CFBundleShortVersionString"), QCoreApplication::applicationVersion());
    info.insert(QStringLiteral("CFBundleVersion"), QCoreApplication::applicationVersion());
    // The interface language the application shows, unless the bundle's
    // information names one.
    info.insert(QStringLiteral("QXAppLang"),
                QXSystemInfoController::stringWithLanguage(QXSystemInfoController::language()));
    QFile file(QStringLiteral(":/resources/Info.json"));
    if (file.open(QIODevice::ReadOnly)) {
        // A file that does not parse as a JSON object gives an empty map here, and the values
        // above stay as they are.
        const QVariantMap given = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
        // QVariantMap::insert replaces the value of a key already present, which is how the file
        // overrides the application's own name or version.
        for (auto it = given.cbegin(); it != given.cend(); ++it) info.insert(it.key(), it.value());
    }
    return info;
}

// A missing key gives an empty string, which productName and mailTitle take as the sign to use
// their fallback.
QString infoString(const QXSupportSources& sources, const char* key) {
    return sources.info.value(QString::fromLatin1(key)).toString();
}

QString productName(const QXSupportSources& sources) {
    const QString product = infoString(sources, "QXSupportProductName");
    return product.isEmpty() ? infoString(sources, "CFBundleName") : product;
}

QString languageTag(const QXSupportSources& sources) {
    return QXSystemInfoController::stringWithLanguage(QXSystemInfoController::languageWithFacts(sources.locale))
        .toLower();
}

// QVariantMap iterates in key order, so the lines come out sorted by key and not in the order they
// were inserted.
QString separatedLines(const QVariantMap& entries) {
    QString lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Passing both texts to one arg call fills the markers in a single pass, so a "%2" inside
        // a key stays as it is.
        lines += QStringLiteral("\t%1: %2\n").arg(it.key(), it.value().toString());
    }
    return lines;
}

const QString kSeparator = QStringLiteral("---------------------------------------\n");

}  // namespace

QXSupportSources QXSupportSources::current() {
    QXSupportSources sources;
    sources.info = applicationInfo();
    sources.oldAppVersion =
        QXSettingsController::sharedInstance().stringValueWithKey(QStringLiteral("QXOldAppVersion"));
    sources.osVersion = QXSupportController::systemVersion();
    sources.deviceModel = QXSupportController::deviceModel();
    sources.uuid = QXSupportController::systemUUID();
    sources.locale = QXSystemLocaleFacts::current();
    sources.now = QDateTime::currentDateTime();
    return sources;
}

QString QXSupportController::osType() {
    return QStringLiteral("Linux");
}

QString QXSupportController::osVersionFromOsRelease(const QString& osReleasePath) {
    QFile file(osReleasePath);
    // Parts that are not found stay 0: a version of "12" gives "12.0.0", and an unreadable file
    // gives "0.0.0".
    qint64 parts[3] = {0, 0, 0};
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("VERSION_ID="))) continue;
            // "VERSION_ID=" is 11 characters long. The quotes that os-release allows around a
            // value are removed next, or the first part would not parse as a number.
            QString value = line.mid(11);
            value.remove(u'"');
            const QStringList numbers = value.split(u'.');
            // Parts become numbers, so "22.04" ends as "22.4.0". Text that is not a number counts
            // as 0, and parts after the third are ignored.
            for (int i = 0; i < 3 && i < numbers.size(); ++i) parts[i] = numbers[i].toLongLong();
            break;
        }
    }
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

// Tries the product name, then the board name, so the result is never empty: with neither file
// readable it is "Unknown".
QString QXSupportController::deviceModelFromDmi(const QString& dmiFolder) {
    const QString product = readFirstLine(dmiFolder + QStringLiteral("/product_name"));
    if (!product.isEmpty()) return product;
    const QString board = readFirstLine(dmiFolder + QStringLiteral("/board_name"));
    return board.isEmpty() ? QStringLiteral("Unknown") : board;
}

std::optional<QString> QXSupportController::uuidFromMachineId(const QString& machineIdPath) {
    const QString id = readFirstLine(machineIdPath);
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-fA-F]{32}$"));
    // Exactly 32 hex digits are required. An unreadable file arrives here as an empty string and
    // fails the same test, so both cases give no identifier.
    if (!hex32.match(id).hasMatch()) return std::nullopt;
    const QString upper = id.toUpper();
    // Groups the digits 8-4-4-4-12: 0123456789abcdef0123456789abcdef becomes
    // 01234567-89AB-CDEF-0123-456789ABCDEF.
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(upper.mid(0, 8), upper.mid(8, 4), upper.mid(12, 4), upper.mid(16, 4), upper.mid(20, 12));
}

QString QXSupportController::deviceModel() {
    return deviceModelFromDmi(QStringLiteral("/sys/class/dmi/id"));
}

std::optional<QString> QXSupportController::systemUUID() {
    return uuidFromMachineId(QStringLiteral("/etc/machine-id"));
}

QString QXSupportController::systemVersion() {
    return osVersionFromOsRelease(QStringLiteral("/etc/os-release"));
}

QString QXSupportController::mailTitle(const QXSupportSources& sources) {
    QString format = infoString(sources, "QXSupportEmailTitle");
    if (format.isEmpty()) format = QStringLiteral("Tarnwell Technical Support Request(%1)");
    // The title format carries one "%@" (or "%1") for the date.
    format.replace(QStringLiteral("%@"), QStringLiteral("%1"));
    // Every marker in the format gets the date; a format without one keeps its text and shows no
    // date.
    return format.arg(QXDate::stringWithFormat(sources.now, QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

QString QXSupportController::mailTitle() {
    return mailTitle(QXSupportSources::current());
}

QString QXSupportController::mailBodyWithLicense_additionalInfos(const QString& license,
                                                                 const QVariantMap& additionalInfos,
                                                                 const QXSupportSources& sources) {
    QString softwareVersion = infoString(sources, "CFBundleShortVersionString");
    // The earlier version follows in brackets, for example "5.1 (5.0)"; without one, the current
    // version stands alone.
    if (!sources.oldAppVersion.isEmpty()) softwareVersion += QStringLiteral(" (%1)").arg(sources.oldAppVersion);
    // The order here is the order of the lines in the mail. A field with an empty value still gets
    // its line, so the set of labels stays the same.
    const std::pair<const char*, QString> fields[] = {
        {"OSType", osType()},
        {"OSV", sources.osVersion},
        {"OSLang", languageTag(sources)},
        {"Product", productName(sources).toLower()},
        {"AppLicense", license},
        {"SWV", softwareVersion},
        {"Build", infoString(sources, "CFBundleVersion")},
        {"AppLang", infoString(sources, "QXAppLang")},
        {"Regional", sources.locale.countryCode.toLower()},
        {"HWV", sources.deviceModel},
    };
    // Built by joining, so a field's own text is never read as a placeholder.
    QString body = QStringLiteral("Your Question: \n\n");
    for (const auto& [label, value] : fields)
        body += QString::fromLatin1(label) + QStringLiteral(" = ") + value + u'\n';
    // Unlike the fields above, this line is left out altogether when there is no identifier.
    if (sources.uuid && !sources.uuid->isEmpty()) body += QStringLiteral("UID:%1\n").arg(*sources.uuid);

    QString prefix;
    QString suffix;
    // A missing key converts to an empty map, so the section and its separators are both dropped.
    const QVariantMap prev = additionalInfos.value(kAdditionalInfoPrevMessageKey).toMap();
    const QVariantMap post = additionalInfos.value(kAdditionalInfoPostMessageKey).toMap();
    // The separator ends its own line, so the extra newline leaves a blank line between this block
    // and the question.
    if (!prev.isEmpty()) prefix = kSeparator + separatedLines(prev) + kSeparator + u'\n';
    if (!post.isEmpty()) suffix = u'\n' + kSeparator + separatedLines(post) + kSeparator;
    return prefix + body + suffix;
}

QString QXSupportController::mailBodyWithLicense_additionalInfos(const QString& license,
                                                                 const QVariantMap& additionalInfos) {
    return mailBodyWithLicense_additionalInfos(license, additionalInfos, QXSupportSources::current());
}

// Builds the nested map that the mail body takes apart again. Empty parts are left out, which the
// body treats the same as an empty map.
QVariantMap QXSupportController::additionalInfosDictionaryWithPrevDictionary_andPostDictionary(
    const QVariantMap& prev, const QVariantMap& post) {
    QVariantMap infos;
    if (!prev.isEmpty()) infos.insert(kAdditionalInfoPrevMessageKey, prev);
    if (!post.isEmpty()) infos.insert(kAdditionalInfoPostMessageKey, post);
    return infos;
}

QString QXSupportController::moreAppsURLParamsWithProductName_license(const QString& product, const QString& license,
                                                                      const QXSupportSources& sources) {
    // The positions must match the markers %1 to %8 in the format below; a value moved here would
    // land under another parameter name.
    const QStringList values = {sources.osVersion,
                                languageTag(sources),
                                product.toLower(),
                                license,
                                infoString(sources, "CFBundleShortVersionString").toLower(),
                                infoString(sources, "QXAppLang").toLower(),
                                sources.locale.countryCode.toLower(),
                                sources.deviceModel};
    QStringList encoded;
    // Encoding each value by itself keeps a "&" or "=" inside it from being read as a parameter
    // boundary; a space becomes "%20".
    for (const QString& value : values) encoded << QString::fromLatin1(QUrl::toPercentEncoding(value));
    // All eight values must go into one arg call. With chained calls, an encoded "%20" from an
    // earlier value could be taken for a marker and overwritten.
    return QStringLiteral(
               "WebVer=2&OSType=iOS&OSV=%1&OSLang=%2&Product=%3&AppLicense=%4&SWV=%5&AppLang=%6&Regional=%7&HWV=%8")
        .arg(encoded[0], encoded[1], encoded[2], encoded[3], encoded[4], encoded[5], encoded[6], encoded[7]);
}

QString QXSupportController::moreAppsURLParamsWithLicense(const QString& license) {
    const QXSupportSources sources = QXSupportSources::current();
    // Uses the bundle name directly, whereas the mail body prefers the support product name when
    // there is one.
    return moreAppsURLParamsWithProductName_license(infoString(sources, "CFBundleName"), license, sources);
}

bool QXSupportController::reportMailWithLicense_recipients_attachmentFilePaths_additionalInfos(
    const QString& license, const QStringList& recipients, const QStringList& attachmentFilePaths,
    const QVariantMap& additionalInfos, std::shared_ptr<MailHandOff> handOff,
    const std::optional<QXSupportSources>& given) {
    if (!handOff) handOff = std::make_shared<DesktopMailHandOff>();
    // Tested before any facts are read or a mail is set up, so a false return means no window was
    // asked for.
    if (!handOff->canCompose()) return false;
    // One set of facts serves both title and body; facts given by the caller replace those of the
    // running system entirely.
    const QXSupportSources sources = given ? *given : QXSupportSources::current();
    QXMailComposeWindowController mail(handOff);
    mail.setSubject(mailTitle(sources));
    mail.setMessageBody(mailBodyWithLicense_additionalInfos(license, additionalInfos, sources));
    QStringList to = recipients;
    // The configured addresses are used only when the caller names no recipient; the two lists are
    // never merged.
    if (to.isEmpty()) {
        for (const QVariant& address : sources.info.value(QStringLiteral("QXSupportEMails")).toList())
            to << address.toString();
    }
    mail.setToRecipients(to);
    for (QString path : attachmentFilePaths) {
        // File URLs do not expand "~", so it is done here: with the home folder /home/u, "~/a.log"
        // becomes "/home/u/a.log". A form such as "~name/a.log" is left unchanged.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path.replace(0, 1, QDir::homePath());
        mail.addAttachmentFileURL(QUrl::fromLocalFile(path));
    }
    mail.openComposeWindow();
    // True means that the window was asked to open, not that a mail was sent.
    return true;
}

// The empty lists select the configured recipients and no attachments; the defaults select the
// desktop hand-off and the running system's facts.
bool QXSupportController::reportMailWithLicense(const QString& license) {
    return reportMailWithLicense_recipients_attachmentFilePaths_additionalInfos(license, {}, {}, {});
}

}  // namespace skl::foundation
