/*
 * Rewrites the kana ending of a short word that starts with one or two kanji to get its dictionary
 * form. The entry function checks the length and the script of the first characters, then fills a
 * Form that the later steps share. Longer words are first tried as a compound of two verbs, then
 * the ending tables are searched in a fixed order. The first rule that fits writes the output;
 * misses raise the skip length returned when nothing fits.
 */
#include "postproc/baseform/japanese_form.h"

#include <algorithm>

#include "base/engine_status.h"

#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/baseform/suffix_rules.h"

namespace engine {
namespace {

// The kana table in gojuon order; 0 never matches a character.
enum Row { kRowA, kRowI, kRowU, kRowE, kRowO, kVoicedI, kVoicedE, kVoicedU, kRows };
// The first five rows share their columns, which lets RowRule find a kana in one row and read the
// same column of the u-row. Shorter rows are filled up with 0.
constexpr char16_t kKana[kRows][10] = {
    {u'あ', u'か', u'さ', u'た', u'な', u'は', u'ま', u'や', u'ら', u'わ'},
    {u'い', u'き', u'し', u'ち', u'に', u'ひ', u'み', 0, u'り', 0},
    {u'う', u'く', u'す', u'つ', u'ぬ', u'ふ', u'む', u'ゆ', u'る', u'ん'},
    {u'え', u'け', u'せ', u'て', u'ね', u'へ', u'め', 0, u'れ', 0},
    {u'お', u'こ', u'そ', u'と', u'の', u'ほ', u'も', u'よ', u'ろ', u'を'},
    {u'ぎ', u'じ', u'ぢ', u'び', u'ぴ'},
    {u'げ', u'ぜ', u'で', u'べ', u'ぺ'},
    {u'ぐ', u'ず', u'づ', u'ぶ', u'ぷ'},
};

// Column of `c` in the row, or kNoIndex.
int ColumnIn(Row row, uint16_t c) {
    // Without this check a terminator would match the empty cells of the table.
    if (c == 0) return kNoIndex;
    for (int j = 0; j < 10; ++j) {
        if (kKana[row][j] == c) return j;
    }
    return kNoIndex;
}

using Ending = const char16_t*;
constexpr Ending kTableA[] = {u"ない", u"せる", u"れる", u"される"};
constexpr Ending kTableB[] = {u"ます", u"たい"};
constexpr Ending kTableC[] = {u"ば", u"る"};
constexpr Ending kTableD[] = {u"う"};
constexpr Ending kTableE[] = {u"かろ", u"かっ", u"けれ", u"くなる", u"くない", u"しい", u"い", u"く", u"な"};
constexpr Ending kTableF[] = {u"る"};
constexpr Ending kTableG[] = {u"である", u"だった", u"ではない", u"でした", u"です", u"たち"};
constexpr Ending kTableH[] = {u"ます",       u"たい", u"ない",   u"させる", u"られる",
                              u"させられる", u"れば", u"られる", u"ろ",     u"て"};

const uint16_t* Units(Ending e) {
    return reinterpret_cast<const uint16_t*>(e);
}

// k is the index just after the first kana that follows the kanji, so 2 after one kanji and 3
// after two; w[k - 1] is that kana. The strings belong to the caller.
struct Form {
    const uint16_t* w;
    int n;
    int k;
    uint16_t* out;
    int skip;

