// The re-reading of the Latin words of an Arabic line with the English
// module, and the passes that put an Arabic line in reading order.

#include "api/line/arabic_reread.h"

#include <algorithm>
#include <cstring>

#include "api/line/arabic_order.h"
#include "api/line/module_line.h"
#include "base/memory_shortage.h"

namespace engine {
namespace {

constexpr int32_t kSpace = 32;
constexpr int16_t kCodeEnglish = 5;
// The group of a temporary line carries the module-read flag word.
constexpr uint16_t kGroupReadByModule = 64;
// Words narrower or lower than this are not read again.
constexpr int32_t kMinRereadSide = 20;
// A re-read ')' whose distance is above this counts as a letter.
constexpr int32_t kLooseBracketDistance = 25;
// A lone re-read digit must be at least this wide.
constexpr int32_t kMinLoneDigitWidth = 20;

constexpr int32_t kAlef = 0x0627;
constexpr int32_t kFeh = 0x0641;
constexpr int32_t kQaf = 0x0642;
constexpr int32_t kLam = 0x0644;
constexpr int32_t kMeem = 0x0645;
constexpr int32_t kYeh = 0x064A;
constexpr int32_t kArabicPercent = 0x066A;

int32_t Code(const LayoutNode* n) {
    return n->cand.codes[0];
}
bool IsAsciiDigit(int32_t c) {
    return c >= '0' && c <= '9';
}
bool HasDigitCode(const LayoutNode* n) {
    return n != nullptr && IsAsciiDigit(Code(n));
}

void GrowBox(BoxRect* box, const BoxRect& by) {
    box->left = std::min(box->left, by.left);
    box->right = std::max(box->right, by.right);
    box->top = std::max(box->top, by.top);
    box->bottom = std::min(box->bottom, by.bottom);
}

// The work records of one line.
struct LineWork {
    std::vector<WordRecord> words;
    std::vector<LetterRecord> letters;
    CopyStore store;
};

// Restores the code of a re-read character K from the saved copies; the
// first row of the table that applies to a copy either ends the walk or
// changes K and goes on with the next copy.
void RestoreSavedCode(LayoutTree* tree, LayoutNode* line, LayoutNode* K, const CopyStore& store) {
    const int32_t readLeft = K->box.left, readRight = K->box.right;
    const SavedCharCopy* S = store.first();
    for (int32_t i = 0; i < store.saved() && S != nullptr; ++i, S = S->next) {
        const int32_t sc = S->code();
        const int32_t afterCode = S->next != nullptr ? S->next->code() : 0;
        LayoutNode* next = K->next;
        if (sc == 'J' || sc == kLam) {
            if ((K->box.left == S->box.left || HasDigitCode(K->prev) || afterCode == kAlef) &&
                K->box.right == S->box.right) {
                K->cand.codes[0] = kLam;
                if (next != nullptr && afterCode == kAlef) next->cand.codes[0] = kAlef;
                return;
            }
        } else if (sc == kArabicPercent) {
            if ((K->box.right == S->box.right || HasDigitCode(next) || (next != nullptr && HasDigitCode(next->next))) &&
                K->box.left == S->box.left) {
                K->cand.codes[0] = kArabicPercent;
                if (next != nullptr && Code(next) == '.') LayoutTree::ReleaseChar(tree, next);
                return;
            }
        } else if (sc == kQaf) {
            if (K->box.left == S->box.left && K->box.right == S->box.right) {
                K->cand.codes[0] = kQaf;
                return;
            }
        } else if (sc == kMeem) {
            if (K->box.left == S->box.left && next != nullptr && S->box.right == next->box.right) {
                K->cand.codes[0] = kMeem;
                K->box = S->box;
                K->boxValue = S->value;
                LayoutTree::ReleaseChar(tree, next);
                continue;
            }
        } else if (sc == kYeh && afterCode == kFeh) {
            if (K->box.left == S->box.left && K->box.right >= S->next->box.right - 5) {
                K->cand.codes[0] = kYeh;
                K->box = S->box;
                K->boxValue = S->value;
                // The feh goes between K and its old successor, so the
                // re-read characters after it stay in the line.
                LayoutNode* feh = LayoutTree::InsertChar(tree, line, K, next, S->next->box, S->next->value);
                if (feh != nullptr) {
                    feh->cand.count = 0;
                    feh->cand.codes[0] = 0;
                    feh->cand.dist[0] = 0;
                }
                continue;
            }
        }
        if (readLeft == S->box.left && readRight == S->box.right) {
            K->cand.codes[0] = static_cast<uint16_t>(sc);
            return;
        }
    }
}

// True when a re-read character counts as a letter.
bool CountsAsLetter(const LayoutNode* k) {
    switch (Code(k)) {
        case '\'':
        case '(':
        case ',':
        case '-':
        case '.': return false;
        case ')': return k->cand.dist[0] > kLooseBracketDistance;
        default: return true;
    }
}

// Replaces the span of line's characters that one re-read line covers.
bool ReplaceSpanWith(LayoutTree* tree, LayoutNode* line, const LayoutNode* newLine) {
    const LayoutNode* firstNew = newLine->child;
    if (firstNew == nullptr) return true;
    const LayoutNode* lastNew = firstNew;
    while (lastNew->next != nullptr) lastNew = lastNew->next;
    const BoxRect F = firstNew->box, E = lastNew->box;
    LayoutNode* start = nullptr;
    LayoutNode* end = nullptr;
    for (LayoutNode* r = line->child; r != nullptr; r = r->next) {
        if (start == nullptr && r->box.left == F.left && r->box.bottom < F.top && r->box.top > F.bottom) start = r;
        if (r->box.right == E.right && r->box.bottom < E.top && r->box.top > E.bottom) {
            end = r;
            break;
        }
    }
    if (start == nullptr || end == nullptr) return true;
    LayoutNode* inserted = nullptr;
    for (const LayoutNode* k = firstNew; k != nullptr; k = k->next) {
        if (Code(k) == kSpace) continue;
        LayoutNode* copy = LayoutTree::InsertChar(tree, line, start->prev, start, k->box, k->boxValue);
        if (copy == nullptr) {
            // Out of nodes: the line keeps its first reading alone.
            while (inserted != nullptr && inserted != start) {
                LayoutNode* next = inserted->next;
                LayoutTree::ReleaseChar(tree, inserted);
                inserted = next;
            }
            return false;
        }
        if (inserted == nullptr) inserted = copy;
        copy->kind = k->kind;
        copy->resultFlag = k->resultFlag;
        copy->cand = k->cand;
    }
    for (LayoutNode* r = start; r != nullptr;) {
        LayoutNode* next = r->next;
        const bool last = r == end;
        LayoutTree::ReleaseChar(tree, r);
        if (last) break;
        r = next;
    }
    return true;
}

// Builds the word as a temporary line in a group of its own after the
// tree's first group; null (and nothing left behind) when the pool runs
// out.
LayoutNode* BuildTemporaryWordLine(LayoutTree* tree, const WordRecord& word) {
    LayoutNode* first = tree->firstGroup;
    LayoutNode* group =
        LayoutTree::InsertGroup(tree, first, first != nullptr ? first->next : nullptr, BoxRect{0, 0, 0, 0}, 0);
    if (group == nullptr) return nullptr;
    group->state = kGroupReadByModule;
    LayoutNode* temp = LayoutTree::InsertLine(tree, group, nullptr, nullptr, word.box, word.value);
    if (temp == nullptr) {
        LayoutTree::ReleaseGroup(tree, group);
        return nullptr;
    }
    LayoutNode* prev = nullptr;
    for (const LetterRecord* l = word.firstLetter; l != nullptr; l = l->next) {
        LayoutNode* c = LayoutTree::InsertChar(tree, temp, prev, nullptr, l->box, l->value);
        if (c == nullptr) {
            LayoutTree::ReleaseGroup(tree, group);
            return nullptr;
        }
        c->cand.count = 0;
        c->cand.codes[0] = 0;
        c->cand.dist[0] = 0;
        prev = c;
    }
    return temp;
}

// Reads one flagged word again and puts the accepted reading in the line.
void RereadWord(LayoutTree* tree, LayoutNode* line, const WordRecord& word, const BITMAPPTR& image,
                const RecogModeOptions& options, const CopyStore& store, int32_t lineLeft, int32_t lineRight) {
    LayoutNode* temp = BuildTemporaryWordLine(tree, word);
    if (temp == nullptr) return;
    LayoutNode* group = temp->parent;

    const int32_t leftBefore = temp->box.left, rightBefore = temp->box.right;
    const int32_t side = std::min(temp->box.right - temp->box.left + 1, temp->box.top - temp->box.bottom + 1);
    if (side >= kMinRereadSide) {
        temp->attr &= 0xFFFFu;
        RecogModeOptions english = options;
        english.language = kCodeEnglish;
        RecogLineByLangModule(english, tree, temp, options.classFlags, image);
    }

    // The right edge must not have moved in by more than two fifths and
    // less than all of the line's height.
    bool accept = true;
    int32_t newLeft = leftBefore;
    if (group->child != nullptr) {
        const BoxRect& b = group->child->box;
        const int32_t h = b.top - b.bottom;
        const int32_t d = rightBefore - b.right;
        if ((2 * h) / 5 < d && d < h) accept = false;
        newLeft = b.left;
    }

    for (LayoutNode* reread = group->child; reread != nullptr; reread = reread->next) {
        bool rejected = reread->child == nullptr;  // nothing read
        int32_t letters = 0;
        for (LayoutNode* k = reread->child; k != nullptr && !rejected;) {
            if (CountsAsLetter(k)) ++letters;
            if (store.saved() > 0) RestoreSavedCode(tree, reread, k, store);
            if (Code(k) == 0) {
                rejected = true;
                break;
            }
            if (k->cand.count == 0) k->cand.count = 1;
            k = k->next;
        }
        if (!rejected && letters <= 1 && accept) {
            const LayoutNode* last = reread->child;
            while (last->next != nullptr) last = last->next;
            const int32_t c = Code(last);
            const int32_t h = last->box.top - last->box.bottom, w = last->box.right - last->box.left;
            if (c != '%' && !(c == 'S' && newLeft != leftBefore)) {
                rejected = reread->box.left == lineLeft || reread->box.right == lineRight || c < '0' || c > '8' ||
                           (c == '1' && h < (9 * w) / 5) || w < kMinLoneDigitWidth;
            }
        }
        if (!rejected && accept) ReplaceSpanWith(tree, line, reread);
    }
    LayoutTree::ReleaseGroup(tree, group);
}

// False for a word without letters (one made of spaces only).
bool HasLetters(const WordRecord& word) {
    return word.firstLetter != nullptr;
}

}  // namespace

bool ReplaceLineSpan(LayoutTree* tree, LayoutNode* line, LayoutNode* newLine) {
    if (tree == nullptr || tree->firstGroup == nullptr || line == nullptr || line->child == nullptr) return false;
    for (LayoutNode* l = newLine; l != nullptr; l = l->next) {
        if (!ReplaceSpanWith(tree, line, l)) return false;
    }
    return true;
}

bool RereadArabicLineWords(LayoutNode* line, const BITMAPPTR& image, LayoutTree* tree,
                           const RecogModeOptions& options) {
    if (line == nullptr || tree == nullptr || line->child == nullptr) return true;
    size_t children = 0, spaces = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        ++children;
        if (Code(c) == kSpace) ++spaces;
    }
    LineWork work;
    if (!EndsOnMemoryShortage([&] {
            work.words.assign(spaces + 1, WordRecord{});
            work.letters.assign(children + 1, LetterRecord{});
        }))
        return false;
    if (!work.store.Reset(children + 1)) return false;

