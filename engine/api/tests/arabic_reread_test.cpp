// The re-reading of flagged words of an Arabic line: which words are read
// again, the acceptance rules, the restoring of saved codes, and the line
// left whole when the pool runs out. The English module is scripted: each
// reading returns the glyphs a test sets, in the crop's coordinates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/line/arabic_reread.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"

namespace {

using engine::BoxRect;
using engine::LayoutNode;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

constexpr char16_t kBeh = 0x628, kYeh = 0x64A, kFeh = 0x641;

// One scripted glyph: code and columns [left, right] of the crop (-1 for
// right: the crop's last column), all the crop's rows.
struct ScriptGlyph {
    uint8_t code;
    int left, right;
};

struct ScriptedEnglish {
    std::vector<std::vector<ScriptGlyph>> readings;  // one per call, the last repeated
    int calls = 0;
    int width = 0, height = 0;  // of the last crop

    static ScriptedEnglish& Get() {
        static ScriptedEnglish s;
        return s;
    }
};

void Put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

int ScriptedRecognizeLine(uint8_t* buffer, uint8_t, int16_t, engine::BITMAPPTR image) {
    ScriptedEnglish& s = ScriptedEnglish::Get();
    s.width = image.header->biWidth;
    s.height = image.header->biHeight;
    if (s.readings.empty()) return 0;
    const auto& reading = s.readings[std::min<size_t>(static_cast<size_t>(s.calls), s.readings.size() - 1)];
    ++s.calls;
    int i = 0;
    for (const ScriptGlyph& g : reading) {
        uint8_t* e = buffer + 2 + 10 * i++;
        e[0] = g.code;
        e[1] = 10;
        Put16(e + 2, g.left);
        Put16(e + 4, g.right < 0 ? s.width - 1 : g.right);
        Put16(e + 6, 0);
        Put16(e + 8, s.height - 1);
    }
    Put16(buffer, i);
    return 1;
}

const engine::LanguageModuleOps kScriptedOps = {[](int16_t) { return 1; }, [] { return 1; }, ScriptedRecognizeLine};

struct ScriptedEnglishScope {
    engine::ScopedInjection module{engine::SetLanguageModule, engine::LanguageFamily::English, &kScriptedOps};
    ScriptedEnglishScope() { ScriptedEnglish::Get() = ScriptedEnglish{}; }
};

// A line built in visual order, glyph by glyph, on rows bottom .. top.
struct LineBuilder {
    TestTree t;
    LayoutNode* line;
    int x = 10;
    int16_t bottom = 20, top = 49;

    explicit LineBuilder(uint32_t capacity = 512) : t(capacity) {
        line = t.AddLine(t.AddGroup({0, 199, 999, 0}), {10, 49, 10, 20});
    }
    // Glyphs `width` wide at a pitch of width + 2.
    LineBuilder& Add(const std::u16string& codes, uint16_t dist, int width = 10) {
        for (char16_t c : codes) {
            t.AddChar(line, {static_cast<int16_t>(x), top, static_cast<int16_t>(x + width - 1), bottom}, c,
                      c == u' ' ? 0 : dist);
            x += width + 2;
        }
        line->box = {10, top, static_cast<int16_t>(x - 3), bottom};
        return *this;
    }
    LineBuilder& Arabic() { return Add(std::u16string(3, kBeh), 40); }
    LineBuilder& Latin(const std::u16string& s, int width = 10) { return Add(s, 30, width); }
    LineBuilder& Space() { return Add(u" ", 0); }

    std::u16string Codes() const {
        std::u16string s;
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next)
            s.push_back(static_cast<char16_t>(c->cand.codes[0]));
        return s;
    }
    bool Reread() {
        TestImage image = TestImage::Blank(1000, 200);
        engine::RecogModeOptions options;
        options.language = 28;
        options.classFlags = 7;
        return engine::RereadArabicLineWords(line, image.record, &t.tree, options);
    }
};

std::vector<ScriptGlyph> Even(const std::string& text, int width) {
    std::vector<ScriptGlyph> glyphs;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i)
        glyphs.push_back({static_cast<uint8_t>(text[i]), i * width / n, (i + 1) * width / n - 1});
    return glyphs;
}

const std::u16string kArabicWord(3, kBeh);

