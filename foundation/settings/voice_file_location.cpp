/*
 * Reads and writes one folder path as a string in the shared settings store; both functions use
 * the same key, so a stored folder is what the getter returns next.
 */
#include "foundation/settings/voice_file_location.h"

#include "foundation/settings/settings_controller.h"

namespace QXVoiceFileLocation {

QString defaultVoiceFileLocation() {
    return QXSettingsController::sharedInstance().stringValueWithKey(QString::fromLatin1(kDefaultVoiceFileLocationKey));
}

void setDefaultVoiceFileLocation(const QString& folder) {
    QXSettingsController::sharedInstance().setStringValue_withKey(folder,
                                                                  QString::fromLatin1(kDefaultVoiceFileLocationKey));
}

}  // namespace QXVoiceFileLocation
