// The Arabic affix rules: each rule strips or changes prefixes, suffixes
// and inner letters of a word and looks the candidates up in the word list,
// the first candidate found being the stem. StripAffixes tries the rules in
// a fixed order and reports the pattern number of the first that applies.
//
// Candidates are built in the caller's stem buffer; a candidate longer than
// the list's longest words is not written (it cannot be found), so the
// buffer needs at most 23 units. Words handed from rule to rule live in the
// rules' own small buffers; the caller's word is never changed.
#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

// Takes prefixes, suffixes and inner letters off an Arabic word until a listed stem turns up.
// StripAffixes measures the word and walks kAffixRules, whose Entry wrappers hand it as a Word to
// one rule after another; a rule puts candidates together from Pieces, and Try writes each into
// the shared stem buffer and looks it up. The article and conjunction rules pass what is left to
// the other rules through Inner, and three later rules pass changed words to pattern 7 through
// Rule7. A stem found by such a nested call is reported under the outer rule's pattern. The stem
// buffer holds a result only after a rule returns true, since failed candidates are left in it.
enum Letter : uint16_t {
    HAMZA = 0x0621,
    ALEF_MADDA = 0x0622,
    ALEF_HAMZA = 0x0623,
    ALEF_HAMZA_BELOW = 0x0625,
    ALEF = 0x0627,
    BEH = 0x0628,
    TEH_MARBUTA = 0x0629,
    TEH = 0x062A,
    DAL = 0x062F,
    THAL = 0x0630,
    SEEN = 0x0633,
    AIN = 0x0639,
    FEH = 0x0641,
    KAF = 0x0643,
    LAM = 0x0644,
    MEEM = 0x0645,
    NOON = 0x0646,
    HEH = 0x0647,
    WAW = 0x0648,
    ALEF_MAKSURA = 0x0649,
    YEH = 0x064A,
    FARSI_YEH = 0x06CC,
};

// A word a rule works on: `n` units from `p` (not zero-ended).
struct Word {
    // Borrowed, not owned: a Word points into the caller's text or a Built, which must outlive it.
    // Dropping a prefix is therefore just a moved pointer and a smaller n, with no copy.
    const uint16_t* p;
    int n;
    // The letter at i; 0 outside the word.
    uint16_t at(int i) const { return i >= 0 && i < n ? p[i] : 0; }
    // On an empty word this asks for letter -1 and gets 0, which matches none of the letters the
    // rules compare with.
    uint16_t last() const { return at(n - 1); }
    bool ends(uint16_t x, uint16_t y) const { return n >= 2 && p[n - 2] == x && p[n - 1] == y; }
    bool starts(uint16_t x, uint16_t y) const { return n >= 2 && p[0] == x && p[1] == y; }
};

// The rules often pass at() results from outside the word; those are 0, which no set here
// contains, so such a test simply fails.
bool OneOf(uint16_t c, std::initializer_list<uint16_t> set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// A piece of a candidate: letters i..j of a word (none when j < i), or one
// letter.
struct Piece {
    // Null means that the piece is the single letter in `letter`. A piece with n 0 adds nothing,
    // whatever its other fields hold.
    const uint16_t* p;
    int n;
    uint16_t letter;
};
Piece Sub(const Word& w, int i, int j) {
    // Both ends are inclusive and clamped to the word, so rules may ask for ranges that run off a
    // short word. With n = 5, Sub(w, 1, 2) gives two letters, Sub(w, 3, 9) gives letters 3 and 4,
    // and Sub(w, 0, -1) gives an empty piece.
    i = std::max(i, 0);
    j = std::min(j, w.n - 1);
    return j < i ? Piece{nullptr, 0, 0} : Piece{w.p + i, j - i + 1, 0};
}
Piece From(const Word& w, int i) {
    return Sub(w, i, w.n - 1);
}
// w without its last k letters.
Piece Minus(const Word& w, int k) {
    // With n = 5 and k = 2 this is letters 0 to 2; when k is n or more the piece is empty.
    return Sub(w, 0, w.n - 1 - k);
}
Piece L(uint16_t letter) {
    return Piece{nullptr, 1, letter};
}

int Length(std::initializer_list<Piece> pieces) {
    int n = 0;
    for (const Piece& piece : pieces) n += piece.n;
    return n;
}

// A word built from pieces in a rule's own buffer.
struct Built {
    // Being an array inside the object, the buffer goes away with the Built, so a Word taken from
    // word() may be used only while the Built is alive. The callers keep the Built in a named
    // local for that reason.
    uint16_t units[kArabicStripMax + 8] = {};
    int n = 0;
    explicit Built(std::initializer_list<Piece> pieces) {
        // Letters beyond the buffer's size are dropped rather than written, so a long list of
        // pieces gives a shortened word and no overrun.
        for (const Piece& piece : pieces)
            for (int i = 0; i < piece.n && n < static_cast<int>(std::size(units)); ++i)
                units[n++] = piece.p != nullptr ? piece.p[i] : piece.letter;
    }
    Word word() const { return Word{units, n}; }
};

// Looks the candidate up; when it is listed it stands zero-ended in `stem`.
bool Try(uint16_t* stem, std::initializer_list<Piece> pieces) {
    const int n = Length(pieces);
    // The length is checked before the first write, so a candidate of unfit length leaves the stem
    // buffer as it was. One of fitting length overwrites it even when the lookup then fails.
    // Pieces must not point into `stem`, because the rules go on cutting from their word after a
    // failed try.
    if (n < kArabicWordMin || n > kArabicWordMax) return false;
    int k = 0;
    for (const Piece& piece : pieces)
        for (int i = 0; i < piece.n; ++i) stem[k++] = piece.p != nullptr ? piece.p[i] : piece.letter;
    stem[k] = 0;
    return ArabicModule::LookupWord(stem) == kArabicWordFound;
}

// The word with the letter at i replaced.
bool TryReplaced(uint16_t* stem, const Word& w, int i, uint16_t letter) {
    // Works at both ends of the word too: for i = 0 the front piece is empty, and for i = n - 1
    // the back piece is.
    return Try(stem, {Sub(w, 0, i - 1), L(letter), From(w, i + 1)});
}

// Declared ahead because the rules call these two, while their bodies need the table, which in
// turn names the rules. The nesting ends by itself: Conjunction may call Article, both may call
// Inner, the rules Inner runs call at most pattern 7, and pattern 7 calls no other rule.
bool Rule(int pattern, const Word& w, uint16_t* stem);
bool Inner(const Word& w, uint16_t* stem);

bool Rule7(const Word& w, uint16_t* stem) {
    // Pattern 7 looks up only altered forms of the word it gets. A caller that also wants the
    // handed word itself looked up has to call Try for it.
    return Rule(7, w, stem);
}
bool Rule7(std::initializer_list<Piece> pieces, uint16_t* stem) {
    // For words that are no unbroken run of the original letters. The copy lives until the nested
    // rule returns, and the stem is written to the caller's buffer, so nothing points into the
    // copy afterwards.
    const Built b(pieces);
    return Rule(7, b.word(), stem);
}

// ---- The rules -------------------------------------------------------------------

// Definite article.
bool Article(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 4) return false;
    Word rest{};
    // Two letters go for ALEF LAM or LAM LAM, so a four-letter word leaves two. The longer
    // openings below take three letters and need a word of at least five.
    if (w.starts(ALEF, LAM) || w.starts(LAM, LAM)) {
        rest = Word{w.p + 2, n - 2};
    } else {
        if (n < 5) return false;
        if (w.at(0) == ALEF && OneOf(w.at(1), {ALEF_HAMZA, ALEF_HAMZA_BELOW, ALEF}) && w.at(2) == LAM) {
            // The opening ALEF may belong to the stem, so it is first put back before the
            // remainder. ALEF, ALEF_HAMZA, LAM, x, y, z gives ALEF x y z, and only when that fails
            // is plain x y z tried.
            const Built b({L(ALEF), From(w, 3)});
            if (Inner(b.word(), s) || Try(s, {L(ALEF), From(w, 3)})) return true;
            rest = Word{w.p + 3, n - 3};
        } else if (w.at(0) != ALEF && w.at(1) == ALEF && w.at(2) == LAM) {
            // One letter other than ALEF stands before the article, as in WAW ALEF LAM x y, and
            // goes together with it.
            rest = Word{w.p + 3, n - 3};
        } else {
            return false;
        }
    }
    // The inner rules go first, so a remainder that is itself listed is returned whole only when
    // none of them finds a stem in it. Swapping the two calls would change the stems found.
    if (Inner(rest, s) || Try(s, {From(rest, 0)})) return true;
    if (rest.last() == ALEF_MAKSURA) return TryReplaced(s, rest, rest.n - 1, YEH);
    return false;
}

