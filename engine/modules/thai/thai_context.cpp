// Context passes of the Thai line over its recognised glyphs: the two
// halves of SARA AE, which most faces draw as two parts each like a SARA E,
// united into the one vowel they are (Thai writes no SARA E twice in a row),
// a Thai letter preferred to the Latin letter or digit of a look-alike
// shape that the classifier put first inside a run of Thai letters, and
// SARA E (or both halves of SARA AE) preferred to the Latin stroke it looks
// like before a Thai letter, SARA AM's ring taken back from MAI
// CHATTAWA, and the stems of the leading vowels read as Latin strokes
// read again against those vowels (with the hook SARA AI MAIMALAI lost).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

using modules::line_support::CandidateCount;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

bool IsThaiLetter(uint16_t cls) {
    return cls >= kFirstThaiClass && cls < kClassCount && kClassCategoryTable[cls] == 1;
}

// The glyph next to n in the same word (no space between), or null.
const CharNode* WordNeighbour(const CharNode* n, bool after) {
    const CharNode* m = after ? n->next : n->prev;
    return m != nullptr && !m->space && CandidateCount(m) > 0 ? m : nullptr;
}

// A stroke sign (a slash, a bar, or a left bracket: SARA E's foot turns
// right; not a right bracket, which WO WAEN's hook may be read as), Latin
// letter or digit read for the first half of SARA AE before `half`, a glyph
// read as SARA E, of its height (rows within an eighth of the line's height
// at top and bottom) and about its width, and followed in its word by a Thai
// consonant: a leaning face's first half lies nearer a slash than SARA E.
bool IsLeaningFirstHalf(const CharNode* a, const CharNode* half, int th) {
    if (a->classes[0] >= kFirstThaiClass) return false;
    const uint8_t category = kClassCategoryTable[a->classes[0]];
    const uint16_t code = kClassAlphabet[a->classes[0]];
    const bool stroke = code == '/' || code == '|' || code == '!' || code == '\\' || code == '[';
    if (!stroke && category != 3 && category != 5 && category != 8) return false;
    if (8 * std::abs(a->top - half->top) > th || 8 * std::abs(a->bottom - half->bottom) > th) return false;
    // No wider than the SARA E by more than a quarter (a consonant read as
    // a Latin letter before SARA E is wider).
    if (4 * Width(a) > 5 * Width(half)) return false;
    // SARA AE stands before its consonant (or a cluster on one).
    const CharNode* after = WordNeighbour(half, true);
    if (after == nullptr || !IsThaiLetter(after->classes[0])) return false;
    int count = 0;
    const uint16_t* codes = ClassCodes(after->classes[0], &count);
    return count > 0 && codes[0] >= 0x0E01 && codes[0] <= 0x0E2E;
}

}  // namespace

bool ThaiModule::UniteSaraAeHalves(ThaiLine& state) {
    const uint16_t saraE = ClassOfCode(0x0E40), saraAe = ClassOfCode(0x0E41);
    for (CharNode* a = state.line->firstChild; a != nullptr; a = a->next) {
        CharNode* b = a->next;
        if (b == nullptr || a->space || b->space || CandidateCount(a) == 0 || CandidateCount(b) == 0 ||
            b->classes[0] != saraE || (a->classes[0] != saraE && !IsLeaningFirstHalf(a, b, state.height)))
            continue;
        // Halves of one vowel stand closer than the line's glyphs are wide.
        if (2 * (b->left - a->right - 1) > state.width) continue;
        const BoxRect boxA = modules::BoxOf(a), boxB = modules::BoxOf(b);
        BoxRect united{};
        modules::line_support::NodeBitmap bitmap;
        if (a->bitmap != nullptr && b->bitmap != nullptr) {
            bitmap = modules::UniteGlyphBitmaps(&united, boxA, boxB, a->bitmap, b->bitmap);
            if (bitmap == nullptr) return false;
            std::free(a->bitmap);
            a->bitmap = bitmap.release();
        } else {
            united = {std::min(a->left, b->left), std::max(a->top, b->top), std::max(a->right, b->right),
                      std::min(a->bottom, b->bottom)};
        }
        a->left = united.left, a->top = united.top, a->right = united.right, a->bottom = united.bottom;
        a->distances[0] = std::max(a->distances[0], b->distances[0]);
        a->classes[0] = saraAe;
        a->candidateCount = 1;
        a->pixelCount += b->pixelCount;
        LayoutTree::ReleaseChar(state.tree, b);
    }
    return true;
}

