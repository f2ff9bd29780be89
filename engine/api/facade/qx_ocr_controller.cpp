/*
 * Implements the controller's setup, language lookups and dictionary calls. Shared settings,
 * namely the resource directory and the localizer, sit behind their own mutex, while the
 * dictionary calls run under the controller's lock. The shared controller reads its directory
 * once, when it is first needed, so the directory must be set before that. Dictionary calls check
 * their limits, copy the text into zero-ended buffers, call the service table and unpack its
 * output.
 */
#include "api/facade/qx_ocr_controller.h"

#include <algorithm>
#include <cstdlib>

#include "api/engine_state.h"
#include "api/facade/language_tables.h"

#ifndef SKL_DEFAULT_RESOURCE_DIR
// Last resort, used when neither setSharedResourceDirectory nor the environment names a directory;
// a build may define its own.
#define SKL_DEFAULT_RESOURCE_DIR "resources"
#endif

namespace engine {
namespace {

// The mutex guards both other members and is not recursive, so no code holding it may call back
// into a function that takes it.
struct SharedSettings {
    std::mutex mutex;
    std::string resourceDirectory;
    QXOCRController::Localizer localizer;
};

SharedSettings& Settings() {
    static SharedSettings settings;
    return settings;
}

}  // namespace

// The resource path belongs to the whole engine, so constructing another controller redirects the
// loaders for existing ones too.
QXOCRController::QXOCRController(const std::string& resourceDirectory, const DictionaryServices* services)
    : m_services(services) {
    // The separator is appended unconditionally, so the engine adds none.
    const std::string directory = resourceDirectory + "/";
    OcrSetResourcePath(directory.c_str());
}

QXOCRController& QXOCRController::sharedInstance() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static QXOCRController* shared = new QXOCRController(sharedResourceDirectory());
    return *shared;
}

void QXOCRController::setSharedResourceDirectory(const std::string& directory) {
    std::lock_guard<std::mutex> guard(Settings().mutex);
    Settings().resourceDirectory = directory;
}

std::string QXOCRController::sharedResourceDirectory() {
    {
        std::lock_guard<std::mutex> guard(Settings().mutex);
        if (!Settings().resourceDirectory.empty()) return Settings().resourceDirectory;
    }
    const char* fromEnvironment = std::getenv("SKL_RESOURCE_DIR");
    // An empty variable counts as unset.
    if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
    return SKL_DEFAULT_RESOURCE_DIR;
}

void QXOCRController::setLocalizer(Localizer localizer) {
    std::lock_guard<std::mutex> guard(Settings().mutex);
    Settings().localizer = std::move(localizer);
}

std::string QXOCRController::localized(const std::string& key) {
    Localizer localizer;
    {
        std::lock_guard<std::mutex> guard(Settings().mutex);
        // Copied so that the callback runs after the mutex is released; a localizer may then call
        // setLocalizer or localized without deadlock.
        localizer = Settings().localizer;
    }
    return localizer ? localizer(key) : key;
}

int16_t QXOCRController::documentAnalysisLanguageByModeMask(int32_t modeMask) const {
    // Only the low byte counts: 0x10003 gives code 3 and returns 2, 0x1005 gives code 5 and
    // returns 1. Code 0 also returns 2.
    return (modeMask & 0xFF) < 5 ? 2 : 1;
}

const std::map<std::string, uint32_t>& QXOCRController::dictionaryOfAvailableOCRLanguages() const {
    static const std::map<std::string, uint32_t> table = [] {
        std::map<std::string, uint32_t> t;
        for (const auto& entry : AvailableLanguageTable()) t.emplace(entry.key, entry.modeMask);
        return t;
    }();
    return table;
}

const std::vector<std::string>& QXOCRController::arrayOfAvailableOCRLanguages() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const auto& entry : sharedInstance().dictionaryOfAvailableOCRLanguages()) k.push_back(entry.first);
        // The keys are ASCII: byte order is their code-unit order.
        std::sort(k.begin(), k.end());
        return k;
    }();
    return keys;
}

const char* QXOCRController::stringFromModeMask(int32_t modeMask) {
    return LanguageKeyForModeMask(modeMask);
}