    // Position of the ending's first occurrence, or -1.
    int Find(Ending e) const {
        const uint16_t* p = ProtoStrStr(w, Units(e));
        return p != nullptr ? static_cast<int>(p - w) : -1;
    }
    // Whether the ending sits at `at` and ends the word.
    bool At(Ending e, int at) const { return Find(e) == at && n == at + ProtoStrLen(Units(e)); }
    // Raises skip to k plus the number of units the ending shares with the word from k - 1 on; it
    // is not lowered.
    void Missed(Ending e) { skip = std::max(skip, k + ProtoPrefixLen(w + k - 1, Units(e))); }
    // Writes the first `keep` units of the word and then `tail`.
    void Write(int keep, const uint16_t* tail) {
        ProtoStrNCpy(out, w, keep);
        // ProtoStrNCpy writes no terminator, and the append needs one.
        out[keep] = 0;
        ProtoStrCat(out, tail);
    }
};

// Tables A-D: the ending at k, the stem's last kana in `row` becomes the
// u-row kana of the same column.
template <size_t N>
bool RowRule(Form& f, const Ending (&table)[N], Row row) {
    // 書かない has か at k - 1 and ない at k; か is in column 1 of its row, so the result is 書く. An ending
    // that fits after a kana of another row is passed over without raising skip.
    for (Ending e : table) {
        if (!f.At(e, f.k)) {
            f.Missed(e);
            continue;
        }
        const int j = ColumnIn(row, f.w[f.k - 1]);
        if (j < 0) continue;
        const uint16_t tail[2] = {static_cast<uint16_t>(kKana[kRowU][j]), 0};
        f.Write(f.k - 1, tail);
        return true;
    }
    return false;
}

// Accepts a word such as 取り出す: り is a linking kana, 出 begins the second verb and す is in the
// u-row. The second part must then be confirmed by DerivePrototypeWord, and the whole word is
// copied as its own dictionary form. When the second part starts with kana, the word has to end in
// る.
bool CompoundVerb(Form& f) {
    const uint16_t c1 = f.w[f.k - 1];
    const uint16_t c2 = f.w[f.k];
    const uint16_t z = f.w[f.n - 1];
    const int i = ColumnIn(kRowI, c1);
    const bool m1 =
        (i >= 0 && i != 4) || ColumnIn(kRowE, c1) >= 0 || ColumnIn(kVoicedI, c1) >= 0 || ColumnIn(kVoicedE, c1) >= 0;
    const bool m2 = IsCjkIdeograph(c2) ? ColumnIn(kRowU, z) >= 0 || ColumnIn(kVoicedU, z) >= 0 : z == u'る';
    if (!m1) {
        f.skip = std::max(f.skip, f.k);
        return false;
    }
    if (m2) {
        // The caller limits the second part to 6 units, so the zeroed buffer keeps a terminator.
        uint16_t second[10] = {};
        ProtoStrNCpy(second, f.w + f.k, f.n - f.k);
        uint16_t scratch[10];
        if (DerivePrototypeWord(3, second, scratch, 1) == 1) {
            ProtoStrCpy(f.out, f.w);
            return true;
        }
    }
    f.skip = std::max(f.skip, f.k + 1);
    return false;
}

bool EndingRules(Form& f) {
    // The order of the tables matters. 高くない also ends in ない, but く is not in the a-row, so table A
    // lets it through and table E turns it into 高い.
    if (RowRule(f, kTableA, kRowA) || RowRule(f, kTableB, kRowI) || RowRule(f, kTableC, kRowE) ||
        RowRule(f, kTableD, kRowO)) {
        return true;
    }
    for (Ending e : kTableE) {
        if (!f.At(e, f.k - 1)) {
            f.Missed(e);
            continue;
        }
        const uint16_t tail[2] = {static_cast<uint16_t>(e[0] == u'な' && e[1] == 0 ? u'な' : u'い'), 0};
        f.Write(f.k - 1, tail);
        return true;
    }
    for (Ending e : kTableF) {
        // 見る has its る at k - 1 and 食べる at k; both are returned unchanged.
        if (f.At(e, f.k - 1) || f.At(e, f.k)) {
            ProtoStrCpy(f.out, f.w);
            return true;
        }
        f.Missed(e);
    }
    for (Ending e : kTableG) {
        if (f.At(e, f.k - 1)) {
            ProtoStrCpy(f.out, f.w);
            return true;
        }
        f.Missed(e);
    }
    static const uint16_t kRu[2] = {u'る', 0};
    // Drops the ending and adds る. In 見ない it starts at k - 1, giving 見る; in 食べない it starts at k,
    // giving 食べる.
    for (Ending e : kTableH) {
        if (f.At(e, f.k - 1)) {
            f.Write(f.k - 1, kRu);
            return true;
        }
        if (f.At(e, f.k)) {
            f.Write(f.k, kRu);
            return true;
        }
        f.Missed(e);
    }
    return false;
}

}  // namespace

int16_t DeriveJapaneseDictionaryForm(int16_t code, const uint16_t* word, uint16_t* out) {
    if (code != 3 || word == nullptr || out == nullptr) return kNoBaseForm;
    const int n = ProtoStrLen(word);
    if (n < 2 || n > 8) return kNoBaseForm;
    if (!IsCjkIdeograph(word[0])) return 1;
    // A word of just two kanji gets a k past its end. w[k - 1] is then the terminator, no ending
    // fits, and 3 is returned.
    const int k = IsCjkIdeograph(word[1]) ? 3 : 2;
    if (!IsCjkIdeograph(word[1]) && !IsHiragana(word[1])) return static_cast<int16_t>(k);
    if (IsCjkIdeograph(word[1]) && n >= 3 && !IsHiragana(word[2])) return static_cast<int16_t>(k);
    Form f{word, n, k, out, 1};
    if (n - k >= 2 && n - k <= 6 && CompoundVerb(f)) return 0;
    if (EndingRules(f)) return 0;
    return static_cast<int16_t>(f.skip);
}

}  // namespace engine