// Conjunction and particle prefixes.
bool Conjunction(const Word& w, uint16_t* s) {
    if (w.n < 3) return false;
    Word rest = w;
    bool removed = false;
    // Both removals may apply to one word: BEH, ALEF_HAMZA, WAW, x, y becomes x y. The length test
    // on the next line uses the full word, so the remainder may be as short as one letter; the
    // minimum lengths in Rule and the length check in Try deal with that.
    if (OneOf(w.at(0), {BEH, WAW})) rest = Word{w.p + 1, w.n - 1}, removed = true;
    if (w.n >= 4 && rest.starts(ALEF_HAMZA, WAW)) rest = Word{rest.p + 2, rest.n - 2}, removed = true;
    if (!removed) return false;
    // The article is tried first because it may follow the removed letter. WAW BEH ALEF LAM x y is
    // no match for Article as it stands, but without WAW it is, and x y is left.
    return Rule(1, rest, s) || Inner(rest, s) || Try(s, {From(rest, 0)});
}

// Attached pronouns.
bool Pronouns(const Word& word, uint16_t* s) {
    // A leading LAM is dropped for good, and the lengths tested below count without it. LAM x y z
    // KAF therefore has n = 4 here and yields x y z.
    const Word w = word.at(0) == LAM ? Word{word.p + 1, word.n - 1} : word;
    const int n = w.n;
    if (n >= 4) {
        if (w.ends(NOON, YEH) && Try(s, {Minus(w, 2)})) return true;
        if (w.ends(ALEF, YEH) && Try(s, {Minus(w, 2), L(ALEF_MAKSURA)})) return true;
        if (w.last() == ALEF && OneOf(w.at(n - 2), {NOON, HEH, YEH})) {
            // One cut is chosen and only that one is tried. In a word of seven letters ending in
            // ALEF TEH HEH ALEF, four go and three stay; with five letters the n >= 6 test fails
            // and the TEH before HEH makes the cut three.
            int cut = 2;
            if (w.at(n - 2) == HEH) {
                if (n >= 6 && w.at(n - 4) == ALEF && w.at(n - 3) == TEH)
                    cut = 4;
                else if (OneOf(w.at(n - 3), {TEH, YEH}))
                    cut = 3;
            }
            if (Try(s, {Minus(w, cut)})) return true;
        }
        if (n >= 5 && w.ends(MEEM, ALEF) && OneOf(w.at(n - 3), {KAF, HEH}) && Try(s, {Minus(w, 3)})) return true;
        if (OneOf(w.last(), {MEEM, NOON}) && OneOf(w.at(n - 2), {KAF, HEH}) && Try(s, {Minus(w, 2)})) return true;
        if (w.ends(KAF, WAW) && Try(s, {Minus(w, 2)})) return true;
        if (w.ends(TEH, HEH)) {
            if (Try(s, {Minus(w, 2)})) return true;
            if (w.at(n - 3) == YEH && Try(s, {Minus(w, 3)})) return true;
        }
    }
    if (n >= 3 && OneOf(w.last(), {KAF, HEH, YEH}) && Try(s, {Minus(w, 1)})) return true;
    return false;
}