namespace {

// The place of the first one-code Thai letter candidate of a glyph read first
// as a Latin letter or a digit, within kThaiLetterRatio tenths of the first
// distance; 0 none.
int ThaiLetterInReach(const CharNode* n, uint32_t ratio) {
    const int count = CandidateCount(n);
    if (n->space || count < 2 || IsThaiLetter(n->classes[0])) return 0;
    const uint8_t category = n->classes[0] < kClassCount ? kClassCategoryTable[n->classes[0]] : 0;
    if (category != 3 && category != 5 && category != 8) return 0;
    for (int i = 1; i < count; ++i)
        if (IsThaiLetter(n->classes[i]) && n->classes[i] < kOutputClassCount)
            return 10u * n->distances[i] <= ratio * static_cast<uint32_t>(n->distances[0]) ? i : 0;
    return 0;
}

}  // namespace

void ThaiModule::DropStraySigns(LayoutTree* tree, CharNode* line) {
    // A sign no Thai word holds (a grave accent, a caret, a tilde, a double
    // quote) read between two Thai letters of one word is ink a scratch
    // broke off a letter or its mark.
    for (CharNode* n = line ? line->firstChild : nullptr; n != nullptr;) {
        CharNode* next = n->next;
        const CharNode* before = n->space ? nullptr : WordNeighbour(n, false);
        const CharNode* after = n->space ? nullptr : WordNeighbour(n, true);
        if (before != nullptr && after != nullptr && CandidateCount(n) > 0 && n->classes[0] < kOutputClassCount &&
            IsThaiLetter(before->classes[0]) && IsThaiLetter(after->classes[0])) {
            const uint16_t code = kClassAlphabet[n->classes[0]];
            if (code == '`' || code == '^' || code == '~' || code == '"') {
                // Wholly above the consonant before it, reaching over its
                // columns, and before SARA AA: the ring of SARA AM, set
                // apart from its consonant (a face that hangs its marks to
                // the right) and read as a sign of its own.
                if (after->classes[0] == ClassOfCode(0x0E32) && n->bottom >= before->top && n->left <= before->right &&
                    Width(n) <= Width(before))
                    PutClassFirst(const_cast<CharNode*>(after), ClassOfCode(0x0E33));
                LayoutTree::ReleaseChar(tree, n);
            }
        }
        n = next;
    }
}

void ThaiModule::PreferThaiLetters(CharNode* line) {
    // Runs of such glyphs inside a word (a loopless face may read two or
    // three Thai letters in a row as Latin ones): a run whose word
    // neighbours on both sides are Thai letters or the word's ends, one of
    // them a letter, takes its Thai letters.
    for (CharNode* n = line ? line->firstChild : nullptr; n != nullptr; n = n->next) {
        if (ThaiLetterInReach(n, kThaiLetterRatio) == 0) continue;
        CharNode* last = n;
        while (WordNeighbour(last, true) != nullptr && ThaiLetterInReach(last->next, kThaiLetterRatio) != 0)
            last = last->next;
        const CharNode* before = WordNeighbour(n, false);
        const CharNode* after = WordNeighbour(last, true);
        const bool inThai = (before != nullptr || after != nullptr) &&
                            (before == nullptr || IsThaiLetter(before->classes[0])) &&
                            (after == nullptr || IsThaiLetter(after->classes[0]));
        for (CharNode* m = n;; m = m->next) {
            if (inThai) {
                PromoteCandidate(m, ThaiLetterInReach(m, kThaiLetterRatio));
                // LAKKHANGYAO, SARA AA's look-alike, inside a Thai word is
                // SARA AA (the word pass looks words up with what it reads).
                if (m->classes[0] == ClassOfCode(0x0E45)) PutClassFirst(m, ClassOfCode(0x0E32));
            }
            if (m == last) break;
        }
        n = last;
    }
}

namespace {

// A one-code class of a Thai consonant or a vowel written on the line (not
// a sign such as MAIYAMOK or KHOMUT, which a Latin letter's shape is not).
bool IsThaiLetterOrVowel(uint16_t cls) {
    if (cls >= kOutputClassCount || !IsThaiLetter(cls)) return false;
    const uint16_t code = kClassAlphabet[cls];
    return (code >= 0x0E01 && code <= 0x0E2E) || code == 0x0E30 || code == 0x0E32 || code == 0x0E33 ||
           (code >= 0x0E40 && code <= 0x0E44);
}

// A glyph read first as a Latin letter or a digit.
bool IsLatinReading(const CharNode* n) {
    if (n == nullptr || n->space || CandidateCount(n) == 0 || n->classes[0] >= kFirstThaiClass) return false;
    const uint8_t category = kClassCategoryTable[n->classes[0]];
    return category == 3 || category == 5 || category == 8;
}

}  // namespace

