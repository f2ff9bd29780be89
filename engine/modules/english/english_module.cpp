/*
 * Derives per-class tables from each class's character code at compile time, and ties them with
 * the confusion rows, mark lists and line hooks into one constant description. One shared module
 * object is built from that description, and the static methods for opening, recognising and
 * looking up words pass their arguments straight to it, so all three languages share its state.
 * Affix stripping sits on top: a walk cuts candidate stems from a word and hands each to a
 * visitor, which asks the same object whether the stem is listed. The plain-layout word list is
 * separate, with its own mapping that must be loaded before use and unloaded afterwards.
 */
#include "modules/english/english_module.h"

#include <cstring>
#include <iterator>
#include <string>

#include "base/data_file.h"
#include "base/resource_path.h"
#include "modules/common/glyph_features.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/word_correction.h"
#include "modules/english/affix_stems.h"
#include "modules/english/english_classes.h"
#include "modules/english/english_classifier_tables.h"

namespace engine::english {
namespace {

// The set is a zero-terminated string, and code 0 matches nothing. Characters are compared as
// unsigned bytes, so one above 0x7F cannot turn negative and miss its code.
constexpr bool CodeIn(uint16_t code, const char* set) {
    for (const char* p = set; *p; ++p)
        if (code != 0 && static_cast<uint8_t>(*p) == code) return true;
    return false;
}

// The trade mark sign's place in Windows-1252. It lies beyond ASCII, so the rules test it by value
// instead of listing it in their strings.
constexpr uint16_t kTradeMark = 0x99;
constexpr const char* kNarrowCodes = "fijlrtI1`!^()[{]};:,./\\|";

// Where a class's glyph sits on the line, in the bits of the position flags.
constexpr uint16_t ShapePropsOfCode(uint16_t code) {
    // The bits add up, one for each set the code is in: "p" is in the sets for 1, 2 and 8 and gets
    // 11; "-" gets 2 + 16 + 32 + 512 = 562.
    uint16_t p = 0;
    const bool upper = code >= 'A' && code <= 'Z', digit = code >= '0' && code <= '9';
    // Both cases of these letters are listed, so this bit does not tell them apart; the next two
    // do. A "c" ends as 1 + 2 = 3, a "C" as 1 + 4 = 5.
    if (CodeIn(code, "copsuvwxzCOPSUVWXZ")) p |= 1;
    if (CodeIn(code, "acemnoprstuvwxz*-=+;:") || code == 0xA9 || code == 0xAE) p |= 2;
    // Not exclusive with the bit before: "t" is in both sets and carries 2 and 4 together.
    if (CodeIn(code, "bdfhijklt!#$%&*()+[{]}<>?/\\@|") || upper || digit || code == 0xA5) p |= 4;
    if (CodeIn(code, "fgjpqyJ()[]/\\@")) p |= 8;
    if (CodeIn(code, "`^-'\",.") || code == kTradeMark) p |= 16;
    if (CodeIn(code, "~-_,.")) p |= 32;
    if (CodeIn(code, kNarrowCodes)) p |= 64;
    if (CodeIn(code, "`~^'\"") || code == kTradeMark) p |= 128;
    if (CodeIn(code, "_,.")) p |= 256;
    if (code == '-') p |= 512;
    return p;
}

// Vertical strokes 2; round letters, digits and the ASCII marks 1; other
// letters and the symbols beyond ASCII 0.
constexpr uint8_t GapValueOfCode(uint16_t code) {
    // Has to come first: "1" is also a digit and "|" an ASCII mark, so either later test would
    // call them round.
    if (CodeIn(code, "lI1|")) return modules::kGapVerticalStroke;
    if (CodeIn(code, "oO") || (code >= '0' && code <= '9')) return modules::kGapRound;
    // Setting bit 32 folds capitals onto small letters (65 becomes 97). The marks next to the
    // capitals stay outside a-z: "@" becomes 96 and "[" becomes 123, so both count as marks.
    if (code > 32 && code < 127 && !((code | 32) >= 'a' && (code | 32) <= 'z')) return modules::kGapRound;
    return modules::kGapLetter;
}

// One class may hold several roles: "r" is a slant stroke, a position reference,
// position-ambiguous and replaceable at once. A code in none of the strings gets 0.
constexpr uint8_t RolesOfCode(uint16_t code) {
    uint8_t roles = 0;
    if (CodeIn(code, "bdfhijmnpqrtuBDEFHIJLPTU018!()-_=+[]:|")) roles |= modules::kSlantStrokeRole;
    if (CodeIn(code, "abdeghkmnquyABDEFGHKMNQRTUY2345689")) roles |= modules::kPositionAnchorRole;
    if (CodeIn(code, "abcdeghkmnoqrsuvwxyzABCDEFGHIKMNOPQRSTUVWXYZ02345689&")) roles |= modules::kPositionReferenceRole;
    if (CodeIn(code, "cgoprsuvwxzCGOPSUVWXZ09-_',.")) roles |= modules::kPositionAmbiguousRole;
    if (CodeIn(code, "chjlnruvxABGHIUX7~$%^={};?/\\|")) roles |= modules::kReplaceableRole;
    if (CodeIn(code, "()+:&@")) roles |= modules::kReplacingRole;
    return roles;
}

// Searches upwards, so a code that stands twice in the alphabet gives its first class. A code the
// alphabet lacks gives 255.
constexpr uint16_t ClassOfCode(uint16_t code) {
    for (int c = 0; c < kClassCount; ++c)
        if (kClassAlphabet[c] == code) return static_cast<uint16_t>(c);
    return 255;
}

// The class sets of the shape rules.
constexpr uint8_t RuleClassesOfCode(uint16_t code) {
    // The sets overlap: "1" is both ambiguous and a context class, "-" both a geometry mark and a
    // stop mark.
    uint8_t sets = 0;
    if (CodeIn(code, "@#&()-_+:',.?/")) sets |= modules::kGeometryMarkClass;
    if (CodeIn(code, "!@#$%^&*()-_=+[{]};:\"<,>.?/\\")) sets |= modules::kStopMarkClass;
    if (CodeIn(code, "hloIOZ01`~'|")) sets |= modules::kAmbiguousClass;
    if (CodeIn(code, "bhjloBIJOSZ015|")) sets |= modules::kContextClass;
    return sets;
}

// Parallel arrays with the class number as index. A rule added to one of the functions above
// reaches the recogniser through the constructor's loop, with no table to edit by hand.
struct ClassTables {
    uint8_t kind[kClassCount];
    uint8_t category[kClassCount];
    uint16_t shapeProps[kClassCount];
    uint8_t gapClass[kClassCount];
    uint8_t roles[kClassCount];
    uint8_t ruleClasses[kClassCount];
    constexpr ClassTables() : kind(), category(), shapeProps(), gapClass(), roles(), ruleClasses() {
        for (int c = 0; c < kClassCount; ++c) {
            kind[c] = ClassKind(c);
            category[c] = ClassCategory(c);
            shapeProps[c] = ShapePropsOfCode(kClassAlphabet[c]);
            gapClass[c] = GapValueOfCode(kClassAlphabet[c]);
            roles[c] = RolesOfCode(kClassAlphabet[c]);
            ruleClasses[c] = RuleClassesOfCode(kClassAlphabet[c]);
        }
    }
};
// The description keeps pointers into these arrays, so the object needs static storage.
constexpr ClassTables kClassTables;

// The mark classes tried for small and for flat glyphs, in this order.
constexpr uint16_t kSmallMarkClasses[] = {ClassOfCode('`'), ClassOfCode('^'),  ClassOfCode('*'),
                                          ClassOfCode('-'), ClassOfCode('\''), ClassOfCode('"'),
                                          ClassOfCode(','), ClassOfCode('.'),  ClassOfCode(kTradeMark)};
// Differs from the small list in leaving out the full stop and adding the underscore, the equals
// sign and the tilde.
constexpr uint16_t kFlatMarkClasses[] = {ClassOfCode('`'),  ClassOfCode('^'), ClassOfCode('*'),       ClassOfCode('-'),
                                         ClassOfCode('\''), ClassOfCode('"'), ClassOfCode(','),       ClassOfCode('_'),
                                         ClassOfCode('='),  ClassOfCode('~'), ClassOfCode(kTradeMark)};

// In the order of the language indices, which start at 1: index 1 goes with the first name.
constexpr const char* kWordListFiles[] = {"dict_eng.dat", "dict_id.dat", "dict_my.dat"};

// Only English strips affixes.
int16_t StripHook(modules::LangModule&, int16_t index, const char* word) {
    // The module argument is ignored, because StripAffixes looks words up in the one shared
    // object. For Indonesian and Malay the -1 means that no stem was found.
    return index == 1 ? EnglishModule::StripAffixes(index, word) : -1;
}

// The English line stages beside the shared ones. The word-lattice search
// is the English module's own.
const modules::LineHooks kLineHooks = {
    .mergeStrokePairs = EnglishModule::MergeStrokePairs,
    .splitAtCaseChange = EnglishModule::SplitAtCaseChange,
    .splitJoinedWords = EnglishModule::SplitJoinedWords,
    .fixBracketsDigitsQuotes = EnglishModule::FixBracketsDigitsQuotes,
    .applyClassRules = EnglishModule::ApplyClassRules,
    .searchWordLattice = EnglishModule::SearchWordLattice,
    .triesAsPair = EnglishModule::TriesAsPair,
    .keepsApartForWord = modules::ClearPiecesOutweighWord,
    .widerThanItsReading = EnglishModule::ArchWiderThanTheLines,
};

// What the recogniser reads for glyphs that were cut or joined wrongly, and
// for single letters of similar shape.
constexpr modules::WordConfusion kConfusionsBeforeCutTw[] = {
    // One glyph read for two letters.
    {"d", "ci"},
    {"d", "cl"},
    {"a", "ct"},
    {"d", "ct"},
    {"H", "ff"},
    {"A", "fi"},
    {"h", "fi"},
    {"A", "fl"},
    {"h", "fr"},
    {"A", "ft"},
    {"h", "ft"},
    {"m", "in"},
    {"U", "li"},
    {"U", "ll"},
    {"u", "ll"},
    {"m", "re"},
    {"m", "ni"},
    {"n", "ri"},
    {"m", "rn"},
    {"m", "ro"},
    {"n", "rr"},
    {"U", "ti"},
    {"d", "ti"},
    {"d", "tl"},
    {"b", "tr"},
    {"h", "tr"},
    {"a", "rt"},
    {"n", "rv"},
    {"q", "ry"},
    // Two or three glyphs read for one letter.
    {"ci", "d"},
    {"cl", "d"},
    // A "k" whose arm stands apart from its stem in small type.
    {"lc", "k"},
    {"Ic", "k"},
    {"ii", "n"},
    {"lt", "n"},
    {"lz", "n"},
    {"in", "m"},
    {"ln", "m"},
    {"nz", "m"},
    {"rn", "m"},
    {"\\/", "v"},
    {"vv", "w"},
    {"IV", "W"},
    {"iii", "m"},
    {"hI", "M"},
    // Blur opens the thin joins of a serif "M" and of a "B" whose bars are
    // hairlines: stem and rest read apart.
    {"hl", "M"},
    {"13", "B"},
    // Two glyphs read for two other letters.
    {"hl", "fu"},
    {"ht", "fu"},
    {"hJ", "fu"},
    {"II", "ll"},
    {"(m", "on"},
    {"cm", "on"},
    {"rm", "on"},
    {"lx", "ri"},
    {"ft", "fi"},
    {"lw", "he"},
    {"lm", "ha"},
    {"nw", "me"},
    {"nn", "rm"},
    {"dz", "th"},
    {"hn", "tm"},
};
// The shared "tw" rows come next among the two-for-two rows.
constexpr modules::WordConfusion kConfusionsAfterCutTw[] = {
    {"fl", "ft"},
    // Three glyphs read for two letters, two for three, three for three.
    {"nun", "mm"},
    {"nvn", "mm"},
    {"lun", "nm"},
    {"lwz", "nm"},
    {"luz", "rm"},
    {"hz", "fin"},
    {"dvz", "inn"},
    // One letter read for another.
    {"h", "b"},
    {"c", "e"},
    {"l", "f"},
    {"t", "f"},
    {"f", "i"},
    {"E", "f"},
    {"y", "g"},
    {"l", "i"},
    {"i", "l"},
    {"j", "l"},
    {"I", "l"},
    {"J", "l"},
    {"0", "o"},
    // A capital "O" beside figures reads as a zero ("0ctober").
    {"0", "O"},
    {"n", "o"},
    {"u", "o"},
    {"v", "o"},
    {"r", "t"},
    {"v", "u"},
    {"v", "y"},
    {"5", "s"},
    {"8", "g"},
    {"l", "I"},
    {"j", "i"},
    {"J", "i"},
    // An "r" whose thin arm the threshold took, or gave to the letter after
    // it, is a bare stem of the x-height, read "i" (the word check takes it
    // only on a stem without a dot).
    {"i", "r"},
    // A "t" whose short bar the threshold took reads as an "l", and one whose
    // bar and curled foot a blur thickened reads as an "L"; last, so the
    // readings above win a tie.
    {"l", "t"},
    {"L", "t"},
};
// The three parts are joined in the order given, and that order matters because earlier rows win
// ties. A new row belongs in the part that gives it the right rank; the row count follows by
// itself.
constexpr auto kWordConfusions =
    modules::JoinConfusions(kConfusionsBeforeCutTw, modules::kCutTwConfusions, kConfusionsAfterCutTw);

// In the common words each word, the first and last included, has a space on both sides. Every
// piece of the literal therefore starts with a space; without it, two words would fuse across the
// break, as in "timehas".
const modules::WordCorrectionTables kWordCorrection = {
    .lenientCodes = "cgoprsuvwxzCGOPSUVWXZ09-_',.",
    .caseShapeCodes = "ckopsvwxzCKOPSVWXZ",
    .joinMarkCodes = "`~!$%^*=[{]};'\",?/\\|",
    .confusions = kWordConfusions.data(),
    .confusionCount = static_cast<int32_t>(std::size(kWordConfusions)),
    // The three hundred commonest words of English text and the forms of
    // "be", "have" and "do"; the one-letter words are `oneLetterWords`.
    .commonWords =
        " the of and to in is you that it he was for on are as with his they at be this have from or one"
        " had by words but not what all were we when your can said there use an each which she do how"
        " their if will up other about out many then them these so some her would make like him into time"
        " has look two more write go see number no way could people my than first water been call who oil"
        " its now find long down day did get come made may part over new sound take only little work know"
        " place years live me back give most very after things our just name good sentence man think say"
        " great where help through much before line right too means old any same tell boy follow came"
        " want show also around form three small set put end does another well large must big even such"
        " because turn here why ask went men read need land different home us move try kind hand picture"
        " again change off play spell air away animal house point page letter mother answer found study"
        " still learn should world high every near add food between own below country plant last school"
        " father keep tree never start city earth eyes light thought head under story saw left few while"
        " along might close something seem next hard open example begin life always those both paper"
        " together got group often run important until children side feet car mile night walk white sea"
        " began grow took river four carry state once book hear stop without second later miss idea"
        " enough eat face watch far really almost let above girl sometimes mountains cut young talk soon"
        " list song being leave family ",
};

// Classes the merging and splitting of glyphs treat apart.
constexpr modules::GlyphRepairClasses kRepairClasses = {
    .brokenLeft = "clrvILV1^([]'.`|",
    .brokenRight = "lnvIV1^)[]'<`|",
    .wordSeparators = "!#$%&*=+;?\"@",
    .looseLeft = "cgijlopsuvwxzCGIOPSUVWXZ0179()-_[]',./`\\|",
};

// Holds pointers, not copies, so everything it names must last as long as the program. The counts
// 3, 9 and 11 are written by hand and must be changed together with their arrays.
const modules::ModuleDescription kDescription = {
    .classCount = kClassCount,
    .alphabet = kClassAlphabet,
    .kindBits = kClassTables.kind,
    .categories = kClassTables.category,
    .groups = kLookAlikeGroups,
    .groupCount = kLookAlikeGroupCount,
    .sets = kClassifierSets,
    .featureLength = modules::kFeatureLength,
    .projectedLength = 64,
    .candidatesKept = modules::kMaxCandidates,
    .shift = 7,
    .wordListFiles = kWordListFiles,
    .wordListFileCount = 3,
    .maskedIndex = 1,
    .oneLetterWords = "aA",
    .stripAffixes = StripHook,
    .lineHooks = &kLineHooks,
    .wordCorrection = &kWordCorrection,
    .shapeProps = kClassTables.shapeProps,
    .gapClasses = kClassTables.gapClass,
    .classRoles = kClassTables.roles,
    .ruleClasses = kClassTables.ruleClasses,
    .smallMarkClasses = kSmallMarkClasses,
    .smallMarkCount = 9,
    .flatMarkClasses = kFlatMarkClasses,
    .flatMarkCount = 11,
    .repairClasses = &kRepairClasses,
};

// Must stay below the description, since objects in one source file are initialised from top to
// bottom.
modules::LangModule g_module(kDescription);

// The plain-layout reading of the English list.
struct PlainWordList {
    // A null base means that nothing is mapped. The word pointer below points into this mapping
    // and is void once it is unmapped.
    DataFileMapping mapping;
    // Values 2 to 26 of the file, so entry 0 is the file's value 2, at byte 8.
    int32_t header[25] = {};
    const uint8_t* words = nullptr;
} g_plain;

int32_t ReadI32(const uint8_t* p) {
    // Assembles a little-endian value byte by byte, so neither alignment nor the machine's byte
    // order matters. Each byte is widened to unsigned before the shift, as a top byte of 0x80 or
    // more would not fit a signed int; four bytes of 0xFF give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Compares case exactly, so callers pass the lowered copy of the word. The length test comes first
// because the subtraction would wrap for a word shorter than the tail.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

modules::LangModule& EnglishModule::State() {
    return g_module;
}
int EnglishModule::RecognizeLine(uint8_t* result, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    return g_module.RecognizeLine(result, classFlags, languageIndex, image);
}

int EnglishModule::RecognizeGlyph(uint8_t* result, uint16_t shapeKind, uint8_t classFlags, int16_t languageIndex,
                                  BITMAPPTR image) {
    return g_module.RecognizeGlyph(result, shapeKind, classFlags, languageIndex, image);
}

const modules::ModuleDescription& EnglishModule::Description() {
    return kDescription;
}

bool EnglishModule::Open(int16_t languageIndex) {
    return g_module.Open(languageIndex);
}
int EnglishModule::Close() {
    return g_module.Close();
}
bool EnglishModule::CreateClassifiers(modules::LineContext* context) {
    return g_module.CreateClassifiers(context);
}
int EnglishModule::DestroyClassifiers(modules::LineContext* context) {
    return g_module.DestroyClassifiers(context);
}

int16_t EnglishModule::LookupWord(int16_t languageIndex, const char* word, uint16_t mask) {
    return g_module.LookupWord(languageIndex, word, mask);
}

int EnglishModule::CheckWord(int16_t languageIndex, const char* word) {
    return g_module.CheckWord(languageIndex, word);
}

// The visitor steers the walk: true ends it at once and becomes the result, false asks for the
// next stem. Rules do not exclude each other, so a word may yield stems from several endings. The
// stem pointer is valid only during the call, so a visitor that keeps the text must copy it.
bool WalkAffixStems(const char* word, const AffixStemVisitor& visit) {
    if (word == nullptr) return false;
    const std::string w(word);
    const size_t n = w.size();
    if (n < 3) return false;
    // The lowered copy serves only to recognise endings. Stems are cut from the word itself and
    // keep its capitals: "Running" yields "Run". Only A-Z are folded, whatever the locale.
    std::string l = w;
    for (char& c : l)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // The flag is false for all rules but -ness and -less, which call the visitor directly.
    auto tryStem = [&](const std::string& stem, uint16_t mask) { return visit(stem.c_str(), mask, false); };
    auto drop = [&](size_t k) { return w.substr(0, n - k); };
    // Looks at the two letters before the ending, so the word must be at least two letters longer
    // than it; the length tests at the callers ensure this. In "stopped" they are both "p", and
    // dropping three letters gives "stop".
    auto doubled = [&](size_t suffix) { return l[n - suffix - 1] == l[n - suffix - 2]; };

    // The plain cut goes first, then the longer ones: "cities" yields "citie", "citi" and "city".
    // The length test keeps a bare "ies" from becoming "y".
    if (EndsWith(l, "s")) {
        if (tryStem(drop(1), 0x5)) return true;
        if (EndsWith(l, "es")) {
            if (tryStem(drop(2), 0x5)) return true;
            if (EndsWith(l, "ies") && n > 3 && tryStem(drop(3) + "y", 0x5)) return true;
        }
    }
    // Dropping one letter restores a stem that ends in "e": "baked" yields "bake", then "bak".
    // "tried" gets as far as "try".
    if (EndsWith(l, "ed")) {
        if (tryStem(drop(1), 0x5) || tryStem(drop(2), 0x5)) return true;
        if (EndsWith(l, "ied") && n > 3 && tryStem(drop(3) + "y", 0x5)) return true;
        if (n > 4 && doubled(2) && tryStem(drop(3), 0x5)) return true;
    }
    // The same cuts as for -ed but under another class mask: "bigger" yields "bigge", "bigg" and
    // "big".
    if (EndsWith(l, "er")) {
        if (tryStem(drop(1), 0x2) || tryStem(drop(2), 0x2)) return true;
        if (EndsWith(l, "ier") && n > 3 && tryStem(drop(3) + "y", 0x2)) return true;
        if (n > 4 && doubled(2) && tryStem(drop(3), 0x2)) return true;
    }
    if (EndsWith(l, "ly") && tryStem(drop(2), 0x2)) return true;
    // "nicest" yields "nice" first; "happiest" reaches "happy" through the -iest cut, and
    // "biggest" reaches "big" through the doubled letter.
    if (n > 4 && EndsWith(l, "est")) {
        if (tryStem(drop(2), 0x2) || tryStem(drop(3), 0x2)) return true;
        if (EndsWith(l, "iest") && tryStem(drop(4) + "y", 0x2)) return true;
        if (n > 5 && doubled(3) && tryStem(drop(4), 0x2)) return true;
    }
    // The silent "e" has to be put back, since the ending replaced it: "making" yields "mak", then
    // "make". "running" gives "run" through the doubled letter.
    if (n > 4 && EndsWith(l, "ing")) {
        if (tryStem(drop(3), 0x5) || tryStem(drop(3) + "e", 0x5)) return true;
        if (n > 5 && doubled(3) && tryStem(drop(4), 0x5)) return true;
    }
    // At least two letters remain after any four-letter ending is cut, so taking off "un" below
    // cannot start beyond the end of the string.
    if (n > 5) {
        // The one place where prefix and suffix come off together: "unreadable" yields "unread",
        // then "read".
        if (EndsWith(l, "able")) {
            if (tryStem(drop(4), 0x2)) return true;
            if (l.compare(0, 2, "un") == 0 && tryStem(drop(4).substr(2), 0x2)) return true;
        }
        // The mask 0x7 covers all the bits that the other rules use, and the flag lets a visitor
        // treat these stems differently.
        if ((EndsWith(l, "ness") || EndsWith(l, "less")) && visit(drop(4).c_str(), 0x7, true)) return true;
    }
    // Takes the prefix alone: "unkindly" yields "unkind" above and "kindly" here, but not "kind".
    if (n > 3 && l.compare(0, 2, "un") == 0 && tryStem(w.substr(2), 0x2)) return true;
    // Both possessives lose two characters: "boy's" and "boys'" each yield "boy". The -s rule has
    // already tried "boy'" for the first.
    if (n > 4 && (EndsWith(l, "'s") || EndsWith(l, "s'")) && tryStem(drop(2), 0x1)) return true;
    return false;
}

int16_t EnglishModule::StripAffixes(int16_t languageIndex, const char* word) {
    if (word == nullptr) return kWordNotFound;
    const size_t n = std::strlen(word);
    // The walk itself refuses words under three letters; the upper limit of 30 is set only here.
    if (n < 3 || n > 30) return kWordNotFound;
    const bool found = WalkAffixStems(word, [&](const char* stem, uint16_t mask, bool) {
        // Only a 0 counts as a hit, so a missing list and an unlisted stem both let the walk go
        // on. LookupWord is asked, not CheckWord, because CheckWord accepts stems too and affixes
        // would be stripped from a stem again.
        return g_module.LookupWord(languageIndex, stem, mask) == 0;
    });
    return found ? kWordFound : kWordNotFound;
}

int OpenEnglishModule(int16_t languageIndex) {
    return EnglishModule::Open(languageIndex) ? 1 : 0;
}
int CloseEnglishModule() {
    return EnglishModule::Close();
}

bool EnglishModule::LoadPlainWordList() {
    const std::string path = OcrDataFilePath("dict_eng.dat");
    // A list that is already mapped is kept, and only its header is read and checked again.
    if (g_plain.mapping.base == nullptr) {
        if (path.empty() || !MapDataFile(path.c_str(), "DE10", &g_plain.mapping)) return false;
    }
    // Header values 0..26 must lie in the file and the word area with them.
    const uint32_t size = g_plain.mapping.size;
    // Must precede any read: 27 values of four bytes make 108. The failures from here on unload
    // the mapping, so the next call starts afresh.
    if (size < 27 * 4) {
        UnloadPlainWordList();
        return false;
    }
    const int32_t area = ReadI32(g_plain.mapping.base + 4);
    // A negative offset fails the first test, which makes the unsigned comparison sound. An offset
    // equal to the size passes and means an empty word area.
    if (area < 27 * 4 || static_cast<uint32_t>(area) > size) {
        UnloadPlainWordList();
        return false;
    }
    // The last round reads bytes 104 to 107, just inside the 108 checked above.
    for (int i = 0; i < 25; ++i) g_plain.header[i] = ReadI32(g_plain.mapping.base + 4 * (i + 2));
    g_plain.words = g_plain.mapping.base + area;
    return true;
}

void EnglishModule::UnloadPlainWordList() {
    // Unmap before the reset, which overwrites the mapping's record. The reset also clears the
    // word pointer, and the null base makes the next load map the file again.
    UnmapDataFile(&g_plain.mapping);
    g_plain = PlainWordList{};
}

}  // namespace engine::english
