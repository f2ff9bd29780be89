#pragma once

// The language resources of a recognition call: the language module that
// reads the language's lines, its word list, the CJK phrase dictionary and
// the CJK code table. LoadRecogLanguage opens them for one mode mask at the
// start of a call, FreeRecogLanguages closes them all at its end.
//
// Modules and the word-list and phrase-dictionary loaders live in other
// engine directories; they are reached through the small tables registered
// here, so that a module not built into this engine is simply absent (and a
// load that needs it fails) and tests can count opens and closes.

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/engine_status.h"

namespace engine {

// One flag per module family, in the order the families are opened and
// closed.
enum class LanguageFamily : int {
    English,
    WestEuropean,
    Turkish,
    Russian,
    CentralEuropean,
    Greek,
    SecondEnglish,
    Arabic,
    Vietnamese,
    Thai,
};
constexpr int kLanguageFamilyCount = 10;

// A family's Open takes a language index; families whose modules take none
// are passed kNoLanguageIndex.
constexpr int16_t kNoLanguageIndex = 0;

// A module's line reading: fills `buffer` (a 16-bit entry count, then the
// line's glyph entries) from one cropped 1-bit line image and returns 1, or
// returns 0 with the buffer unread. Modules without a language index ignore
// it. Null: the module reads no lines.
using RecognizeLineFn = int (*)(uint8_t* buffer, uint8_t classFlags, int16_t languageIndex, BITMAPPTR lineImage);

struct LanguageModuleOps {
    int (*open)(int16_t languageIndex);  // result not tested by the loader
    int (*close)();
    RecognizeLineFn recognizeLine = nullptr;
};

// The families a language code opens, in opening order, with the index each
// Open gets. Codes 0 and 33 and above open none.
struct FamilyOpen {
    LanguageFamily family;
    int16_t languageIndex;
};
int FamiliesForLanguage(int16_t code, FamilyOpen out[2]);

// Installs the module of a family in place of the built-in one (null: no
// module). Returns the ops installed before.
const LanguageModuleOps* SetLanguageModule(LanguageFamily family, const LanguageModuleOps* ops);

// The word-list and phrase-dictionary loaders, all reading from the engine's
// resource directory. Each load returns 1 when loaded or when the code needs
// nothing, 0 on failure.
struct LanguageDataServices {
    int (*dictLoadLanguage)(int16_t code, const char* dataFolder);
    int (*dictFreeAll)();
    int (*loadPhraseDictionary)(int16_t code, const char* dataFolder);
    void (*freePhraseDictionary)();
};

// Installs the loaders in place of the built-in ones (null: none, every
// load fails). Returns the services installed before.
const LanguageDataServices* SetLanguageDataServices(const LanguageDataServices* services);

// Opens the resources of the mask's language code. 1 when open; 0 when its
// word list or phrase dictionary cannot be loaded, and then the load closes
// and releases what it opened itself. A family whose module is not part of
// this build is passed over, as a module whose Open failed would be.
// Families already open since the last FreeRecogLanguages are not opened
// again. Callers return kStatusFailed (-2) on 0.
int LoadRecogLanguage(uint32_t modeMask);

// Closes every open family and releases the word lists, phrase dictionary and
// code table; safe when nothing is open. Returns 1.
int FreeRecogLanguages();

// The language resources of one engine call: loaded when the scope is made,
// closed and released when it ends, on every path (a failed load included).
class RecogLanguageScope {
public:
    explicit RecogLanguageScope(uint32_t modeMask) : m_loaded(LoadRecogLanguage(modeMask) != 0) {}
    ~RecogLanguageScope() { FreeRecogLanguages(); }
    RecogLanguageScope(const RecogLanguageScope&) = delete;
    RecogLanguageScope& operator=(const RecogLanguageScope&) = delete;

    bool loaded() const { return m_loaded; }
    // 0 when loaded, else -2 (the entry's status for unloadable resources).
    int status() const { return m_loaded ? kStatusOk : kStatusFailed; }

private:
    bool m_loaded;
};

// The module installed for a family (null when none).
const LanguageModuleOps* InstalledLanguageModule(LanguageFamily family);

// True while the family's module is open (since the last FreeRecogLanguages).
bool IsLanguageFamilyOpen(LanguageFamily family);

}  // namespace engine