void ThaiModule::RereadLatinInThaiWords(ThaiLine& state) {
    if (state.context == nullptr || state.context->first == nullptr || state.kinds == nullptr) return;
    // The call's class kinds with every class before the Thai ones left out.
    std::vector<uint8_t> thaiKinds(state.kinds, state.kinds + kClassCount);
    std::fill(thaiKinds.begin(), thaiKinds.begin() + kFirstThaiClass, uint8_t{0});
    for (CharNode* n = state.line->firstChild; n != nullptr; n = n->next) {
        if (!IsLatinReading(n)) continue;
        CharNode* last = n;
        int run = 1;
        while (WordNeighbour(last, true) != nullptr && IsLatinReading(last->next)) last = last->next, ++run;
        const CharNode* before = WordNeighbour(n, false);
        const CharNode* after = WordNeighbour(last, true);
        const bool inThai = run <= kThaiRereadRun && (before != nullptr || after != nullptr) &&
                            (before == nullptr || IsThaiLetter(before->classes[0])) &&
                            (after == nullptr || IsThaiLetter(after->classes[0]));
        // Every glyph of the run read as a Thai letter within reach, or the
        // run stays as it is (a Latin word pressed between Thai ones).
        CandidateList lists[kThaiRereadRun];
        bool all = inThai;
        int k = 0;
        for (CharNode* m = n; all; m = m->next, ++k) {
            CandidateList& list = lists[k];
            if (m->bitmap == nullptr) {
                all = false;
                break;
            }
            const int w = Width(m), h = SpanHeight(m);
            const modules::GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                                             ShapeCode(w, h, state.width, state.height), m->bitmap};
            all = ClassifyGlyph(*state.context, glyph, &list, thaiKinds.data(), state.kindMask) > 0 && list.count > 0;
            // The one-code consonants and vowels alone, nearest first: the
            // glyph was read as a letter with no marks, and a cluster's
            // marks would be added to it.
            int kept = 0;
            for (int q = 0; all && q < list.count; ++q)
                if (IsThaiLetterOrVowel(list.classes[q]))
                    list.classes[kept] = list.classes[q], list.distances[kept] = list.distances[q], ++kept;
            all =
                all && kept > 0 && 10u * list.distances[0] <= kThaiRereadRatio * static_cast<uint32_t>(m->distances[0]);
            list.count = static_cast<uint16_t>(kept);
            if (m == last) break;
        }
        k = 0;
        for (CharNode* m = n; all; m = m->next, ++k) {
            const CandidateList& list = lists[k];
            m->candidateCount = list.count;
            std::memcpy(m->classes, list.classes, sizeof m->classes);
            std::memcpy(m->distances, list.distances, sizeof m->distances);
            m->status = list.status;
            if (m == last) break;
        }
        n = last;
    }
}

namespace {

// The place of SARA E among the candidates of a glyph read first as a Latin
// letter or a digit; 0 none.
int LeadingVowelCandidate(const CharNode* n, int th) {
    const int count = CandidateCount(n);
    if (n->space || count < 2 || n->classes[0] >= kClassCount) return 0;
    const uint8_t category = kClassCategoryTable[n->classes[0]];
    if (category != 3 && category != 5 && category != 8) return 0;
    if (10 * modules::line_support::SpanHeight(n) > ThaiModule::kLeadingVowelHeight * th) return 0;
    const uint16_t saraE = ClassOfCode(0x0E40);
    for (int i = 1; i < count; ++i)
        if (n->classes[i] == saraE) return i;
    return 0;
}

}  // namespace

void ThaiModule::PreferLeadingVowels(CharNode* line, int th) {
    for (CharNode* n = line ? line->firstChild : nullptr; n != nullptr; n = n->next) {
        if (LeadingVowelCandidate(n, th) == 0) continue;
        // One glyph, or the two halves of SARA AE, before a Thai letter.
        CharNode* last = n;
        const CharNode* after = WordNeighbour(n, true);
        if (after != nullptr && LeadingVowelCandidate(after, th) != 0) {
            last = n->next;
            after = WordNeighbour(last, true);
        }
        // The letter after may itself be read as its Latin look-alike
        // (BO BAIMAI as "U"), a Thai letter within reach.
        if (after != nullptr &&
            (IsThaiLetter(after->classes[0]) || ThaiLetterInReach(after, 2 * ThaiModule::kThaiLetterRatio) != 0))
            for (CharNode* m = n;; m = m->next) {
                PromoteCandidate(m, LeadingVowelCandidate(m, th));
                if (m == last) break;
            }
        n = last;
    }
}

