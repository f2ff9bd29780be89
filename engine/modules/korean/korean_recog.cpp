/*
 * Turns one segment hypothesis of a Korean line into a scored reading. Its box is cropped from the
 * line image, given a shape word and classified, either by the classifier set in the line context
 * or by the Korean module, which can also take preferred codes from a phrase file keyed by the
 * preceding character. The first distance, adjusted for shape and a few punctuation codes, becomes
 * the score that segmentation compares. The phrase file is a single shared object, opened on first
 * use and kept until released. The remaining functions reorder candidate lists, classify codes and
 * search the syllable tables.
 */
#include "modules/korean/korean_recog.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "base/image/mono_crop.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_segment.h"

namespace engine::korean {
namespace {

constexpr const char* kPhraseFileName = "bphrase1.ksc";
constexpr const char* kPhraseMappingName = "PHRASE_KSC";
// The preferred-code buffer of a context recognition.
constexpr int kPhraseBufferBytes = 80;

// The one instance that LoadPhraseFile and ReleasePhraseFile share; it is built on the first call.
cjk::PhraseContextFile& PhraseFile() {
    static cjk::PhraseContextFile file;
    return file;
}

// Assembles the little-endian value byte by byte, so neither alignment nor host byte order
// matters. It checks no bounds itself.
uint32_t ReadOffset(const uint8_t* base, int32_t i) {
    const uint8_t* p = base + static_cast<size_t>(i) * 4;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool IsCurlyQuote(uint16_t code) {
    return code == kOpenSingleQuote || code == kCloseSingleQuote;
}

}  // namespace

uint16_t SegmentShapeWord(int32_t w, int32_t h, int32_t pitch, bool merged) {
    uint16_t shape = cjk::SideShapeBits(w, h);
    // Small means under half the pitch both ways, or under 10 pixels both ways at whatever pitch.
    // At pitch 40 a 19 x 19 crop is small and a 20 x 20 one is not.
    const bool small = (2 * w < pitch && 2 * h < pitch) || (w < 10 && h < 10);
    if (small) shape = static_cast<uint16_t>(shape | cjk::kShapeSmall);
    // The equality test drops the tall bit only when it stands alone; a crop that is also small
    // keeps its whole word.
    if (merged && shape == cjk::kShapeTall) shape = 0;
    return shape;
}

int32_t ScoreSegmentReading(CandidateList* list, int32_t w, int32_t h, int32_t pitch) {
    // An empty list counts as code 0 at distance 65535, which ends as a score of 129220 and so
    // loses to ordinary readings.
    const uint16_t k = list->count > 0 ? list->codes[0] : 0;
    const int32_t d = list->count > 0 ? list->dist[0] : 0xFFFF;
    int32_t penalty = 0;
    // A double-byte character is expected to be roughly square. A crop of 10 x 20 gives 100 < 140
    // and a penalty of 150 * 20 / 10 = 300. The quotes are exempt because they are narrow by
    // nature.
    if (k > 255 && !IsCurlyQuote(k) && 10 * w < 7 * h) penalty = 150 * h / std::max(w, 1);
    int32_t score = d + penalty;
    if ((k == '\'' || k == ',') && pitch < 2 * h) {
        // The score keeps the distance of the original first code. An inserted '1' takes over that
        // same distance, since insertion leaves the distance at its position unchanged.
        PlaceCandidateCode(list, '1', 0);
    } else if (k == '+') {
        score += 150;
    } else if (k == ':') {
        score -= 700;
    }
    // The doubling starts from 1850 without a jump: 1850 stays 1850, while 2000 becomes 2150.
    if (score > kReliableDistance) score = 2 * score - kReliableDistance;
    return score;
}

void RecognizeSegment(KoreanLineContext* ctx, int hypothesis, int32_t pitch, uint16_t precedingCode, bool scored,
                      bool merged) {
    if (ctx == nullptr || !ctx->hypotheses.Valid(hypothesis)) return;
    cjk::SegmentHypothesis& hyp = ctx->hypotheses.at(hypothesis);
    BoxRect box = hyp.box;
    // Only the local copy of the box is turned to the image's orientation; the hypothesis keeps
    // its box in line coordinates.
    if (ctx->flow == 1 && ctx->lineImage.header != nullptr) {
        cjk::TransformBoxOrientation(BitmapHeight(&ctx->lineImage), BitmapWidth(&ctx->lineImage), &box, 1,
                                     cjk::CjkScript::kKorean);
    }
    // A hypothesis that cannot be read keeps what it had; one that never had
    // a reading must not win a comparison with a score of 0.
    auto unread = [&] {
        if (scored && hyp.cand.count == 0) hyp.score = cjk::kTooWideScore;
    };
    BITMAPPTR crop{};
    if (CropRotateBitmap(box, static_cast<int16_t>(ctx->rotation & 0xFF), &crop, ctx->lineImage) < 0) {
        unread();
        return;
    }
    const int32_t w = BitmapWidth(&crop);
    const int32_t h = BitmapHeight(&crop);
    // The whole crop with inclusive edges. Vertical coordinates grow upwards, so the top is h - 1
    // and the bottom is 0.
    const BoxRect cropBox{0, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0};
    cjk::CharImage image;
    image.flags = static_cast<uint16_t>(ctx->classFlags & 0xFF);
    image.setWord = 0;
    image.optionC = ctx->hanjaVariant;
    image.shape = SegmentShapeWord(w, h, pitch, merged);
    bool read = false;
    if (ctx->classifier == nullptr) {
        read = RecognizeWithContext(cropBox, hyp.value, &hyp.cand, precedingCode, crop, &image);
    } else {
        // The scripted reader sees the context only where the classifier
        // would be steered by it.
        cjk::BitmapRegion region(crop);
        if (region.ExtractBox(cropBox)) {
            image.width = static_cast<uint16_t>(region.width());
            image.height = static_cast<uint16_t>(region.height());
            image.pixels = region.pixels();
            const uint16_t context = (image.shape & cjk::kShapeAny) == 0 ? precedingCode : 0;
            CandidateList list{};
            read = ctx->classifier->Classify(image, context, ctx->hypotheses.StartOf(hypothesis),
                                             ctx->hypotheses.LastOf(hypothesis), &list) == 0;
            hyp.cand = list;
        }
    }
    free(crop.header);
    if (!read) {
        unread();
        return;
    }
    if (scored) hyp.score = ScoreSegmentReading(&hyp.cand, w, h, pitch);
}

bool RecognizeWithContext(BoxRect box, int16_t /*value*/, CandidateList* candidatesOut, uint16_t precedingCode,
                          BITMAPPTR crop, cjk::CharImage* charImage) {
    if (candidatesOut == nullptr || charImage == nullptr) return false;
    cjk::BitmapRegion region(crop);
    if (!region.ExtractBox(box)) return false;
    charImage->width = static_cast<uint16_t>(region.width());
    charImage->height = static_cast<uint16_t>(region.height());
    charImage->pixels = region.pixels();
    uint8_t preferred[kPhraseBufferBytes];
    const uint8_t* codes = nullptr;
    // Without a usable entry codes stays null, and the classifier runs with no preference instead
    // of failing.
    if (precedingCode != 0 && (charImage->shape & cjk::kShapeAny) == 0) {
        const int32_t index = KoreanModule::CodeToClassIndex(precedingCode);
        const cjk::PhraseContextFile* file = LoadPhraseFile();
        if (file != nullptr && index >= 0 && index <= cjk::kContextLimitKorean &&
            CopyPhraseEntry(*file, index, preferred) > 0)
            codes = preferred;
    }
    const int status = KoreanModule::RecognizeCharImage(*charImage, candidatesOut, codes);
    // The pixels belong to the local region, so the caller's image must not keep the pointer after
    // return.
    charImage->pixels = nullptr;
    return status == 0;
}

bool PhraseFileBytesAreSound(const uint8_t* base, uint32_t size) {
    if (!cjk::PhraseContextBytesAreSound(base, size, cjk::kContextLimitKorean)) return false;
    // The loop reads kContextLimitKorean + 2 offsets and relies on the check above for the size.
    // Equal neighbours are accepted; only a falling offset rejects the file.
    for (int32_t i = 1; i <= cjk::kContextLimitKorean + 1; ++i) {
        if (ReadOffset(base, i) < ReadOffset(base, i - 1)) return false;
    }
    return true;
}

const cjk::PhraseContextFile* LoadPhraseFile() {
    cjk::PhraseContextFile& file = PhraseFile();
    if (file.IsOpen()) return &file;
    if (!cjk::OpenPhraseContextFile(kPhraseFileName, kPhraseMappingName, cjk::kContextLimitKorean, &file))
        return nullptr;
    // Closing an unsound file keeps "open" equal to "checked", which the early return above
    // depends on.
    if (!PhraseFileBytesAreSound(file.mapping.base, file.mapping.size)) {
        cjk::ClosePhraseContextFile(&file);
        return nullptr;
    }
    return &file;
}

void ReleasePhraseFile() {
    cjk::ClosePhraseContextFile(&PhraseFile());
}

int CopyPhraseEntry(const cjk::PhraseContextFile& file, int32_t index, uint8_t* buffer) {
    return cjk::CopyPhraseContextEntry(file, index, buffer, kPhraseBufferBytes);
}

void PlaceCandidateCode(CandidateList* list, uint16_t code, int position) {
    if (list == nullptr || position < 0 || position >= kMaxCandidates) return;
    const int count = std::min<int>(list->count, kMaxCandidates);
    for (int j = 0; j < count; ++j) {
        if (list->codes[j] != code) continue;
        // Only the codes trade places; distances stay with their ranks, so their order holds.
        // Codes A, B, C at 100, 200, 300 with C placed at 0 become C, B, A, still at 100, 200,
        // 300.
        if (position < j) {
            list->codes[j] = list->codes[position];
            list->codes[position] = code;
        }
        return;
    }
    position = std::min(position, count);
    // In a full list the shift starts at the last slot, so its entry is overwritten and no write
    // goes past the array.
    for (int k = std::min(count, kMaxCandidates - 1); k > position; --k) {
        list->codes[k] = list->codes[k - 1];
        list->aux[k] = list->aux[k - 1];
        list->dist[k] = list->dist[k - 1];
    }
    list->codes[position] = code;
    list->count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
}

uint16_t CodeKind(uint16_t code) {
    // Kind 0 means no reading. Bit 1 marks simple shapes such as O, l, 0 and the parentheses,
    // which SegmentRangeByLattice spares its surcharge. Double-byte codes never carry it, so they
    // can be compared for equality.
    if (code == 0) return 0;
    if (code > 255) return kKindDoubleByte;
    switch (code) {
        case 'O':
        case 'Q':
        case 'i':
        case 'l':
        case 'o': return kKindLetter | 1;
        case '0':
        case '1': return kKindDigit | 1;
        case '(':
        case ')': return kKindMark | 1;
        default: break;
    }
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return kKindLetter;
    if (code >= '2' && code <= '9') return kKindDigit;
    return kKindMark;
}

uint16_t LookupCodePair(uint16_t code, const CodePair* pairs, int count) {
    if (pairs == nullptr) return 0;
    // Needs ascending keys. A count of 0 skips the loop, and a stored value of 0 cannot be told
    // from a miss.
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pairs[mid].key == code) return pairs[mid].value;
        if (pairs[mid].key < code) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return 0;
}

uint16_t LookupConfusableSyllable(uint16_t code) {
    return LookupCodePair(code, IToASyllablePairs, static_cast<int>(std::size(IToASyllablePairs)));
}

int IsVerticalVowelSyllable(uint16_t code) {
    // The table has the lead byte high, so an engine code must have its bytes swapped before the
    // call.
    return std::binary_search(std::begin(VerticalVowelSyllables), std::end(VerticalVowelSyllables), code) ? 1 : 0;
}

}  // namespace engine::korean
