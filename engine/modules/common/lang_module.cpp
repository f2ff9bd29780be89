/*
 * Carries out the shared life cycle, word lookup and word walk of a language module, driven by the
 * tables in its ModuleDescription. The first Open builds the look-alike and category tables and
 * tries to load a word list; nested Opens only count, and the Close that brings the count to zero
 * unloads the list. CheckWord and LookupWord work on that one list, whichever language index they
 * are given. NextWord turns recognised nodes into text for such checks, so it has to run while the
 * nodes still hold class indexes. The line conditions and grey records live in file-wide
 * variables, and each setter returns the previous value so that a caller can put it back.
 */
#include "modules/common/lang_module.h"

#include "base/memory_shortage.h"
#include "base/resource_path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace engine::modules {
namespace {

bool IsAsciiLetter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}

// The conditions of the lines being read: engine state, as the open
// modules are (the facade serialises the calls).
LineConditions g_lineConditions;
// Holds a bare pointer to the pixels and owns nothing, so the buffer has to outlive its
// installation here.
PictureGrey g_pictureGrey;
LineGrey g_lineGrey;

}  // namespace

LineConditions SetLineConditions(LineConditions conditions) {
    return std::exchange(g_lineConditions, conditions);
}

LineConditions CurrentLineConditions() {
    return g_lineConditions;
}

PictureGrey SetPictureGrey(PictureGrey grey) {
    return std::exchange(g_pictureGrey, grey);
}

PictureGrey CurrentPictureGrey() {
    return g_pictureGrey;
}

LineGrey SetLineGrey(LineGrey grey) {
    return std::exchange(g_lineGrey, grey);
}

LineGrey CurrentLineGrey() {
    return g_lineGrey;
}

// The record's candidates pointer aims into its own storage vector. Resizing that vector later, or
// copying the record, would leave the pointer on the wrong memory. A negative candidatesKept gives
// an empty list.
std::unique_ptr<ClassifierRecord> NewClassifierRecord(const ModuleDescription& description, int32_t classCount,
                                                      uint8_t shift) {
    auto record = std::make_unique<ClassifierRecord>();
    record->classCount = classCount;
    record->featureLength = description.featureLength;
    record->projectedLength = description.projectedLength;
    record->candidatesKept = description.candidatesKept;
    record->shift = shift;
    record->storage.resize(static_cast<size_t>(std::max(0, description.candidatesKept)));
    record->candidates = record->storage.data();
    return record;
}

std::unique_ptr<ClassifierRecord> NewClassifierRecord(const ModuleDescription& description) {
    return NewClassifierRecord(description, description.classCount, description.shift);
}

uint16_t ClassCode(const ModuleDescription& description, uint16_t cls) {
    return cls < description.classCount ? description.alphabet[cls] : 0;
}
// Searches from class 0 up, so the lowest class wins when several share a code. The not-found
// result, classCount, is itself outside the module, and the lookups here answer it with 0 or
// false.
uint16_t ClassWithCode(const ModuleDescription& description, uint16_t code) {
    for (int c = 0; c < description.classCount; ++c)
        if (description.alphabet[c] == code) return static_cast<uint16_t>(c);
    return static_cast<uint16_t>(description.classCount);
}
uint16_t ClassShapeProps(const ModuleDescription& description, uint16_t cls) {
    return cls < description.classCount && description.shapeProps ? description.shapeProps[cls] : 0;
}
uint8_t ClassGapValue(const ModuleDescription& description, uint16_t cls) {
    return cls < description.classCount && description.gapClasses ? description.gapClasses[cls] : uint8_t{kGapLetter};
}
bool HasClassRole(const ModuleDescription& description, uint16_t cls, ClassRole role) {
    return cls < description.classCount && description.classRoles && (description.classRoles[cls] & role) != 0;
}
uint8_t ClassCategory(const ModuleDescription& description, uint16_t cls) {
    return cls < description.classCount ? description.categories[cls] : 0;
}
bool IsLetterClass(const ModuleDescription& description, uint16_t cls) {
    return cls < description.classCount && (description.kindBits[cls] & 1) != 0;
}

