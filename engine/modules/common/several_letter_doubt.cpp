// Two or three doubtful glyphs of an unlisted word changed at once, when the
// listed word they make is cheap and stands alone.
#include "modules/common/several_letter_doubt.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "modules/common/line_stage_support.h"

namespace engine::modules {

namespace {

// The summed relative cost a word of two, three changes may take (128ths of
// the glyphs' first distances): each glyph's candidate lies at most about a
// third beyond its reading on average.
constexpr uint32_t kTwoChangeLimit = 80;
constexpr uint32_t kThreeChangeLimit = 112;
// How much dearer than the cheapest any other listed word must be.
constexpr uint32_t kAmbiguityMargin = 24;

char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

uint32_t LimitOf(int changes) {
    return changes == 1 ? UINT32_MAX : changes == 2 ? kTwoChangeLimit : kThreeChangeLimit;
}

// The cheapest listed word and the cheapest other one found so far.
struct ListedFind {
    std::vector<int> taken;
    std::string text;
    uint32_t cost = UINT32_MAX;
    uint32_t otherCost = UINT32_MAX;

    void Offer(const std::vector<int>& places, const std::string& word, uint32_t c) {
        if (word == text) {
            if (c < cost) taken = places, cost = c;
            return;
        }
        if (c < cost) {
            otherCost = cost;
            taken = places, text = word, cost = c;
        } else {
            otherCost = std::min(otherCost, c);
        }
    }
};

}  // namespace

uint32_t RelativeCostOver(const CharNode* node, int candidate) {
    const uint32_t d0 = std::max<uint32_t>(node->distances[0], 1);
    return CostOver(node, candidate) * 128 / d0;
}

std::vector<int> PickSeveralLetterChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                                         const std::function<bool(const char*)>& listed) {
    const int most = n > kLongestTwoChangeWord ? 3 : 2;
    if (n < kShortestSeveralChangeWord) return {};
    // A figure among the letters: a number or a code, which a word made of
    // it would misread ("1oo" is "100", never "too").
    for (int i = 0; i < n; ++i)
        if (text[i] >= '0' && text[i] <= '9') return {};
    std::vector<uint32_t> cost(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) cost[i] = RelativeCostOver(changes[i].node, changes[i].candidate);
    // The changes, cheapest first: a combination stops growing once its
    // cost passes every limit and margin.
    std::vector<int> order(changes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cost[a] < cost[b]; });
    const uint32_t ceiling = LimitOf(most) + kAmbiguityMargin;

    ListedFind found, singles;
    std::string copy(text, static_cast<size_t>(n));
    std::vector<int> places;
    const int count = static_cast<int>(order.size());
    // Depth-first over combinations in `order`, at distinct positions.
    std::function<void(int, uint32_t)> grow = [&](int from, uint32_t sum) {
        for (int k = from; k < count; ++k) {
            const int c = order[k];
            const uint32_t total = sum + cost[c];
            if (total > ceiling) break;
            const DoubtfulChange& change = changes[c];
            if (change.letter == ToLowerAscii(text[change.position]) ||
                std::any_of(places.begin(), places.end(),
                            [&](int p) { return changes[p].position == change.position; }))
                continue;
            places.push_back(c);
            copy[change.position] = change.letter;
            if (copy != std::string_view(text, static_cast<size_t>(n)) && listed(copy.c_str())) {
                if (places.size() == 1)
                    singles.Offer(places, copy, total);
                else
                    found.Offer(places, copy, total);
            }
            if (static_cast<int>(places.size()) < most) grow(k + 1, total);
            copy[change.position] = text[change.position];
            places.pop_back();
        }
    };
    grow(0, 0);
    if (found.taken.empty() || found.cost > LimitOf(static_cast<int>(found.taken.size()))) return {};
    const uint32_t rival = std::min(found.otherCost, singles.cost);
    if (rival < UINT32_MAX && rival < found.cost + kAmbiguityMargin) return {};
    return found.taken;
}

bool TakeSeveralLetterChange(const std::vector<DoubtfulChange>& changes, const char* text, int n,
                             const std::function<bool(const char*)>& listed) {
    const std::vector<int> taken = PickSeveralLetterChange(changes, text, n, listed);
    for (const int k : taken)
        line_support::MoveCandidateToFront(changes[k].node->classes, changes[k].node->distances, changes[k].candidate);
    return !taken.empty();
}

}  // namespace engine::modules
