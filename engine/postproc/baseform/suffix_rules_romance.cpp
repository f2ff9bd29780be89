// Suffix rules of French, Italian, Spanish and Portuguese (Latin-1 words).
#include "postproc/baseform/rule_support.h"
#include "postproc/baseform/suffix_rules.h"

namespace engine {
namespace {

using rules::CollectByLength;
using rules::RuleWord;
using rules::StemList;
using rules::TryCandidate;
using rules::TryStem;

// A collected group: endings by length (1 letter first), and the
// replacements each stem gets in turn ("" is the stem alone).
struct RomanceGroup {
    // Row k - 1 holds the endings of exactly k bytes. A null row means that the group has no
    // ending of that length.
    const char* const* const* byLength;
    // Must equal the number of rows in byLength, because the collecting loop has no other bound on
    // that array.
    int lengths;
    const char* const* replacements;
};

// Shorter endings come first, so longer stems are tried first. For "parlaient" the first French
// group gives "parlai" from -ent and then "parl" from -aient, and the second of these leads to
// "parler".
bool TryGroup(const RuleWord& w, const RomanceGroup& g) {
    const StemList list = CollectByLength(w, g.byLength, g.lengths);
    for (int i = 0; i < list.count; ++i) {
        for (const char* const* r = g.replacements; *r != nullptr; ++r) {
            if (TryStem(w, w.word, list.stems[i], *r, 0xFFFF)) return true;
        }
    }
    return false;
}

// Appends the null pointer at which the loops over endings and replacements stop. A list written
// without this macro needs its own.
#define ENDINGS(name, ...) const char* const name[] = {__VA_ARGS__, nullptr}

// French.
ENDINGS(kFr1a, "e", "a");
ENDINGS(kFr1b, "es", "ez", "ai", "as");
ENDINGS(kFr1c, "ons", "ent", "ais", "iez", "ait", "ont");
// Accented letters are single Latin-1 bytes, so an ending such as this one counts as four bytes
// and belongs in the fourth row.
ENDINGS(kFr1d, "inos", "\xe2tes", "\xe2mes");
ENDINGS(kFr1e, "aient", "\xe8rent");
// The position in this array gives the number of letters cut. An ending moved to another row would
// be cut at the wrong place.
const char* const* const kFr1[] = {kFr1a, kFr1b, kFr1c, kFr1d, kFr1e};
ENDINGS(kFr2a, "s", "a");
ENDINGS(kFr2b, "ez", "is", "it", "as", "ai");
ENDINGS(kFr2c, "ons", "ent", "ais", "iez", "ait", "ont");
ENDINGS(kFr2d, "inos", "\xeetes", "\xeemes");
ENDINGS(kFr2e, "aient", "irent");
const char* const* const kFr2[] = {kFr2a, kFr2b, kFr2c, kFr2d, kFr2e};
ENDINGS(kFr3a, "a");
ENDINGS(kFr3b, "ez", "is", "it", "as", "ai");
ENDINGS(kFr3c, "ons", "ais", "iez", "ait", "ont");
ENDINGS(kFr3d, "inos", "\xeetes", "\xeemes");
// "finissez" also matches -ez, which leaves "finiss"; this longer ending leaves "fin", from which
// "finir" is built.
ENDINGS(kFr3e, "aient", "irent", "issez");
ENDINGS(kFr3f, "issons", "issent");
const char* const* const kFr3[] = {kFr3a, kFr3b, kFr3c, kFr3d, kFr3e, kFr3f};
// The empty replacement looks up the stem alone once the infinitive has missed.
ENDINGS(kFrPlusEr, "er", "");
// The bare stem here also serves plain plurals: "tables" loses its s, is tried as "tablere" and
// then found as "table" if that is listed.
ENDINGS(kFrPlusRe, "re", "");
// Four candidates are tried for each stem, the infinitive first and the bare stem last.
ENDINGS(kFrPlusIr, "ir", "ons", "ent", "");

bool FrenchRules(const RuleWord& w) {
    // The groups run in the order -er, -re, -ir, and a listed candidate of an earlier group hides
    // those of the later ones. The third group has six rows, hence the different count.
    if (TryGroup(w, {kFr1, 5, kFrPlusEr}) || TryGroup(w, {kFr2, 5, kFrPlusRe}) || TryGroup(w, {kFr3, 6, kFrPlusIr})) {
        return true;
    }
    // Removes an elided article or preposition once the endings have failed: "l'eau" gives "eau".
    // The minimum of four leaves at least two letters to look up.
    return w.length >= 4 && (w.BeginsWith("l'") || w.BeginsWith("d'")) && TryCandidate(w, w.word + 2, 0xFFFF);
}

// Italian.
ENDINGS(kIt1a, "a", "o", "i");
ENDINGS(kIt1b, "ai");
ENDINGS(kIt1c, "ate", "ano", "ato", "aro", "avi", "ava", "era", "ino", "er\xf2");
ENDINGS(kIt1d, "imao", "asti", "ammo", "aste", "erai", "erei", "iamo", "iate", "assi", "asse", "ando");
ENDINGS(kIt1e, "avamo", "avate", "arano", "arono", "eremo", "erete");
ENDINGS(kIt1f, "eranno", "eresti", "erebbe", "eremmo", "ereste", "assimo", "assero");
// Rows go up to six letters. "parlavamo" matches -o first, giving the stem "parlavam", and reaches
// "parl" and so "parlare" in the fifth row.
const char* const* const kIt1[] = {kIt1a, kIt1b, kIt1c, kIt1d, kIt1e, kIt1f};
ENDINGS(kIt2a, "a", "o", "i", "e");
ENDINGS(kIt2b, "ei");
ENDINGS(kIt2c, "ete", "ono", "uto", "evo", "evi", "eva", "era", "ino", "ano", "er\xe0");
ENDINGS(kIt2d, "iamo", "esti", "emmo", "este", "erai", "erei", "iate", "essi", "endo");
ENDINGS(kIt2e, "evamo", "evate", "evano", "erono", "eremo", "erete");
ENDINGS(kIt2f, "eranno", "eresti", "erebbe", "eremmo", "ereste", "essimo", "essero");
const char* const* const kIt2[] = {kIt2a, kIt2b, kIt2c, kIt2d, kIt2e, kIt2f};
ENDINGS(kIt3a, "a", "o", "i", "e");
ENDINGS(kIt3b, "ii");
ENDINGS(kIt3c, "ite", "ono", "ito", "ivo", "ivi", "iva", "ira", "ano", "ir\xf2");
ENDINGS(kIt3d, "iamo", "isti", "immo", "iste", "irai", "isse", "iate", "issi", "iste", "irei", "endo");
ENDINGS(kIt3e, "ivamo", "ivate", "ivano", "irono", "iremo", "irete");
ENDINGS(kIt3f, "iranno", "iresti", "irebbe", "iremmo", "ireste", "issimo", "issero");
const char* const* const kIt3[] = {kIt3a, kIt3b, kIt3c, kIt3d, kIt3e, kIt3f};
// The Italian groups have no empty replacement, so a bare stem is never accepted as a base form.
ENDINGS(kPlusAre, "are");
ENDINGS(kPlusEre, "ere");
ENDINGS(kPlusIre, "ire");

bool ItalianRules(const RuleWord& w) {
    // One ending can belong to several conjugations, and the word list decides between them:
    // "parto" is tried as "partare", "partere" and "partire".
    return TryGroup(w, {kIt1, 6, kPlusAre}) || TryGroup(w, {kIt2, 6, kPlusEre}) || TryGroup(w, {kIt3, 6, kPlusIre});
}

// Spanish.
ENDINGS(kSp2a, "a", "o");
ENDINGS(kSp2b, "as", "an");
ENDINGS(kSp2c, "\xe1is");
ENDINGS(kSp2d, "amos");
const char* const* const kSp2[] = {kSp2a, kSp2b, kSp2c, kSp2d};
ENDINGS(kSp3a, "e", "o");
ENDINGS(kSp3b, "es", "en");
ENDINGS(kSp3c, "\xe9is");
ENDINGS(kSp3d, "emos");
const char* const* const kSp3[] = {kSp3a, kSp3b, kSp3c, kSp3d};
ENDINGS(kSp4a, "e", "o");
ENDINGS(kSp4b, "es", "en", "\xeds");
ENDINGS(kSp4d, "imos");
// The null keeps the place of the three-letter row, so that -imos stays in the fourth.
// CollectByLength skips such a row.
const char* const* const kSp4[] = {kSp4a, kSp4b, nullptr, kSp4d};
// Also used by the Portuguese participle and gerund groups, as are the two lists after it.
ENDINGS(kPlusAr, "ar");
ENDINGS(kPlusEr, "er");
ENDINGS(kPlusIr, "ir");

bool SpanishRules(const RuleWord& w) {
    const int n = w.length;
    if (n >= 3 && w.EndsWith("s")) {
        // Plurals come before the verb groups: "casas" gives "casa" here. "papeles" is tried as
        // "papele" and then, on the next line, as "papel".
        if (TryStem(w, w.word, n - 1, "", 0xFFFF)) return true;
        if (w.EndsWith("es") && TryStem(w, w.word, n - 2, "", 0xFFFF)) return true;
    }
    // Reached for words in -s too when the plural cuts miss. "vivimos" matches nothing in the
    // first two groups, and the third cuts -imos and builds "vivir".
    return TryGroup(w, {kSp2, 4, kPlusAr}) || TryGroup(w, {kSp3, 4, kPlusEr}) || TryGroup(w, {kSp4, 4, kPlusIr});
}

// Portuguese.
ENDINGS(kPtAdo, "ado");
ENDINGS(kPtAndo, "ando");
ENDINGS(kPtIdo, "ido");
ENDINGS(kPtEndo, "endo");
ENDINGS(kPtIndo, "indo");
// The first two rows are null because these groups have endings of three and four letters only.
// "falando" loses -ando and gives "falar".
const char* const* const kPt1[] = {nullptr, nullptr, kPtAdo, kPtAndo};
const char* const* const kPt2[] = {nullptr, nullptr, kPtIdo, kPtEndo};
// Shares -ido with the group before it, so "partido" is tried as "parter" first and then as
// "partir".
const char* const* const kPt3[] = {nullptr, nullptr, kPtIdo, kPtIndo};

// One conjugation class: 10 rows of 5 endings; row 0 holds the replacements.
using ConjugationTable = const char* const[50];

// Some literals are split after a hex escape because a following letter from a to f would be read
// as part of the escape. The two halves form one entry; a comma between them would shift every
// later entry.
ConjugationTable kPtAr = {
    "ar",
    "ares",
    "armos",
    "ardes",
    "arem",  // 0
    "ei",
    "aste",
    "\xe1mos",
    "astes",
    "aram",  // 1
    "ara",
    "aras",
    "\xe1ramos",
    "\xe1reis",
    "aramava",  // 2
    "avas",
    "\xe1wamos",
    "\xe1veis",
    "avam",
    "o",  // 3
    "as",
    "amos",
    "ais",
    "am",
    "arei",  // 4
    "ar\xe1s",
    "aremos",
    "areis",
    "ar\xe3o",
    "aria",  // 5
    "arias",
    "ar\xed"
    "amos",
    "ar\xed"
    "eis",
    "ariam",
    "asse",  // 6
    "asses",
    "\xe1ssemos",
    "\xe1sseis",
    "assem",
    "e",  // 7
    "es",
    "emos",
    "eis",
    "em",
    "ar",  // 8
    "ares",
    "armos",
    "ardes",
    "arem",
    "",  // 9
};
// Same layout as the table before it. Entry 5, "i", lies in column 0, so "comi" leaves "com" and
// takes "er".
ConjugationTable kPtEr = {
    "er",
    "eres",
    "ermos",
    "erdes",
    "erem",  // 0
    "i",
    "este",
    "emos",
    "estes",
    "eram",  // 1
    "era",
    "eras",
    "\xea"
    "ramos",
    "\xea"
    "reis",
    "eramia",  // 2
    "ias",
    "\xed"
    "amos",
    "\xed"
    "eis",
    "iam",
    "o",  // 3
    "es",
    "emos",
    "eis",
    "em",
    "erei",  // 4
    "er\xe1s",
    "eremos",
    "ereis",
    "er\xe3o",
    "eria",  // 5
    "erias",
    "fr\xed"
    "amos",
    "er\xed"
    "eis",
    "eriam",
    "esse",  // 6
    "esses",
    "\xeassemos",
    "\xeasseis",
    "essem",
    "a",  // 7
    "as",
    "amos",
    "ais",
    "am",
    "er",  // 8
    "eres",
    "ermos",
    "erdes",
    "erem",
    "",  // 9
};
// Tried last of the three tables. "parti" leaves "part" and takes "ir" from column 0, provided
// that no earlier candidate was listed.
ConjugationTable kPtIr = {
    "ir",
    "ires",
    "irmos",
    "irdes",
    "irem",  // 0
    "i",
    "iste",
    "imos",
    "istes",
    "iram",  // 1
    "ira",
    "iras",
    "\xed"
    "ramos",
    "\xed"
    "reis",
    "iramia",  // 2
    "ias",
    "\xed"
    "amos",
    "\xed"
    "eis",
    "iam",
    "o",  // 3
    "es",
    "imos",
    "is",
    "em",
    "irei",  // 4
    "ir\xe1s",
    "iremos",
    "ireis",
    "ir\xe3o",
    "iria",  // 5
    "irias",
    "ir\xed"
    "amos",
    "ir\xed"
    "eis",
    "iriam",
    "isse",  // 6
    "isses",
    "\xed"
    "ssemos",
    "\xed"
    "sseis",
    "issem",
    "a",  // 7
    "as",
    "amos",
    "ais",
    "am",
    "ir",  // 8
    "ires",
    "irmos",
    "irdes",
    "irem",
    "",  // 9
};

// Goes through the table column by column. An ending in column c is replaced by entry c of row 0,
// and row 0 itself is not tested as an ending. For "falei", entry 5 ("ei") matches in column 0,
// the stem is 5 - 2 = 3 letters, and the candidate is "fal" + "ar".
bool TryConjugation(const RuleWord& w, const ConjugationTable& table) {
    for (int c = 0; c < 5; ++c) {
        for (int r = 1; r <= 9; ++r) {
            const char* ending = table[r * 5 + c];
            if (!w.EndsWith(ending)) continue;
            const int stem = w.length - static_cast<int>(std::strlen(ending));
            // Takes the stem from the lower copy, while TryGroup takes it from the word as given.
            if (TryStem(w, w.lower, stem, table[c], 0xFFFF)) return true;
        }
    }
    return false;
}

bool PortugueseRules(const RuleWord& w) {
    // The participle and gerund groups of all three conjugations run before the full tables, which
    // cost up to 45 ending tests each.
    return TryGroup(w, {kPt1, 4, kPlusAr}) || TryGroup(w, {kPt2, 4, kPlusEr}) || TryGroup(w, {kPt3, 4, kPlusIr}) ||
           TryConjugation(w, kPtAr) || TryConjugation(w, kPtEr) || TryConjugation(w, kPtIr);
}

#undef ENDINGS

}  // namespace

int16_t FrenchSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(6, FrenchRules, code, word, out);
}
int16_t ItalianSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(9, ItalianRules, code, word, out);
}
int16_t SpanishSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(10, SpanishRules, code, word, out);
}
// As with the other wrappers, the result is 0 or kNoBaseForm, and out stays as it was when nothing
// is listed.
int16_t PortugueseSuffixRules(int16_t code, const char* word, char* out) {
    return rules::RunRules(12, PortugueseRules, code, word, out);
}

}  // namespace engine
