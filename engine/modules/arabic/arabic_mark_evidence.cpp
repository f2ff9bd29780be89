// The marks a letter part carries decide between letters that share one
// body: BEH, TEH, THEH, NOON, YEH and YEH WITH HAMZA differ in their teeth
// only by their dots or hamza, HAH, JEEM and KHAH by one dot, ALEF and its
// hamza forms by the hamza. The classifier sees the marks as a few pixels
// of a whole-part image, so its order among such letters follows the body;
// this pass reads the marks themselves (how many dots, above or below, or a
// taller sign) and moves the first close candidate that agrees with them to
// the front when the first one does not.
//
// Rows count upward from the line image's lowest row.
#include <algorithm>
#include <cstdint>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

// What a letter carries: nothing, one to three dots, or a sign (a hamza or
// a madda), above or below its body.
enum class Carried : uint8_t { kNothing, kOneDot, kTwoDots, kThreeDots, kSign };
enum Side : uint8_t { kAbove = 0, kBelow = 1 };

// Bodies shared by several letters. Teeth joined on either side are one
// body for the six tooth letters; at a word's or a piece's end BEH, TEH and
// THEH keep one body, YEH, ALEF MAKSURA and YEH WITH HAMZA another.
enum Body : uint8_t {
    kNoBody,
    kJoinedTooth,
    kEndTooth,
    kEndYeh,
    kNoonEnd,
    kHah,
    kDal,
    kReh,
    kSeen,
    kSad,
    kTah,
    kAin,
    kFehQaf,
    kHeh,
    kAlef,
    kWaw,
    kLamAlef,
    kOwnBody,  // an Arabic letter no other letter shares its body with
};

struct LetterMarks {
    uint16_t letter;
    Carried carried;
    Side side;
    Body body;    // at a word's or a piece's end (isolated, final)
    Body joined;  // joined on the left (initial, medial)
};

constexpr LetterMarks kLetterMarks[] = {
    {0x0622, Carried::kSign, kAbove, kAlef, kAlef},
    {0x0623, Carried::kSign, kAbove, kAlef, kAlef},
    {0x0624, Carried::kSign, kAbove, kWaw, kWaw},
    {0x0625, Carried::kSign, kBelow, kAlef, kAlef},
    {0x0626, Carried::kSign, kAbove, kEndYeh, kJoinedTooth},
    {0x0627, Carried::kNothing, kAbove, kAlef, kAlef},
    {0x0628, Carried::kOneDot, kBelow, kEndTooth, kJoinedTooth},
    {0x0629, Carried::kTwoDots, kAbove, kHeh, kHeh},
    {0x062A, Carried::kTwoDots, kAbove, kEndTooth, kJoinedTooth},
    {0x062B, Carried::kThreeDots, kAbove, kEndTooth, kJoinedTooth},
    {0x062C, Carried::kOneDot, kBelow, kHah, kHah},
    {0x062D, Carried::kNothing, kAbove, kHah, kHah},
    {0x062E, Carried::kOneDot, kAbove, kHah, kHah},
    {0x062F, Carried::kNothing, kAbove, kDal, kDal},
    {0x0630, Carried::kOneDot, kAbove, kDal, kDal},
    {0x0631, Carried::kNothing, kAbove, kReh, kReh},
    {0x0632, Carried::kOneDot, kAbove, kReh, kReh},
    {0x0633, Carried::kNothing, kAbove, kSeen, kSeen},
    {0x0634, Carried::kThreeDots, kAbove, kSeen, kSeen},
    {0x0635, Carried::kNothing, kAbove, kSad, kSad},
    {0x0636, Carried::kOneDot, kAbove, kSad, kSad},
    {0x0637, Carried::kNothing, kAbove, kTah, kTah},
    {0x0638, Carried::kOneDot, kAbove, kTah, kTah},
    {0x0639, Carried::kNothing, kAbove, kAin, kAin},
    {0x063A, Carried::kOneDot, kAbove, kAin, kAin},
    {0x0641, Carried::kOneDot, kAbove, kFehQaf, kFehQaf},
    {0x0642, Carried::kTwoDots, kAbove, kFehQaf, kFehQaf},
    {0x0643, Carried::kNothing, kAbove, kOwnBody, kOwnBody},
    {0x0644, Carried::kNothing, kAbove, kOwnBody, kOwnBody},
    {0x0645, Carried::kNothing, kAbove, kOwnBody, kOwnBody},
    {0x0646, Carried::kOneDot, kAbove, kNoonEnd, kJoinedTooth},
    {0x0647, Carried::kNothing, kAbove, kHeh, kHeh},
    {0x0648, Carried::kNothing, kAbove, kWaw, kWaw},
    {0x0649, Carried::kNothing, kAbove, kEndYeh, kJoinedTooth},
    {0x064A, Carried::kTwoDots, kBelow, kEndYeh, kJoinedTooth},
    // The lam-alef ligatures by their alef.
    {0xFEF5, Carried::kSign, kAbove, kLamAlef, kLamAlef},
    {0xFEF7, Carried::kSign, kAbove, kLamAlef, kLamAlef},
    {0xFEF9, Carried::kSign, kBelow, kLamAlef, kLamAlef},
    {0xFEFB, Carried::kNothing, kAbove, kLamAlef, kLamAlef},
};

