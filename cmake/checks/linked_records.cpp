// Fills records in a loop and links each to the one before it, the way the
// line stages build their letter lists. GCC 12 at -O3 with loop distribution
// splits the loop so that the filling overwrites every link; the build turns
// that pass off, and this program fails if it is ever on again.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Box {
    int16_t left, top, right, bottom;
};

struct Record {
    Box box;
    int16_t value;
    Record* prev;
    Record* next;
};

__attribute__((noinline)) void Link(std::vector<Record>& records, const std::vector<Box>& boxes) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        records[i] = Record{boxes[i], 0, i > 0 ? &records[i - 1] : nullptr, nullptr};
        if (i > 0) records[i - 1].next = &records[i];
    }
}

}  // namespace

int main() {
    const std::vector<Box> boxes{{0, 45, 9, 10}, {12, 35, 21, 10}, {24, 25, 33, 10}};
    std::vector<Record> records(boxes.size());
    Link(records, boxes);
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        if (records[i].next != &records[i + 1] || records[i + 1].prev != &records[i]) {
            std::fprintf(stderr, "record %zu is not linked to the next: the compiler dropped the links\n", i);
            return 1;
        }
    }
    return 0;
}