// Pronoun and plural endings.
bool PronounEndings(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n >= 5 && w.ends(MEEM, ALEF) && OneOf(w.at(n - 3), {KAF, HEH})) {
        if (Try(s, {Minus(w, 3)})) return true;
        if (n >= 6) {
            // A stem's final ALEF_MAKSURA is written as ALEF or YEH once a suffix follows it, so
            // it is restored here. The shorter endings below do the same: x y YEH HEH MEEM is
            // tried as x y YEH and then as x y ALEF_MAKSURA.
            if (OneOf(w.at(n - 4), {ALEF, YEH}) && Try(s, {Minus(w, 4), L(ALEF_MAKSURA)})) return true;
            if (w.at(n - 4) == WAW && Try(s, {Minus(w, 4)})) return true;
        }
    }
    if (n >= 4) {
        if (w.at(n - 2) == HEH && OneOf(w.last(), {ALEF, MEEM, NOON})) {
            if (Try(s, {Minus(w, 2)})) return true;
            if (n >= 5) {
                if (OneOf(w.at(n - 3), {ALEF, YEH}) && Try(s, {Minus(w, 3), L(ALEF_MAKSURA)})) return true;
                if (w.at(n - 3) == WAW && Try(s, {Minus(w, 3)})) return true;
            }
        } else if (w.at(n - 2) == KAF && OneOf(w.last(), {MEEM, NOON})) {
            if (Try(s, {Minus(w, 2)})) return true;
            if (n >= 5 && OneOf(w.at(n - 3), {ALEF, YEH}) && Try(s, {Minus(w, 3), L(ALEF_MAKSURA)})) return true;
        } else if (w.at(n - 2) == THAL && OneOf(w.last(), {ALEF, YEH})) {
            if (Try(s, {Minus(w, 2)})) return true;
            if (n >= 5 && w.at(n - 3) == ALEF && Try(s, {Minus(w, 3), L(ALEF_MAKSURA)})) return true;
        }
    }
    // From here on only one-letter endings and ALEF TEH remain; words with another last letter are
    // finished.
    if (!(n >= 3 && OneOf(w.last(), {TEH, KAF, HEH, YEH}))) return false;
    if (n >= 5 && w.ends(ALEF, TEH)) {
        if (Try(s, {Minus(w, 2)})) return true;
        // With LAM in front the search ends in this block: first without both LAM and the ending,
        // then without LAM alone. Other words in ALEF TEH go on to the steps below, which try
        // ALEF_MAKSURA in place of the ending and then the loss of TEH alone.
        if (w.at(0) == LAM) {
            if (Try(s, {Sub(w, 1, n - 3)})) return true;
            if (Try(s, {From(w, 1)})) return true;
            return false;
        }
    }
    if (n >= 4) {
        if (OneOf(w.at(n - 2), {ALEF, YEH}) && Try(s, {Minus(w, 2), L(ALEF_MAKSURA)})) return true;
        if (w.at(n - 2) == WAW && Try(s, {Minus(w, 2)})) return true;
    }
    if (w.last() == YEH && Try(s, {Minus(w, 1), L(ALEF_MAKSURA)})) return true;
    return Try(s, {Minus(w, 1)});
}

// Relative adjectives.
bool Relative(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 3) return false;
    int cut;
    if (w.last() == YEH)
        cut = 1;
    else if (n >= 4 && w.ends(YEH, TEH_MARBUTA))
        cut = 2;
    else if (n >= 5 && w.at(n - 3) == YEH && w.ends(YEH, NOON))
        cut = 3;
    else
        return false;
    // The bare base comes first, then the base with TEH_MARBUTA or ALEF added, since the adjective
    // loses such an ending of its noun.
    const Word base{w.p, n - cut};
    if (Try(s, {From(base, 0)}) || Try(s, {From(base, 0), L(TEH_MARBUTA)}) || Try(s, {From(base, 0), L(ALEF)}))
        return true;
    // WAW can stand where the noun had its ending. For x y z WAW YEH the base is x y z WAW, and
    // the tries are x y z TEH_MARBUTA and x y z ALEF.
    if (base.n >= 3 && base.last() == WAW) {
        if (TryReplaced(s, base, base.n - 1, TEH_MARBUTA)) return true;
        return TryReplaced(s, base, base.n - 1, ALEF);
    }
    return false;
}

// Feminine and ALEF-MAKSURA endings.
bool Feminine(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n >= 3 && w.last() == TEH_MARBUTA) {
        // Set once a longer cut applies, whether or not it finds a stem. It bars the plain loss of
        // TEH_MARBUTA at the end, so that cut is left to words that fit neither special case.
        bool held = false;
        if (n >= 4 && w.at(n - 2) == FARSI_YEH) {
            held = true;
            if (Try(s, {Minus(w, 2)})) return true;
        }
        if (n >= 5 && w.at(0) == LAM) {
            held = true;
            if (Try(s, {Sub(w, 1, n - 2)})) return true;
        }
        return !held && Try(s, {Minus(w, 1)});
    }
    if (n >= 4 && w.ends(YEH, NOON)) return Try(s, {Minus(w, 2)});
    if (n >= 2 && w.last() == ALEF_MAKSURA) {
        if (n >= 3 && Try(s, {Minus(w, 1)})) return true;
        // Some feminines in ALEF_MAKSURA have a masculine in ALEF NOON, so x y z ALEF_MAKSURA is
        // tried as x y z ALEF NOON, one letter longer than the word.
        return Try(s, {Minus(w, 1), L(ALEF), L(NOON)});
    }
    return false;
}

