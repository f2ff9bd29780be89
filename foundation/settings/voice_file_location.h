#pragma once

#include <QString>

// The folder received voice files are saved to: a preference the
// application's voice settings set and the phone link reads when a voice
// file arrives. A null string while nothing is stored or registered.
namespace QXVoiceFileLocation {

// A constant, so other files' static keys can be made from it.
inline constexpr char kDefaultVoiceFileLocationKey[] = "PreferenceController_DefaultVoiceFileLocation";

QString defaultVoiceFileLocation();
void setDefaultVoiceFileLocation(const QString& folder);

}  // namespace QXVoiceFileLocation