// The marks of a code's letter and the body of the code's form; null for a
// code that is not an Arabic letter form.
const LetterMarks* MarksOf(uint16_t code, Body* body) {
    const int c = ArabicModule::ClassOfCode(code);
    if (c < kFirstFormClass || c >= kFirstIndicDigitClass) return nullptr;
    uint16_t letter = kBaseLetterMap[c];
    bool joined = false;
    if (c >= kFirstLamAlefClass) {
        letter = static_cast<uint16_t>(code - ((code - 0xFEF5) & 1));  // the isolated form names the pair
    } else {
        // The forms of a four-form letter run isolated, final, initial,
        // medial; a letter of one or two forms never joins on the left.
        int first = c;
        while (first > kFirstFormClass && kBaseLetterMap[first - 1] == letter) --first;
        int last = c;
        while (last + 1 < kFirstLamAlefClass && kBaseLetterMap[last + 1] == letter) ++last;
        joined = last - first == 3 && c - first >= 2;
    }
    for (const LetterMarks& m : kLetterMarks)
        if (m.letter == letter) {
            *body = joined ? m.joined : m.body;
            return &m;
        }
    return nullptr;
}

// The marks found on one side of a part: how many, the fewest and the most
// dots they can be, and whether they can be one sign.
struct SideMarks {
    int count = 0;
    int fewestDots = 0;
    int mostDots = 0;
    bool allDots = true;
    bool sign = false;
    bool wide = false;  // one mark at least two dots wide
};

// A dot is about the typical mark's size; two or three dots that touch
// make one wider (or, three in a triangle, taller) mark; a hamza or a madda
// stands taller than a dot or reaches wider than two.
void AddMark(SideMarks* s, int32_t w, int32_t h, int32_t markWidth, int32_t markHeight) {
    const int32_t mw = std::max(1, markWidth), mh = std::max(1, markHeight);
    const bool tall = 10 * h > 13 * mh;
    const bool flat = 10 * h <= 14 * mh;
    int fewest = 1, most = 1;
    if (10 * w >= 18 * mw) most = 2;
    if (10 * w >= 21 * mw) fewest = 2, most = 3;
    if (10 * w >= 28 * mw) fewest = 3;
    if (tall && 10 * w >= 15 * mw) most = 3;
    if (!flat && 10 * w < 15 * mw) s->allDots = false;  // a lone tall stroke: not dots
    ++s->count;
    s->fewestDots += fewest;
    s->mostDots += most;
    s->sign = s->count == 1 && (tall || 10 * w >= 22 * mw);
    s->wide = s->count == 1 && 10 * w >= 20 * mw;
}

struct PartMarks {
    SideMarks side[2];
};

PartMarks MarksFound(const ArabicCharNode* p, int32_t markWidth, int32_t markHeight) {
    PartMarks found;
    for (const ArabicCharNode* m = p->nextMark; m != nullptr; m = m->nextMark)
        AddMark(&found.side[m->markSide == 1 ? kBelow : kAbove], CharWidth(m), CharHeight(m), markWidth, markHeight);
    return found;
}

// Whether the marks found are what the letter carries: nothing on the other
// side, and on its side nothing, the dots it has, or its one sign.
bool Agrees(const LetterMarks& m, const PartMarks& found) {
    const SideMarks& own = found.side[m.side];
    const SideMarks& other = found.side[m.side == kAbove ? kBelow : kAbove];
    if (other.count != 0) return false;
    switch (m.carried) {
        case Carried::kNothing: return own.count == 0;
        case Carried::kSign: return own.sign;
        default: {
            const int dots = static_cast<int>(m.carried);
            return own.count != 0 && own.allDots && own.fewestDots <= dots && dots <= own.mostDots;
        }
    }
}

// Whether a letter of the body carries dots on that side.
bool BodyHasDots(Body body, Side side) {
    for (const LetterMarks& m : kLetterMarks)
        if ((m.body == body || m.joined == body) && m.side == side && m.carried != Carried::kNothing &&
            m.carried != Carried::kSign)
            return true;
    return false;
}

// Whether every letter of the body carries dots.
bool AllDotted(Body body) {
    for (const LetterMarks& m : kLetterMarks)
        if ((m.body == body || m.joined == body) &&
            (m.carried == Carried::kNothing || m.carried == Carried::kSign))
            return false;
    return body != kNoBody && body != kOwnBody;
}

// A hamza or a madda that the mark check saw as a dot-sized mark (a small
// hamza, or the lower stroke of one touching its letter): one mark on the
// sign's side of a body none of whose letters has dots there is the sign,
// a madda when it is two dots wide and a hamza otherwise. Over a lam-alef
// the sign stands on the alef, the left stroke.
bool AgreesAsSign(const LetterMarks& m, Body body, const PartMarks& found, const ArabicCharNode* p) {
    if (m.carried != Carried::kSign || BodyHasDots(body, m.side)) return false;
    const SideMarks& own = found.side[m.side];
    const SideMarks& other = found.side[m.side == kAbove ? kBelow : kAbove];
    if (own.count != 1 || other.count != 0 || p->nextMark == nullptr) return false;
    if (body == kLamAlef && p->nextMark->left + p->nextMark->right > p->ownBox.left + p->ownBox.right) return false;
    const bool madda = m.letter == 0x0622 || m.letter == 0xFEF5;
    return own.wide == madda;
}

}  // namespace