void ThaiModule::PreferSaraA(CharNode* line) {
    const uint16_t colon = ClassOfCode(':'), saraA = ClassOfCode(0x0E30);
    for (CharNode* n = line ? line->firstChild : nullptr; n != nullptr; n = n->next) {
        if (n->space || CandidateCount(n) < 2 || n->classes[0] != colon) continue;
        const CharNode* before = WordNeighbour(n, false);
        const CharNode* after = WordNeighbour(n, true);
        if (before == nullptr || after == nullptr || !IsThaiLetter(before->classes[0]) ||
            !IsThaiLetter(after->classes[0]))
            continue;
        for (int i = 1; i < CandidateCount(n); ++i)
            if (n->classes[i] == saraA) {
                PromoteCandidate(n, i);
                break;
            }
    }
}

void ThaiModule::PreferNikhahit(CharNode* line) {
    const uint16_t saraAa = ClassOfCode(0x0E32), saraAm = ClassOfCode(0x0E33);
    for (CharNode* n = line ? line->firstChild : nullptr; n != nullptr; n = n->next) {
        if (n->space || CandidateCount(n) < 1) continue;
        int count = 0;
        const uint16_t* codes = ClassCodes(n->classes[0], &count);
        if (codes == nullptr || count != 2 || codes[1] != kMaiChattawa) continue;
        CharNode* after = n->next;
        if (after == nullptr || after != WordNeighbour(n, true) || after->classes[0] != saraAa) continue;
        // The consonant alone and SARA AA as SARA AM: the same codes as the
        // ring over the consonant, and a class for every consonant.
        const uint16_t consonant = ClassOfCode(codes[0]);
        if (consonant == kNoCodeClass) continue;
        // MAI CHATTAWA before SARA AA is written too ("เป๋า"): the word list,
        // when it takes in more of the word as read, keeps it.
        std::vector<uint16_t> asRead, asAm;
        const CharNode* from = n;
        while (WordNeighbour(from, false) != nullptr && WordNeighbour(from, false)->classes[0] >= kFirstThaiClass)
            from = from->prev;
        for (const CharNode* m = from; m != nullptr; m = WordNeighbour(m, true)) {
            if (m->classes[0] < kFirstThaiClass) break;
            asRead.push_back(m->classes[0]);
            asAm.push_back(m == n ? consonant : m == after ? saraAm : m->classes[0]);
        }
        if (CoveredWordUnits(asRead) > CoveredWordUnits(asAm)) continue;
        PutClassFirst(n, consonant);
        PutClassFirst(after, saraAm);
    }
}

void ThaiModule::ReadRingBodies(ThaiLine& state) {
    const uint16_t saraAa = ClassOfCode(0x0E32), saraAm = ClassOfCode(0x0E33);
    for (CharNode* n = state.line->firstChild; n != nullptr; n = n->next) {
        if (n->space || CandidateCount(n) < 1 || n->bitmap == nullptr) continue;
        int count = 0;
        const uint16_t* codes = ClassCodes(n->classes[0], &count);
        if (codes == nullptr || count != 2 || codes[1] != kNikhahit) continue;
        CharNode* after = n->next;
        if (after == nullptr || after != WordNeighbour(n, true) || after->classes[0] != saraAa) continue;
        const modules::GlyphRecord glyph{static_cast<uint16_t>(Width(n)), static_cast<uint16_t>(SpanHeight(n)), 0,
                                         n->bitmap};
        const uint16_t body = ReadRingBody(*state.context, glyph);
        if (body == 0 || body == codes[0]) continue;
        // A consonant with a class of its own with the ring was free to be
        // read so: the whole glyph's reading stands.
        const uint16_t withRing[2] = {body, kNikhahit};
        if (ClassOfSequence(withRing, 2) >= 0) continue;
        const uint16_t consonant = ClassOfCode(body);
        if (consonant == kNoCodeClass) continue;
        PutClassFirst(n, consonant);
        PutClassFirst(after, saraAm);
    }
}