// The count rises even when the class tables were refused, so a failed first Open also needs its
// Close. The dictionary's result is not part of the return value: a module can open without a word
// list.
bool LangModule::Open(int16_t languageIndex) {
    if (useCount != 0) {
        ++useCount;
        return true;
    }
    const bool built = InitClassTables();
    LoadDictionary(languageIndex);
    ++useCount;
    return built;
}

// After two Opens the first Close only lowers the count to 1 and the list stays loaded; the second
// one releases it.
int LangModule::Close() {
    if (useCount == 0) return 1;  // a Close without its Open changes nothing
    --useCount;
    if (useCount == 0) {
        FreeClassTables();
        UnloadDictionary();
    }
    return 1;
}

bool LangModule::InitClassTables() {
    // A module brings all of its rule tables; the shared stages have none of
    // their own to fall back on.
    if (description.shapeProps == nullptr || description.gapClasses == nullptr || description.classRoles == nullptr)
        return false;
    // The member arrays have kMaxModuleClasses entries, so a larger class count is cut to that
    // size before anything is written.
    const int n = std::min<int>(description.classCount, kMaxModuleClasses);
    BuildLookAlikeGroups(lookAlikes, lookAlikeCount, n, description.groups, description.groupCount);
    for (int c = 0; c < n; ++c) categories[c] = description.categories[c];
    return true;
}

// Leaves the context with both records or with neither: if memory runs out after the first was
// made, that one is released too.
bool LangModule::CreateClassifiers(LineContext* context) const {
    if (EndsOnMemoryShortage([&] {
            context->first = NewClassifierRecord(description);
            context->second = NewClassifierRecord(description);
        }))
        return true;
    DestroyClassifiers(context);
    return false;
}

int LangModule::DestroyClassifiers(LineContext* context) const {
    context->first.reset();
    context->second.reset();
    return 1;
}

// True also covers having nothing to load: an index out of range, a null file entry, or a list
// already loaded, which stays even if another language is asked for. The index is 1-based, so
// language 3 takes wordListFiles[2].
bool LangModule::LoadDictionary(int16_t languageIndex) {
    if (languageIndex < 1 || languageIndex > description.wordListFileCount) return true;
    const char* file = description.wordListFiles[languageIndex - 1];
    if (file == nullptr) return true;
    if (ModuleWordListLoaded(wordList)) return true;
    const std::string path = OcrDataFilePath(file);
    if (path.empty() || !LoadModuleWordList(&wordList, path.c_str())) return false;
    listIndex = languageIndex;
    return true;
}

int LangModule::UnloadDictionary() {
    UnloadModuleWordList(&wordList);
    listIndex = 0;
    return 1;
}

int16_t LangModule::LookupWord(int16_t languageIndex, const char* word, uint16_t mask) const {
    if (!ModuleWordListLoaded(wordList) || word == nullptr) return kWordListNoLookup;
    const size_t n = std::strlen(word);
    // One-letter words are settled by the module's own string and never reach the list. The length
    // is exactly 1 here, so strchr cannot match the string's terminating zero.
    if (n == 1) {
        const char* ones = description.oneLetterWords ? description.oneLetterWords : "";
        return std::strchr(ones, word[0]) != nullptr ? kWordFound : kWordListNoLookup;
    }
    // The language index serves only to decide whether the list's word-class masks apply; a
    // maskedIndex of 0 turns them off for every language.
    const bool masks = description.maskedIndex != 0 && languageIndex == description.maskedIndex;
    return LookupModuleWord(wordList, word, mask, masks);
}

int LangModule::CheckWord(int16_t languageIndex, const char* word) {
    if (LookupWord(languageIndex, word, 0xFFFF) == 0) return 1;
    // The hook receives the module itself, so it can look up a stem in the same list. It runs only
    // after the whole word has failed.
    if (description.stripAffixes != nullptr && description.stripAffixes(*this, languageIndex, word) == 0) return 1;
    return 0;
}

// Reads only the row of cls, so the answer depends on the order of the arguments if the groups are
// not symmetric.
bool LangModule::IsLookAlike(uint16_t cls, uint16_t other) const {
    if (cls >= kMaxModuleClasses) return false;
    for (int i = 0; i < lookAlikeCount[cls]; ++i)
        if (lookAlikes[cls][i] == other) return true;
    return false;
}

