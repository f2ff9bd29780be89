// The character step and the re-read decision of the Arabic word
// re-reading.

#include <algorithm>
#include <cstdlib>

#include "api/line/arabic_reread.h"
#include "base/memory_shortage.h"

namespace engine {
namespace {

// Codes named after their Unicode names.
constexpr int32_t kSpace = 32;
constexpr int32_t kArabicComma = 0x060C;
constexpr int32_t kQuestion = 0x061F;
constexpr int32_t kHamza = 0x0621;
constexpr int32_t kAlefHamzaAbove = 0x0623;
constexpr int32_t kAlef = 0x0627;
constexpr int32_t kTehMarbuta = 0x0629;
constexpr int32_t kTeh = 0x062A;
constexpr int32_t kKhah = 0x062E;
constexpr int32_t kDal = 0x062F;
constexpr int32_t kReh = 0x0631;
constexpr int32_t kZain = 0x0632;
constexpr int32_t kSeen = 0x0633;
constexpr int32_t kZah = 0x0638;
constexpr int32_t kFeh = 0x0641;
constexpr int32_t kQaf = 0x0642;
constexpr int32_t kKaf = 0x0643;
constexpr int32_t kLam = 0x0644;
constexpr int32_t kMeem = 0x0645;
constexpr int32_t kHeh = 0x0647;
constexpr int32_t kWaw = 0x0648;
constexpr int32_t kYeh = 0x064A;
constexpr int32_t kDigitZero = 0x0660;
constexpr int32_t kDigitOne = 0x0661;
constexpr int32_t kDigitFive = 0x0665;
constexpr int32_t kArabicPercent = 0x066A;
constexpr int32_t kLeftGuillemet = 0x00AB;
constexpr int32_t kRightGuillemet = 0x00BB;

// Distances: below this a Latin letter is read with confidence, at or
// above the other the reading is poor.
constexpr int32_t kLatinSureDistance = 85;
constexpr int32_t kLatinPoorDistance = 60;
// An Arabic letter is confident below this distance (or the looser ones of
// IsConfidentArabic).
constexpr int32_t kArabicSureDistance = 100;

bool IsLatinLetter(int32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// The Arabic comma, digits and percent sign lie in these ranges, so they reach ArabicCodeStep as
// letters do; the guillemets do not.
bool IsArabic(int32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x07CF);
}
bool IsAsciiDigit(int32_t c) {
    return c >= '0' && c <= '9';
}
bool SameBox(const BoxRect& a, const BoxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
int32_t Code(const LayoutNode* n) {
    return n->cand.codes[0];
}
int32_t Distance(const LayoutNode* n) {
    return n->cand.dist[0];
}

// Step 1: a Latin letter.
void LatinLetterStep(const CharNeighbours& nb, WordStatistics* st) {
    const BoxRect& N = nb.n;
    // Tolerance for a gap that still counts as touching: 4 for heights up to 74, then a fifteenth
    // of the height, so 90 gives 6.
    const int32_t t = std::max<int32_t>(4, nb.h / 15);
    if (nb.d < kLatinSureDistance && nb.c != 'I' && nb.c != 'J' && nb.c != 'l') {
        st->latinCount += 1;
        st->latinDistanceSum += nb.d;
    }
    // A letter with distance 60 or more close to a non-space neighbour is left out of the overlap
    // count, though one at 60 to 84 may have been counted as Latin above.
    if (nb.P != nullptr && nb.gapP < t && nb.pc != kSpace && nb.d >= kLatinPoorDistance) return;
    if (nb.X != nullptr && nb.gapX < t && nb.xc != kSpace && nb.d >= kLatinPoorDistance) return;
    // Boxes have y growing upward. Top 40 and bottom 10 beside a neighbour from 20 to 50 give 40 >
    // 20 and 10 < 50, a shared height range. With no neighbour at all both flags stay false.
    const bool above = (nb.P != nullptr && N.top > nb.p.bottom) || (nb.X != nullptr && N.top > nb.x.bottom);
    const bool below = (nb.P != nullptr && N.bottom < nb.p.top) || (nb.X != nullptr && N.bottom < nb.x.top);
    if (above && below) st->overlapCount += 1;
}

// Step 2: any other code.
void OtherCodeStep(const CharNeighbours& nb, WordStatistics* st) {
    const BoxRect& N = nb.n;
    const int32_t t = std::max<int32_t>(4, nb.h / 15);
    if (nb.P != nullptr && nb.X != nullptr && std::abs(nb.h - nb.ph) < 2 && std::abs(N.bottom - nb.p.bottom) < 3 &&
        N.right - nb.p.left < nb.h && nb.d + nb.pd > 180 && nb.d + nb.pd < 1000 && nb.gapP >= t && nb.gapX >= t) {
        st->latinCount += 1;
        st->overlapCount += 1;
        return;
    }
    if (nb.c == '(') st->parenOpen = true;
    // The steps here lower letterCount but never raise it. A count of 4 becomes 2, and the smaller
    // value feeds the limits in LamRuleApplies and DecideWordReread.
    if (nb.c == ')' && st->parenOpen && st->letterCount <= 5) st->letterCount -= 2;
}

bool IsConfidentArabic(const CharNeighbours& nb) {
    // A tall character may reach 104 and one beside a well-read neighbour 109: distance 107 passes
    // after a neighbour at 45, but one at 60 gives no help, nor does one at 0. Between two spaces
    // the distance does not matter if the width is below 1.2 times the height.
    return nb.d < kArabicSureDistance || (nb.h > 90 && nb.d < 105) || (nb.pd > 0 && nb.pd < 60 && nb.d < 110) ||
           (nb.xd > 0 && nb.xd < 40 && nb.d < 110) || (nb.pc == kSpace && nb.xc == kSpace && 10 * nb.w < 12 * nb.h);
}

// Step 3.3: the first correction that applies to a confident character.
void CorrectConfidence(const CharNeighbours& nb, WordStatistics* st) {
    // ArabicCodeStep has just added one point, so a correction of 1 cancels it and the correction
    // of 2 leaves the word one point lower than before. At most one branch runs, so their order
    // decides which correction a character gets.
    const BoxRect& N = nb.n;
    const int32_t c = nb.c;
    // SaveStep sets digitSeen for ASCII digits, 'O' and 'o', so here it speaks of an earlier
    // character.
    if (st->digitSeen && c == kDigitFive) {
        st->arabicConfident -= 1;
    } else if ((c == kArabicComma || c == kDigitZero) && nb.X != nullptr && N.right < nb.x.left && nb.xw < nb.xh &&
               nb.pc != 0 && nb.pw < nb.ph && (nb.xh > (3 * nb.h) / 2 || (c == nb.xc && nb.xh > nb.h))) {
        st->arabicConfident -= 1;
    } else if ((c == kDigitOne || c == kAlef) && nb.h > 2 * nb.w && nb.X != nullptr &&
               ((st->digitSeen && st->letterCount < 5 && N.right <= nb.x.left) || nb.pc == kArabicComma ||
                nb.pc == kDigitOne || nb.pc == '(' || (nb.pc == kDigitZero && N.bottom < nb.p.bottom))) {
        st->arabicConfident -= 1;
    } else if (nb.P != nullptr && nb.gapP < (-nb.w) / 2 && nb.gapX < (-nb.w) / 2 && nb.X != nullptr &&
               N.top < nb.x.bottom && N.top < (21 * nb.p.bottom) / 20) {
        st->arabicConfident -= 2;
    } else if (nb.P != nullptr && nb.xc == nb.pc && SameBox(N, nb.p)) {
        st->arabicConfident -= 1;
        // Two nodes with exactly the same box count as one letter, so the letter count drops
        // together with the point.
        st->letterCount -= 1;
    }
}

// Step 3.4: framed by marks, or an alef-lam pair standing apart.
void FramedOrLooseAlefLam(const CharNeighbours& nb, WordStatistics* st) {
    const BoxRect& N = nb.n;
    const int32_t t = std::max<int32_t>(4, nb.h / 15);
    if ((nb.pc > 0 && nb.pc < 40 && nb.pc != kSpace && nb.xc > 0 && nb.xc < 40 && nb.xc != kSpace) ||
        (nb.pc == kLeftGuillemet && nb.xc == kRightGuillemet)) {
        st->punctuationFramed = true;
        return;
    }
    // The height must exceed 1.1 times the width of the pair: a lam 44 high passes with a pair 39
    // wide (limit 42) and fails at 40 (limit 44).
    if (nb.pc == kAlef && nb.c == kLam && nb.d + nb.pd < 120 && nb.gapP >= -1 && N.top < nb.line.top - 3 &&
        nb.gapP < (3 * nb.h) / 4 && nb.h > (11 * (N.right - nb.p.left)) / 10) {
        const bool joinedBefore = nb.P2 != nullptr && nb.p.left - nb.p2.right < t && nb.p2c != kSpace;
        const bool joinedAfter = nb.X != nullptr && nb.gapX < t && nb.xc != kSpace;
        if (!joinedBefore && !joinedAfter) st->looseAlefLam = true;
    }
}

// Step 3.5: points for letters in an isolated or final form.
int32_t IsolatedPoints(const CharNeighbours& nb) {
    const int32_t c = nb.c, pc = nb.pc, xc = nb.xc;
    switch (c) {
        case kArabicComma:
        case kHamza:
        case kTeh:
        case kKhah:
        case kReh:
        case kZain:
        case kSeen:
        case kFeh:
        case kHeh:
        case kDigitZero:
        case kDigitOne:
        case kDigitFive:
        case kArabicPercent: return 1;
        case kAlef: return pc == kReh || xc == kLam || xc == kMeem ? 0 : 1;
        case kTehMarbuta: return xc == kLam ? 0 : 1;
        case kDal: return xc == kAlef ? 0 : 1;
        case kZah: return xc == kZah ? 0 : 1;
        case kMeem: return pc != kSpace ? 1 : 0;
        // Alef, alef with hamza, teh marbuta and yeh score 0 in front of a lam, so the lam takes 2
        // to make up for them. Alef plus lam then gives 0 + 2, matching a count of two letters in
        // DecideWordReread.
        case kLam: return pc == kAlefHamzaAbove || pc == kAlef || pc == kTehMarbuta || pc == kYeh ? 2 : 0;
        default: return 0;
    }
}

void IsolatedScoreStep(const CharNeighbours& nb, WordStatistics* st) {
    const BoxRect& N = nb.n;
    const int32_t h = nb.h, w = nb.w;
    const bool placed = N.bottom > 5 && N.left > nb.p.left && (nb.X == nullptr || N.left < nb.x.left) &&
                        nb.P != nullptr && nb.gapP + nb.gapX < (9 * w) / 5;
    const bool upright = h > (7 * w) / 5 || (nb.pc != kSpace && h >= nb.H / 2 && w < 3 * nb.pw);
    const bool besidePrev = (std::abs(nb.ph - h) < 5 && std::abs(nb.p.bottom - N.bottom) < 5) ||
                            (nb.pc == kSpace && nb.pw < (7 * w) / 2) || nb.pc == kArabicComma;
    const bool besideNext =
        nb.X != nullptr &&
        ((std::abs(h - nb.xh) < 5 && std::abs(N.top - nb.x.top) < 5 && std::abs(N.bottom - nb.x.bottom) < 5) ||
         nb.xc == kSpace || nb.xc == kArabicComma);
    if (placed && upright && besidePrev && besideNext) {
        st->isolatedScore += IsolatedPoints(nb);
        // After a space, alef, dal and heh could score 1 + 1 + 1 and pass for a word of isolated
        // letters. Clearing at the middle letter leaves the last letter's 1 at most. The heh code
        // in xc guarantees that X is not null.
        if (nb.p2c == kSpace && nb.pc == kAlef && (nb.c == kDal || nb.c == kHeh) && nb.xc == kHeh &&
            (nb.X->next == nullptr || nb.x2c == kSpace))
            st->isolatedScore = 0;
    } else if (nb.c == kArabicComma &&
               (st->isolatedScore > 0 || ((nb.pc == kSpace || nb.P == nullptr) && 2 * h < nb.xh))) {
        st->isolatedScore += 1;
    }
}

void ArabicCodeStep(const CharNeighbours& nb, WordStatistics* st) {
    // Every Arabic code adds its distance, confident or not, while arabicConfident counts just the
    // confident ones. Unsure letters therefore push up the average that DecideWordReread tests.
    st->arabicDistanceSum += nb.d;
    if (IsConfidentArabic(nb)) {
        st->arabicConfident += 1;
        CorrectConfidence(nb, st);
        FramedOrLooseAlefLam(nb, st);
    }
    IsolatedScoreStep(nb, st);
}

// Step 4.3: a lam whose reading the English one would spoil.
bool LamRuleApplies(const CharNeighbours& nb, const WordStatistics& st) {
    const BoxRect& N = nb.n;
    const int32_t h = nb.h, n = st.letterCount;
    // The previous foot may hang less than three tenths of the lam's height below the lam's foot:
    // height 40 and foot at 100 need a previous foot above 88.
    if (!(nb.c == kLam && nb.P != nullptr && nb.X != nullptr && nb.pc != kKaf && nb.pc != kLam &&
          (nb.gapP > 0 || nb.ph < h / 4) && nb.p.bottom > N.bottom - (3 * h) / 10))
        return false;
    if (nb.xc == kSpace && nb.ph > h + 1 && nb.pd > 85 && n < 5) return true;
    if (nb.xc == kAlef && nb.X->next != nullptr && (nb.x2c == kSpace || nb.x2c == kWaw)) {
        if (n < 3 && nb.pd > 60 && nb.ph > h && N.bottom > 0) return true;
        if (n < 5 && nb.pd > 85 && nb.pd < 200 && (4 * nb.ph) / 5 < nb.pw && nb.pw < (3 * nb.ph) / 2 &&
            nb.pw < 4 * nb.w && nb.ph > (3 * h) / 5 && nb.pc != kTeh)
            return true;
        if ((st.digitSeen || st.latinCount > 0) && n < 9) return true;
    }
    return false;
}

// Step 4: the first save rule that applies.
void SaveStep(const CharNeighbours& nb, WordStatistics* st, CopyStore* store) {
    // At most one rule runs per character, so their order matters. Flags and counts change whether
    // or not Save finds room.
    const BoxRect& N = nb.n;
    const int32_t c = nb.c, pc = nb.pc, xc = nb.xc, h = nb.h;
    // The Arabic letters listed above start at 1569, past the 1500 limit, so a waw before one of
    // them is not saved here. It goes on to the later rules, such as the one for a following alef
    // with hamza.
    const bool wawSaved = c == kWaw && !((nb.P != nullptr && pc <= 64 && pc != kSpace && N.top >= nb.p.top - 5) ||
                                         (nb.X != nullptr && xc >= 1500));
    if (wawSaved || c == kArabicComma || (c == kDigitZero && h < nb.H / 3)) {
        store->Save(nb.N);
        if (c == kWaw && nb.P != nullptr && nb.X != nullptr && pc != kMeem && pc != kRightGuillemet && xc != ')' &&
            xc != '\'' && nb.pw < (3 * nb.ph) / 2 && nb.ph < 4 * nb.pw && h < (5 * nb.ph) / 4) {
            st->arabicConfident -= 1;
        } else if (c == kDigitZero && nb.d < 40 && xc > 80 && pc == kSpace && nb.xh > 2 * h) {
            st->arabicConfident -= 1;
        }
        return;
    }
    if (LamRuleApplies(nb, *st)) {
        // This flag is enough for DecideWordReread to clear keep, whatever the image test says.
        st->lamSaved = true;
        store->Save(nb.N);
        if (xc == kAlef) store->Save(nb.X);
        return;
    }
    if (st->digitSeen && nb.X != nullptr && (c == 'J' || (c == kLam && std::abs(h - nb.xh) < 2)) && xc == kAlef) {
        store->Save(nb.N);
    } else if (st->digitSeen && c == kAlef && nb.P != nullptr &&
               (pc == 'J' || (pc == kLam && std::abs(nb.ph - h) < 2)) && (nb.X == nullptr || xc == kSpace)) {
        store->Save(nb.N);
    } else if (c == kQaf && st->digitSeen) {
        store->Save(nb.N);
    } else if (c == kArabicPercent) {
        store->Save(nb.N);
    } else if (c == kMeem && pc == kSpace && xc >= '0' && xc <= '8') {
        store->Save(nb.N);
    } else if (c == kYeh && xc == kFeh && (pc == kSpace || nb.x2c == kSpace)) {
        store->Save(nb.N);
        store->Save(nb.X);
    } else if (c == kWaw && xc == kAlefHamzaAbove && (nb.x2c == kSpace || nb.x2c == ')') &&
               (st->digitSeen || st->latinCount > 0)) {
        store->Save(nb.N);
        store->Save(nb.X);
    } else if (((nb.p2c == kSpace && (pc == kAlef || pc == 'l')) || pc == kAlefHamzaAbove) && c == kAlef &&
               xc == kSpace) {
        st->alefPair = true;
    } else if (IsAsciiDigit(c) || c == 'O' || c == 'o') {
        // 'O' and 'o' count as digits, and a confident one has already raised latinCount in
        // LatinLetterStep. The point lets a digit stand among isolated letters without breaking
        // the equality test in DecideWordReread.
        st->digitSeen = true;
        st->isolatedScore += 1;
    } else if (c == kQuestion && (nb.P == nullptr || pc == kSpace)) {
        store->Save(nb.N);
    } else if (c == 'x' && IsAsciiDigit(pc) && IsAsciiDigit(xc)) {
        store->Save(nb.N);
    } else if (c == kLeftGuillemet || c == kRightGuillemet) {
        store->Save(nb.N);
    }
}

}  // namespace

// One slot is held back as the empty end record, so Reset(3) leaves room for two copies.
// Reassigning the slots ends the life of earlier copies and of pointers to them.
bool CopyStore::Reset(size_t records) {
    m_saved = 0;
    return EndsOnMemoryShortage([&] { m_slots.assign(records, SavedCharCopy{}); });
}

bool CopyStore::Save(const LayoutNode* node) {
    // The record after the last copy must stay empty.
    if (node == nullptr || static_cast<size_t>(m_saved) + 1 >= m_slots.size()) return false;
    SavedCharCopy& s = m_slots[static_cast<size_t>(m_saved)];
    s.box = node->box;
    s.value = node->boxValue;
    s.kind = node->kind;
    s.cand = node->cand;
    // The link leads to the next slot even while that is empty, so a walk along the copies meets
    // an empty record instead of null.
    s.next = &m_slots[static_cast<size_t>(m_saved) + 1];
    ++m_saved;
    return true;
}

void ReadCharNeighbours(const LayoutNode* node, const LayoutNode* line, CharNeighbours* nb) {
    nb->N = node;
    nb->n = node->box;
    nb->c = Code(node);
    nb->d = Distance(node);
    nb->h = node->box.top - node->box.bottom;
    nb->w = node->box.right - node->box.left;
    nb->line = line->box;
    nb->H = line->box.top - line->box.bottom;

    nb->P = node->prev;
    nb->P2 = nb->P != nullptr ? nb->P->prev : nullptr;
    nb->X = node->next;
    nb->X2 = nb->X != nullptr ? nb->X->next : nullptr;
    if (nb->P != nullptr) {
        nb->pc = Code(nb->P);
        nb->pd = Distance(nb->P);
        nb->p = nb->P->box;
        nb->ph = nb->p.top - nb->p.bottom;
        nb->pw = nb->p.right - nb->p.left;
        nb->gapP = nb->n.left - nb->p.right;
    } else {
        nb->pc = 0;
        // A distance of 1000 fails the upper limits that reward a good neighbour. The gap of minus
        // a quarter width, -5 for width 20, fails the overlap test in CorrectConfidence, which
        // needs less than -10.
        nb->pd = 1000;
        nb->gapP = (-nb->w) / 4;
    }
    if (nb->P2 != nullptr) {
        nb->p2c = Code(nb->P2);
        nb->p2 = nb->P2->box;
        nb->p2h = nb->p2.top - nb->p2.bottom;
        nb->p2w = nb->p2.right - nb->p2.left;
    } else {
        nb->p2c = 0;
    }
    if (nb->X != nullptr) {
        nb->xc = Code(nb->X);
        nb->xd = Distance(nb->X);
        nb->x = nb->X->box;
        nb->xh = nb->x.top - nb->x.bottom;
        nb->xw = nb->x.right - nb->x.left;
        nb->gapX = nb->x.left - nb->n.right;
    } else {
        nb->xc = 0;
        nb->xd = 1000;
        nb->gapX = (-nb->w) / 4;
    }
    nb->x2c = nb->X2 != nullptr ? Code(nb->X2) : 0;
}

// Works on the neighbourhood that ReadCharNeighbours filled in. An Arabic code passes through
// OtherCodeStep and then ArabicCodeStep. SaveStep comes last because its lam rule reads
// letterCount and latinCount, which the earlier steps may have changed for this same character.
void ArabicCharacterStep(const CharNeighbours& nb, WordStatistics* st, CopyStore* store) {
    if (IsLatinLetter(nb.c)) {
        LatinLetterStep(nb, st);
    } else {
        OtherCodeStep(nb, st);
    }
    if (IsArabic(nb.c)) {
        ArabicCodeStep(nb, st);
    } else if (nb.c == kRightGuillemet && nb.h > (3 * nb.H) / 5) {
        st->isolatedScore += 2;
    }
    SaveStep(nb, st, store);
}

void DecideWordReread(WordRecord* word, CopyStore* store, LetterRecord* firstLetter, const WordImage& image,
                      const WordStatistics& st, const WordEnd& end) {
    word->box = end.wordBox;
    word->value = end.wordValue;
    word->firstLetter = firstLetter;
    // Words up to 5 wide skip the image test and start out kept.
    word->keep = 1;
    if (end.wordBox.right - end.wordBox.left > 5) word->keep = TestWordImage(*word, image) ? 1 : 0;

    const int32_t n = st.letterCount, A = st.arabicConfident;
    // Products replace divisions, so a zero count needs no special case, and 64 bits hold them.
    // The first limit is 44 per confident letter: with 4 of them a sum of 177 is poor.
    const int64_t arabicSum = st.arabicDistanceSum;
    // Step 2: poor Arabic readings beside Latin letters that overlap their
    // neighbours.
    const bool poorArabic = arabicSum > 44 * static_cast<int64_t>(A) || arabicSum == 0 ||
                            (arabicSum * st.latinCount >= static_cast<int64_t>(st.latinDistanceSum - 1) * A &&
                             st.latinCount < 3 && A < 5) ||
                            (st.looseAlefLam && st.latinCount > 0);
    // Both limits grow with the letters: 12 letters need 3 overlaps and 3 Latin letters. The
    // overlap limit stops at 5 while the Latin one goes on, so 40 letters need 5 and 10.
    if (poorArabic && st.overlapCount >= std::max(1, std::min(5, n / 4)) && st.latinCount >= std::max(1, n / 4)) {
        word->keep = 0;
        return;
    }
    if ((st.looseAlefLam && A < 5 && st.latinCount == 0) || st.alefPair || st.lamSaved) {
        word->keep = 0;
        return;
    }
    const BoxRect& N = end.n;
    const BoxRect& P = end.p;
    const BoxRect& P2 = end.p2;
    const int32_t w = N.right - N.left;
    const int32_t ph = P.top - P.bottom, pw = P.right - P.left;
    const int32_t p2h = P2.top - P2.bottom, p2w = P2.right - P2.left;
    // Step 6: a waw after a tall narrow letter.
    if (n == 2 && end.pc == kWaw && ph > pw && P.bottom <= P2.bottom && p2h > p2w && p2h < 4 * p2w && p2h >= ph) {
        // The letter before the waw must be taller than wide but under four times its width, so
        // one 10 wide is 11 to 39 high, and at least as high as the waw.
        word->keep = 0;
        return;
    }
    // Step 7: every letter in an isolated form.
    if (n >= 2 && n <= 5 && st.isolatedScore == n) {
        // Needs exactly one point per letter; a higher score fails as well as a lower one.
        word->keep = 0;
        return;
    }
    // Past this line keep is 0, so the rules below either restore it to 1 or leave it.
    if (word->keep == 1) return;
    // Step 8: the image test said 0; confident Arabic letters overrule it.
    if (n <= 10 && st.digitSeen && 10 * A > 5 * n) {
        // With a digit more than half the letters must be confident, without one half is enough: 2
        // of 4 is too few here but would do in a word with no digit.
        word->keep = 1;
    } else if (n <= 10 && !st.digitSeen && 10 * A >= 5 * n) {
        if (n == 2 && pw * ph > 2 * p2w * p2h && (N.left - P.right) + w / 4 < 0 && P.left < P2.right - w / 4) {
            word->keep = 0;
        } else if (n == 2 && (end.p2c == kArabicComma || end.p2c == kHamza) && end.pc > 47 && ph > 2 * p2h) {
            word->keep = 0;
            store->Save(end.p2Node);
        } else {
            word->keep = 1;
        }
    } else if (n > 10 && 100 * A >= 63 * n) {
        // Long words need 63 percent: 7 confident letters of 11 pass, 6 do not.
        word->keep = 1;
    } else if (n <= 3 && st.punctuationFramed) {
        word->keep = 1;
    }
}

}  // namespace engine