TEST(ArabicReread, WhichWordsAreReadAgain) {
    ScriptedEnglishScope english;
    {
        // No space: one word, assessed at the line's end when it has more
        // than two letters.
        LineBuilder b;
        b.Latin(u"abc");
        ScriptedEnglish::Get().readings = {Even("xyz", 34)};
        EXPECT_TRUE(b.Reread());
        EXPECT_EQ(ScriptedEnglish::Get().calls, 1);
        EXPECT_EQ(b.Codes(), u"xyz");
    }
    {
        ScriptedEnglish::Get().calls = 0;
        LineBuilder b;
        b.Latin(u"ab");
        EXPECT_TRUE(b.Reread());
        EXPECT_EQ(ScriptedEnglish::Get().calls, 0);
        EXPECT_EQ(b.Codes(), u"ab");
    }
    {
        // A leading space belongs to the first word's box but is no letter.
        ScriptedEnglish::Get().calls = 0;
        LineBuilder b;
        b.Space().Latin(u"abc");
        ScriptedEnglish::Get().readings = {{{'x', 12, 21}, {'y', 24, 33}, {'z', 36, -1}}};
        EXPECT_TRUE(b.Reread());
        EXPECT_EQ(ScriptedEnglish::Get().calls, 1);
        EXPECT_EQ(ScriptedEnglish::Get().width, 46);
        EXPECT_EQ(b.Codes(), u" xyz");
    }
    {
        // Spaces after spaces make words without letters, which stay.
        ScriptedEnglish::Get().calls = 0;
        LineBuilder b;
        b.Arabic().Space().Space().Space().Arabic();
        EXPECT_TRUE(b.Reread());
        EXPECT_EQ(ScriptedEnglish::Get().calls, 0);
        EXPECT_EQ(b.Codes(), kArabicWord + u"   " + kArabicWord);
    }
}

