/*
 * Runs the stages that turn a tree of connected components into one main text line. Group removes
 * noise and edge pieces, merges overlapping boxes, builds and merges lines, selects the main line
 * and cleans its ends; the stages change the tree in place, and Group gives up when a check finds
 * it empty. Regroup starts from lines that already exist, so it only merges line pairs, drops
 * small lines and selects. Both copy the mode word first, since later stages read the copy.
 */
#include "pagelayout/scaneye/grouping_scan_eye.h"

#include <algorithm>

#include "base/image/noise_filter.h"

namespace engine {

// A null image gives zero for all dimensions, so the members are defined in that case too.
CGroupingScanEye::CGroupingScanEye(CHDBitmap* image)
    : bitmap(image),
      width(image != nullptr ? image->GetWidth() : 0),
      stride(image != nullptr ? image->GetStride() : 0),
      height(image != nullptr ? image->GetHeight() : 0),
      bitCount(image != nullptr ? image->GetBitCount() : 0) {}

bool CGroupingScanEye::Group(CCNodeTree* tree) {
    CRemoveNoiseFilter filter(bitmap);
    const bool arabic = languageWord == kScanEyeArabic;
    const bool thai = languageWord == kScanEyeThai;
    auto empty = [tree] { return CCNodeTree::IsEmpty(tree) != 0; };

    CopyModeWord();
    if (arabic) {
        RemoveNoiseArabic(tree);
    } else {
        filter.RemoveOutsizedChars(tree);
    }
    if (empty()) return false;
    // Arabic passes through two filters: FilterEdgeChars below also runs for it and estimates the
    // height again from what this one left.
    if (arabic) FilterEdgeCharsArabic(*this, tree);
    if (thai) {
        FilterEdgeCharsThai(*this, tree);
    } else {
        FilterEdgeChars(*this, tree);
    }
    if (empty()) return false;
    MergeOverlappingChars(tree);
    if (empty()) return false;
    FormAndMergeLines(tree, bitmap);
    if (empty()) return false;
    if (!arabic) {
        // Arabic has this step later, after its marks have been attached to their lines.
        MergeColumnRuns(tree);
        if (empty()) return false;
    }
    // Wide characters are split only if the mode word has a bit set outside 0xC0: 0x40 skips the
    // step, 0x41 runs it.
    if ((modeWord & ~0xC0) != 0) {
        SplitWideChars(*this, tree, bitmap);
        if (empty()) return false;
    }
    if (arabic) {
        RepeatMergePass([&] { return MergeLinePass(tree); });
        while (AttachArabicMarks(tree)) {
        }
        MergeColumnRuns(tree);
        if (empty()) return false;
    }
    if (arabic) {
        RemoveNoiseArabic(tree);
    } else {
        RemoveSmallLines(tree);
    }
    if (empty()) return false;
    if (arabic) {
        AssembleArabicLines(tree);
        SelectArabicMainLine(tree);
    } else {
        SelectMainLine(tree);
    }
    if (arabic) {
        CleanLineEndsArabic(*this, tree);
    } else if (thai) {
        CleanLineEndsThai(*this, tree);
    } else {
        CleanLineEnds(*this, tree);
    }
    return !empty();
}

bool CGroupingScanEye::Regroup(CCNodeTree* tree) {
    CopyModeWord();
    while (MergeLinePairs(tree) == 1) {
    }
    RemoveSmallLines(tree);
    if (CCNodeTree::IsEmpty(tree) != 0) return false;
    SelectRegroupMainLine(tree);
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    // The answer depends on whether a group is left, so a group without lines must go first.
    if (group != nullptr && group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
    return CCNodeTree::IsEmpty(tree) == 0;
}

namespace {

// The overlap box of two boxes and its area; false when they do not overlap
// by at least two pixels each way.
bool OverlapBox(BoxRect a, BoxRect b, BoxRect* o, int32_t* area) {
    // Rows count upward, so the overlap's top is the smaller top and its bottom the larger bottom.
    o->left = std::max(a.left, b.left);
    o->right = std::min(a.right, b.right);
    o->top = std::min(a.top, b.top);
    o->bottom = std::max(a.bottom, b.bottom);
    *area = (o->right - o->left + 1) * (o->top - o->bottom + 1);
    // The area alone is not enough: boxes apart in both directions give two negative sides, and -4
    // times -6 is a positive 24. The side tests reject them.
    return *area != 0 && o->left < o->right && o->bottom < o->top;
}

int32_t Area(const LayoutNode* n) {
    return BoxW(n) * BoxH(n);
}

}  // namespace

bool CGroupingScanEye::MergeOverlappingChars(CCNodeTree* tree) {
    bool merged = false;
    for (LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        group->mark = kGroupMarkMerged;
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            for (LayoutNode* r = line->child; r != nullptr; r = r->next) {
                LayoutNode* s = r->next;
                while (s != nullptr) {
                    BoxRect o;
                    int32_t area = 0;
                    bool merge = false;
                    if (OverlapBox(r->box, s->box, &o, &area)) {
                        if (languageWord == kScanEyeArabic) {
                            merge = ArabicCharsOverlap(r, s);
                        } else if (languageWord == kScanEyeKorean || languageWord == kScanEyeThai) {
                            // Korean and Thai need an overlap of at least a fifth of the smaller
                            // box: for areas 400 and 100, 20 pixels.
                            const int32_t smaller = Area(r) < Area(s) ? Area(r) : Area(s);
                            merge = 5 * area >= smaller;
                        } else {
                            merge = true;
                        }
                    }
                    if (!merge) {
                        s = s->next;
                        continue;
                    }
                    UniteNodeBox(r->box, s->box);
                    r->mark += s->mark;
                    CCNodeTree::ReleaseChar(tree, s);
                    merged = true;
                    // r has grown and may now reach characters it missed before, so the search
                    // starts again right after r.
                    s = r->next;
                }
            }
        }
    }
    return merged;
}

bool CGroupingScanEye::ArabicCharsOverlap(const LayoutNode* a, const LayoutNode* b) const {
    BoxRect o;
    int32_t area = 0;
    // The result is not needed, because MergeOverlappingChars calls this only for boxes that
    // passed the same test.
    OverlapBox(a->box, b->box, &o, &area);
    const int32_t smaller = std::min(Area(a), Area(b));
    const LayoutNode* taller = BoxH(a) > BoxH(b) ? a : b;
    const int32_t m = (taller->box.bottom + taller->box.top) >> 1;
    // The overlap must cover 80 percent of the smaller box and lie in the upper half of the taller
    // one, with a little slack. For a taller box spanning 10 to 50, m is 30 and the overlap's
    // bottom must be at least 28.
    return 10 * area >= 8 * smaller && o.bottom > m - 3;
}

bool CGroupingScanEye::RemoveSmallLines(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    while (group != nullptr) {
        LayoutNode* nextGroup = group->next;
        LayoutNode* line = group->child;
        while (line != nullptr) {
            LayoutNode* next = line->next;
            if (BoxH(line) < 10 || BoxW(line) < 10) CCNodeTree::ReleaseLine(tree, line);
            line = next;
        }
        if (group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
        group = nextGroup;
    }
    return true;
}

}  // namespace engine
