#pragma once

// QXOCRController: the application's one object interface to the recognition
// engine. It gives the engine its resource directory when it is made,
// serialises every engine call with a recursive lock, and publishes the
// recognition languages as tables of "MLS_" keys and mode masks.
//
// This part uses no Qt: keys are UTF-8, words UTF-16. The Qt adapter
// (app/ocr) takes and returns QString, QStringList and QImage.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/facade/dictionary_services.h"

namespace engine {

class QXOCRController {
public:
    // The dictionary form is read into this many units, zero included; a
    // word must leave room for its own zero unit.
    static constexpr int32_t kPrototypeOutputUnits = 1024;
    static constexpr size_t kMaxPrototypeWordUnits = kPrototypeOutputUnits - 1;
    // Every requested prediction gets room for the longest record the engine
    // writes (a length unit and a phrase of up to 128 units), plus one unit
    // for the list's end; the engine's byte count stops at 32,767 bytes, so
    // the buffer never needs more than kMaxPredictionBufferUnits.
    static constexpr int32_t kPredictionSlotUnits = 129;
    static constexpr int32_t kMaxPredictionBufferUnits = 32767 / 2 + 1;
    // The longest prefix the engine measures.
    static constexpr size_t kMaxPredictionPrefixUnits = 259;
    static constexpr int64_t kMaxPredictionCount = 32767;

    // The application's localisation lookup: the display text of a key, or
    // the key itself when the table has no entry.
    using Localizer = std::function<std::string(const std::string& key)>;

    // Sets the engine's resource directory to `resourceDirectory` + "/".
    // `services` are the dictionary services this object calls; null means
    // the ones installed in the engine at the time of each call.
    explicit QXOCRController(const std::string& resourceDirectory, const DictionaryServices* services = nullptr);
    QXOCRController(const QXOCRController&) = delete;
    QXOCRController& operator=(const QXOCRController&) = delete;

    // The process-wide instance, made on first use over
    // sharedResourceDirectory() and never destroyed.
    static QXOCRController& sharedInstance();
    // The resource folder the shared instance is made with: the one given to
    // setSharedResourceDirectory before first use, else $SKL_RESOURCE_DIR,
    // else the build's resource folder.
    static void setSharedResourceDirectory(const std::string& directory);
    static std::string sharedResourceDirectory();

    static void setLocalizer(Localizer localizer);
    static std::string localized(const std::string& key);

    // The lock held around every engine call of this object.
    std::recursive_mutex& lock() { return m_lock; }

    // 2 when the mask's low 8 bits are below 5, else 1.
    int16_t documentAnalysisLanguageByModeMask(int32_t modeMask) const;

    // The 36 recognition languages: key to mode mask.
    const std::map<std::string, uint32_t>& dictionaryOfAvailableOCRLanguages() const;
    // Their keys, sorted; the same list on every call.
    static const std::vector<std::string>& arrayOfAvailableOCRLanguages();

    // The key of a mask's language, or null.
    static const char* stringFromModeMask(int32_t modeMask);
    // The mask of a key or its localised text; 0 when unknown.
    static uint32_t modeMaskFromString(std::string_view name);
    // The language table's mask of a key; 5 (English) when absent.
    static uint32_t modeMaskFromLanguageID(std::string_view key);

    // The dictionary form of a word, or nothing when it has none, the word is
    // longer than kMaxPrototypeWordUnits or the engine fails.
    std::optional<std::u16string> prototypeWordFromString(std::u16string_view word, uint32_t modeMask);
    // Up to maxPredictionCount words that begin with the prefix; nothing
    // when the engine fails, the count is negative or above
    // kMaxPredictionCount, or the prefix is longer than
    // kMaxPredictionPrefixUnits. A count of 0 gives an empty list.
    std::optional<std::vector<std::u16string>> prefixStringWithString(std::u16string_view prefix, uint32_t modeMask,
                                                                      int64_t maxPredictionCount);

private:
    const DictionaryServices* services() const;

    std::recursive_mutex m_lock;
    const DictionaryServices* m_services;
};

}  // namespace engine