TEST(ArabicReread, WordsUnderTwentyPixelsAreNotRead) {
    ScriptedEnglishScope english;
    struct Case {
        const char* reason;
        int16_t top;
        int width;
        int calls;
    };
    const Case cases[] = {
        {"19 rows", 38, 10, 0},
        {"20 rows", 39, 10, 1},
        {"19 columns", 49, 5, 0},  // two glyphs of 5 and a gap of 2: 12; three: 19
        {"20 columns", 49, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ScriptedEnglish::Get() = ScriptedEnglish{};
        ScriptedEnglish::Get().readings = {Even("xy", 100)};
        LineBuilder b;
        b.top = c.top;
        b.Arabic().Space().Latin(u"abc", c.width).Space().Arabic();
        b.Reread();
        EXPECT_EQ(ScriptedEnglish::Get().calls, c.calls);
        if (c.calls == 0) {
            EXPECT_EQ(b.Codes(), kArabicWord + u" abc " + kArabicWord) << "the first reading stays";
        }
    }
}

TEST(ArabicReread, LoneGlyphAcceptance) {
    ScriptedEnglishScope english;
    struct Case {
        const char* reason;
        char code;
        int width;     // of the word, in columns
        int16_t rows;  // top - bottom
        bool atEnd;
        bool accepted;
    };
    const Case cases[] = {
        {"a wide 5", '5', 24, 30, false, true},
        {"a wide 0", '0', 24, 30, false, true},
        {"a wide 8", '8', 24, 30, false, true},
        {"a 9", '9', 24, 30, false, false},
        {"a letter", 'a', 24, 30, false, false},
        {"a narrow 5 (19 wide)", '5', 20, 30, false, false},
        {"a 5 just 20 wide", '5', 21, 30, false, true},
        {"a 1 nine fifths of its width tall", '1', 21, 36, false, true},
        {"a 1 a row lower", '1', 21, 35, false, false},
        {"a per-cent sign, at the line's end too", '%', 24, 30, true, true},
        {"a wide 5 at the line's end", '5', 24, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ScriptedEnglish::Get() = ScriptedEnglish{};
        ScriptedEnglish::Get().readings = {{{static_cast<uint8_t>(c.code), 0, -1}}};
        LineBuilder b;
        b.top = static_cast<int16_t>(b.bottom + c.rows);
        b.Arabic().Space();
        // Two letters (three at the end of the line, where two are not
        // assessed) filling `width` columns.
        const int letters = c.atEnd ? 3 : 2;
        const int each = (c.width - 2 * (letters - 1)) / letters;
        const int extra = c.width - (each * letters + 2 * (letters - 1));
        b.Latin(std::u16string(static_cast<size_t>(letters - 1), u'a'), each);
        b.Latin(u"b", each + extra);
        if (!c.atEnd) b.Space().Arabic();
        b.Reread();
        EXPECT_EQ(ScriptedEnglish::Get().calls, 1);
        const std::u16string word = c.accepted ? std::u16string(1, static_cast<char16_t>(c.code))
                                               : std::u16string(static_cast<size_t>(letters - 1), u'a') + u"b";
        EXPECT_EQ(b.Codes(), kArabicWord + u" " + word + (c.atEnd ? u"" : u" " + kArabicWord));
    }
}

TEST(ArabicReread, TwoWordsReplacedInTurn) {
    ScriptedEnglishScope english;
    ScriptedEnglish::Get().readings = {Even("XY", 22), Even("ZW", 22)};
    LineBuilder b;
    b.Latin(u"ab").Space().Arabic().Space().Latin(u"cd").Space().Arabic();
    EXPECT_TRUE(b.Reread());
    EXPECT_EQ(ScriptedEnglish::Get().calls, 2);
    EXPECT_EQ(b.Codes(), u"XY " + kArabicWord + u" ZW " + kArabicWord);
}

TEST(ArabicReread, RightEdgeMovedInRejects) {
    // The reading ends 13 columns short of a 30-row word: more than two
    // fifths of its height and less than all of it.
    ScriptedEnglishScope english;
    ScriptedEnglish::Get().readings = {{{'X', 0, 9}, {'Y', 12, 20}}};
    LineBuilder b;
    b.Arabic().Space().Latin(u"abc").Space().Arabic();
    b.Reread();
    EXPECT_EQ(b.Codes(), kArabicWord + u" abc " + kArabicWord);
}

TEST(ArabicReread, SavedYehAndFehRestoredWithoutLosingWhatFollows) {
    // A yeh and a feh after a space are saved; the English reading joins
    // them into one glyph, which becomes the yeh with the feh inserted after
    // it, and the Latin letters read after them stay.
    ScriptedEnglishScope english;
    ScriptedEnglish::Get().readings = {{{'V', 0, 21}, {'A', 24, 33}, {'B', 36, -1}}};
    LineBuilder b;
    b.Arabic().Space().Add(std::u16string{kYeh, kFeh}, 150).Latin(u"ab").Space().Arabic();
    EXPECT_TRUE(b.Reread());
    const std::u16string yehFeh = {kYeh, kFeh};
    EXPECT_EQ(b.Codes(), kArabicWord + u" " + yehFeh + u"AB " + kArabicWord);
}

TEST(ArabicReread, PoolRunningOutLeavesOneReading) {
    ScriptedEnglishScope english;
    // A group, a line, 11 characters; the word needs 5 nodes to be read
    // again and 3 more to be spliced in.
    const std::u16string before = kArabicWord + u" abc " + kArabicWord;
    for (uint32_t extra = 0; extra <= 8; ++extra) {
        SCOPED_TRACE(extra);
        ScriptedEnglish::Get() = ScriptedEnglish{};
        ScriptedEnglish::Get().readings = {Even("XYZ", 34)};
        LineBuilder b(2 + 11 + extra);
        b.Arabic().Space().Latin(u"abc").Space().Arabic();
        const int32_t live = b.t.tree.live;
        EXPECT_TRUE(b.Reread());
        EXPECT_EQ(b.Codes(), extra == 8 ? kArabicWord + u" XYZ " + kArabicWord : before);
        EXPECT_EQ(b.t.tree.live, live);
        EXPECT_EQ(b.t.tree.groupCount, 1u);
    }
}

TEST(ArabicReread, ReplaceLineSpanDirectly) {
    TestTree t(14);
    LayoutNode* line = t.AddTextLine(t.AddGroup({0, 79, 999, 0}), u"abcd");
    LayoutNode* other = t.AddLine(t.AddGroup({0, 79, 999, 0}), {22, 39, 43, 20});
    t.AddChar(other, {22, 39, 31, 20}, 'X');
    t.AddChar(other, {32, 39, 32, 20}, ' ');
    t.AddChar(other, {34, 39, 43, 20}, 'Y');
    // 2 groups, 2 lines, 7 characters: room for 3 more; the space is not
    // copied.
    EXPECT_TRUE(engine::ReplaceLineSpan(&t.tree, line, other));
    std::u16string s;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) s.push_back(c->cand.codes[0]);
    EXPECT_EQ(s, u"aXYd");

    // Out of nodes part way (room for one of the two): nothing inserted
    // stays.
    TestTree small(11);
    LayoutNode* l2 = small.AddTextLine(small.AddGroup({0, 79, 999, 0}), u"abcd");
    LayoutNode* o2 = small.AddLine(small.AddGroup({0, 79, 999, 0}), {22, 39, 43, 20});
    small.AddChar(o2, {22, 39, 31, 20}, 'X');
    small.AddChar(o2, {34, 39, 43, 20}, 'Y');
    EXPECT_FALSE(engine::ReplaceLineSpan(&small.tree, l2, o2));
    s.clear();
    for (const LayoutNode* c = l2->child; c != nullptr; c = c->next) s.push_back(c->cand.codes[0]);
    EXPECT_EQ(s, u"abcd");
    EXPECT_EQ(small.tree.live, 10);

    TestTree empty;
    LayoutNode* bare = empty.AddLine(empty.AddGroup({0, 79, 999, 0}), {0, 10, 10, 0});
    EXPECT_FALSE(engine::ReplaceLineSpan(&empty.tree, bare, other));
}

}  // namespace