// Elatives to adjectives.
bool Elative(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 2 || w.at(0) != ALEF_HAMZA) return false;
    if (Try(s, {From(w, 1)})) return true;
    if (n >= 4 && w.last() == ALEF_MAKSURA) {
        // ALEF_MAKSURA hides a weak last root letter, so both WAW and YEH are tried for it.
        // ALEF_HAMZA x y ALEF_MAKSURA gives x y WAW, x y YEH and, on the next line, x ALEF y YEH.
        if (Try(s, {Sub(w, 1, n - 2), L(WAW)}) || Try(s, {Sub(w, 1, n - 2), L(YEH)})) return true;
        return Try(s, {L(w.at(1)), L(ALEF), Sub(w, 2, n - 2), L(YEH)});
    }
    if (n >= 3 && OneOf(w.last(), {DAL, THAL})) {
        const uint16_t c = w.last();
        // The last letter may stand for a doubled one. ALEF_HAMZA x DAL gives x DAL YEH DAL, which
        // splits the pair, and then x YEH DAL.
        if (Try(s, {From(w, 1), L(YEH), L(c)})) return true;
        return Try(s, {Sub(w, 1, n - 2), L(YEH), L(c)});
    }
    return false;
}

// Derived verb forms.
bool DerivedForms(const Word& w, uint16_t* s) {
    const int n = w.n;
    // k is the place where the later prefix tests look. A test that matches without finding a
    // listed stem sets it to 1, 2 or 3, so the order of the steps decides what is tested next. The
    // candidates are cut at places counted from the word's first letter, not from k.
    int k = 0;
    bool toEight = false;
    if (n >= 3) {
        if (w.at(1) == ALEF) {
            if (Try(s, {Sub(w, 0, 0), From(w, 2)})) return true;
            k = 1;
        }
        if (w.at(0) == ALEF_HAMZA) {
            if (Try(s, {From(w, 1)})) return true;
            k = 1;
        }
        if (w.at(0) == TEH) {
            if (Try(s, {From(w, 1)})) return true;
            if (n == 3) {
                k = 1;
                toEight = true;
            } else if (w.at(2) == ALEF) {
                k = 2;
                // TEH x ALEF y z becomes x y z: the prefix and the inner ALEF go together.
                if (Try(s, {Sub(w, 1, 1), From(w, 3)})) return true;
            } else {
                k = 1;
            }
        }
    }
    if (!toEight && n >= 4) {
        if (w.at(k) == ALEF && w.at(k + 1) == NOON) {
            k = 2;
            if (Try(s, {From(w, 2)})) return true;
        }
        if (n >= 5 && w.at(k) == ALEF && w.at(k + 1) == SEEN && w.at(k + 2) == TEH) {
            k = 3;
            if (Try(s, {From(w, 3)})) return true;
        }
        // The inserted TEH stands after the first root letter. With k = 0, ALEF x TEH y z becomes
        // x y z.
        if (w.at(k) == ALEF && w.at(k + 2) == TEH) {
            k = 2;
            if (Try(s, {Sub(w, 1, 1), From(w, 3)})) return true;
        }
        // k + n - 3 may lie past the end when an earlier test has moved k; at() then gives 0 and
        // the test fails. With k = 0, ALEF x NOON y z becomes x y z.
        if (n >= 5 && w.at(k) == ALEF && w.at(k + n - 3) == NOON) {
            if (Try(s, {Sub(w, 1, n - 4), From(w, n - 2)})) return true;
            k = 1;
        }
    }
    if (n >= 3) {
        if (w.at(k) == ALEF) {
            k = 1;
            if (Try(s, {From(w, 1)})) return true;
        }
        // k is still 0 only if no earlier test matched, so this ending is tried just for words
        // without one of the prefixes or inner letters above.
        if (k == 0 && w.last() == ALEF) {
            if (Try(s, {Minus(w, 1)}) || Try(s, {Minus(w, 1), L(NOON)})) return true;
        }
    }
    if (n >= 2) {
        if (w.at(0) == ALEF_HAMZA_BELOW) {
            // The endings are cut from a copy that begins with plain ALEF, because the listed form
            // may be spelled without the HAMZA. The caller's word stays as it is.
            const Built v({L(ALEF), From(w, 1)});
            const Word vw = v.word();
            bool skip = false;
            if (n >= 4) {
                if ((vw.ends(YEH, TEH_MARBUTA) || vw.ends(HEH, MEEM) || vw.ends(ALEF, TEH)) && Try(s, {Minus(vw, 2)}))
                    return true;
                if (w.at(1) == LAM) {
                    if (Try(s, {From(w, 2)})) return true;
                    // LAM after the first letter bars the whole-word tries on the copy, but not
                    // the last try with NOON.
                    skip = true;
                }
            }
            if (!skip && (Try(s, {From(vw, 0)}) || Try(s, {Minus(vw, 1)}))) return true;
        }
        if (Try(s, {From(w, 0), L(NOON)})) return true;
    }
    return false;
}