namespace {

// A sign (`hook`) at most two thirds as tall as a glyph `n`, standing just
// before n's top half, n before a Thai letter of its word, the two together
// no wider than a glyph: the hook of SARA AI MAIMALAI broken off its stem.
bool IsBrokenHook(const CharNode* hook, const CharNode* n, const ThaiLine& state) {
    if (hook == nullptr || hook->space || n->space || CandidateCount(hook) == 0 || CandidateCount(n) == 0 ||
        hook->bitmap == nullptr || n->bitmap == nullptr || hook->classes[0] >= kClassCount ||
        kClassCategoryTable[hook->classes[0]] != 16)
        return false;
    const CharNode* after = WordNeighbour(n, true);
    if (after == nullptr || !IsThaiLetter(after->classes[0])) return false;
    const int h = SpanHeight(n);
    return 3 * SpanHeight(hook) <= 2 * h && 2 * (hook->bottom - n->bottom) >= h && 4 * (hook->top - n->top) <= h &&
           4 * (n->left - hook->right - 1) <= state.width && n->right - hook->left + 1 <= state.width;
}

}  // namespace

bool ThaiModule::ReadLeadingVowelStrokes(ThaiLine& state, bool second) {
    LineContext& context = *state.context;
    modules::ClassifierParams* params = second ? context.second.get() : context.first.get();
    if (params == nullptr) return true;
    const uint16_t vowels[] = {ClassOfCode(0x0E40), ClassOfCode(0x0E42), ClassOfCode(0x0E43), ClassOfCode(0x0E44)};
    // The nearest of the four vowels to a bitmap.
    auto read = [&](const uint8_t* bitmap, int w, int h, uint16_t* cls, uint32_t* d) {
        uint8_t norm[modules::kNormPixels];
        if (!modules::NormalizeGlyph64(w, h, bitmap, norm)) return false;
        uint8_t features[modules::kFeatureLength];
        modules::ComputeGlyphFeatures(norm, w, h, features);
        if (modules::ClassifyClassSubset(*params, features, vowels, 4, kClassifierSets[second ? 1 : 0]) <= 0)
            return false;
        *cls = params->candidates[0].cls, *d = params->candidates[0].distance;
        return true;
    };
    for (CharNode* n = state.line->firstChild; n != nullptr; n = n->next) {
        // SARA AI MAIMALAI's hook broken off its stem: a small sign
        // beside the stem's top, read with it.
        CharNode* hook = n->prev;
        if (IsBrokenHook(hook, n, state) &&
            (n->classes[0] < kFirstThaiClass ||
             std::find(std::begin(vowels), std::end(vowels), n->classes[0]) != std::end(vowels))) {
            BoxRect united{};
            modules::line_support::NodeBitmap bitmap =
                modules::UniteGlyphBitmaps(&united, modules::BoxOf(hook), modules::BoxOf(n), hook->bitmap, n->bitmap);
            if (bitmap == nullptr) return false;
            uint16_t whole = 0, alone = 0;
            uint32_t dw = 0, da = 0;
            const int uw = united.right - united.left + 1, uh = united.top - united.bottom + 1;
            // The two read better together than the stem alone.
            if (read(bitmap.get(), uw, uh, &whole, &dw) && read(n->bitmap, Width(n), SpanHeight(n), &alone, &da) &&
                dw < da && 10 * dw <= kLeadingStrokeRatio * static_cast<uint32_t>(n->distances[0])) {
                std::free(n->bitmap);
                n->bitmap = bitmap.release();
                n->left = united.left, n->top = united.top, n->right = united.right, n->bottom = united.bottom;
                n->pixelCount += hook->pixelCount;
                PutClassFirst(n, whole);
                n->distances[0] = static_cast<uint16_t>(std::min<uint32_t>(dw, 0xFFFF));
                LayoutTree::ReleaseChar(state.tree, hook);
                continue;
            }
        }
        if (n->space || CandidateCount(n) == 0 || n->bitmap == nullptr || n->classes[0] >= kFirstThaiClass) continue;
        const int w = Width(n), h = SpanHeight(n);
        if (10 * w > kLeadingStrokeWidth * state.width || 10 * h < kLeadingStrokeHeight * state.height) continue;
        // Before a Thai letter of its word, not after a Latin letter or a
        // digit.
        const CharNode* after = WordNeighbour(n, true);
        const CharNode* before = WordNeighbour(n, false);
        if (after == nullptr || !IsThaiLetter(after->classes[0])) continue;
        if (before != nullptr && before->classes[0] < kClassCount) {
            const uint8_t category = kClassCategoryTable[before->classes[0]];
            if (category == 3 || category == 5 || category == 8) continue;
        }
        uint16_t cls = 0;
        uint32_t d = 0;
        if (!read(n->bitmap, w, h, &cls, &d)) continue;
        if (10 * d > kLeadingStrokeRatio * static_cast<uint32_t>(n->distances[0])) continue;
        PutClassFirst(n, cls);
        n->distances[0] = static_cast<uint16_t>(std::min<uint32_t>(d, 0xFFFF));
    }
    return true;
}

}  // namespace engine::thai
