/*
 * Relinks the doubly linked character nodes of a line so that left-to-right runs survive a
 * reversal of the whole line. ReorderBidiRuns walks from the last child to the first, classes each
 * node by its first code and gathers a Run, which ReverseNodeRun turns around in place once a node
 * breaks it. WalkMark decides for punctuation, where both neighbours and the last letter class
 * count. The whole line must be reversed afterwards, since "12" is left standing as "21".
 * SpliceSegmentReadings stands apart from this walk: it replaces stretches of one tree's line by
 * copies of another tree's characters, matched by horizontal position.
 */
#include "api/line/arabic_order.h"

#include <cstring>

namespace engine {
namespace {

// Character classes of the run walk.
bool IsSpaceCode(uint16_t c) {
    return c == 32;
}
bool IsLatinLetterCode(uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigitCode(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool IsArabicIndicDigitCode(uint16_t c) {
    return c >= 0x660 && c <= 0x669;
}
bool IsDigitCode(uint16_t c) {
    return IsAsciiDigitCode(c) || IsArabicIndicDigitCode(c);
}
constexpr uint16_t kArabicComma = 0x60C;
constexpr uint16_t kArabicPercent = 0x66A;
bool IsMarkCode(uint16_t c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126) ||
           c == kArabicComma || c == kArabicPercent;
}
// Takes in every code from 127 up that has no class of its own, so accented Latin letters and the
// guillemets break a run just as Arabic letters do.
bool IsOtherCode(uint16_t c) {
    return c >= 127 && c != kArabicComma && c != kArabicPercent && !IsArabicIndicDigitCode(c);
}

uint16_t Code(const LayoutNode* n) {
    return n->cand.codes[0];
}

// The run being gathered while the line is walked from its end.
struct Run {
    int n = 0;
    LayoutNode* start = nullptr;  // the run's last node in line order
    LayoutNode* after = nullptr;
    LayoutNode* end = nullptr;  // its first node in line order so far
    LayoutNode* before = nullptr;

    // Nodes must arrive from right to left: the first one fixes the right edge for good, each
    // later one moves the left edge. Nodes passed over in between fall inside the run, because the
    // reversal follows the links from start to end.
    void Add(LayoutNode* s) {
        if (n == 0) {
            start = s;
            after = s->next;
            n = 1;
            return;
        }
        end = s;
        before = s->prev;
        ++n;
    }
    // Carried along: the node enters the run only when a later node extends
    // the run past it.
    void Count() { ++n; }
    void Close(LayoutNode* line) {
        if (n > 1) ReverseNodeRun(line, start, end, before, after);
        *this = Run{};
    }
};

// The class of the last letter met, which digits, marks and spaces leave as it is. It starts at
// kClassStart and never returns there.
constexpr int kClassStart = -1;
constexpr int kClassOther = 0;
constexpr int kClassLatin = 1;

// A sign that follows a number in visual order begins its run.
bool IsNumberSign(uint16_t c) {
    return c == '#' || c == '$' || c == '%' || c == kArabicPercent;
}

void WalkMark(LayoutNode* line, LayoutNode* s, LayoutNode* p, LayoutNode* q, int cls, Run* run) {
    const uint16_t c = Code(s);
    if (run->n == 0) {
        if (cls == kClassStart && IsNumberSign(c) && p != nullptr && IsAsciiDigitCode(Code(p))) run->Add(s);
        return;
    }
    // A mark between a Latin letter and any code below the Arabic block stays with the Latin text.
    // Counting is enough, as the letter p is walked next and extends the run over it.
    if (p != nullptr && q != nullptr && IsLatinLetterCode(Code(p)) && Code(q) < 0x600) {
        run->Count();
        return;
    }
    // The run stays open without the mark; a later letter or digit can still take it in, otherwise
    // it stays outside.
    if (cls == kClassLatin) return;
    if (c == ':' || c == ',' || c == '.' || c == '/' || c == kArabicComma) {
        if (p == nullptr || q == nullptr) return;
        const bool ascii = IsAsciiDigitCode(Code(p)) && IsAsciiDigitCode(Code(q));
        const bool indic = IsArabicIndicDigitCode(Code(p)) && IsArabicIndicDigitCode(Code(q));
        // Both digits must be of the same kind. In "3.5" the 5 is added, the point counted and the
        // 3 added, giving "5.3", which the final reversal turns back into "3.5".
        if (ascii || indic) {
            run->Count();
        } else {
            run->Close(line);
        }
    } else if (cls == kClassStart && (c == '-' || c == '+')) {
        if (p == nullptr || q == nullptr) return;
        if (IsAsciiDigitCode(Code(p)) && IsAsciiDigitCode(Code(q))) {
            run->Count();
        } else {
            run->Close(line);
        }
    } else if (cls == kClassStart && IsNumberSign(c)) {
        if (q == nullptr) return;
        if (IsAsciiDigitCode(Code(q))) {
            // A sign left of the number joins as a full member, so it is inside even when nothing
            // further extends the run, as in "$5".
            run->Add(s);
        } else {
            run->Close(line);
        }
    } else {
        run->Close(line);
    }
}

}  // namespace

int ReverseLineChildren(LayoutNode* line) {
    if (line == nullptr || line->child == nullptr) return 0;
    LayoutNode* c = line->child;
    LayoutNode* last = c;
    while (c != nullptr) {
        LayoutNode* next = c->next;
        c->next = c->prev;
        c->prev = next;
        last = c;
        c = next;
    }
    line->child = last;
    return 1;
}

void ReverseNodeRun(LayoutNode* line, LayoutNode* first, LayoutNode* last, LayoutNode* before, LayoutNode* after) {
    if (first == nullptr || last == nullptr) return;
    for (LayoutNode* c = first; c != nullptr && c != before;) {
        LayoutNode* prev = c->prev;
        c->prev = c->next;
        c->next = prev;
        c = prev;
    }
    // The loop left first->prev at the old right neighbour and last->next at the old left one, so
    // both outer links are set anew. For a run at the line's start the child pointer must move
    // too, or the nodes ahead of the old head would be lost.
    first->prev = before;
    if (before != nullptr) {
        before->next = first;
    } else if (line != nullptr) {
        line->child = first;
    }
    last->next = after;
    if (after != nullptr) after->prev = last;
}

uint16_t MirroredBracketCode(uint16_t code) {
    static constexpr uint16_t kPairs[][2] = {{'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}, {171, 187}};
    for (const auto& pair : kPairs) {
        if (code == pair[0]) return pair[1];
        if (code == pair[1]) return pair[0];
    }
    return code;
}

int MirrorBracketCodes(LayoutNode* line) {
    if (line == nullptr || line->child == nullptr) return 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->cand.codes[0] = MirroredBracketCode(Code(c));
    return 1;
}

int ReorderBidiRuns(LayoutNode* line) {
    if (line == nullptr || line->child == nullptr) return 0;
    LayoutNode* s = line->child;
    while (s->next != nullptr) s = s->next;
    Run run;
    int cls = kClassStart;
    while (s != nullptr) {
        // Taken before any Close, which relinks only nodes to the right of s and the next link of
        // the run's left neighbour.
        LayoutNode* p = s->prev;
        LayoutNode* q = s->next;
        const uint16_t c = Code(s);
        if (IsSpaceCode(c)) {
            // A space ends a number but not Latin text: "12 abc" becomes one run, because the
            // letters are met first, while in "abc 12" the number is closed before the word
            // begins.
            if (run.n > 0 && cls != kClassLatin) {
                run.Close(line);
            } else if (run.n > 1 && cls == kClassLatin && p != nullptr && IsArabicIndicDigitCode(Code(p))) {
                run.Close(line);
            }
        } else if (IsOtherCode(c)) {
            run.Close(line);
            cls = kClassOther;
        } else if (IsLatinLetterCode(c)) {
            run.Add(s);
            cls = kClassLatin;
        } else if (IsDigitCode(c)) {
            run.Add(s);
        } else if (IsMarkCode(c)) {
            WalkMark(line, s, p, q, cls, &run);
        }
        // Codes 0-31 are passed over.
        s = p;
    }
    run.Close(line);
    return 1;
}

int SpliceSegmentReadings(LayoutTree* a, LayoutTree* b) {
    if (a == nullptr || b == nullptr || a->firstGroup == nullptr || b->firstGroup == nullptr) return 0;
    LayoutNode* line = a->firstGroup->child;
    if (line == nullptr || line->child == nullptr) return 0;
    LayoutNode* from = line->child;
    for (LayoutNode* q = b->firstGroup->child; q != nullptr && from != nullptr; q = q->next) {
        LayoutNode* c1 = nullptr;
        // A segment starting left of the remaining characters begins at the first of them.
        // Otherwise its left edge must fall inside a character's box; one that falls in a gap
        // leaves the segment unused.
        if (q->box.left < from->box.left) {
            c1 = from;
        } else {
            for (LayoutNode* c = from; c != nullptr; c = c->next) {
                if (c->box.left <= q->box.left && q->box.left < c->box.right) {
                    c1 = c;
                    break;
                }
            }
        }
        if (c1 == nullptr) continue;
        LayoutNode* c2 = nullptr;
        LayoutNode* last = c1;
        for (LayoutNode* c = c1; c != nullptr; c = c->next) {
            last = c;
            if (c->box.left < q->box.right && q->box.right <= c->box.right) {
                c2 = c;
                break;
            }
        }
        // A segment reaching past the last character ends there. With boxes 0-10, 12-20 and 22-30,
        // a segment 13-28 replaces the second and third.
        if (c2 == nullptr && q->box.right > last->box.right) c2 = last;
        if (c2 == nullptr) continue;

        // The new characters go in front of c1; when one cannot be made, the
        // ones made for this line go again, so the line keeps one reading.
        LayoutNode* firstNew = nullptr;
        for (LayoutNode* k = q->child; k != nullptr; k = k->next) {
            // c1->prev is read anew each time, so every copy lands behind the one before it and
            // the order is kept.
            LayoutNode* copy = LayoutTree::InsertChar(a, line, c1->prev, c1, k->box, k->boxValue);
            if (copy == nullptr) {
                while (firstNew != nullptr && firstNew != c1) {
                    LayoutNode* next = firstNew->next;
                    LayoutTree::ReleaseChar(a, firstNew);
                    firstNew = next;
                }
                return 0;
            }
            if (firstNew == nullptr) firstNew = copy;
            copy->kind = k->kind;
            copy->resultFlag = k->resultFlag;
            std::memcpy(&copy->cand, &k->cand, sizeof copy->cand);
        }
        // Read before c2 is released; later segments search only to the right of the replaced
        // stretch, and never among the copies.
        from = c2->next;
        for (LayoutNode* c = c1; c != nullptr;) {
            LayoutNode* next = c->next;
            const bool end = c == c2;
            LayoutTree::ReleaseChar(a, c);
            if (end) break;
            c = next;
        }
    }
    return 1;
}

}  // namespace engine