// Particles and one-letter prefixes.
bool Particles(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 3) return false;
    if (w.last() == NOON && Try(s, {Minus(w, 1)})) return true;
    if (w.last() == WAW && Try(s, {Minus(w, 1)})) return true;
    // A final ALEF or YEH may stand for the ALEF-MAKSURA the list has.
    if (w.last() == ALEF && (Try(s, {Minus(w, 1)}) || TryReplaced(s, w, n - 1, ALEF_MAKSURA))) return true;
    if (w.last() == YEH && (Try(s, {Minus(w, 1)}) || TryReplaced(s, w, n - 1, ALEF_MAKSURA))) return true;
    if (n >= 5) {
        if (w.starts(KAF, LAM) && OneOf(w.at(2), {ALEF, YEH}) && Try(s, {From(w, 3)})) return true;
        if (n >= 6 && w.starts(KAF, LAM) && w.at(2) == TEH && OneOf(w.at(3), {ALEF, YEH}) && Try(s, {From(w, 4)}))
            return true;
        if (w.starts(NOON, FEH) && w.at(2) == SEEN && Try(s, {From(w, 3)})) return true;
        if (w.starts(AIN, YEH) && w.at(2) == NOON && Try(s, {From(w, 3)})) return true;
        if (n >= 6 && w.at(0) == ALEF_HAMZA) {
            // The same two words as just above in their form with a leading ALEF_HAMZA, so four
            // letters go instead of three and the word must have six.
            if (w.at(1) == NOON && w.at(2) == FEH && w.at(3) == SEEN && Try(s, {From(w, 4)})) return true;
            if (w.at(1) == AIN && w.at(2) == YEH && w.at(3) == NOON && Try(s, {From(w, 4)})) return true;
        }
    }
    if (n >= 4 && w.starts(LAM, LAM) && Try(s, {From(w, 2)})) return true;
    if (OneOf(w.at(0), {BEH, TEH, FEH, KAF, LAM, WAW})) {
        // Prefix and ending are taken off together before the prefix alone. WAW x y z TEH_MARBUTA
        // is tried as x y z, and only then as x y z TEH_MARBUTA.
        if ((w.last() == TEH_MARBUTA || (n >= 4 && w.last() == ALEF)) && Try(s, {Sub(w, 1, n - 2)})) return true;
        if (n >= 5 && w.ends(YEH, NOON) && Try(s, {Sub(w, 1, n - 3)})) return true;
        if (Try(s, {From(w, 1)})) return true;
    }
    if (n >= 4 && w.ends(ALEF, HAMZA)) {
        if (Try(s, {Minus(w, 2)}) || Try(s, {Minus(w, 2), L(ALEF_MAKSURA)}) || Try(s, {Minus(w, 2), L(HAMZA)}))
            return true;
    }
    return false;
}

// Inner ALEF and YEH (the last letter doubled in their place).
bool InnerVowels(const Word& w, uint16_t* s) {
    const int n = w.n;
    const uint16_t z = w.last();
    if (n >= 4) {
        // Here the long vowel parts two equal letters that the stem writes side by side or as a
        // pair: TEH x y YEH z becomes x y z z. The ALEF cases below work alike, so ALEF NOON x
        // ALEF z gives x z z.
        if (w.at(n - 2) == YEH && w.at(0) == TEH && Try(s, {Sub(w, 1, n - 3), L(z), L(z)})) return true;
        if (z == TEH_MARBUTA && w.at(0) == ALEF_MAKSURA && Try(s, {Sub(w, 1, n - 2)})) return true;
        if (n >= 5 && w.at(n - 2) == ALEF && w.starts(ALEF, NOON) && Try(s, {Sub(w, 2, n - 3), L(z), L(z)}))
            return true;
        if (w.at(n - 2) == ALEF) {
            if (OneOf(w.at(0), {ALEF, ALEF_HAMZA_BELOW}) && Try(s, {Sub(w, 1, n - 3), L(z), L(z)})) return true;
            if (w.at(n - 3) == LAM && Try(s, {Sub(w, 0, n - 4), L(z)})) return true;
        }
    }
    if (n >= 3) {
        if (w.at(n - 2) == ALEF && z != ALEF && Try(s, {Sub(w, 0, n - 3), L(z), L(z)})) return true;
        // The remainder has at least two letters, which is the minimum of pattern 7. This is the
        // rule's last step, so the nested result is its result.
        if (OneOf(w.at(0), {MEEM, YEH})) return Rule7(Word{w.p + 1, n - 1}, s);
    }
    return false;
}

// Past-tense endings.
bool PastTense(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 3) return false;
    if (w.last() == TEH) {
        if (Try(s, {Minus(w, 1)})) return true;
        if (n >= 4) {
            if (w.at(n - 2) == DAL && Try(s, {Minus(w, 2)})) return true;
            // A stem's final ALEF turns up as WAW before these endings. x y WAW TEH becomes x y
            // ALEF, and the longer endings below follow the same pattern.
            if (w.at(n - 2) == WAW && Try(s, {Minus(w, 2), L(ALEF)})) return true;
        }
    }
    if (n >= 4 && w.at(n - 2) == TEH && OneOf(w.last(), {ALEF, MEEM, NOON, YEH})) {
        if (Try(s, {Minus(w, 2)})) return true;
        if (n >= 5) {
            if (OneOf(w.at(n - 3), {DAL, MEEM}) && Try(s, {Minus(w, 3)})) return true;
            if (w.at(n - 3) == WAW && Try(s, {Minus(w, 3), L(ALEF)})) return true;
        }
    }
    if (n >= 5 && w.at(n - 3) == TEH && w.ends(MEEM, ALEF)) {
        if (Try(s, {Minus(w, 3)})) return true;
        if (n >= 6) {
            if (w.at(n - 4) == DAL && Try(s, {Minus(w, 4)})) return true;
            if (w.at(n - 4) == WAW && Try(s, {Minus(w, 4), L(ALEF)})) return true;
        }
    }
    if (n >= 4 && OneOf(w.at(n - 2), {TEH, NOON, WAW}) && w.last() == ALEF) {
        if (Try(s, {Minus(w, 2)})) return true;
        if (n >= 5) {
            if (w.at(n - 3) == DAL && Try(s, {Minus(w, 3)})) return true;
            if (w.at(n - 3) == WAW && Try(s, {Minus(w, 3), L(ALEF)})) return true;
        }
    }
    // A middle ALEF can change to YEH or WAW inside the verb, so x YEH y and x WAW y are both
    // tried as x ALEF y.
    if (w.at(n - 2) == YEH && TryReplaced(s, w, n - 2, ALEF)) return true;
    if (w.at(1) == WAW) return TryReplaced(s, w, 1, ALEF);
    return false;
}

