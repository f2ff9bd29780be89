// The Korean line rules and per-character rules on small hand-made lines
// with scripted readings: brackets, the size measurement, wide merged
// segments, the vowel stroke, punctuation pairs and dash runs on the
// committed segments; the stroke repair, the ellipsis and the window
// re-segmentation on written character nodes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "base/layout_tree.h"
#include "modules/cjk/tests/cjk_scripted_line.h"
#include "modules/korean/korean_char_rules.h"
#include "modules/korean/korean_line_rules.h"
#include "modules/korean/tests/korean_segment_fixture.h"

using engine::BoxRect;
using engine::LayoutNode;
using koreantest::KoBox;
using koreantest::KoreanLine;
namespace kor = engine::korean;

namespace {

// Codes (lead byte low).
constexpr uint16_t kKrGa = 0xA1B0;         // 가
constexpr uint16_t kKrGae = 0xB3B0;        // 개
constexpr uint16_t kKrGeo = 0xC5B0;        // 거
constexpr uint16_t kKrGe = 0xD4B0;         // 게
constexpr uint16_t kKrNa = 0xAAB3;         // 나
constexpr uint16_t kKrHui = 0xF1C8;        // 희
constexpr uint16_t kKrHwa = 0xADC8;        // 화
constexpr uint16_t kKrHan = 0xD1C7;        // 한
constexpr uint16_t kKrDashHanja = 0xE9EC;  // 一

uint16_t KrCode(const KoreanLine& l, int position) {
    return engine::cjk::BestCode(l.ctx.hypotheses.at(l.ctx.segments[static_cast<size_t>(position)]));
}

// n single boxes of the given width, 20 high, 2 columns apart.
std::vector<BoxRect> KrRow(int n, int width) {
    return cjktest::SpacedBoxes(n, width, 20, 2);
}

// Boxes 0 and 1 read together as 한 (distance 1500) and apart as 가 and
// `second`, every further box as 가, committed as one run of two then single
// boxes, on a line of pitch and Hangul size 20; then the wide merged
// segments are split.
void KrSplitAfterTwoBoxReading(KoreanLine* l, int boxCount, uint16_t second, uint16_t secondDist) {
    l->ctx.pitch = 20;
    l->Read(0, 1, kKrHan, 1500);
    l->Read(0, 0, kKrGa, 1000);
    l->Read(1, 1, second, secondDist);
    std::vector<std::pair<int, int>> runs{{0, 2}};
    for (int k = 2; k < boxCount; ++k) {
        l->Read(k, k, kKrGa, 900);
        runs.emplace_back(k, 1);
    }
    l->Commit(runs);
    l->ctx.hangulHeight = 20;
    l->ctx.hangulWidth = 20;
    kor::SplitWideMergedSegments(&l->ctx);
}

}  // namespace