// With distances 40, 44 and 50 and a second candidate that looks like the first, the 44 is skipped
// and the result is 100 * 50 / 40 = 125. A high value means that the nearest real rival is far
// away.
uint8_t LangModule::CandidateGapRatio(const CharNode& node) const {
    const int count = std::min<int>(node.candidateCount, kCandidateSlots);
    if (count <= 1) return 255;
    const uint32_t first = std::max<uint32_t>(node.distances[0], 1);
    for (int i = 1; i < count; ++i) {
        if (IsLookAlike(node.classes[0], node.classes[i])) continue;
        return static_cast<uint8_t>(std::min<uint32_t>(255, 100u * node.distances[i] / first));
    }
    return 255;
}

// The text buffer needs kMaxWordText + 1 bytes. A longer word is cut in the text, yet the walk
// goes on to its real end. `after` is the node beyond the space or mark that ended the word, null
// at the line's end; both pointers are null when no word is left.
int LangModule::NextWord(CharNode* start, CharNode** first, CharNode** after, char* text, bool slant) const {
    auto isMark = [&](const CharNode* n) {
        const uint16_t c = n->classes[0];
        return c < description.classCount && (description.kindBits[c] & 4) != 0;
    };
    auto letterOf = [&](const CharNode* n) {
        const uint16_t c = n->classes[0];
        uint16_t code = c < description.classCount ? description.alphabet[c] : 0;
        if (code >= 'A' && code <= 'Z') code = static_cast<uint16_t>(code + 32);
        return static_cast<char>(code & 0xFF);
    };
    CharNode* n = start;
    while (n && (n->space || isMark(n))) n = n->next;
    text[0] = 0;
    if (n == nullptr) {
        *first = *after = nullptr;
        return 1;
    }
    *first = n;
    int length = 0;
    for (; n; n = n->next) {
        if (n->space) break;
        if (isMark(n)) {
            // isMark has already shown that the class is inside the module, so the alphabet can be
            // indexed directly.
            const bool slash = description.alphabet[n->classes[0]] == '/';
            const CharNode* nx = n->next;
            // On a slanted line a slash directly followed by a non-mark glyph stays in the word:
            // "a/b" is one word there, but ends after "a" on an upright line.
            if (!(slant && slash && nx && !nx->space && !isMark(nx))) break;
        }
        if (length < kMaxWordText) text[length++] = letterOf(n);
    }
    text[length] = 0;
    *after = n ? n->next : nullptr;
    return 1;
}

int LetterCase(uint8_t c) {
    return c >= 'A' && c <= 'Z' ? 2 : c >= 'a' && c <= 'z' ? 1 : 0;
}

int CountDigits(const char* word) {
    int n = 0;
    for (; *word; ++word) n += IsAsciiDigit(static_cast<uint8_t>(*word));
    return n;
}

bool IsCodePageLetter(uint16_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return true;
    if (code >= 0xC0 && code <= 0xFF) return code != 0xD7 && code != 0xF7;
    switch (code) {
        case 0x83:
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F: return true;
        default: return false;
    }
}

// The apostrophe of "don't" gives 0, while the one closing "dogs'" gives 1 because no letter
// follows. Only ASCII letters count, so code 0xE9 is a separator here although IsCodePageLetter
// accepts it.
int IsWordSeparator(uint16_t previous, uint16_t code, uint16_t next) {
    if (IsAsciiLetter(code) || IsAsciiDigit(code) || code == '(' || code == '/' || code == '\\') return 0;
    if (code == '\'' && IsAsciiLetter(previous) && IsAsciiLetter(next)) return 0;
    return 1;
}

// No neighbours are passed in, so an apostrophe always breaks the word here, unlike in
// IsWordSeparator.
int IsWordBreakWithBrackets(uint16_t code) {
    if (IsAsciiLetter(code) || IsAsciiDigit(code)) return 0;
    return code == '(' || code == ')' || code == '/' || code == '[' || code == '\\' ? 0 : 1;
}

// Keeps "$1,250" and "50%" whole, while a full stop breaks: "12.5" falls into "12" and "5".
int IsNumberBreak(uint16_t code) {
    if (IsAsciiLetter(code) || IsAsciiDigit(code)) return 0;
    return code == '$' || code == '%' || code == ',' ? 0 : 1;
}

}  // namespace engine::modules