// Present-tense affixes.
bool PresentAffixes(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n >= 5 && w.at(0) == TEH) {
        if (w.ends(WAW, ALEF) && Try(s, {Sub(w, 1, n - 3)})) return true;
        if (w.ends(YEH, NOON) && Try(s, {Sub(w, 1, n - 3)})) return true;
    }
    if (n >= 4 && w.at(0) == TEH && OneOf(w.last(), {NOON, YEH})) {
        if (Try(s, {Sub(w, 1, n - 2)})) return true;
        if (n >= 5) {
            if (w.at(n - 2) == WAW) {
                // The final ALEF is restored after prefix and ending are gone: TEH x y WAW NOON is
                // tried first as x y WAW, then as x y ALEF.
                if (Try(s, {Sub(w, 1, n - 3), L(ALEF)})) return true;
            } else if (w.last() == NOON && w.at(n - 2) == DAL) {
                if (Try(s, {Sub(w, 1, n - 3)})) return true;
            }
        }
    }
    if (n > 4 && OneOf(w.at(0), {TEH, YEH})) {
        if ((w.ends(WAW, ALEF) || w.ends(WAW, NOON)) && Try(s, {Sub(w, 1, n - 3)})) return true;
        if (w.ends(ALEF, NOON)) {
            if (Try(s, {Sub(w, 1, n - 3)})) return true;
            if (n >= 6 && w.at(n - 3) == WAW && Try(s, {Sub(w, 1, n - 4), L(ALEF)})) return true;
        }
    }
    if (n >= 3 && OneOf(w.at(0), {ALEF_HAMZA, TEH, NOON, YEH})) {
        // Dropping just the prefix comes after the cuts at both ends, so a stem found by taking
        // off an ending as well wins over the longer one.
        if (Try(s, {From(w, 1)})) return true;
        if (n >= 4 && w.last() == WAW && Try(s, {Sub(w, 1, n - 2), L(ALEF)})) return true;
    }
    return false;
}

// Present-tense prefixes.
bool PresentPrefixes(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (OneOf(w.at(0), {TEH, YEH})) {
        // The prefix stands where the past form has ALEF, so putting ALEF back lets pattern 7 see
        // its own openings. YEH SEEN TEH x y z becomes ALEF SEEN TEH x y z, from which pattern 7
        // cuts x y z.
        if (Rule7({L(ALEF), From(w, 1)}, s)) return true;
        if (n >= 3 && Rule7(Word{w.p + 1, n - 1}, s)) return true;
        Built c({From(w, 1)});
        if (n >= 4 && c.n > 0 && c.units[0] == WAW) {
            // Changes only the copy, but for good: the cuts of two or three letters below are
            // taken from the same copy and begin with ALEF_HAMZA too.
            c.units[0] = ALEF_HAMZA;
            if (Try(s, {From(c.word(), 0)})) return true;
        }
        // NOON before the last letter marks a longer ending. YEH x y z ALEF NOON HEH loses its
        // prefix and three final letters and leaves x y z. Each of these last steps returns, so a
        // word takes just one of them.
        if (n >= 5 && w.at(n - 2) == NOON && OneOf(w.at(n - 3), {ALEF, WAW})) return Try(s, {Minus(c.word(), 3)});
        if (w.at(n - 2) == NOON) return Try(s, {Minus(c.word(), 2)});
        return Rule7({Sub(w, 1, n - 2)}, s);
    }
    if (OneOf(w.at(0), {ALEF_HAMZA, NOON}) && n >= 3) return Rule7(Word{w.p + 1, n - 1}, s);
    return false;
}

// Imperatives.
bool Imperatives(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (w.at(0) != ALEF) return false;
    if (n >= 5) {
        if (w.ends(WAW, ALEF)) {
            // The list may hold the present form, so YEH replaces the opening ALEF: ALEF x y WAW
            // ALEF is tried as YEH x y ALEF_MAKSURA before the bare x y.
            if (Try(s, {L(YEH), Sub(w, 1, n - 3), L(ALEF_MAKSURA)}) || Try(s, {Sub(w, 1, n - 3)})) return true;
        } else if (w.ends(DAL, NOON)) {
            if (Try(s, {Sub(w, 1, n - 3)})) return true;
        }
    }
    if (n >= 4) {
        if (w.last() == ALEF && Try(s, {Sub(w, 1, n - 2)})) return true;
        if (w.at(n - 2) == ALEF && Try(s, {Sub(w, 1, n - 3), L(w.last())})) return true;
        if (w.last() == YEH) {
            if (Try(s, {L(YEH), Sub(w, 1, n - 2), L(ALEF_MAKSURA)})) return true;
            if (n >= 5 && Try(s, {Sub(w, 1, n - 2)})) return true;
        }
    }
    if (n >= 3 && (Try(s, {L(YEH), From(w, 1)}) || Try(s, {From(w, 1)}))) return true;
    return false;
}

// MEEM-initial participles.
bool Participles(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n >= 4 && w.at(0) == MEEM) {
        // MEEM x y WAW z becomes x y z: the prefix and the long vowel before the last letter go
        // together.
        if (w.at(n - 2) == WAW && Try(s, {Sub(w, 1, n - 3), L(w.last())})) return true;
        if (w.last() == YEH && Try(s, {Sub(w, 1, n - 2), L(ALEF_MAKSURA)})) return true;
    }
    if (n >= 3) {
        if (w.at(0) == MEEM && (Try(s, {L(ALEF), From(w, 1)}) || Try(s, {From(w, 1)}))) return true;
        // Needs no MEEM in front: x y ALEF z is tried as x y YEH z and then as x y WAW z.
        if (w.at(n - 2) == ALEF && (TryReplaced(s, w, n - 2, YEH) || TryReplaced(s, w, n - 2, WAW))) return true;
    }
    return false;
}

