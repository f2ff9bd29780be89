/*
 * Recognises one scanned line whose reading direction may be unknown, and packs its characters
 * into the 16-bit scan list. RecogCCTreeLines loads the languages, hands the first line of the
 * tree to RecogScanLine and copies the records out. RecogScanLine turns the direction byte into a
 * rotation; for the two undecided bytes it reads copies of the line upright and turned, prefers
 * the lower mean candidate distance, and adds a Latin pass for mixed lines. The direction byte
 * comes back as a rotation.
 */
#include "api/line/scan_line.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "api/language_resources.h"
#include "api/line/mixed_latin.h"
#include "api/line/module_line.h"
#include "base/engine_status.h"
#include "postproc/linepost/line_postprocess.h"

namespace engine {
namespace {

constexpr uint16_t kBig5Single[] = {35, 40, 41, 42, 43, 44, 46, 48, 79, 96, 111};
constexpr uint16_t kBig5Double[] = {0x40A4, 0x47A4, 0x54A4, 0x51A4, 0x66A4, 0x5EA6, 0xB3A1, 0x5FA1, 0x60A1, 0x69A1,
                                    0x6AA1, 0x6BA1, 0x6CA1, 0x6DA1, 0x6EA1, 0x6FA1, 0x70A1, 0x71A1, 0x72A1, 0x73A1,
                                    0x74A1, 0x75A1, 0x76A1, 0x77A1, 0x78A1, 0x79A1, 0x7AA1, 0x7BA1, 0x7CA1};
constexpr uint16_t kGbSingle[] = {35, 42, 43, 44, 46, 48, 79, 96, 111};
constexpr uint16_t kJapaneseKoreanSingle[] = {35, 39, 40, 41, 42, 43, 44,  45,  46,
                                              48, 49, 73, 79, 95, 96, 108, 111, 124};
constexpr uint16_t kSjisDouble[] = {0x4181, 0x4281, 0x4F8E, 0x5A81, 0x5B81, 0x5C8F, 0x6281, 0x6A83,
                                    0x7581, 0x7681, 0xDC81, 0xDD81, 0xEA88, 0xF189, 0xF193, 0xFB8C};
constexpr uint16_t kKscDouble[] = {0xA2A1, 0xA3A1, 0xA3EC, 0xA8E4, 0xB2DF, 0xA2CF,
                                   0xD2A1, 0xD3A1, 0xDBA1, 0xDEFC, 0xE9EC};

// The Latin pass of a mixed line read both ways: the chosen CJK reading x
// (read when `cjkRead`) is tested for Latin content and merged with a
// module reading of the line given. 0 when neither recogniser read it.
int ScanLineLatinPass(LayoutTree* tree, LayoutNode* line, LayoutNode* x, bool cjkRead, const RecogModeOptions& options,
                      BITMAPPTR image) {
    if (cjkRead) LayoutTree::SortChildrenByX(x, 1);
    int32_t reason = 0;
    // Without a CJK reading the module is the remaining chance to read the line, so the content
    // test is skipped.
    const bool wanted =
        !cjkRead || NeedsLatinPass(x, static_cast<uint16_t>(options.language), PageWidth(image), &reason);
    // The shorter side in pixels, both ends counted. Left 10, right 209, top 50, bottom 32 measure
    // 200 by 19, so the module pass is left out at 19 < 20.
    const int32_t side = std::min(line->box.right - line->box.left + 1, line->box.top - line->box.bottom + 1);
    if (!wanted || side < 20) return 1;
    LayoutNode* copy = MakeWorkLine(tree, line);
    RecogModeOptions latinOptions = options;
    // Outside portrait mode the module gets a quarter-turned line with rotation 0. This changes
    // the copied options alone, since the merge below still goes by the chosen rotation.
    if (latinOptions.portrait == 0 && (latinOptions.rotation == 1 || latinOptions.rotation == 3))
        latinOptions.rotation = 0;
    const bool latinRead =
        copy != nullptr && RecogLineByLangModule(latinOptions, tree, copy, 7, image) != 0 && copy->child != nullptr;
    if (latinRead && line->parent != nullptr) copy->parent->mark = line->parent->mark;
    int result = 1;
    if (!cjkRead && !latinRead) {
        result = 0;
    } else if (!cjkRead) {
        // Moved, not copied: a copy could run out of nodes half-way.
        MoveLineReading(tree, x, copy);
    } else if (latinRead) {
        if (options.rotation == 0 || options.rotation == 2)
            MergeLatinReadingHorizontal(tree, x->parent, copy->parent, &options);
        else
            MergeLatinReadingVertical(tree, x->parent, copy->parent, &options);
    }
    // The copy is released through its parent group, and only after the move or merge has taken
    // what it needs from it.
    if (copy != nullptr) LayoutTree::ReleaseGroup(tree, copy->parent);
    return result;
}

template <size_t N>
bool Listed(const uint16_t (&table)[N], uint16_t code) {
    return std::find(std::begin(table), std::end(table), code) != std::end(table);
}

}  // namespace

int IsRotationNeutralCode(int16_t language, uint16_t code) {
    switch (language) {
        case 1: return Listed(kBig5Single, code) || Listed(kBig5Double, code) ? 1 : 0;
        case 2: return Listed(kGbSingle, code) ? 1 : 0;
        case 3: return Listed(kJapaneseKoreanSingle, code) || Listed(kSjisDouble, code) ? 1 : 0;
        case 4: return Listed(kJapaneseKoreanSingle, code) || Listed(kKscDouble, code) ? 1 : 0;
        default: return 0;
    }
}

int32_t MeanCandidateDistance(int16_t language, const LayoutNode* line, int32_t* count) {
    uint32_t sum = 0;
    uint32_t n = 0;
    if (language >= 1 && language <= 4 && line != nullptr) {
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
            // Characters without a candidate and those in the language's tables do not count:
            // first distances 300 and 500 beside a listed character's 20 give 800 / 2 = 400.
            if (c->cand.count == 0 || IsRotationNeutralCode(language, c->cand.codes[0])) continue;
            sum += c->cand.dist[0];
            ++n;
        }
    }
    if (count != nullptr) *count = static_cast<int32_t>(n);
    // -1 means that no character counted, which RecogScanLine must keep apart from a real mean;
    // the division drops the fraction.
    return n == 0 ? -1 : static_cast<int32_t>(sum / n);
}

