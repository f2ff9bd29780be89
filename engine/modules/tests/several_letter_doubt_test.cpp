#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "modules/common/char_node_store.h"
#include "modules/common/several_letter_doubt.h"

namespace engine::modules {
namespace {

// A glyph's other reading: the letter and its distance (the glyph's first
// reading is its letter of the word read, at distance 2000).
struct Other {
    int position;
    char letter;
    uint16_t distance;
};

constexpr uint16_t kFirst = 2000;

// The word read `text`, its glyphs as nodes whose classes hold the letters.
struct ReadWord {
    std::vector<CharNode> nodes;
    std::vector<DoubtfulChange> changes;

    ReadWord(const std::string& text, const std::vector<Other>& others) : nodes(text.size()) {
        for (size_t i = 0; i < text.size(); ++i) {
            nodes[i] = CharNode{};
            nodes[i].candidateCount = 1;
            nodes[i].classes[0] = static_cast<uint8_t>(text[i]);
            nodes[i].distances[0] = kFirst;
        }
        for (const Other& o : others) {
            CharNode& node = nodes[o.position];
            const int c = node.candidateCount++;
            node.classes[c] = static_cast<uint8_t>(o.letter);
            node.distances[c] = o.distance;
            changes.push_back({&node, o.position, c, CostOver(&node, c), o.letter});
        }
    }

    std::string Text() const {
        std::string s;
        for (const CharNode& node : nodes) s.push_back(static_cast<char>(node.classes[0]));
        return s;
    }
};

// An unlisted word whose two or three doubtful glyphs together make a listed
// word takes them when the word is cheap and no other listed word is near.
TEST(SeveralLetterDoubt, ListedWordOfSeveralChangesTakenOnlyWhenItStandsAlone) {
    const std::set<std::string> listed = {"balance", "manager", "madame", "certain", "curtain",
                                          "market",  "marked",  "moment", "mortal",  "madam"};
    struct Case {
        const char* name;
        const char* read;
        std::vector<Other> others;
        const char* expected;
    };
    // Near: an eighth farther than the first reading; far: half again.
    constexpr uint16_t kNear = 2250, kFar = 3000;
    const std::vector<Case> cases = {
        {"two changes", "bolonce", {{1, 'a', kNear}, {3, 'a', kNear}}, "balance"},
        {"two changes beside other doubtful glyphs",
         "monoger",
         {{1, 'a', kNear}, {3, 'a', kNear}, {2, 'u', kNear}, {6, 'n', kNear}},
         "manager"},
        {"three changes in a long word", "bclonco", {{1, 'a', kNear}, {3, 'a', kNear}, {6, 'e', kNear}}, "balance"},
        {"not three in a word of six letters", "mcdcmo", {{1, 'a', kNear}, {3, 'a', kNear}, {5, 'e', kNear}}, "mcdcmo"},
        {"not two in a word of five letters", "modom", {{1, 'a', kNear}, {3, 'a', kNear}}, "modom"},
        {"nor in a word holding a figure", "b0lonce", {{1, 'a', kNear}, {3, 'a', kNear}}, "b0lonce"},
        {"not when the summed cost is too high", "bolonce", {{1, 'a', kFar}, {3, 'a', kFar}}, "bolonce"},
        // "certain" and "curtain" lie equally near: the word stays.
        {"two listed words alike near", "cxrtcin", {{1, 'e', kNear}, {1, 'u', kNear}, {4, 'a', kNear}}, "cxrtcin"},
        {"the other listed word far dearer", "cxrtcin", {{1, 'e', kNear}, {1, 'u', 2900}, {4, 'a', kNear}}, "certain"},
        // One change makes "marked", two "market": the cheaper single change
        // stands against the pair.
        {"a listed word one change away", "marxed", {{3, 'k', kNear}, {5, 't', kNear}}, "marxed"},
        // A candidate nearer than the first reading costs nothing.
        {"a candidate listed out of order", "nomcnt", {{0, 'm', 1900}, {3, 'e', kNear}}, "moment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadWord word(c.read, c.others);
        const std::string read = c.read;
        TakeSeveralLetterChange(word.changes, read.c_str(), static_cast<int>(read.size()), [&](const char* w) {
            std::string lowered = w;
            for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return listed.count(lowered) > 0;
        });
        EXPECT_EQ(word.Text(), c.expected);
    }
}

}  // namespace
}  // namespace engine::modules