// Dual and plural endings.
bool DualPlural(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n >= 4 && w.ends(YEH, NOON)) {
        if (Try(s, {Minus(w, 2)})) return true;
        // Three letters go here, not two, so the letter before the ending is replaced: x y z YEH
        // NOON gives x y z first and x y ALEF_MAKSURA second.
        return Try(s, {Minus(w, 3), L(ALEF_MAKSURA)});
    }
    if (n >= 4 && w.ends(ALEF, NOON)) {
        if (Try(s, {Minus(w, 2)})) return true;
        if (n < 5) return false;
        // WAW before the ending can stand for a final ALEF or HAMZA of the singular. x y WAW ALEF
        // NOON is tried as x y WAW, x y ALEF and x y HAMZA.
        if (w.at(n - 3) == WAW) {
            if (Try(s, {Minus(w, 3), L(ALEF)})) return true;
            return Try(s, {Minus(w, 3), L(HAMZA)});
        }
        if (w.at(n - 3) == YEH) {
            if (Try(s, {Minus(w, 3), L(ALEF_MAKSURA)})) return true;
            return Try(s, {Minus(w, 3)});
        }
        return false;
    }
    if (n >= 3 && OneOf(w.last(), {ALEF, YEH})) return Try(s, {Minus(w, 1)});
    if (n >= 4 && w.ends(WAW, NOON)) {
        if (Try(s, {Minus(w, 2)})) return true;
        if (n == 4) return Try(s, {Minus(w, 2), L(ALEF_MAKSURA)});
        if (w.at(0) == ALEF_HAMZA_BELOW) return Try(s, {L(ALEF), Sub(w, 1, n - 3)});
        if (w.at(n - 3) == WAW) return Try(s, {Minus(w, 3), L(HAMZA)});
        return Try(s, {Minus(w, 2), L(ALEF_MAKSURA)});
    }
    if (n >= 3 && w.last() == WAW) return Try(s, {Minus(w, 1)});
    if (n >= 4 && w.ends(ALEF, TEH)) {
        if (Try(s, {Minus(w, 2)})) return true;
        // The plural ending takes the place of TEH_MARBUTA, so x y z ALEF TEH is tried as x y z
        // and then as x y z TEH_MARBUTA.
        return Try(s, {Minus(w, 2), L(TEH_MARBUTA)});
    }
    return false;
}

// Broken plurals and inner long vowels.
bool BrokenPlurals(const Word& w, uint16_t* s) {
    const int n = w.n;
    const uint16_t z = w.last();
    if (n >= 3) {
        if (w.at(1) == ALEF) {
            if (w.at(2) == DAL) {
                if (Try(s, {Sub(w, 0, 0), L(ALEF), From(w, 3)})) return true;
            } else if (Rule7({Sub(w, 0, 0), From(w, 2)}, s)) {
                return true;
            }
        }
        if (w.at(0) == MEEM) {
            if (Rule7({L(ALEF), From(w, 1)}, s)) return true;
            if (w.at(n - 2) == WAW) {
                if (Try(s, {Sub(w, 0, n - 3), L(z)})) return true;
            } else {
                if (Try(s, {From(w, 0), L(ALEF_MAKSURA)})) return true;
                if (n >= 4) {
                    if (Try(s, {From(w, 1)})) return true;
                    if (z == YEH) {
                        if (Try(s, {Sub(w, 1, n - 2), L(ALEF_MAKSURA)})) return true;
                    } else if (z == WAW) {
                        if (Try(s, {Sub(w, 1, n - 2), L(ALEF)})) return true;
                    } else if (OneOf(w.at(n - 2), {WAW, YEH})) {
                        // Ends the rule for such words, so the vowel cuts further down are not
                        // reached. MEEM x y YEH z is handed on as x y ALEF z.
                        return Rule7({Sub(w, 1, n - 3), L(ALEF), L(z)}, s);
                    } else if (Try(s, {From(w, 1), L(ALEF_MAKSURA)})) {
                        return true;
                    }
                }
            }
        }
        // Words in YEH are settled in this block, as its last line returns. Steps added further
        // down will not see them.
        if (z == YEH) {
            if (Rule7(Word{w.p, n - 1}, s)) return true;
            if (Try(s, {Minus(w, 1), L(TEH_MARBUTA)})) return true;
            return Rule7({Minus(w, 1), L(ALEF)}, s);
        }
        if (n >= 4) {
            if (w.ends(YEH, TEH_MARBUTA) && Try(s, {Minus(w, 2)})) return true;
            if (w.at(n - 2) == YEH && w.at(0) == YEH && Try(s, {Sub(w, 1, n - 3), L(ALEF), L(z)})) return true;
            // The inner letter and the ending go together here and in the next steps: x YEH y z
            // TEH_MARBUTA, x ALEF y WAW z TEH_MARBUTA, x ALEF y WAW z and x y ALEF z TEH_MARBUTA
            // each become x y z.
            if (n >= 5 && z == TEH_MARBUTA && w.at(n - 4) == YEH && Try(s, {Sub(w, 0, n - 5), Sub(w, n - 3, n - 2)}))
                return true;
            if (n >= 6 && z == TEH_MARBUTA && w.at(n - 3) == WAW && w.at(1) == ALEF &&
                Try(s, {Sub(w, 0, 0), Sub(w, 2, n - 4), Sub(w, n - 2, n - 2)}))
                return true;
            if (w.at(n - 2) == WAW && w.at(n - 4) == ALEF && Try(s, {Sub(w, 0, 0), Sub(w, 2, n - 3), L(z)}))
                return true;
            if (z == TEH_MARBUTA && w.at(n - 3) == ALEF && Try(s, {Sub(w, 0, n - 4), Sub(w, n - 2, n - 2)}))
                return true;
        }
        if (OneOf(w.at(n - 2), {ALEF, WAW, YEH}) && Try(s, {Sub(w, 0, n - 3), L(z)})) return true;
        // The first YEH goes and the second turns into ALEF: x y YEH z YEH q becomes x y z ALEF q.
        // The step before has already tried the word with only the second YEH removed.
        if (n >= 6 && w.at(n - 2) == YEH && w.at(n - 4) == YEH &&
            Try(s, {Sub(w, 0, 1), Sub(w, 3, n - 3), L(ALEF), L(z)}))
            return true;
    }
    if (n == 5 && w.at(2) == YEH && Try(s, {Sub(w, 0, 1), Sub(w, 3, 4)})) return true;
    return false;
}