int RecogScanLine(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, CharCandidate* records, int32_t capacity,
                  uint8_t* direction, BITMAPPTR image) {
    const int16_t code = ModeLanguageCode(modeMask);
    const uint8_t d = *direction;
    // These codes get no trial: the line is read once with the mode as given, without added
    // rotation bits.
    if (code >= 5) {
        *direction = d == 2 ? 2 : 0;
        return RecogLineToCandidates(tree, line, modeMask, records, capacity, image);
    }
    uint32_t rotation = 0;
    // The bytes are the sums ScanEyeFlowCode builds. Horizontal flow (low digit 2) is read
    // upright, low digit 1 takes rotation 3 for 0x11 and 1 for 0x21, and automatic flow (low digit
    // 3) is settled by the trial.
    switch (d) {
        case 0x12: rotation = 0; break;
        case 0x11: rotation = 3; break;
        case 0x22: rotation = 0; break;
        case 0x21: rotation = 1; break;
        case 0x13:
        case 0x23: {
            // The trial: upright against a quarter turn.
            const uint32_t turned = d == 0x13 ? 3 : 1;
            // Each trial gets a line of its own to fill, and the original stays available for the
            // Latin pass.
            LayoutNode* a = MakeWorkLine(tree, line);
            LayoutNode* b = MakeWorkLine(tree, line);
            RecogModeOptions options;
            DecodeRecogMode(modeMask, &options);
            GiveMixedReadingCjkClass(&options);
            const bool okA = RecogLineCJK(tree, options, a, code, image) != 0;
            const int32_t scoreA = MeanCandidateDistance(code, a, nullptr);
            DecodeRecogMode(modeMask | turned << kModeRotationShift, &options);
            GiveMixedReadingCjkClass(&options);
            const bool okB = RecogLineCJK(tree, options, b, code, image) != 0;
            const int32_t scoreB = MeanCandidateDistance(code, b, nullptr);
            // The turned reading must be strictly better, and both must have a score: 420 against
            // 310 picks the turn, while 310 against 310, or -1 on either side, stays upright.
            const bool chooseB = scoreA != -1 && scoreB != -1 && scoreA > scoreB;
            const uint32_t chosen = chooseB ? turned : 0;
            // The options last held the turned trial's mode; they are rebuilt for the chosen
            // rotation because the Latin pass, the post-processing and the output below use them.
            DecodeRecogMode(modeMask | chosen << kModeRotationShift, &options);
            GiveMixedReadingCjkClass(&options);
            *direction = static_cast<uint8_t>(chosen);
            LayoutNode* x = chooseB ? b : a;
            if (x != nullptr && (options.classFlags & kClassMixedLatin) != 0 &&
                ScanLineLatinPass(tree, line, x, chooseB ? okB : okA, options, image) == 0) {
                // RecogCCTreeLines walks the records up to the end record, so an unread line still
                // needs one.
                if (capacity >= 1) WriteCandidateEnd(records);
                if (a != nullptr) LayoutTree::ReleaseGroup(tree, a->parent);
                if (b != nullptr) LayoutTree::ReleaseGroup(tree, b->parent);
                return 0;
            }
            int result = 0;
            if (x != nullptr) {
                PostProcessLine(image, options, tree, x);
                result = WriteLineCandidates(x, image, options, records, capacity);
            } else if (capacity >= 1) {
                WriteCandidateEnd(records);
            }
            // Released only after the output is written, since x is one of these two lines.
            if (a != nullptr) LayoutTree::ReleaseGroup(tree, a->parent);
            if (b != nullptr) LayoutTree::ReleaseGroup(tree, b->parent);
            return result;
        }
        default:
            // Other direction bytes: read as given, upright.
            rotation = 0;
            break;
    }
    *direction = static_cast<uint8_t>(rotation);
    return RecogLineToCandidates(tree, line, modeMask | rotation << kModeRotationShift, records, capacity, image);
}

