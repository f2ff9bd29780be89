#pragma once

#include <QString>
#include <string_view>

// Small text helpers of the phone link.
namespace skl::phonelink {

// UTF-8 text of a message as a QString.
QString FromUtf8(std::string_view text);

// "YES" on the application's main thread, "NO" elsewhere, for log lines.
const char* MainThreadText();

}  // namespace skl::phonelink