uint32_t QXOCRController::modeMaskFromString(std::string_view name) {
    // Both sides are localized, so a key matches through its display text, and the first entry in
    // table order wins when two texts are equal. With no localizer "MLS_English" gives 0x1005,
    // whereas modeMaskFromLanguageID gives 5.
    const std::string text = localized(std::string(name));
    for (const auto& entry : LanguageNameTable()) {
        if (text == localized(entry.key)) return entry.modeMask;
    }
    return 0;
}

uint32_t QXOCRController::modeMaskFromLanguageID(std::string_view key) {
    // Creates the shared controller if there is none yet, which also fixes its resource directory.
    const auto& table = sharedInstance().dictionaryOfAvailableOCRLanguages();
    const auto it = table.find(std::string(key));
    // An unknown key falls back to 5, the English mask, not to 0 as in modeMaskFromString.
    return it == table.end() ? 5 : it->second;
}

const DictionaryServices* QXOCRController::services() const {
    // Looked up at each call, so a controller without its own table follows later
    // SetDictionaryServices calls.
    return m_services != nullptr ? m_services : InstalledDictionaryServices();
}

std::optional<std::u16string> QXOCRController::prototypeWordFromString(std::u16string_view word, uint32_t modeMask) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // This limit leaves room in the input array for the closing zero, which the zero-filled array
    // supplies.
    if (word.size() > kMaxPrototypeWordUnits) return std::nullopt;
    const DictionaryServices* s = services();
    if (s == nullptr || s->prototypeWord == nullptr) return std::nullopt;

    uint16_t output[kPrototypeOutputUnits] = {};
    uint16_t input[kMaxPrototypeWordUnits + 1] = {};
    std::copy(word.begin(), word.end(), input);
    const int r = s->prototypeWord(modeMask, input, output, kPrototypeOutputUnits);
    if (r < 1) return std::nullopt;
    output[kPrototypeOutputUnits - 1] = 0;  // a form that filled the buffer still ends
    size_t n = 0;
    while (output[n] != 0) ++n;
    return std::u16string(output, output + n);
}

std::optional<std::vector<std::u16string>> QXOCRController::prefixStringWithString(std::u16string_view prefix,
                                                                                   uint32_t modeMask,
                                                                                   int64_t maxPredictionCount) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (maxPredictionCount < 0 || maxPredictionCount > kMaxPredictionCount) return std::nullopt;
    if (prefix.size() > kMaxPredictionPrefixUnits) return std::nullopt;
    // Asking for nothing succeeds with an empty list, even when no services are installed.
    if (maxPredictionCount == 0) return std::vector<std::u16string>{};
    const DictionaryServices* s = services();
    if (s == nullptr || s->prefixPrediction == nullptr) return std::nullopt;

    // One slot per requested prediction plus a unit for the closing zero, up to a fixed ceiling.
    const size_t capacity =
        std::min<size_t>(static_cast<size_t>(maxPredictionCount) * kPredictionSlotUnits + 1, kMaxPredictionBufferUnits);
    std::vector<uint16_t> result(capacity, 0);
    uint16_t input[kMaxPredictionPrefixUnits + 1] = {};
    std::copy(prefix.begin(), prefix.end(), input);
    const int r = s->prefixPrediction(modeMask, input, result.data(), static_cast<int32_t>(capacity),
                                      static_cast<int16_t>(maxPredictionCount));
    if (r < 0) return std::nullopt;

    // Length-prefixed entries up to a zero length; an entry that would run
    // past the buffer ends the list.
    std::vector<std::u16string> predictions;
    size_t at = 0;
    while (at < capacity && predictions.size() < static_cast<size_t>(maxPredictionCount)) {
        const size_t length = result[at++];
        // After the increment, capacity - at is the number of units left. For the units 3, c, a,
        // t, 0 the index goes 0, 1, 4, and the zero length then ends the list with one prediction.
        if (length == 0 || length > capacity - at) break;
        predictions.emplace_back(result.begin() + static_cast<std::ptrdiff_t>(at),
                                 result.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return predictions;
}

}  // namespace engine