int RecogCCTreeLines(BITMAPPTR* image, CCNodeTree* tree, const OcrParams& params, uint8_t* direction, uint16_t,
                     uint16_t* list, int32_t capacity) {
    const uint32_t mask = ParamsToModeMask(params);
    // Stays in scope until the function returns, so it spans the recognition below.
    RecogLanguageScope languages(mask);
    if (!languages.loaded()) return kStatusFailed;
    if (tree == nullptr || tree->firstGroup == nullptr || tree->firstGroup->child == nullptr) return kStatusNotFound;
    LayoutNode* line = tree->firstGroup->child;
    auto* records = static_cast<CharCandidate*>(std::calloc(kScanLineRecords, sizeof(CharCandidate)));
    if (records == nullptr) return kStatusBadArgument;
    const int rc = RecogScanLine(tree, line, mask, records, kScanLineRecords, direction, *image);
    if (rc >= 0 && list != nullptr && capacity >= 1) {
        int32_t used = 0;
        for (const CharCandidate* r = records; r->left != -1; ++r) {
            const int32_t units = r->count + 5;
            // A record that does not fit whole ends the list, with one unit kept for the end mark:
            // three codes take 3 + 5 = 8 units.
            if (used + units >= capacity - 1) break;
            list[used] = static_cast<uint16_t>(r->left);
            list[used + 1] = static_cast<uint16_t>(r->top);
            list[used + 2] = static_cast<uint16_t>(r->right);
            list[used + 3] = static_cast<uint16_t>(r->bottom);
            list[used + 4] = r->count;
            for (int i = 0; i < r->count && i < kCharCandidateCodes; ++i) list[used + 5 + i] = r->codes[i];
            used += units;
        }
        list[used] = kScanListEnd;
    }
    std::free(records);
    return rc;
}

}  // namespace engine
