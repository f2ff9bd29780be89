// QXOCRController's StarDict services: converting a dictionary's index,
// mapping it with its text file, and reading the entries of a phrase.

#include <cstdlib>

#include "api/facade/qx_ocr_controller.h"
#include "postproc/stardict/stardict.h"

namespace engine {
namespace {

// Appends the text of each entry; stops at the first that cannot be
// allocated, dropping the texts read so far.
void ReadEntries(const StarDictEntry* entries, int count, StarDictTexts* out) {
    for (int i = 0; i < count; ++i) {
        // Widened to 64 bits before 1 is added, so the largest 32-bit size cannot overflow. The
        // extra byte is room for the zero that ends the text, since the string below is built up
        // to the first zero byte.
        const int64_t bytes = static_cast<int64_t>(entries[i].size) + 1;
        auto* buffer = bytes > 0 ? static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))) : nullptr;
        if (buffer == nullptr) {
            // All or nothing: if the third of three entries fails, the first two texts are dropped
            // as well. The look-up status stays as it was, so callers must check this field too.
            out->failedAllocation = bytes;
            out->texts.clear();
            return;
        }
        StarDictReadEntry(entries[i].offset, entries[i].size, buffer);
        out->texts.emplace_back(reinterpret_cast<const char*>(buffer));
        std::free(buffer);
    }
}

}  // namespace

int QXOCRController::convertStarDictIdxFile_toSortedIdxFile(const std::string& sourceIdx,
                                                            const std::string& targetIdx) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return StarDictSortIdxFile(sourceIdx.c_str(), targetIdx.c_str());
}

bool QXOCRController::openStarDictFileMappingWithIdxFile_dictFile(const std::string& idx, const std::string& dict) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return StarDictOpenMapping(idx.c_str(), dict.c_str()) != 0;
}

void QXOCRController::closeStarDictFileMapping() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    StarDictCloseMapping();
}

StarDictTexts QXOCRController::dictionaryResultFromStarDictWithSourcePhrase(const uint16_t* phrase) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    StarDictTexts result;
    StarDictEntry entry;
    result.status = StarDictLookup(phrase, &entry);
    // Here 0 means found; in the look-up of all entries below, success is a count of at least 1.
    if (result.status == 0) ReadEntries(&entry, 1, &result);
    return result;
}

StarDictTexts QXOCRController::dictionaryResultArrayFromStarDictWithSourcePhrase(const uint16_t* phrase) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    StarDictTexts result;
    StarDictEntry entries[3];
    result.status = StarDictLookupAll(phrase, entries);
    // The status may exceed the array's three entries, so the count is capped before reading. A
    // status of 5 reads three texts, and the caller still sees 5.
    if (result.status >= 1) ReadEntries(entries, result.status > 3 ? 3 : result.status, &result);
    return result;
}

}  // namespace engine