TEST(KoreanLineRules, BracketPairs) {
    // "()" read as two segments becomes one '0'.
    {
        KoreanLine l(KrRow(2, 6));
        l.ctx.pitch = 20;
        l.Read(0, 0, '(', 900);
        l.Read(1, 1, ')', 900);
        l.Commit({{0, 1}, {1, 1}});
        kor::RepairBracketPairs(&l.ctx);
        ASSERT_EQ(l.ctx.segmentCount, 1);
        EXPECT_EQ(KrCode(l, 0), '0');
    }
    // A merged segment whose tall narrow box reads ')' is split when an
    // opening bracket is pending; without one it stays.
    for (const bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        KoreanLine l({KoBox(2, 21, 7, 2), KoBox(10, 21, 23, 2), KoBox(25, 21, 28, 2), KoBox(31, 21, 36, 2)});
        l.ctx.pitch = 20;
        l.Read(0, 0, pending ? '(' : kKrGa, 900);
        l.Read(1, 2, kKrHan, 1300);
        l.Read(2, 2, ')', 1200);
        l.Read(3, 3, '(', 900);
        l.Commit({{0, 1}, {1, 2}, {3, 1}});
        kor::RepairBracketPairs(&l.ctx);
        if (pending) {
            EXPECT_EQ(l.SegmentRuns(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
            EXPECT_EQ(KrCode(l, 2), ')');
        } else {
            EXPECT_EQ(l.SegmentRuns(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {3, 1}}));
        }
    }
}

TEST(KoreanLineRules, SizeMeasurement) {
    struct Read {
        int width, height;
        uint16_t code;
        uint16_t dist;
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;
        int16_t digitHeight, digitWidth, hangulHeight, hangulWidth, letterHeight, letterWidth;
    };
    const Case cases[] = {
        {"no digits, letters or syllables",
         {{4, 4, '.', 900}, {4, 6, ',', 900}, {3, 20, '1', 900}, {6, 20, '(', 900}},
         0,
         0,
         0,
         0,
         0,
         0},
        {"syllables and digits",
         {{20, 20, kKrGa, 900}, {20, 20, kKrHan, 900}, {10, 14, '3', 900}, {10, 14, '5', 900}},
         14,
         10,
         20,
         20,
         0,
         0},
        {"small letters", {{20, 20, kKrGa, 900}, {10, 10, 'a', 900}, {10, 10, 'e', 900}}, 0, 0, 20, 20, 13, 10},
        {"small letters under the digits' height",
         {{10, 10, 'a', 900}, {10, 10, 'e', 900}, {10, 14, '3', 900}},
         14,
         10,
         0,
         0,
         0,
         0},
        {"unreliable readings", {{20, 20, kKrGa, 1850}, {10, 14, '3', 1850}}, 0, 0, 0, 0, 0, 0},
        {"curly quotes are no syllables", {{20, 20, 0xB0A1, 900}}, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BoxRect> boxes;
        int left = 2;
        for (const Read& r : c.reads) {
            boxes.push_back(KoBox(left, 1 + r.height, left + r.width - 1, 2));
            left += r.width + 3;
        }
        KoreanLine l(boxes);
        l.ctx.pitch = 20;
        std::vector<std::pair<int, int>> runs;
        for (size_t k = 0; k < c.reads.size(); ++k) {
            l.Read(static_cast<int>(k), static_cast<int>(k), c.reads[k].code, c.reads[k].dist);
            runs.emplace_back(static_cast<int>(k), 1);
        }
        l.Commit(runs);
        kor::MeasureSegmentSizes(&l.ctx);
        EXPECT_EQ(l.ctx.digitHeight, c.digitHeight);
        EXPECT_EQ(l.ctx.digitWidth, c.digitWidth);
        EXPECT_EQ(l.ctx.hangulHeight, c.hangulHeight);
        EXPECT_EQ(l.ctx.hangulWidth, c.hangulWidth);
        EXPECT_EQ(l.ctx.letterHeight, c.letterHeight);
        EXPECT_EQ(l.ctx.letterWidth, c.letterWidth);
    }
}

// A half syllable whose union with its neighbour spans one row (boxes given
// upside down) is passed over, not divided by zero.
TEST(KoreanLineRules, HalfSyllableUnionOfOneRow) {
    KoreanLine l({KoBox(2, 5, 8, 5), KoBox(10, 5, 10, 7), KoBox(40, 30, 45, 20)});
    l.ctx.pitch = 0;
    l.Read(0, 0, kKrGa, 900);
    l.Read(1, 1, '1', 900);
    l.Read(2, 2, '.', 900);
    l.Commit({{0, 1}, {1, 1}, {2, 1}});
    kor::JoinHalfSyllables(&l.ctx);
    EXPECT_EQ(l.ctx.segmentCount, 3);
}

// A merged segment at least the syllable width plus 5 is divided by the
// lattice only on a line of five segments or more.
TEST(KoreanLineRules, WideMergedSegmentsOnLinesOfFiveOrMore) {
    for (const int segments : {4, 5}) {
        SCOPED_TRACE(segments);
        std::vector<BoxRect> boxes{KoBox(2, 21, 16, 2), KoBox(18, 21, 32, 2)};
        for (int k = 0; k < segments - 1; ++k) boxes.push_back(KoBox(36 + 22 * k, 21, 55 + 22 * k, 2));
        KoreanLine l(boxes);
        KrSplitAfterTwoBoxReading(&l, static_cast<int>(boxes.size()), kKrNa, 1000);
        if (segments == 4) {
            EXPECT_EQ(l.ctx.segmentCount, 4);
            EXPECT_FALSE(l.WasRead(0, 0));
        } else {
            EXPECT_EQ(l.ctx.segmentCount, 6);
            EXPECT_EQ(KrCode(l, 0), kKrGa);
            EXPECT_EQ(KrCode(l, 1), kKrNa);
        }
    }
}

// A split that leaves a speck (sides at most an eighth of the Hangul height)
// read as a mark it is not placed like keeps the segment whole: a grave
// accent or quote in the lower half, a full stop in the upper half. Marks
// where they belong, and larger pieces, are split off.
TEST(KoreanLineRules, WideMergedSegmentKeepsMisplacedSpeckMark) {
    struct Row {
        const char* name;
        int top, right;  // the piece's top row (bottom = top - size + 1) and right column
        int size;
        uint16_t code;
        bool split;
    };
    const Row rows[] = {
        {"grave accent speck on the baseline", 3, 27, 2, 0x60, false},
        {"opening quote speck low", 6, 27, 2, 0xAEA1, false},
        {"full stop speck high", 21, 27, 2, '.', false},
        {"opening quote speck high", 21, 27, 2, 0xAEA1, true},
        {"full stop speck on the baseline", 3, 27, 2, '.', true},
        {"ideographic comma speck on the baseline", 3, 27, 2, 0xA2A1, true},
        {"grave accent larger than a speck", 5, 29, 4, 0x60, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<BoxRect> boxes{KoBox(2, 21, 24, 2),
                                   KoBox(row.right - row.size + 1, row.top, row.right, row.top - row.size + 1)};
        for (int k = 0; k < 4; ++k) boxes.push_back(KoBox(36 + 22 * k, 21, 55 + 22 * k, 2));
        KoreanLine l(boxes);
        KrSplitAfterTwoBoxReading(&l, static_cast<int>(boxes.size()), row.code, 900);
        if (row.split) {
            ASSERT_EQ(l.ctx.segmentCount, 6);
            EXPECT_EQ(KrCode(l, 0), kKrGa);
            EXPECT_EQ(KrCode(l, 1), row.code);
        } else {
            ASSERT_EQ(l.ctx.segmentCount, 5);
            EXPECT_EQ(KrCode(l, 0), kKrHan);
        }
    }
}

// A syllable followed by a bar within 1.2 pitch takes the stroke when the
// union reads below 1850; the table's syllable is written only when the
// union's candidates hold it.
TEST(KoreanLineRules, VowelStrokeAttached) {
    struct Case {
        const char* what;
        uint16_t syllable;
        int barLeft;  // the syllable spans columns 2..19
        float pitch;
        std::vector<cjktest::ReadingScript::Reading> union_;
        int segments;
        uint16_t code;
    };
    const Case cases[] = {
        {"가 + | reads 개", kKrGa, 22, 20, {{kKrGae, 1849}}, 1, kKrGae},
        {"the union at 1850", kKrGa, 22, 20, {{kKrGae, 1850}}, 2, kKrGa},
        {"beyond 1.2 pitch", kKrGa, 22, 15, {{kKrGae, 1000}}, 2, kKrGa},
        {"거 + | farther off reads 게", kKrGeo, 27, 25, {{kKrGe, 1500}}, 1, kKrGe},
        {"the union reads another syllable", kKrGa, 22, 20, {{kKrNa, 1500}}, 1, kKrNa},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KoreanLine l({KoBox(2, 21, 19, 2), KoBox(c.barLeft, 21, c.barLeft + 2, 2)});
        l.ctx.pitch = c.pitch;
        l.Read(0, 0, c.syllable, 1000);
        l.Read(1, 1, '|', 1000);
        l.reader.Script(0, 1, c.union_);
        l.Commit({{0, 1}, {1, 1}});
        kor::AttachVowelStroke(&l.ctx);
        ASSERT_EQ(l.ctx.segmentCount, c.segments);
        EXPECT_EQ(KrCode(l, 0), c.code);
    }
    // 희 + a dash inside its height band: the table gives 화, written only
    // when the union's candidates hold it.
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held);
        KoreanLine l({KoBox(2, 21, 19, 2), KoBox(21, 12, 25, 10)});
        l.ctx.pitch = 20;
        l.Read(0, 0, kKrHui, 1000);
        l.Read(1, 1, '-', 1000);
        if (held) {
            l.reader.Script(0, 1, {{kKrHui, 1400}, {kKrHwa, 1600}});
        } else {
            l.reader.Script(0, 1, {{kKrHui, 1400}});
        }
        l.Commit({{0, 1}, {1, 1}});
        kor::AttachVowelStroke(&l.ctx);
        ASSERT_EQ(l.ctx.segmentCount, 1);
        EXPECT_EQ(KrCode(l, 0), held ? kKrHwa : kKrHui);
    }
}

// 'vv' becomes 'w' in any orientation; '9.' becomes '?' only on turned
// horizontal lines.
TEST(KoreanLineRules, PunctuationPairs) {
    struct Case {
        uint16_t first, second;
        int rotation;
        int segments;
        uint16_t code;
    };
    const Case cases[] = {
        {'v', 'v', 0, 5, 'w'}, {'V', 'v', 1, 5, 'w'}, {'v', 'V', 2, 5, 'w'},
        {'9', '.', 1, 5, '?'}, {'9', '.', 0, 6, '9'}, {'9', ':', 1, 5, '?'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<char>(c.first) << static_cast<char>(c.second) << " rotation " << c.rotation);
        KoreanLine l(KrRow(6, 10));
        l.ctx.pitch = 20;
        l.ctx.rotation = c.rotation;
        for (int k = 0; k < 6; ++k) l.Read(k, k, kKrGa, 900);
        l.Read(2, 2, c.first, 900);
        l.Read(3, 3, c.second, 900);
        l.Commit({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
        kor::MergePunctuationPairs(&l.ctx);
        ASSERT_EQ(l.ctx.segmentCount, c.segments);
        EXPECT_EQ(KrCode(l, 2), c.code);
    }
}

// Flat pieces at mid-height become one dash (with 一 second) when a
// character follows them; a run at the end of the line is not merged.
TEST(KoreanLineRules, DashRuns) {
    const BoxRect syllable1 = KoBox(2, 21, 19, 2), dash1 = KoBox(22, 13, 29, 11), dash2 = KoBox(31, 13, 38, 11),
                  syllable2 = KoBox(41, 21, 58, 2);
    for (const bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd);
        const std::vector<BoxRect> boxes =
            atEnd ? std::vector<BoxRect>{syllable1, KoBox(22, 21, 39, 2), KoBox(42, 13, 49, 11), KoBox(51, 13, 58, 11)}
                  : std::vector<BoxRect>{syllable1, dash1, dash2, syllable2};
        KoreanLine l(boxes);
        l.ctx.pitch = 20;
        for (int k = 0; k < 4; ++k) {
            const bool flat = boxes[static_cast<size_t>(k)].top == 13;
            l.Read(k, k, flat ? '-' : kKrGa, 900);
        }
        l.Commit({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
        kor::MergeDashRuns(&l.ctx);
        if (atEnd) {
            EXPECT_EQ(l.ctx.segmentCount, 4);
        } else {
            ASSERT_EQ(l.ctx.segmentCount, 3);
            const auto& dash = l.ctx.hypotheses.at(l.ctx.segments[1]);
            EXPECT_EQ(dash.cand.codes[0], '-');
            ASSERT_GE(dash.cand.count, 2);
            EXPECT_EQ(dash.cand.codes[1], kKrDashHanja);
        }
    }
}

// ---------------------------------------------------------------------------
// The per-character rules on written nodes.

namespace {

// A line of character nodes in a page tree over an inked image, with the
// context the per-character rules read (pitch and syllable size 20).
struct KrNodeLine {
    cjktest::InkImage image;
    cjktest::PageLine page;
    cjktest::ScriptedClassifier reader;
    kor::KoreanLineContext ctx;
    KrNodeLine(const std::vector<BoxRect>& boxes, const std::vector<BoxRect>& ink, int width, int height)
        : image(width, height, ink), page(boxes, 8) {
        ctx.tree = &page.tree;
        ctx.lineNode = page.line;
        ctx.lineImage = image.record;
        ctx.classFlags = 0xD0;
        ctx.classifier = &reader;
        ctx.pitch = 20;
        ctx.hangulHeight = 20;
        ctx.hangulWidth = 20;
    }
    void Set(int k, uint16_t code, uint16_t dist) {
        LayoutNode* n = page.Children()[static_cast<size_t>(k)];
        n->cand = engine::CandidateList{};
        n->cand.count = 1;
        n->cand.codes[0] = code;
        n->cand.dist[0] = dist;
    }
    std::vector<uint16_t> Codes() const {
        std::vector<uint16_t> out;
        for (const LayoutNode* n : page.Children()) out.push_back(n->cand.count > 0 ? n->cand.codes[0] : 0);
        return out;
    }
};

}  // namespace

// Three dots at one height become the ellipsis, unless the line has no
// syllable size or is turned a quarter.
TEST(KoreanCharRules, EllipsisOnlyOnMeasuredUnturnedLines) {
    struct Case {
        const char* what;
        int16_t hangulWidth;
        int rotation;
        int thirdBottom;
        bool ellipsis;
    };
    const Case cases[] = {
        {"three dots", 20, 0, 3, true},
        {"upside down", 20, 2, 3, true},
        {"no syllable size", 0, 0, 3, false},
        {"turned a quarter", 20, 1, 3, false},
        {"turned three quarters", 20, 3, 3, false},
        {"third dot higher", 20, 0, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrNodeLine l({KoBox(2, 21, 19, 2), KoBox(22, 4, 24, 2), KoBox(27, 4, 29, 2),
                      KoBox(32, c.thirdBottom + 2, 34, c.thirdBottom)},
                     {}, 40, 24);
        l.ctx.hangulWidth = c.hangulWidth;
        l.ctx.rotation = c.rotation;
        l.Set(0, kKrGa, 1000);
        for (int k = 1; k <= 3; ++k) l.Set(k, '.', 1000);
        kor::ApplyHangulCharRules(&l.ctx);
        if (c.ellipsis) {
            EXPECT_EQ(l.Codes(), (std::vector<uint16_t>{kKrGa, 0xA6A1}));
            EXPECT_EQ(l.page.Children()[1]->box.right, 34);
        } else {
            EXPECT_EQ(l.Codes(), (std::vector<uint16_t>{kKrGa, '.', '.', '.'}));
        }
    }
}

// A bar close after 가 gives 개 (the first stroke table), after 거 게 (the
// second); the bar's node is released.
TEST(KoreanCharRules, BarAfterSyllable) {
    struct Case {
        uint16_t syllable, bar, paired;
    };
    const Case cases[] = {{kKrGa, '|', kKrGae}, {kKrGeo, '|', kKrGe}, {kKrGa, 'l', kKrGae}, {kKrHan, '|', kKrHan}};
    for (const Case& c : cases) {
        KrNodeLine l({KoBox(2, 21, 19, 2), KoBox(21, 21, 23, 2)}, {}, 30, 24);
        l.Set(0, c.syllable, 1000);
        l.Set(1, c.bar, 1000);
        kor::ApplyHangulCharRules(&l.ctx);
        if (c.paired == c.syllable) {
            EXPECT_EQ(l.Codes(), (std::vector<uint16_t>{c.syllable, c.bar}));
        } else {
            ASSERT_EQ(l.Codes(), (std::vector<uint16_t>{c.paired}));
            EXPECT_EQ(l.page.Children()[0]->box.right, 23);
        }
    }
}

// A doubtful node cut into a stem and a block: when the lattice joins the
// pieces back to the node's left and right edges the node stays as it was
// (its taller box included); when it keeps them apart they become two nodes.
TEST(KoreanCharRules, WindowReproducingItsEdgesIsLeftAlone) {
    for (const bool joined : {true, false}) {
        SCOPED_TRACE(joined);
        KrNodeLine l({KoBox(2, 26, 19, 2)}, {KoBox(2, 21, 4, 2), KoBox(12, 16, 19, 7)}, 24, 30);
        l.Set(0, kKrGa, 1900);
        l.reader.Script(0, 1, {{kKrHan, joined ? uint16_t{900} : uint16_t{3000}}});
        l.reader.Script(0, 0, {{'a', 1000}});
        l.reader.Script(1, 1, {{'b', 1000}});
        kor::ApplyHangulCharRules(&l.ctx);
        const auto nodes = l.page.Children();
        if (joined) {
            ASSERT_EQ(nodes.size(), 1u);
            EXPECT_EQ(nodes[0]->cand.codes[0], kKrGa);
            EXPECT_EQ(nodes[0]->box.top, 26);
        } else {
            ASSERT_EQ(nodes.size(), 2u);
            EXPECT_EQ(l.Codes(), (std::vector<uint16_t>{'a', 'b'}));
            EXPECT_EQ(nodes[0]->box.right, 4);
            EXPECT_EQ(nodes[1]->box.left, 12);
        }
    }
}

// Nodes 80 wide whose left halves hold eight thin stems each cut into many
// pieces; a window whose pieces would reach 30 is left alone, a window of
// one node fewer is re-read.
TEST(KoreanCharRules, WindowStopsAtThirtyPieces) {
    auto make = [](int nodes) {
        std::vector<BoxRect> boxes, ink;
        for (int k = 0; k < nodes; ++k) {
            const int left = 2 + 82 * k;
            boxes.push_back(KoBox(left, 21, left + 79, 2));
            for (int s = 1; s < 40; s += 5) ink.push_back(KoBox(left + s, 21, left + s, 2));
            ink.push_back(KoBox(left + 50, 21, left + 79, 2));
        }
        auto line = std::make_unique<KrNodeLine>(boxes, ink, 2 + 82 * nodes + 4, 24);
        for (int k = 0; k < nodes; ++k) line->Set(k, kKrHan, 1900);
        return line;
    };
    auto probe = make(1);
    engine::cjk::ink::SegmentPiece pieces[10];
    const int each = kor::SplitNodeIntoPieces(probe->page.Children()[0], &probe->ctx, pieces, 10, true);
    ASSERT_GE(each, 4);
    const int tooMany = (30 + each - 1) / each;  // the first node count whose pieces reach 30
    for (const int nodes : {tooMany, tooMany - 1}) {
        SCOPED_TRACE(nodes);
        auto l = make(nodes);
        kor::ApplyHangulCharRules(&l->ctx);
        if (nodes == tooMany) {
            EXPECT_TRUE(l->reader.calls.empty());
            EXPECT_EQ(l->page.Children().size(), static_cast<size_t>(nodes));
        } else {
            EXPECT_FALSE(l->reader.calls.empty());
        }
    }
}

// Letters, digits and bars set close between syllables: two pieces that read
// together as a syllable become one node; a bar reading with the syllable
// before it as one syllable joins it; a lone letter as wide as three quarters
// of a syllable takes the syllable among its candidates; a narrow letter,
// pieces a word space apart and pieces that read as no syllable stay.
TEST(KoreanCharRules, StrayPiecesBetweenSyllables) {
    constexpr uint16_t kKrSa = 0xE7BB;  // 사
    constexpr uint16_t kKrNi = 0xCFB4;  // 니
    struct Case {
        const char* what;
        std::vector<BoxRect> boxes;
        std::vector<uint16_t> codes;
        uint16_t unionCode;  // what any re-read box reads; 0 nothing
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"split syllable", {KoBox(2, 21, 21, 2), KoBox(23, 21, 30, 2), KoBox(32, 21, 37, 2), KoBox(39, 21, 58, 2)},
         {kKrGa, 'A', '1', kKrGa}, kKrSa, {kKrGa, kKrSa, kKrGa}},
        {"pieces read as a digit", {KoBox(2, 21, 21, 2), KoBox(23, 21, 30, 2), KoBox(32, 21, 37, 2), KoBox(39, 21, 58, 2)},
         {kKrGa, 'A', '1', kKrGa}, '4', {kKrGa, 'A', '1', kKrGa}},
        {"word space before", {KoBox(2, 21, 21, 2), KoBox(29, 21, 36, 2), KoBox(38, 21, 43, 2), KoBox(45, 21, 64, 2)},
         {kKrGa, 'A', '1', kKrGa}, kKrSa, {kKrGa, 'A', '1', kKrGa}},
        {"bar after the last syllable", {KoBox(2, 21, 21, 2), KoBox(22, 21, 24, 2)}, {kKrGa, ']'}, kKrGe, {kKrGe}},
        {"wide letter", {KoBox(2, 21, 21, 2), KoBox(24, 21, 39, 2), KoBox(42, 21, 61, 2)}, {kKrGa, 'q', kKrGa}, 0,
         {kKrGa, kKrNi, kKrGa}},
        {"narrow letter", {KoBox(2, 21, 21, 2), KoBox(24, 21, 33, 2), KoBox(36, 21, 55, 2)}, {kKrGa, 'q', kKrGa}, 0,
         {kKrGa, 'q', kKrGa}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrNodeLine l(c.boxes, c.boxes, 70, 24);
        for (size_t k = 0; k < c.codes.size(); ++k) l.Set(static_cast<int>(k), c.codes[k], 1000);
        LayoutNode* letter = l.page.Children()[1];
        letter->cand.codes[1] = kKrNi;
        letter->cand.dist[1] = 1100;
        letter->cand.count = 2;
        if (c.unionCode != 0) l.reader.Script(0, 0, {{c.unionCode, 1000}});
        kor::ApplyHangulCharRules(&l.ctx);
        EXPECT_EQ(l.Codes(), c.expected);
    }
}

// Two pieces that read together as no syllable and touch the syllable after
// them through a thin stroke (the cut made inside the next syllable): the
// three are cut again in the thin stroke's valley, at the cut whose halves
// read best as syllables; when no cut gives two syllables nothing changes.
TEST(KoreanCharRules, StrayPiecesRecutWithTheSyllableAfter) {
    constexpr uint16_t kKrSa = 0xE7BB;  // 사
    // Reads by width: up to 11 columns a digit, 12-24 a syllable (when
    // `syllables`) nearer 1000 the nearer it is 16 wide.
    struct WidthReader : engine::cjk::SegmentClassifier {
        bool syllables = true;
        int Classify(const engine::cjk::CharImage& image, uint16_t, int, int, engine::CandidateList* out) override {
            *out = engine::CandidateList{};
            const int w = image.width;
            out->count = 1;
            out->codes[0] = syllables && w >= 12 && w <= 24 ? kKrSa : '4';
            out->dist[0] = static_cast<uint16_t>(1000 + 20 * std::abs(w - 16));
            return 0;
        }
    };
    for (const bool syllables : {true, false}) {
        SCOPED_TRACE(syllables);
        const std::vector<BoxRect> boxes{KoBox(2, 21, 21, 2), KoBox(23, 21, 28, 2), KoBox(30, 21, 33, 2),
                                         KoBox(34, 21, 53, 2)};
        const std::vector<BoxRect> ink{KoBox(2, 21, 21, 2), KoBox(23, 21, 28, 2), KoBox(30, 21, 33, 2),
                                       KoBox(34, 10, 37, 10), KoBox(38, 21, 53, 2)};
        KrNodeLine l(boxes, ink, 60, 24);
        WidthReader reader;
        reader.syllables = syllables;
        l.ctx.classifier = &reader;
        const std::vector<uint16_t> codes{kKrGa, 'A', '1', kKrGa};
        for (size_t k = 0; k < codes.size(); ++k) l.Set(static_cast<int>(k), codes[k], 1000);
        kor::ApplyHangulCharRules(&l.ctx);
        if (syllables) {
            ASSERT_EQ(l.Codes(), (std::vector<uint16_t>{kKrGa, kKrSa, kKrSa}));
            EXPECT_EQ(l.page.Children()[1]->box.right, 37);
            EXPECT_EQ(l.page.Children()[2]->box.left, 38);
        } else {
            EXPECT_EQ(l.Codes(), codes);
        }
    }
}