void ArabicModule::SettleByMarks(CharNode* line, int32_t markWidth, int32_t markHeight, int32_t tallHeight) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount < 2) continue;
        const ArabicCharNode* p = AsArabic(c);
        if (p->partKind != kLetterPart) continue;
        Body body = kNoBody;
        const LetterMarks* first = MarksOf(CodeAt(c, 0), &body);
        if (first == nullptr) continue;
        const PartMarks found = MarksFound(p, markWidth, markHeight);
        if (Agrees(*first, found)) continue;
        // A letter whose dots stand on the other side of the body only (a
        // FEH's dot above for two dots below) is not what was read: a close
        // candidate of another body with dots may then agree.
        const Side away = first->side == kAbove ? kBelow : kAbove;
        const auto dotted = [](const LetterMarks* m) {
            return m->carried != Carried::kNothing && m->carried != Carried::kSign;
        };
        const bool wrongSide = dotted(first) && found.side[first->side].count == 0 && found.side[away].count != 0 &&
                               found.side[away].allDots;
        // More dots counted for certain on the letter's side than it has
        // (two dots under a final tooth: YEH, not BEH). Touching dots can
        // look like fewer, never like more.
        const SideMarks& near = found.side[first->side];
        const bool wrongCount = dotted(first) && found.side[away].count == 0 && near.count != 0 && near.allDots &&
                                near.fewestDots == near.mostDots &&
                                near.fewestDots > static_cast<int>(first->carried);
        // No mark at all on a body whose every letter carries dots: the
        // body is another one (a medial AIN's loop read as FEH's).
        const bool bare = found.side[kAbove].count == 0 && found.side[kBelow].count == 0 && dotted(first) &&
                          AllDotted(body);
        // Two or three dots counted for certain on one side of a letter of
        // its own body that carries none (a final TEH MARBUTA read as KAF):
        // no letter of that body agrees, so a close candidate that has those
        // dots may. One dot may be a neighbour's, taken by nearness.
        const auto pairOrMore = [](const SideMarks& s) {
            return s.count != 0 && s.allDots && s.fewestDots == s.mostDots && s.fewestDots >= 2;
        };
        const bool extraDots = body == kOwnBody && first->carried == Carried::kNothing &&
                               (found.side[kAbove].count == 0 || found.side[kBelow].count == 0) &&
                               (pairOrMore(found.side[kAbove]) || pairOrMore(found.side[kBelow]));
        const bool crossBody = wrongSide || wrongCount || bare || extraDots;
        if (body == kOwnBody && !crossBody) continue;
        // The close candidates of the same body (of any body, a little
        // closer, when the dots are on the wrong side, not the letter's
        // number, or missing where the body always has them), in order.
        const uint32_t limit = (16u * c->distances[0]) / 10;
        const uint32_t otherLimit = (13u * c->distances[0]) / 10;
        const int end = std::min<int>(c->candidateCount, modules::kCandidateSlots);
        for (int i = 1; i < end && c->distances[i] < limit; ++i) {
            Body other = kNoBody;
            const LetterMarks* m = MarksOf(CodeAt(c, i), &other);
            if (m == nullptr || !(Agrees(*m, found) || AgreesAsSign(*m, other, found, p))) continue;
            // Another body only for dots counted for certain, or for a
            // letter without any on a bare part.
            const SideMarks& own = found.side[m->side];
            const int dots = static_cast<int>(m->carried);
            const bool sure = dotted(m) && own.fewestDots == dots && own.mostDots == dots;
            const bool plain = bare && m->carried == Carried::kNothing;
            if (other != body && !(crossBody && (sure || plain) && c->distances[i] < otherLimit)) continue;
            // A bare part too narrow for SAD's bowl is a MEEM of the same
            // form when MEEM follows SAD closely (a narrow loop read first as
            // FEH's).
            const uint16_t code = CodeAt(c, i);
            if (plain && tallHeight > 0 && code >= 0xFEB9 && code <= 0xFEBC && p->partCount == 1 &&
                NarrowForSad(p, tallHeight)) {
                const uint16_t meem = static_cast<uint16_t>(0xFEE1 + (code - 0xFEB9));
                const uint32_t meemLimit = std::min(otherLimit, (11u * c->distances[i]) / 10);
                for (int j = i + 1; j < end && c->distances[j] < meemLimit; ++j)
                    if (CodeAt(c, j) == meem) {
                        i = j;
                        break;
                    }
            }
            PromoteCode(c, CodeAt(c, i), i, i + 1);
            AsArabic(c)->ligatureCheck = 0;
            break;
        }
    }
}

}  // namespace engine::arabic
