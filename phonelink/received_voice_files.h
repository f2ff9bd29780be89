#pragma once

#include <QVariantMap>

namespace skl::phonelink {

// The files of one voice-file request: file GUID -> {"filePath": text,
// "fileLanguage": number}.
using ReceivedVoiceFiles = QVariantMap;

}  // namespace skl::phonelink