    const WordImage view = WordImageOf(image);
    const BoxRect unset{-2, -2, -2, -2};
    size_t wordIndex = 0, letterIndex = 0;
    WordRecord* word = &work.words[0];
    *word = WordRecord{unset, 0, 1, nullptr, nullptr};
    LetterRecord* letter = nullptr;
    BoxRect wordBox = unset;
    int16_t wordValue = 0;
    bool newWord = true;
    WordStatistics stats;
    CharNeighbours nb;

    // A letter record for the word (linked after the current letter).
    auto takeLetter = [&](const LayoutNode* n) {
        LetterRecord* l = &work.letters[letterIndex++];
        *l = LetterRecord{n->box, n->boxValue, letter, nullptr};
        if (letter != nullptr) {
            letter->next = l;
        } else {
            word->firstLetter = l;
        }
        letter = l;
        stats.letterCount += 1;
    };
    auto wordEndAt = [&](const LayoutNode* closing, const LayoutNode* n) {
        WordEnd end;
        end.closing = closing;
        end.c = Code(n);
        end.n = n->box;
        end.wordBox = wordBox;
        end.wordValue = wordValue;
        if (const LayoutNode* p = n->prev; p != nullptr) {
            end.pc = Code(p);
            end.p = p->box;
            if (const LayoutNode* p2 = p->prev; p2 != nullptr) {
                end.p2c = Code(p2);
                end.p2 = p2->box;
                end.p2Node = p2;
            }
        }
        return end;
    };

