// Space records in the wide gaps of Chinese and Japanese candidate lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/line/phrase_records.h"
#include "api/phrase/candidate_spaces.h"

namespace {

using engine::CharCandidate;

constexpr uint16_t kIdeograph = 0x6587;

CharCandidate Char(uint16_t code, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    CharCandidate c{};
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    c.count = 1;
    c.codes[0] = code;
    return c;
}

CharCandidate Mark(uint16_t count) {
    CharCandidate c{};
    c.count = count;
    return c;
}

// A horizontal line of ideographs 38 wide and 40 high on rows 10-49, with
// the given gaps (right edge to next left edge) between them, and its mark.
std::vector<CharCandidate> Line(const std::vector<int>& gaps, uint16_t markCount = engine::kCandidateListEnd) {
    std::vector<CharCandidate> line;
    int32_t left = 20;
    for (size_t i = 0; i <= gaps.size(); ++i) {
        line.push_back(Char(kIdeograph, left, 10, left + 37, 49));
        if (i < gaps.size()) left += 37 + gaps[i];
    }
    line.push_back(Mark(markCount));
    return line;
}

// The list's codes up to the list end: '.' for a character, ' ' for a
// space, '|' for a line mark, '$' for the list end; other codes as they are.
std::string Shape(const std::vector<CharCandidate>& list) {
    std::string s;
    for (const CharCandidate& c : list) {
        if (c.count == engine::kCandidateListEnd) return s + '$';
        if (c.count == engine::kCandidateLineEnd) {
            s += '|';
        } else if (c.codes[0] == kIdeograph) {
            s += '.';
        } else {
            s += static_cast<char>(c.codes[0]);
        }
    }
    return s + "<no end>";
}

TEST(CandidateSpaces, OneSpaceInTheWideGapOfAChineseLine) {
    // Eight gaps of 5 pixels and one of 40: the space threshold is 28, and
    // the 40-pixel gap passes 28 x 1.2.
    std::vector<CharCandidate> list = Line({5, 5, 5, 5, 40, 5, 5, 5, 5});
    list.resize(list.size() + 4);
    engine::InsertCandidateSpaces(list.data(), static_cast<int32_t>(list.size()), false);
    EXPECT_EQ(Shape(list), "..... .....$");
    const CharCandidate& space = list[5];
    EXPECT_EQ(space.count, 1);
    EXPECT_EQ(space.left, list[4].right + 1);
    EXPECT_EQ(space.right, list[6].left - 1);
    EXPECT_EQ(space.top, 10);
    EXPECT_EQ(space.bottom, 49);
}

TEST(CandidateSpaces, Cases) {
    struct Case {
        const char* reason;
        std::vector<CharCandidate> list;
        int32_t spare;  // capacity beyond the list
        bool vertical;
        std::string shape;
    };
    // The same line of ideographs turned on its side: 38 high, 40 wide.
    std::vector<CharCandidate> vertical;
    for (int i = 0, top = 20; i < 10; ++i) {
        vertical.push_back(Char(kIdeograph, 10, top, 49, top + 37));
        top += 37 + (i == 4 ? 40 : 5);
    }
    vertical.push_back(Mark(engine::kCandidateListEnd));

    std::vector<CharCandidate> twoLines = Line({5, 5, 40, 5, 5}, engine::kCandidateLineEnd);
    for (const CharCandidate& c : Line({5, 40, 5, 5, 5})) twoLines.push_back(c);

    // A comma (small, class other) after a gap wide enough for a space
    // before it, and another such gap after it: the comma moves back over
    // the first space and the second is not added.
    std::vector<CharCandidate> comma;
    for (int32_t left : {20, 63, 106, 149}) comma.push_back(Char(kIdeograph, left, 10, left + 37, 49));
    comma.push_back(Char(',', 246, 40, 251, 49));
    for (int32_t left : {311, 355, 399}) comma.push_back(Char(kIdeograph, left, 10, left + 37, 49));
    comma.push_back(Mark(engine::kCandidateListEnd));

    std::vector<CharCandidate> spacesOnly = {Char(' ', 0, 0, 9, 9), Char(' ', 30, 0, 39, 9),
                                             Mark(engine::kCandidateListEnd)};
    std::vector<CharCandidate> empty = {Mark(engine::kCandidateLineEnd), Mark(engine::kCandidateListEnd)};

    const Case cases[] = {
        {"vertical line", vertical, 2, true, "..... .....$"},
        {"each line measured on its own", twoLines, 4, false, "... ...|.. ....$"},
        {"list already full: no space, list end last", Line({5, 5, 5, 5, 40, 5, 5, 5, 5}), 0, false, "..........$"},
        {"room for one of two spaces", twoLines, 1, false, "... ...|......$"},
        {"mark moves back over the space", comma, 3, false, "....,...$"},
        {"a gap of 33 reaches 1.2 x 28", Line({5, 5, 5, 5, 33, 5, 5, 5, 5}), 1, false, "..... .....$"},
        {"a gap of 32 falls short", Line({5, 5, 5, 5, 32, 5, 5, 5, 5}), 1, false, "..........$"},
        // Gaps of 15: the small gaps' mean + 1 (16) sets the threshold, held
        // at or above twice it (32, so 1.2 x 32 = 38).
        {"gaps of 15 and one of 50", Line({15, 15, 15, 15, 50, 15, 15, 15, 15}), 1, false, "..... .....$"},
        {"gaps of 15 and one of 38", Line({15, 15, 15, 15, 38, 15, 15, 15, 15}), 1, false, "..... .....$"},
        {"gaps of 15 and one of 37", Line({15, 15, 15, 15, 37, 15, 15, 15, 15}), 1, false, "..........$"},
        {"even gaps get no space", Line({5, 5, 5, 5, 5, 5}), 2, false, ".......$"},
        {"a line of spaces stays as it was", spacesOnly, 2, false, "  $"},
        {"a line without characters", empty, 2, false, "|$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<CharCandidate> list = c.list;
        list.resize(list.size() + static_cast<size_t>(c.spare), Mark(0x5555));
        engine::InsertCandidateSpaces(list.data(), static_cast<int32_t>(list.size()), c.vertical);
        EXPECT_EQ(Shape(list), c.shape);
    }
}

TEST(CandidateSpaces, AListWithoutItsEndIsLeftAlone) {
    std::vector<CharCandidate> list = Line({5, 5, 5, 5, 40, 5, 5, 5, 5});
    list.back().count = engine::kCandidateLineEnd;
    list.push_back(Mark(0x5555));
    const std::vector<CharCandidate> before = list;
    engine::InsertCandidateSpaces(list.data(), static_cast<int32_t>(list.size()), false);
    EXPECT_EQ(Shape(list), Shape(before));
}

}  // namespace
