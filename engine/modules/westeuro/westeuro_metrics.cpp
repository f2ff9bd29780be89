// Line metrics and position fit of the West European module: the typical
// glyph size, the line's reference rows and the position word of each glyph
// (the shared measures over this module's tables), and the module's own test
// of which classes fit a position word, with the raised "o" and "a" of
// Italian lines.
#include <algorithm>

#include "base/memory_shortage.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {

using modules::line_support::MoveCandidateToFront;

namespace {

constexpr int16_t kItalianIndex = 5;
// A language value that matches no language: no Italian exception.
constexpr int16_t kNoLanguage = 8;

// Position word bits.
constexpr uint16_t kXHeight = 0x2, kDescends = 0x8, kSmall = 0x10, kLowFlat = 0x20, kHigh = 0x80;

uint16_t ShapeFlags(uint16_t cls) {
    return cls < kClassCount ? kClassShapeFlags[cls] : 0;
}
uint16_t Code(uint16_t cls) {
    return cls <= kClassCount ? kClassAlphabet[cls] : 0;
}
bool IsRaisedVowel(uint16_t cls) {
    return Code(cls) == 'o' || Code(cls) == 'a';
}

// The "a" with the mark of an "o" read in its place ("ö" gives "ä"); 0 for
// a code that is no "o".
uint16_t AWithMarkOf(uint16_t oCode) {
    switch (oCode) {
        case 'o': return 'a';
        case 0xF6: return 0xE4;  // ö ä
        case 0xF2: return 0xE0;  // ò à
        case 0xF3: return 0xE1;  // ó á
        case 0xF4: return 0xE2;  // ô â
        case 0xF5: return 0xE3;  // õ ã
        default: return 0;
    }
}

// An "a" with or without a mark.
bool IsAForm(uint16_t code) {
    return code == 'a' || (code >= 0xE0 && code <= 0xE5);
}

}  // namespace

void WestEuropeanModule::MeasureGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height) {
    if (line == nullptr || line->firstChild == nullptr) {
        // Nothing to measure: the estimates of a line without glyphs.
        *height = 1;
        *width = 0;
        return;
    }
    modules::MeasureGlyphSizes(line, width, height);
}

int WestEuropeanModule::ClassFitsPosition(uint16_t cls, uint16_t position, int16_t languageIndex, int candidateIndex) {
    if (position == 0) return 1;
    if ((position & (kSmall | kLowFlat)) && (position & kHigh) && languageIndex == kItalianIndex &&
        candidateIndex == 0 && IsRaisedVowel(cls))
        return 1;
    return modules::FitsPosition(ShapeFlags(cls), Code(cls), position) ? 1 : 0;
}

int WestEuropeanModule::FirstFittingCandidate(const uint16_t* classes, int count, uint16_t position, int start,
                                              int16_t languageIndex) {
    for (int i = std::max(start, 0); i < count; ++i)
        if (ClassFitsPosition(classes[i], position, languageIndex, i)) return i;
    return std::max(count, 0);
}

uint16_t WestEuropeanModule::FirstFittingDistance(const uint16_t* classes, const uint16_t* distances, int count,
                                                  uint16_t position) {
    if (count <= 0) return 0xFFFF;
    const int i = FirstFittingCandidate(classes, count, position, 0, kNoLanguage);
    if (i < count) return distances[i];
    // Twice the best distance, saturating rather than wrapping in 16 bits.
    return static_cast<uint16_t>(std::min<uint32_t>(2u * distances[0], 0xFFFF));
}

