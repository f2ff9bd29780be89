#pragma once

#include <mutex>
#include <optional>
#include <string>

// The application's way into the Simplified/Traditional conversion: one
// Simplified string to Traditional, loading and releasing the tables around
// every call.
class TraditionalConvertController {
public:
    // The shared front reads its tables from the folder set here (the
    // application's resource folder).
    static void setResourceDirectory(const std::string& folder);
    static std::string resourceDirectory();

    // Simplified to Traditional (word table, then characters). No string
    // gives no string. When the tables cannot be loaded or the conversion
    // fails, the input comes back unchanged. Control and format characters
    // are trimmed from both ends of a converted result.
    static std::optional<std::u16string> traditionalStringFromSimplifiedString(
        const std::optional<std::u16string>& simplified);

    // The same with an explicit table folder (what the shared front calls).
    static std::optional<std::u16string> convert(const std::string& folder,
                                                 const std::optional<std::u16string>& simplified);
};

// True for the Unicode categories Cc and Cf (a code point).
bool IsControlOrFormat(char32_t c);

// `text` without control and format characters at either end.
std::u16string TrimControlAndFormat(const std::u16string& text);
