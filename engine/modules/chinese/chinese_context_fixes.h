#pragma once

#include <cstdint>

#include "modules/chinese/chinese_line_state.h"

// Single characters the classifier confuses with a look-alike, settled by
// their neighbours, their box and the line's sizes: Latin letters that are
// corner brackets, marks read at the wrong height, 問/間, 入/人, 曰/日 and
// the like. A fix moves a code to the front of the entry's candidates; it
// never merges or splits.
namespace engine::chinese {

// Row sets.
constexpr uint8_t kFixBig5 = 1;
constexpr uint8_t kFixGb = 2;

// One row of the fixes: on a line of a set of `sets`, an entry reading one
// of x (of its set) gets `result` when the row's condition holds (0: the row
// names the result itself, as its second candidate). `context` holds the
// neighbour codes the condition names. Double-byte codes are national
// codes, lead byte first; `text` spells every double-byte code of the set's
// column in the order x, result, context.
struct ContextFixRow {
    int8_t row;
    uint8_t sets;
    uint16_t x[2][4];        // [Big5, GB]
    uint16_t result[2];      // [Big5, GB]
    uint16_t context[2][8];  // [Big5, GB]
    const char* text[2];     // [Big5, GB]
};

inline constexpr ContextFixRow kContextFixRows[] = {
    {1, kFixBig5, {{'r'}, {}}, {0xA175, 0}, {}, {"「", ""}},
    {2, kFixBig5, {{'J'}, {}}, {0xA176, 0}, {}, {"」", ""}},
    {3, kFixBig5, {{0xA175}, {}}, {0, 0}, {}, {"「", ""}},
    {4, kFixBig5, {{0xA176}, {}}, {0, 0}, {}, {"」", ""}},
    {5, kFixBig5, {{0xA177, 0xA178}, {}}, {0xA440, 0}, {}, {"﹁﹂一", ""}},
    {6, kFixBig5, {{0xA1AC}, {}}, {0xA17A, 0}, {}, {"′』", ""}},
    {7, kFixBig5 | kFixGb, {{'\'', ',', 0xA1A6, 0xA141}, {'\'', ',', 0xA1AF}}, {'\'', '\''}, {}, {"’，", "’"}},
    {8, kFixBig5 | kFixGb, {{'I'}, {'I'}}, {0xA475, 0xB9A4}, {}, {"工", "工"}},
    {9, kFixGb, {{}, {'^'}}, {0, 0xA1A3}, {}, {"", "。"}},
    {10, kFixGb, {{}, {'F'}}, {0, 0xCFC2}, {}, {"", "下"}},
    {11, kFixBig5 | kFixGb, {{0xA142}, {0xA1A2}}, {'.', '.'}, {}, {"、", "、"}},
    {12, kFixBig5, {{'h'}, {}}, {0xACB0, 0}, {}, {"為", ""}},
    {13, kFixBig5, {{0xA44B}, {}}, {'A', 0}, {}, {"八", ""}},
    {14, kFixBig5, {{0xA171, 0xA172}, {}}, {0, 0}, {}, {"〈〉", ""}},
    // p 空 or 時 (时 or 空), or y 接 (匠).
    {15,
     kFixBig5 | kFixGb,
     {{0xB0DD}, {0xCECA}},
     {0xB6A1, 0xBCE4},
     {{0xAAC5, 0xAEC9, 0xB1B5}, {0xCAB1, 0xBFD5, 0xBDB3}},
     {"問間空時接", "问间时空匠"}},
    {16, kFixBig5 | kFixGb, {{0xB6A1}, {0xBCE4}}, {0xB0DD, 0xCECA}, {{0xC344}, {0xCCE2}}, {"間問題", "间问题"}},
    {17, kFixBig5 | kFixGb, {{0xA44A}, {0xC8EB}}, {0xA448, 0xC8CB}, {{0xADFB}, {0xD4B1}}, {"入人員", "入人员"}},
    {18, kFixBig5 | kFixGb, {{0xA4EA}, {0xD4BB}}, {0xA4E9, 0xC8D5}, {}, {"曰日", "曰日"}},
    {19, kFixBig5 | kFixGb, {{0xA440}, {0xD2BB}}, {'-', '-'}, {}, {"一", "一"}},
    {20, kFixBig5 | kFixGb, {{0xA447}, {0xB6FE}}, {'=', '='}, {}, {"二", "二"}},
    {21, kFixBig5, {{0xA458}, {}}, {0xA446, 0}, {}, {"丫了", ""}},
    // p not 玩 戲 雜, y not 弄 笑 鬧 賴 詐.
    {22,
     kFixBig5,
     {{0xAD41}, {}},
     {0xAD6E, 0},
     {{0xAAB1, 0xC0B8, 0xC2F8, 0xA7CB, 0xAFBA, 0xBE78, 0xBFE0, 0xB642}, {}},
     {"耍要玩戲雜弄笑鬧賴詐", ""}},
    {23, kFixGb, {{}, {0xD5A6}}, {0, 0xD7F2}, {{}, {0xC8D5, 0xCCEC}}, {"", "咋昨日天"}},
    {24, kFixGb, {{}, {0xE3DF, 0xD9FB}}, {0, 0xC1CB}, {}, {"", "氵冫了"}},
    {25, kFixGb, {{}, {'"'}}, {0, 0xA1B1}, {}, {"", "”"}},
    {26, kFixBig5 | kFixGb, {{'+'}, {'+'}}, {0xA451, 0xCAAE}, {}, {"十", "十"}},
    {27, kFixBig5 | kFixGb, {{'~'}, {'~'}}, {0xA440, 0xD2BB}, {}, {"一", "一"}},
};

}  // namespace engine::chinese
