/*
 * Groups the ink of a one-bit image into 8-connected components, where touching corners count, and
 * leaves one char node per component under a single new group and line of the tree. Each row is
 * cut into runs of ink from left to right, and each run is compared with the runs of the row
 * before. It extends the component it touches, merges several, or starts a new one. Only two rows
 * of runs are held at a time, so rows must come in order. A node's mark counts its pixels.
 */
#include "base/image/cc_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/data_file.h"

namespace engine {
namespace {

struct PixelRun {
    uint16_t first;
    uint16_t last;  // inclusive
    LayoutNode* node;
};

class RunJoiner {
public:
    // `buffer` holds two arrays of RunCapacity (width) runs.
    RunJoiner(CCNodeTree* tree, LayoutNode* line, PixelRun* buffer, int width)
        : m_tree(tree), m_line(line), m_previous(buffer), m_current(buffer + RunCapacity(width)) {}

    // A row of width w holds at most (w + 1) / 2 runs.
    static int RunCapacity(int width) { return (width + 1) / 2; }

    // The finished row becomes the one to compare against, and its old buffer is reused. Touching
    // is judged by columns alone, so no row may be skipped, even one without ink.
    void StartRow(int row) {
        std::swap(m_previous, m_current);
        m_previousCount = m_currentCount;
        m_currentCount = 0;
        m_cursor = 0;
        m_row = row;
    }

    // Closes the run of columns s .. e - 1 of the current row.
    void CloseRun(int s, int e) {
        LayoutNode* node = nullptr;
        // The bounds reach one column past the run on both sides, which admits diagonal contact:
        // columns 4 to 6 (s = 4, e = 7) touch a run starting at 7 or ending at 3.
        while (m_cursor < m_previousCount && m_previous[m_cursor].first <= e) {
            PixelRun& above = m_previous[m_cursor];
            if (above.last + 1 < s) {
                ++m_cursor;
                continue;
            }
            if (node == nullptr) {
                node = above.node;
            } else if (above.node != node) {
                node = Merge(node, above.node);
            }
            if (above.last < e - 1) {
                ++m_cursor;
            } else {
                // A run above ending at e or later may also touch the next run of this row, so the
                // cursor stays on it. One ending at e - 1 cannot, since the next run starts at e +
                // 1 or later.
                if (above.last == e - 1) ++m_cursor;
                break;
            }
        }
        if (node != nullptr) {
            // Top is the highest row index reached and bottom the first, so only top moves as rows
            // advance.
            node->box.top = static_cast<int16_t>(m_row);
            node->box.left = static_cast<int16_t>(std::min<int>(node->box.left, s));
            node->box.right = static_cast<int16_t>(std::max<int>(node->box.right, e - 1));
            node->mark += e - s;
        } else {
            const BoxRect box{int16_t(s), int16_t(m_row), int16_t(e - 1), int16_t(m_row)};
            node = CCNodeTree::InsertChar(m_tree, m_line, m_last, nullptr, box, 0);
            if (node == nullptr) return;  // pool exhausted: the run is dropped
            node->mark = e - s;
            m_last = node;
        }
        m_current[m_currentCount++] = {uint16_t(s), uint16_t(e - 1), node};
    }

private:
    // Joins two components; the one that began in an earlier row survives
    // (on a tie, `mine`).
    LayoutNode* Merge(LayoutNode* mine, LayoutNode* other) {
        LayoutNode* survivor = other->box.bottom < mine->box.bottom ? other : mine;
        LayoutNode* absorbed = survivor == mine ? other : mine;
        survivor->box.left = std::min(survivor->box.left, absorbed->box.left);
        survivor->box.right = std::max(survivor->box.right, absorbed->box.right);
        survivor->box.top = std::max(survivor->box.top, absorbed->box.top);
        survivor->mark += absorbed->mark;
        // Runs of both rows may still point at the absorbed node, so they are redirected before it
        // is released.
        for (int i = 0; i < m_previousCount; ++i) {
            if (m_previous[i].node == absorbed) m_previous[i].node = survivor;
        }
        for (int i = 0; i < m_currentCount; ++i) {
            if (m_current[i].node == absorbed) m_current[i].node = survivor;
        }
        // The next insertion names m_last as its predecessor, so it must not stay on a released
        // node.
        if (absorbed == m_last) m_last = absorbed->prev;
        CCNodeTree::ReleaseChar(m_tree, absorbed);
        return survivor;
    }

    CCNodeTree* m_tree;
    LayoutNode* m_line;
    LayoutNode* m_last = nullptr;
    PixelRun* m_previous;
    PixelRun* m_current;
    int m_previousCount = 0;
    int m_currentCount = 0;
    int m_cursor = 0;
    int m_row = 0;
};

}  // namespace

CCCList::CCCList(CHDBitmap* image) : m_dims(image) {}

bool CCCList::Build(CCNodeTree* tree) {
    if (tree == nullptr || m_dims.image == nullptr || m_dims.image->GetBits() == nullptr || m_dims.bitCount != 1 ||
        !FitsBoxCoordinates(m_dims.width, m_dims.height)) {
        return false;
    }
    const uint64_t bytes = 2 * sizeof(PixelRun) * static_cast<uint64_t>(RunJoiner::RunCapacity(m_dims.width));
    auto* buffer = bytes <= INT32_MAX ? static_cast<PixelRun*>(ZeroAlloc(0, static_cast<int32_t>(bytes))) : nullptr;
    if (buffer == nullptr) return false;
    LayoutNode* group = CCNodeTree::InsertGroup(tree, nullptr, nullptr, BoxRect{}, 0);
    LayoutNode* line = group != nullptr ? CCNodeTree::InsertLine(tree, group, nullptr, nullptr, BoxRect{}, 0) : nullptr;
    if (line == nullptr) {
        std::free(buffer);
        return false;
    }
    RunJoiner runs(tree, line, buffer, m_dims.width);

    // Rows are padded to 32 bits: a width of 33 takes 8 bytes.
    const uint64_t rowBytes = static_cast<uint64_t>((m_dims.width + 31) / 32) * 4;
    const uint8_t* bits = m_dims.image->GetBits();
    const int wholeBytes = m_dims.width / 8;
    for (int r = 0; r < m_dims.height; ++r) {
        runs.StartRow(r);
        const uint8_t* row = bits + rowBytes * r;
        int open = -1;
        auto pixel = [&](int x, bool ink) {
            if (ink) {
                if (open < 0) open = x;
            } else if (open >= 0) {
                runs.CloseRun(open, x);
                open = -1;
            }
        };
        for (int i = 0; i < wholeBytes; ++i) {
            const uint8_t byte = row[i];
            // A clear bit is ink, so a zero byte only opens or continues a run.
            if (byte == 0x00) {
                if (open < 0) open = 8 * i;
            } else if (byte == 0xFF) {
                pixel(8 * i, false);
            } else {
                for (int b = 0; b < 8; ++b) pixel(8 * i + b, (byte & (0x80 >> b)) == 0);
            }
        }
        for (int b = 0; b < m_dims.width % 8; ++b) pixel(8 * wholeBytes + b, (row[wholeBytes] & (0x80 >> b)) == 0);
        // A run reaching the right edge has no paper pixel to close it.
        if (open >= 0) runs.CloseRun(open, m_dims.width);
    }
    std::free(buffer);
    line->box = BoxRect{0, int16_t(m_dims.height - 1), int16_t(m_dims.width - 1), 0};
    return true;
}

}  // namespace engine