    for (LayoutNode* n = line->child; n != nullptr; n = n->next) {
        ReadCharNeighbours(n, line, &nb);
        ArabicCharacterStep(nb, &stats, &work.store);
        const bool space = Code(n) == kSpace;
        if (newWord) {
            // A word's first letter; a space that starts a word (a leading
            // space, a space after a space) is no letter of it.
            if (!space) takeLetter(n);
            wordBox = n->box;
            wordValue = n->boxValue;
            newWord = false;
        }
        if (n->prev != nullptr && space) {
            // A word without letters keeps its reading.
            if (HasLetters(*word)) {
                DecideWordReread(word, &work.store, word->firstLetter, view, stats, wordEndAt(n, n));
            } else {
                word->box = wordBox;
                word->value = wordValue;
            }
            WordRecord* next = &work.words[++wordIndex];
            *next = WordRecord{unset, 0, 1, nullptr, nullptr};
            word->next = next;
            word = next;
            letter = nullptr;
            newWord = true;
            stats = WordStatistics{};
        } else {
            GrowBox(&wordBox, n->box);
        }
        if (!newWord && n->next != nullptr && Code(n->next) != kSpace) takeLetter(n->next);
    }
    // The last word is assessed when it has more than two letters.
    if (!newWord && stats.letterCount > 2 && HasLetters(*word)) {
        const LayoutNode* last = line->child;
        while (last->next != nullptr) last = last->next;
        DecideWordReread(word, &work.store, word->firstLetter, view, stats, wordEndAt(nullptr, last));
    }

    const int32_t lineLeft = line->box.left, lineRight = line->box.right;
    for (const WordRecord* w = &work.words[0]; w != nullptr; w = w->next) {
        if (w->keep == 0 && HasLetters(*w)) RereadWord(tree, line, *w, image, options, work.store, lineLeft, lineRight);
    }
    return true;
}

void ArrangeArabicLine(LayoutNode* line, const BITMAPPTR& image, LayoutTree* tree, const RecogModeOptions& options) {
    ReverseLineChildren(line);
    RereadArabicLineWords(line, image, tree, options);
    MirrorBracketCodes(line);
    ReorderBidiRuns(line);
    ReverseLineChildren(line);
}

}  // namespace engine
