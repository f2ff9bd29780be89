#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "modules/common/line_recognition.h"
#include "modules/westeuro/westeuro_classes.h"

// The class sets of the West European shape rules, the rule-class bits the
// shared neighbour search reads from the module's description, the crop of
// a glyph box out of the line image, and the recognisers the rules call
// (replaceable by tests).
namespace engine::westeuro {

// The class of a Latin-1 code in the module's class layout (see
// westeuro_classes.h); 255 for a code without a class.
constexpr uint16_t ClassOfCode(uint8_t code) {
    if (code >= 'a' && code <= 'z') return code - 'a';
    if (code >= 'A' && code <= 'Z') return 26 + (code - 'A');
    if (code >= '0' && code <= '9') return 52 + (code - '0');
    for (int i = 0; i < 32; ++i)
        if (static_cast<uint8_t>(kMarkCodes[i]) == code) return static_cast<uint16_t>(62 + i);
    if (code >= 0xC0 && code <= 0xDF && code != 0xD7) return static_cast<uint16_t>(94 + (code - 0xC0) - (code > 0xD7));
    if (code >= 0xE0 && code != 0xF7) return static_cast<uint16_t>(125 + (code - 0xE0) - (code > 0xF7));
    return 255;
}

// A yes/no byte per class (160 entries, the last four always 0).
using ClassSet = std::array<uint8_t, 160>;

// The set of the ASCII codes of `ascii` and of the Latin-1 codes of each
// inclusive range (first, last) listed in `ranges`.
constexpr ClassSet MakeClassSet(std::string_view ascii, std::initializer_list<uint8_t> ranges = {}) {
    ClassSet set{};
    for (const char c : ascii) {
        const uint16_t cls = ClassOfCode(static_cast<uint8_t>(c));
        if (cls < kClassCount) set[cls] = 1;
    }
    for (auto r = ranges.begin(); r != ranges.end() && r + 1 != ranges.end(); r += 2)
        for (int code = r[0]; code <= r[1]; ++code) {
            const uint16_t cls = ClassOfCode(static_cast<uint8_t>(code));
            if (cls < kClassCount) set[cls] = 1;
        }
    return set;
}

// Marks the shape rules judge by their geometry.
inline constexpr ClassSet kShapeRuleMarks = MakeClassSet("@#&()-_+;:',./?");
// All marks but the grave accent, ~, apostrophe and vertical bar: a
// neighbour search that meets one reports no category.
inline constexpr ClassSet kPlainMarkClasses = MakeClassSet("!@#$%^&*()-_=+[{]};:\"<,>.?/\\");
// Classes whose shape says little about the neighbours' category.
inline constexpr ClassSet kAmbiguousPositionClasses = MakeClassSet("hloIOZ01`~'|");
// Classes read as a letter and as a digit alike: their category rule is
// more lenient.
inline constexpr ClassSet kCrossCategoryClasses =
    MakeClassSet("bhjloBIJOSZ015|",
                 {0xC0, 0xCF, 0xD2, 0xD6, 0xD8, 0xD8, 0xDE, 0xDF, 0xE7, 0xE7, 0xF2, 0xF6, 0xF8, 0xF8, 0xFE, 0xFE});
inline constexpr ClassSet kNonVowelClasses =
    MakeClassSet("bcdfghjklmnpqrstvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                 {0xC7, 0xC7, 0xDD, 0xDD, 0xDF, 0xDF, 0xE6, 0xE7, 0xFD, 0xFD, 0xFF, 0xFF});
inline constexpr ClassSet kDigitLikeClasses = MakeClassSet("loIO01", {0xD3, 0xD3, 0xF3, 0xF3});

// Whether class `cls` is in `set` (false for a value outside the classes).
constexpr bool InSet(const ClassSet& set, uint16_t cls) {
    return cls < set.size() && set[cls] != 0;
}

// Writes the shared rule-class bits (modules::RuleClass) of the 156 classes:
// the geometry marks, the plain marks (stop), the ambiguous classes and the
// cross-category classes. The module's description carries them so that the
// shared neighbour search sees the module's sets.
void FillRuleClasses(uint8_t* ruleClasses);

// The box (columns left..right, rows bottom..top of the one-bit line image,
// rows counted from its bottom) copied into a new one-bit image record of the
// same layout, then turned: 0 not at all, 1 a quarter turn, 2 a half turn,
// 3 three quarter turns, 4 rows reversed then three quarter turns, 5 each
// row mirrored then three quarter turns; any other value keeps the copy as
// it is. The caller frees the record's block (free(record.header)); a record
// of null pointers when the box lies outside the image or memory runs out.
BITMAPPTR CropCharBitmap(const BoxRect& box, int orientation, BITMAPPTR image);

// The recognisers the shape rules call: the module's own unless a test
// installs others. Each entry has the signature of the module's function.
struct ShapeRuleRecognizers {
    int16_t (*recognizeBitmap)(modules::LineContext& context, const uint8_t* bitmap, int left, int top, int right,
                               int bottom, modules::CandidateList* out, int W, int H, const uint16_t* classMask,
                               uint16_t classFlags) = nullptr;
    int16_t (*recognizeNode)(modules::LineContext& context, modules::CharNode* node, int W, int H,
                             const uint16_t* classMask, uint16_t classFlags) = nullptr;
    int (*recognizeGlyph)(uint8_t* out, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image) = nullptr;
};
// Installs `recognizers` (null entries: the module's own) and returns the
// ones it replaces.
ShapeRuleRecognizers SetShapeRuleRecognizers(const ShapeRuleRecognizers& recognizers);

// The recognisers in force (the rules' own calls go through these).
namespace shape_rule_calls {
int16_t RecognizeBitmap(modules::LineContext& context, const uint8_t* bitmap, int left, int top, int right, int bottom,
                        modules::CandidateList* out, int W, int H, const uint16_t* classMask, uint16_t classFlags);
int16_t RecognizeNode(modules::LineContext& context, modules::CharNode* node, int W, int H, const uint16_t* classMask,
                      uint16_t classFlags);
int RecognizeGlyph(uint8_t* out, uint16_t classFlags, int16_t languageIndex, BITMAPPTR image);
}  // namespace shape_rule_calls

}  // namespace engine::westeuro
