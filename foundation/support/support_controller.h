#pragma once

#include "foundation/mail/mail_compose_controller.h"
#include "foundation/system/system_info_controller.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace skl::foundation {

// Where the support facts come from. current() reads the running system:
// the application information (":/resources/Info.json" when present, with
// the application's name and version from QCoreApplication underneath),
// "QXOldAppVersion" from the settings store, os-release, DMI,
// /etc/machine-id and the locale environment.
struct QXSupportSources {
    QVariantMap info;             // "QXSupportEmailTitle", "QXSupportProductName", "CFBundleName", ...
    QString oldAppVersion;        // the previously installed version, if any
    QString osVersion;            // "12.4.0"
    QString deviceModel;          // DMI product name
    std::optional<QString> uuid;  // the machine identifier, none when unavailable
    QXSystemLocaleFacts locale;
    QDateTime now;

    static QXSupportSources current();
};

// The facts a support request needs and the support mail made from them.
class QXSupportController {
public:
    static const QString kAdditionalInfoPrevMessageKey;  // "QXSupportControllerAdditionalInfoKey_PrevMessage"
    static const QString kAdditionalInfoPostMessageKey;  // "QXSupportControllerAdditionalInfoKey_PostMessage"

    static QString osType();  // "Linux"
    static QString deviceModel();
    static std::optional<QString> systemUUID();
    static QString systemVersion();
    static QString mailTitle();
    static QString mailTitle(const QXSupportSources& sources);
    static QString mailBodyWithLicense_additionalInfos(const QString& license, const QVariantMap& additionalInfos);
    static QString mailBodyWithLicense_additionalInfos(const QString& license, const QVariantMap& additionalInfos,
                                                       const QXSupportSources& sources);
    static QVariantMap additionalInfosDictionaryWithPrevDictionary_andPostDictionary(const QVariantMap& prev,
                                                                                     const QVariantMap& post);
    static QString moreAppsURLParamsWithProductName_license(const QString& product, const QString& license,
                                                            const QXSupportSources& sources);
    static QString moreAppsURLParamsWithLicense(const QString& license);

    // Opens a new support message in the user's mail program.
    static bool reportMailWithLicense_recipients_attachmentFilePaths_additionalInfos(
        const QString& license, const QStringList& recipients, const QStringList& attachmentFilePaths,
        const QVariantMap& additionalInfos, std::shared_ptr<MailHandOff> handOff = nullptr,
        const std::optional<QXSupportSources>& sources = std::nullopt);
    static bool reportMailWithLicense(const QString& license);

    // Machine facts from given files (tests point these at fixtures).
    static QString osVersionFromOsRelease(const QString& osReleasePath);
    static QString deviceModelFromDmi(const QString& dmiFolder);
    static std::optional<QString> uuidFromMachineId(const QString& machineIdPath);
};

}  // namespace skl::foundation