int WestEuropeanModule::EnforcePositionFit(LineContext& context, CharNode* glyph) {
    const int count = std::min<int>(glyph->candidateCount, modules::kCandidateSlots);
    if (glyph->space || count == 0) return 0;
    const uint16_t word = glyph->positionFlags;
    const int i = FirstFittingCandidate(glyph->classes, count, word, 0, context.languageIndex);
    // A round glyph whose first fitting reading is an "o" (with or without a
    // mark), or an "a" too far behind the "Q" of its tail, but which stands
    // on a stem at its lower right, its lower left open, is the one-storey
    // "a" of geometric faces: the classifier puts the "Q" of its tail or the
    // "o" of its bowl first and the "a" behind. The "a" with the same mark
    // takes the place within 1.8 times the first distance. Read as a "6"
    // (the mark above an "a" taken for the figure's top stroke), any marked
    // "a" does: no "6" stands on a stem.
    if (i < count && modules::HasLowerRightStem(*glyph)) {
        const uint16_t c = Code(glyph->classes[i]);
        const uint16_t a = IsAForm(c) ? c : AWithMarkOf(c);
        if (a != 0 || c == '6') {
            for (int j = i; j < count; ++j) {
                const uint16_t cj = Code(glyph->classes[j]);
                if ((a != 0 ? cj != a : !IsAForm(cj)) ||
                    !ClassFitsPosition(glyph->classes[j], word, context.languageIndex, j))
                    continue;
                if (j == 0) break;
                if (10u * glyph->distances[j] < 18u * glyph->distances[0]) {
                    MoveCandidateToFront(glyph->classes, glyph->distances, j);
                    return j;
                }
                break;
            }
        }
    }
    if (i == 0) return 0;
    if (i == count) {
        glyph->positionSource = 1;
        return 0;
    }
    const uint16_t b = glyph->classes[0], x = glyph->classes[i];
    const uint32_t d0 = glyph->distances[0], di = glyph->distances[i];
    const uint16_t bCode = Code(b), xCode = Code(x);
    uint32_t r = 11;
    uint32_t base = b < kClassCount && kRoundClasses[b] ? 13 : 11;
    if (i > 6 && di > 2500) base -= 1;
    if (glyph->positionSource != 0) {
        r = 18;
        // A low flat glyph keeps the wide ratio unless its best class is a
        // tilde or a double quote.
        const bool lowFlat = (word & kLowFlat) && bCode != '~' && bCode != '"';
        if (!(word & kSmall) && !lowFlat) {
            r = 11;
            if (!((word & kXHeight) && (ShapeFlags(b) & kDescends))) {
                if (bCode == '"' && xCode == '~' && (word & kHigh))
                    r = 10;
                else if (d0 < 1000)
                    r = 15;
                else if (d0 < 1400)
                    r = base + 1;
                else
                    r = base;
            }
        }
        if (context.languageIndex == kItalianIndex && (word & kSmall) && (word & kHigh) && IsRaisedVowel(x)) r = 11;
    }
    if (!(word & kSmall) && (ShapeFlags(x) & kSmall) && xCode != '-') r = xCode == ',' ? 12 : 11;
    if (State().IsLookAlike(b, x)) r = 20;
    // A hyphen and an underscore are one bar: where it stands tells them
    // apart, not how near the classifier puts either.
    const bool bars = (bCode == '-' || bCode == '_') && (xCode == '-' || xCode == '_');
    if (bars || 10 * di < r * d0) {
        int chosen = i;
        if (bCode == 'c' && xCode == 'G') {
            const uint8_t upper = CodeToClass('C');
            for (int j = 1; j < count; ++j) {
                if (glyph->classes[j] != upper || 10u * glyph->distances[j] >= 12 * di) continue;
                glyph->distances[j] = static_cast<uint16_t>(di > 0 ? di - 1 : 0);
                chosen = j;
                break;
            }
        }
        MoveCandidateToFront(glyph->classes, glyph->distances, chosen);
        return chosen;
    }
    glyph->positionSource = 1;
    return 0;
}

bool WestEuropeanModule::EstimateLineMetrics(LineContext& context, CharNode* line, bool enforce, bool remeasure,
                                             bool slanted) {
    if (line == nullptr) return false;
    if (remeasure) {
        uint16_t width = 0, height = 0;
        MeasureGlyphSize(line, &width, &height);
        context.glyphWidth = width;
        context.glyphHeight = height;
        context.metrics.typicalWidth = static_cast<int16_t>(width);
        context.metrics.typicalHeight = static_cast<int16_t>(height);
        bool found = false;
        if (!EndsOnMemoryShortage(
                [&] { found = modules::FindReferenceLines(State(), line, &context.metrics, height); }) ||
            !found)
            return false;
        modules::AssignPositionClasses(State(), line, context.metrics, width, height, slanted);
    }
    if (enforce)
        for (CharNode* c = line->firstChild; c; c = c->next)
            if (!c->space) EnforcePositionFit(context, c);
    return true;
}

}  // namespace engine::westeuro
