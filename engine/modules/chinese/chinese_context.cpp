/*
 * Uses phrase files, which list the characters known to stand beside a given one, to settle
 * doubtful Chinese readings. One route reads a cut box again with the known neighbours of a
 * context character as preferred codes; the other walks a line already read and moves a better
 * fitting runner-up to the front. Both turn a two-byte code into an index and copy that entry from
 * a file held in a shared static table. Files are opened on first need and kept until released,
 * and a missing one counts as holding no entries.
 */
#include "modules/chinese/chinese_context.h"

#include "modules/chinese/chinese_module.h"
#include "modules/cjk/cjk_char_image.h"

namespace engine::chinese {
namespace {

struct ContextFiles {
    cjk::PhraseContextFile files[2][2];  // [set - 1][forward]
};

ContextFiles& Files() {
    static ContextFiles files;
    return files;
}

constexpr const char* kNames[2][2] = {{"bphrase1.big", "fphrase1.big"}, {"bphrase1.gbk", "fphrase1.gbk"}};
constexpr const char* kTags[2][2] = {{"BPHRASE_BIG", "FPHRASE_BIG"}, {"BPHRASE_GB", "FPHRASE_GB"}};

constexpr uint16_t kOneBig5 = 0x40A4;  // 一 A440
constexpr uint16_t kOneGb = 0xBBD2;    // 一 D2BB

bool UsableIndex(int index, int set) {
    return index >= 0 && index <= ContextLimit(set);
}

// Copies the entry of `code` in the file, or leaves an empty list.
int EntryOf(const cjk::PhraseContextFile* file, uint16_t code, int set, uint8_t* buffer, int capacity) {
    // The empty list is written first, so the buffer can be read even when the file or the index
    // is missing; it needs room for at least two bytes.
    buffer[0] = 0;
    buffer[1] = 0;
    const int index = ContextCharIndex(code, set);
    if (file == nullptr || !UsableIndex(index, set)) return 0;
    return cjk::CopyPhraseContextEntry(*file, index, buffer, capacity);
}

// Flat means at least one and a half times as long as thick: 30 by 20 passes (300 <= 300), 30 by
// 21 does not. `sideways` swaps the two sides.
bool IsFlat(const BoxRect& box, bool sideways) {
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    return sideways ? 15 * width <= 10 * height : 15 * height <= 10 * width;
}

// Swaps the code at index j with the first; distances and auxiliary words
// stay where they are.
void MoveToFront(CandidateList* list, int j) {
    const uint16_t code = list->codes[j];
    list->codes[j] = list->codes[0];
    list->codes[0] = code;
}

}  // namespace

// Maps a code, lead byte in the low half, to its file index, or to -1 outside the set's
// characters. GB has 94 trails per lead: 0xBBD2 gives (0xD2 - 0xB0) * 94 + 26 = 3222.
int16_t ContextCharIndex(uint16_t code, int set) {
    const int lead = code & 0xFF;
    const int trail = code >> 8;
    const int c = lead * 256 + trail;
    if (set == kContextSetGb) {
        if (c < 0xB0A1 || c > 0xF7FE || trail < 0xA1 || trail > 0xFE) return -1;
        return static_cast<int16_t>((lead - 0xB0) * 94 + (trail - 0xA1));
    }
    if (set != kContextSetBig5) return -1;
    if (c < 0xA440 || c > 0xF9D5 || (c >= 0xC67F && c <= 0xC93F)) return -1;
    if (trail < 0x40 || (trail > 0x7E && trail < 0xA1) || trail > 0xFE) return -1;
    // Closes the hole between trails 0x7E and 0xA1, so each lead has 157 places: 0xA1 becomes
    // 0x7F, place 63.
    const int t = trail < 0x7F ? trail : trail - 34;
    int i = (lead - 0xA4) * 157 + (t - 0x40);
    // Code C67E gives 5400 and C940 gives 5809; less 408 that is 5401, the next number.
    if (i > cjk::kContextLimitBig5) i -= 408;  // the second level follows the gap
    return static_cast<int16_t>(i);
}

int32_t ContextLimit(int set) {
    return set == kContextSetGb ? cjk::kContextLimitGb : cjk::kContextLimitBig5;
}

const cjk::PhraseContextFile* LoadPhraseFile(const void* /*context*/, int forward, int set) {
    if (set != kContextSetBig5 && set != kContextSetGb) return nullptr;
    const int f = forward != 0 ? 1 : 0;
    cjk::PhraseContextFile& file = Files().files[set - 1][f];
    if (!file.IsOpen() && !cjk::OpenPhraseContextFile(kNames[set - 1][f], kTags[set - 1][f], ContextLimit(set), &file))
        return nullptr;
    return &file;
}

void ReleasePhraseContextFiles() {
    for (auto& set : Files().files) {
        for (auto& file : set) cjk::ClosePhraseContextFile(&file);
    }
}

bool RecognizeWithContext(BoxRect box, int16_t /*value*/, CandidateList* candidatesOut, uint16_t contextCode,
                          BITMAPPTR cutImage, cjk::CharImage* charImage) {
    if (candidatesOut == nullptr || charImage == nullptr) return false;
    cjk::BitmapRegion region(cutImage);
    if (!region.ExtractBox(box)) return false;
    charImage->width = static_cast<uint16_t>(region.width());
    charImage->height = static_cast<uint16_t>(region.height());
    charImage->pixels = region.pixels();
    uint8_t preferred[kContextRecognitionBuffer];
    const uint8_t* codes = nullptr;
    if (contextCode != 0 && (charImage->shape & cjk::kShapeAny) == 0) {
        const int set = (charImage->setWord & cjk::kSetTraditional) != 0 ? kContextSetBig5 : kContextSetGb;
        if (EntryOf(LoadPhraseFile(nullptr, 0, set), contextCode, set, preferred, sizeof preferred) > 0)
            codes = preferred;
    }
    const int status = ChineseModule::RecognizeCharImageForContext(*charImage, candidatesOut, codes);
    // The pixels come from the local region, so the pointer is cleared before the region goes out
    // of scope; width and height stay set.
    charImage->pixels = nullptr;
    return status == 0;
}

// Goes left to right with pc and ppc as the last two accepted codes, so a replacement already
// counts for the next character. The last item serves only as a neighbour and is not changed. The
// backward file is looked up by the left character of a pair, the forward file by the right one.
void CheckPhraseContextItems(ContextCheckItem* items, int count, int set, bool sideways) {
    if (items == nullptr || count < 2) return;
    const cjk::PhraseContextFile* backward = LoadPhraseFile(nullptr, 0, set);
    const cjk::PhraseContextFile* forward = LoadPhraseFile(nullptr, 1, set);
    const uint16_t one = set == kContextSetGb ? kOneGb : kOneBig5;
    uint16_t pc = 0, ppc = 0;
    uint8_t list[kContextCheckBuffer];
    uint8_t before[kContextCheckBuffer];
    for (int i = 0; i + 1 < count; ++i) {
        CandidateList* cand = items[i].candidates;
        const uint16_t c = cand->count > 0 ? cand->codes[0] : 0;
        const uint16_t nc = items[i + 1].candidates->count > 0 ? items[i + 1].candidates->codes[0] : 0;
        uint16_t accepted = c;
        bool decided = false;
        // The pair with the previous character is known, and so is the one
        // before it: the character still has to fit its right neighbour.
        if (EntryOf(backward, pc, set, list, sizeof list) > 0 && cjk::PhraseContextListHolds(list, c)) {
            const bool chained =
                EntryOf(backward, ppc, set, before, sizeof before) > 0 && cjk::PhraseContextListHolds(before, pc);
            if (!chained) decided = true;
        }
        if (!decided) {
            // The jump also passes over the update of pc and ppc, so the next character is held
            // against the code accepted before this one.
            if (!UsableIndex(ContextCharIndex(nc, set), set)) continue;  // the context skips this character
            if (EntryOf(forward, nc, set, list, sizeof list) > 0 && !cjk::PhraseContextListHolds(list, c)) {
                // With a best distance of 90, a runner-up at 100 is still tried (900 against 900),
                // while one at 101 ends the search (900 against 909).
                const int d0 = cand->dist[0];
                // A runner-up farther than 10/9 of the best distance is never taken
                // (compared exactly, not after a division that rounds down).
                for (int j = 1; j < cand->count && j < kMaxCandidates && 10 * d0 >= 9 * cand->dist[j]; ++j) {
                    const uint16_t code = cand->codes[j];
                    if (code == 0) continue;
                    // The one-stroke character may displace another reading only where the box
                    // itself is a flat stroke.
                    if (code == one && !IsFlat(items[i].box, sideways)) continue;
                    if (cjk::PhraseContextListHolds(list, code)) {
                        MoveToFront(cand, j);
                        accepted = code;
                        break;
                    }
                }
            }
        }
        ppc = pc;
        pc = accepted;
    }
}

}  // namespace engine::chinese
