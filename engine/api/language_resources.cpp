/*
 * Keeps one table for the whole process with the installed language modules, their open flags and
 * the data loaders, and opens or closes what a language code needs. A load turns the code into at
 * most two families, opens those still closed, then loads the word list, the phrase dictionary and
 * the code table in that order. A failure in the first two takes back the steps of that load. The
 * table is shared without a lock, so loads, frees and replacements must not overlap.
 */
#include "api/language_resources.h"

#include <array>

#include "api/built_in_services.h"
#include "api/engine_state.h"
#include "base/code_table.h"

namespace engine {
namespace {

// `modules` and `open` are both indexed by the family's enum value, so that enum has to stay dense
// and start at 0.
struct LanguageState {
    std::array<const LanguageModuleOps*, kLanguageFamilyCount> modules{};
    std::array<bool, kLanguageFamilyCount> open{};
    const LanguageDataServices* data = nullptr;
};

// Filled on first use, so a caller that runs during static initialisation also finds the built-in
// modules in place.
LanguageState& State() {
    static LanguageState state = [] {
        LanguageState s;
        for (int f = 0; f < kLanguageFamilyCount; ++f)
            s.modules[f] = BuiltInLanguageModule(static_cast<LanguageFamily>(f));
        s.data = BuiltInLanguageDataServices();
        return s;
    }();
    return state;
}

int Index(LanguageFamily family) {
    return static_cast<int>(family);
}

// Closes through the ops installed now, not those that opened the family, so a module should be
// replaced only while its family is closed. The flag is cleared even when there is no close
// function.
void CloseFamily(LanguageFamily family) {
    LanguageState& s = State();
    const int i = Index(family);
    if (!s.open[i]) return;
    const LanguageModuleOps* ops = s.modules[i];
    if (ops != nullptr && ops->close != nullptr) ops->close();
    s.open[i] = false;
}

void FreeWordLists() {
    const LanguageDataServices* data = State().data;
    if (data != nullptr && data->dictFreeAll != nullptr) data->dictFreeAll();
}

}  // namespace

// Returns how many entries of `out` were written and leaves the others untouched. Only code 28
// fills both.
int FamiliesForLanguage(int16_t code, FamilyOpen out[2]) {
    if (code >= 1 && code <= 5) {
        out[0] = {LanguageFamily::English, 1};
        return 1;
    }
    if (code >= 6 && code <= 15) {
        // The index follows the code: 6 gives 2 and 15 gives 11.
        out[0] = {LanguageFamily::WestEuropean, static_cast<int16_t>(code - 4)};
        return 1;
    }
    if (code >= 18 && code <= 24) {
        out[0] = {LanguageFamily::CentralEuropean, static_cast<int16_t>(code - 16)};
        return 1;
    }
    switch (code) {
        case 16: out[0] = {LanguageFamily::Turkish, kNoLanguageIndex}; return 1;
        case 17: out[0] = {LanguageFamily::Russian, kNoLanguageIndex}; return 1;
        case 25: out[0] = {LanguageFamily::Greek, kNoLanguageIndex}; return 1;
        case 26:
        case 29: out[0] = {LanguageFamily::SecondEnglish, kNoLanguageIndex}; return 1;
        case 27: out[0] = {LanguageFamily::English, 2}; return 1;
        case 28:
            // The Latin words of Arabic lines are read again with English.
            out[0] = {LanguageFamily::English, 1};
            out[1] = {LanguageFamily::Arabic, 2};
            return 2;
        case 30: out[0] = {LanguageFamily::Vietnamese, 2}; return 1;
        case 31: out[0] = {LanguageFamily::English, 3}; return 1;
        case 32: out[0] = {LanguageFamily::Thai, 2}; return 1;
        default: return 0;
    }
}

const LanguageModuleOps* InstalledLanguageModule(LanguageFamily family) {
    return State().modules[Index(family)];
}

// The returned ops let a caller put the earlier module back. The open flag does not change.
const LanguageModuleOps* SetLanguageModule(LanguageFamily family, const LanguageModuleOps* ops) {
    const LanguageModuleOps* before = State().modules[Index(family)];
    State().modules[Index(family)] = ops;
    return before;
}

const LanguageDataServices* SetLanguageDataServices(const LanguageDataServices* services) {
    const LanguageDataServices* before = State().data;
    State().data = services;
    return before;
}

bool IsLanguageFamilyOpen(LanguageFamily family) {
    return State().open[Index(family)];
}

int LoadRecogLanguage(uint32_t modeMask) {
    LanguageState& s = State();
    // Only the low seven bits are the language code; the mode bits above them play no part in
    // loading.
    const int16_t code = static_cast<int16_t>(modeMask & 0x7F);

    FamilyOpen families[2];
    const int count = FamiliesForLanguage(code, families);
    // Everything this call opens, so that a failure can close it again;
    // families opened by an earlier call stay as they were.
    LanguageFamily openedHere[2];
    int openedCount = 0;
    // Closes in reverse order of opening and returns 0, so a failing step can return its result
    // directly.
    auto undo = [&](bool wordLists) {
        for (int i = openedCount - 1; i >= 0; --i) CloseFamily(openedHere[i]);
        if (wordLists) FreeWordLists();
        return 0;
    };

    for (int i = 0; i < count; ++i) {
        const int f = Index(families[i].family);
        // An open family is also left out of openedHere, which keeps a later failure from closing
        // it.
        if (s.open[f]) continue;
        const LanguageModuleOps* ops = s.modules[f];
        // A module missing from this build counts as one whose Open failed:
        // its lines find no recogniser. Nothing is opened, so nothing closes.
        if (ops == nullptr || ops->open == nullptr) continue;
        ops->open(families[i].languageIndex);  // a failed Open is found by its recogniser
        // Set whatever Open returned, so the module's close is still called later.
        s.open[f] = true;
        openedHere[openedCount++] = families[i].family;
    }

    const LanguageDataServices* data = s.data;
    const char* folder = OcrResourcePath();
    // A code without families still gets this far, and the loaders decide whether it loads.
    // Missing services count as a failure.
    if (data == nullptr || data->dictLoadLanguage == nullptr || data->dictLoadLanguage(code, folder) == 0) {
        return undo(false);
    }
    // The word lists are loaded by now, so this failure has to release them as well.
    if (data->loadPhraseDictionary == nullptr || data->loadPhraseDictionary(code, folder) == 0) {
        return undo(true);
    }
    LoadCodeTable(code, folder);  // a missing code table shows as U+25A1 in the output
    return 1;
}

// Frees without asking what was loaded, so it also cleans up after a failed load.
int FreeRecogLanguages() {
    for (int f = 0; f < kLanguageFamilyCount; ++f) CloseFamily(static_cast<LanguageFamily>(f));
    const LanguageDataServices* data = State().data;
    FreeWordLists();
    if (data != nullptr && data->freePhraseDictionary != nullptr) data->freePhraseDictionary();
    FreeCodeTable();
    return 1;
}

}  // namespace engine
