#pragma once

// The CJK characters the merge of a mixed line's two readings looks for:
// look-alikes of Latin letters, digits and punctuation, and a few marks, per
// code set. Each list is written here once as readable text with the iconv
// name of its code set; the code-table generator (tools/codetables) turns it
// into engine codes (lead byte in the low byte), ended with 0, at build time.

#include <cstdint>

// X(name, iconv code set, UTF-8 text)
#define SKL_MIXED_LOOKALIKES(X)                             \
    X(kMixSjisKanaBounds, "CP932", "あヴ")                  \
    X(kMixSjisKindMarks, "CP932", "々ー〒")                 \
    X(kMixSjisPlainSymbols, "CP932", "「十。")              \
    X(kMixSjisPlainKana, "CP932", "じツヨピヱしフーくノロ") \
    X(kMixSjisLongMark, "CP932", "ー")                      \
    X(kMixSjisWa, "CP932", "我")                            \
    X(kMixSjisKanaTakenBelow1500, "CP932", "ロニセくし")    \
    X(kMixSjisMaAHa, "CP932", "マアハ")                     \
    X(kMixSjisAlwaysKept, "CP932", "品月万用。")            \
    X(kMixSjisRi, "CP932", "りリ")                          \
    X(kMixSjisStrokeKana, "CP932", "ルいたトての")          \
    X(kMixSjisTsuYama, "CP932", "つ山")                     \
    X(kMixSjisKawa, "CP932", "川")                          \
    X(kMixSjisShi, "CP932", "し")                           \
    X(kMixSjisBrackets, "CP932", "「」、")                  \
    X(kMixSjisSmall, "CP932", "小")                         \
    X(kMixSjisOne, "CP932", "一")                           \
    X(kMixSjisNumberSign, "CP932", "号")                    \
    X(kMixSjisKo, "CP932", "こ")                            \
    X(kMixKscKaeBa, "EUC-KR", "개바")                       \
    X(kMixKscGeu, "EUC-KR", "그")                           \
    X(kMixKscGiGaINi, "EUC-KR", "기가이니")                 \
    X(kMixKscA, "EUC-KR", "아")                             \
    X(kMixBig5AlwaysKept, "CP950", "「」、小。上下了品")    \
    X(kMixBig5Open, "CP950", "「")                          \
    X(kMixBig5Close, "CP950", "」")                         \
    X(kMixBig5One, "CP950", "一")                           \
    X(kMixBig5Bi, "CP950", "比")                            \
    X(kMixBig5BaGong, "CP950", "八工")                      \
    X(kMixBig5NumberSign, "CP950", "號")                    \
    X(kMixGbBrackets, "CP936", "「」、")                    \
    X(kMixGbFullStop, "CP936", "。")                        \
    X(kMixGbSmall, "CP936", "小")                           \
    X(kMixGbOne, "CP936", "一")                             \
    X(kMixGbMoon, "CP936", "月")

namespace engine {

#define SKL_DECLARE_MIXED_LOOKALIKE(name, set, text) extern const uint16_t name[];
SKL_MIXED_LOOKALIKES(SKL_DECLARE_MIXED_LOOKALIKE)
#undef SKL_DECLARE_MIXED_LOOKALIKE

// True when `code` is in the zero-ended list (0 never is).
inline bool InMixedList(const uint16_t* list, uint16_t code) {
    if (code == 0) return false;
    for (; *list != 0; ++list) {
        if (*list == code) return true;
    }
    return false;
}

}  // namespace engine