// HAMZA carriers.
bool HamzaCarriers(const Word& w, uint16_t* s) {
    const int n = w.n;
    if (n < 2) return false;
    if (w.at(0) == ALEF_MADDA && Try(s, {L(ALEF_HAMZA_BELOW), From(w, 1)})) return true;
    if (OneOf(w.at(0), {ALEF_HAMZA_BELOW, ALEF})) {
        // The spelling with ALEF_HAMZA is built once, and the endings are then tested and cut on
        // it. Each cut takes one letter, even where the test looks at the last two.
        const Built v({L(ALEF_HAMZA), From(w, 1)});
        const Word vw = v.word();
        if ((vw.ends(YEH, ALEF) || vw.ends(YEH, TEH_MARBUTA)) && Try(s, {Minus(vw, 1)})) return true;
        if (Try(s, {From(vw, 0)})) return true;
        if (n >= 3 && vw.last() == ALEF_MAKSURA && Try(s, {Minus(vw, 1)})) return true;
    }
    if (w.at(0) == ALEF_HAMZA && Try(s, {L(ALEF), From(w, 1)})) return true;
    if (w.last() == ALEF_HAMZA && Try(s, {Minus(w, 1), L(ALEF)})) return true;
    if (w.last() == TEH_MARBUTA && Try(s, {Minus(w, 1), L(HEH)})) return true;
    return false;
}

bool ApplyRule(bool (*rule)(const Word&, uint16_t*), const uint16_t* word, int length, uint16_t* stem) {
    return rule(Word{word, length}, stem);
}

// Turns a rule on a Word into a plain function of pointer and length, as the table's entries need.
// The rule is a template argument, so each has its own function and no state is kept.
template <bool (*R)(const Word&, uint16_t*)>
bool Entry(const uint16_t* word, int length, uint16_t* stem) {
    return ApplyRule(R, word, length, stem);
}

// The inner sequence: the rules after the prefix rules, in their order.
constexpr int16_t kInnerPatterns[] = {5, 23, 2, 3, 4, 7, 19, 20, 8, 10, 11, 15, 17, 18, 21, 22};

}  // namespace

// Each entry holds the pattern number, the least word length and the rule. The order is the
// priority: the first rule to find a stem wins, so moving an entry changes results. Pattern
// numbers are not positions in the table. A new rule is reached from Inner only if its number is
// also in kInnerPatterns.
const AffixRule kAffixRules[18] = {
    {1, 4, Entry<Article>},          {6, 3, Entry<Conjunction>},    {5, 3, Entry<Pronouns>},
    {23, 3, Entry<PronounEndings>},  {2, 3, Entry<Relative>},       {3, 2, Entry<Feminine>},
    {4, 3, Entry<Elative>},          {7, 2, Entry<DerivedForms>},   {19, 3, Entry<Particles>},
    {20, 3, Entry<InnerVowels>},     {8, 3, Entry<PastTense>},      {10, 3, Entry<PresentAffixes>},
    {11, 2, Entry<PresentPrefixes>}, {15, 3, Entry<Imperatives>},   {17, 3, Entry<Participles>},
    {18, 3, Entry<DualPlural>},      {21, 3, Entry<BrokenPlurals>}, {22, 2, Entry<HamzaCarriers>},
};

namespace {

bool Rule(int pattern, const Word& w, uint16_t* stem) {
    // The least length is checked here as in StripAffixes, so a nested word shortened too far is
    // refused before the rule runs. A number that is not in the table gives false.
    for (const AffixRule& rule : kAffixRules)
        if (rule.pattern == pattern) return w.n >= rule.minLength && rule.apply(w.p, w.n, stem);
    return false;
}

bool Inner(const Word& w, uint16_t* stem) {
    // Follows the table's order without patterns 1 and 6, the two rules that call Inner
    // themselves.
    for (int16_t pattern : kInnerPatterns)
        if (Rule(pattern, w, stem)) return true;
    return false;
}

}  // namespace

int16_t ArabicModule::StripAffixes(int16_t, const uint16_t* word, uint16_t* stem) {
    // Returns 0 for a null argument, an empty word, one that is too long or one without a listed
    // stem; the stem buffer then holds nothing to rely on.
    if (word == nullptr || stem == nullptr) return 0;
    int n = 0;
    while (n <= kArabicStripMax && word[n] != 0) ++n;
    // The count stops one past kArabicStripMax, so an overlong word is recognised without reading
    // on to its end and is refused whole, not shortened.
    if (n == 0 || n > kArabicStripMax) return 0;
    const Word w{word, n};
    for (const AffixRule& rule : kAffixRules)
        if (w.n >= rule.minLength && rule.apply(word, n, stem)) return rule.pattern;
    return 0;
}

}  // namespace engine::arabic
