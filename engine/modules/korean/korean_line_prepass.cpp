/*
 * Raises the bottoms of over-tall character boxes in one line so that ink hanging below the
 * characters falls away, then removes small leftover boxes. PrepareLineBoxes copies the line's
 * child nodes into records; the refining steps change just each record's chosen band, and the
 * nodes are written near the end. Each step starts from the band the step before it left, so their
 * order matters. The typical height is measured twice, first from the raw boxes and then from what
 * they keep. Rows count upwards: a box's top is its larger row number, and band 0 is the lowest.
 */
#include "modules/korean/korean_line_prepass.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/ink_profile.h"
#include "base/memory_shortage.h"
#include "modules/cjk/cjk_char_image.h"

namespace engine::korean {
namespace {

namespace ink = cjk::ink;

int Width(const BoxRect& b) {
    return b.right - b.left + 1;
}
int Height(const BoxRect& b) {
    return std::abs(b.top - b.bottom) + 1;
}

// Integer mean of the values that pass; `none` when none does.
template <typename Values, typename Pass>
int MeanOf(const Values& values, Pass&& pass, int none) {
    long sum = 0, n = 0;
    for (int v : values) {
        if (!pass(v)) continue;
        sum += v;
        ++n;
    }
    return n > 0 ? static_cast<int>(sum / n) : none;
}

// Keeps the ink counting inside the bitmap. The edges are inclusive, so right and top must stay
// below the width and the row count; biHeight is negative for a top-down bitmap, hence the
// absolute value.
bool InsideImage(const BITMAPPTR& image, const BoxRect& box) {
    return box.left >= 0 && box.bottom >= 0 && box.left <= box.right && box.bottom <= box.top &&
           box.right < image.header->biWidth && box.top < std::abs(image.header->biHeight);
}

// The bands of a box taller than 3/4 of the typical height: cut at blank
// rows below three quarters of its height; a band whose remainder above is
// at most 3/4 of min(typical width, W) runs to the top. Each band trimmed to
// its ink. False when the row counts cannot be had (the box keeps no bands).
bool CutIntoBands(const BITMAPPTR& image, BoxBandRecord* r, int typWidth) {
    const BoxRect& box = r->box;
    const int h = Height(box), w = Width(box);
    std::vector<uint16_t> rows;
    // EndsOnMemoryShortage gives false when the allocation failed, so returning false here is the
    // no-memory case, and the record's band count is still what the caller set.
    if (!EndsOnMemoryShortage([&] { rows.assign(static_cast<size_t>(h), 0); })) return false;
    ink::CountInk(image, box, rows.data(), ink::kRows);
    // Example: a box 60 rows high and 40 wide, with a typical width of 32, gives 3 x 32 = 96. A
    // blank row at 36 leaves 24 rows above it, 4 x 24 = 96, so the band runs to the top; a blank
    // row at 35 leaves 25, which gives 100, and the cut is made.
    const int stopAbove = 3 * std::min(typWidth, w);  // x 4 against the remainder
    int count = 0;
    // Stores rows first to last, counted from the box's bottom, as the next band. The scan passes
    // the blank row that ended the run as last; trimming the band to its ink takes that row off
    // again.
    auto add = [&](int first, int last) {
        BoxRect band{box.left, static_cast<int16_t>(box.bottom + last), box.right,
                     static_cast<int16_t>(box.bottom + first)};
        TrimBoxToInk(image, &band);
        r->bands[count++] = ink::SegmentPiece{band, r->value};
    };
    int start = -1;
    int i = 0;
    for (; i < h && 4 * i < 3 * h; ++i) {
        if (rows[static_cast<size_t>(i)] > 0) {
            if (start < 0) {
                start = i;
                // The last band a box may have runs to its top.
                if (count == kMaxBoxBands - 1) break;
            }
        } else if (start >= 0) {
            if (4 * (h - i) <= stopAbove) break;
            add(start, i);
            start = -1;
        }
    }
    if (start < 0) {
        // The ink above the scanned rows is the top band.
        for (int j = i; j < h; ++j) {
            if (rows[static_cast<size_t>(j)] > 0) {
                start = j;
                break;
            }
        }
    }
    if (start >= 0) add(start, h - 1);
    if (count == 0) {
        r->bands[0] = ink::SegmentPiece{box, r->value};
        count = 1;
    }
    r->bandCount = static_cast<int16_t>(count);
    return true;
}

// The lowest band holding a component higher or wider than t; the top band
// when none does.
int16_t BandByComponents(const BITMAPPTR& image, const BoxBandRecord& r, int t) {
    std::vector<cjk::InkComponent> parts;
    // Without memory for the components band 0 is returned, which keeps the whole box.
    if (!EndsOnMemoryShortage([&] { parts = cjk::BuildComponentList(image, r.box); })) return 0;
    for (int b = 0; b < r.bandCount; ++b) {
        const BoxRect& band = r.bands[b].box;
        for (const cjk::InkComponent& c : parts) {
            // Components are in the node convention: top >= bottom.
            if (c.bottom < band.bottom || c.top > band.top) continue;
            if (c.top - c.bottom + 1 > t || c.right - c.left + 1 > t) return static_cast<int16_t>(b);
        }
    }
    return static_cast<int16_t>(r.bandCount - 1);
}

// With band 0 chosen nothing is cut, so the box's own bottom counts even if blank rows lie under
// its ink. ChosenBottom gives the trimmed band's bottom instead, so the two can differ for band 0.
int KeptBottom(const BoxBandRecord& r) {
    return r.chosenBand == 0 ? r.box.bottom : r.bands[r.chosenBand].box.bottom;
}
int KeptHeight(const BoxBandRecord& r) {
    return r.box.top - KeptBottom(r) + 1;
}
// The bottom of the chosen band (the reference's kept bottom).
int ChosenBottom(const BoxBandRecord& r) {
    return r.bands[r.chosenBand].box.bottom;
}
int ChosenKept(const BoxBandRecord& r) {
    return r.box.top - ChosenBottom(r) + 1;
}
const BoxRect& TopBand(const BoxBandRecord& r) {
    return r.bands[r.bandCount - 1].box;
}
bool TallThin(const BoxRect& b) {
    return 2 * Width(b) < Height(b);
}
// The top band is taller than 0.4 x typH and lies more than 0.6 of its
// height above the band under it.
bool RaisedTopBand(const BoxBandRecord& r, int typH) {
    if (r.bandCount < 2) return false;
    const BoxRect& top = TopBand(r);
    const BoxRect& under = r.bands[r.bandCount - 2].box;
    return 10 * Height(top) > 4 * typH && 10 * (top.bottom - under.top) > 6 * Height(top);
}

// Step 5: the chosen band moved up towards a kept height near the typical.
void RefineTowardsTypical(std::vector<BoxBandRecord>& recs, int typH) {
    for (size_t k = 0; k < recs.size(); ++k) {
        BoxBandRecord& r = recs[k];
        if (r.bandCount < 2 || r.chosenBand >= r.bandCount - 1) continue;
        const int kept = KeptHeight(r);
        const bool hasNext = k + 1 < recs.size();
        const bool raised = RaisedTopBand(r, typH);
        if (!(kept > typH || (10 * kept > 8 * typH && kept <= typH && hasNext && raised))) continue;
        int best = std::abs(kept - typH);
        int choice = r.chosenBand;
        for (int j = r.chosenBand + 1; j < r.bandCount; ++j) {
            const int dev = std::abs(r.box.top - r.bands[j].box.bottom + 1 - typH);
            // Strictly smaller, so a tie stays with the lower band and less ink is cut. With a
            // typical height of 30 and a box top at 60, a band bottom at 15 keeps 46 rows (16 off)
            // and one at 32 keeps 29 (1 off), so the second is chosen.
            if (dev < best) {
                best = dev;
                choice = j;
            }
        }
        if (choice != r.bandCount - 1 && raised && hasNext) {
            const BoxRect& top = TopBand(r);
            const BoxRect& under = r.bands[r.bandCount - 2].box;
            const BoxRect& next = TopBand(recs[k + 1]);
            // The next box ends in a tall thin stroke that reaches above this box's top band and
            // below the band under it. Beside such a stroke the top band is kept alone, provided
            // the stroke is less than 2.5 times as high as that band.
            if (TallThin(next) && next.top > top.top && next.bottom < top.bottom &&
                4 * Height(next) < 10 * Height(top) && next.bottom < under.bottom)
                choice = r.bandCount - 1;
        }
        r.chosenBand = static_cast<int16_t>(choice);
    }
}

// Step 6: a small dot under a thin stroke (an exclamation mark) is kept.
void KeepDotUnderStroke(const BITMAPPTR& image, std::vector<BoxBandRecord>& recs, int typH) {
    const int s = typH > 39 ? typH / 4 : 10;
    for (BoxBandRecord& r : recs) {
        if (r.bandCount != 2 || r.chosenBand != 1) continue;
        const BoxRect& low = r.bands[0].box;
        const BoxRect& up = r.bands[1].box;
        if (!(Width(low) < s && Height(low) < s && Width(low) - Height(low) < 4)) continue;
        // The dot is taken back if the whole box comes nearer the typical height than the stroke
        // alone. For a typical height of 40, a box of 41 with a stroke of 30 passes, as 1 < 10.
        if (!(std::abs(Height(r.box) - typH) < std::abs(Height(up) - typH))) continue;
        const int overlap = std::min(up.right, low.right) - std::max(up.left, low.left) + 1;
        const int narrower = std::min(Width(up), Width(low));
        const bool thin = 35 * Width(up) < 10 * Height(up) && 2 * overlap >= narrower;
        const int centreGap = std::abs((up.left + up.right) - (low.left + low.right));  // x 2
        const bool bent = 125 * Width(up) < 100 * Height(up) && centreGap < 2 * (up.right - low.right);
        if (!thin && !bent) continue;
        // IsStrokeLike gives -1 when memory runs out, so testing for more than 0 leaves the dot
        // cut off in that case.
        if (IsStrokeLike(image, up) > 0) r.chosenBand = 0;
    }
}

// Step 7: the chosen band moved by one against a neighbour of typical height.
void RefineAgainstNeighbours(std::vector<BoxBandRecord>& recs, int typH) {
    const int n = static_cast<int>(recs.size());
    auto inRange = [typH](const BoxBandRecord& q) {
        const int kr = ChosenKept(q);
        return 10 * kr > 9 * typH && 10 * kr < 15 * typH;
    };
    // Records change as the loop goes: a reference to the left already has its final band, while
    // one to the right still has the band the earlier steps gave it.
    for (int k = 0; k < n; ++k) {
        BoxBandRecord& r = recs[static_cast<size_t>(k)];
        if (r.bandCount < 2) continue;
        int ref = -1;
        if (k > 0 && inRange(recs[static_cast<size_t>(k - 1)])) {
            ref = k - 1;
        } else if (k + 1 < n && inRange(recs[static_cast<size_t>(k + 1)])) {
            ref = k + 1;
        } else if (k > 1 && r.box.left - recs[static_cast<size_t>(k - 2)].box.right < typH &&
                   inRange(recs[static_cast<size_t>(k - 2)])) {
            ref = k - 2;
        } else if (k + 2 < n && recs[static_cast<size_t>(k + 2)].box.left - r.box.right < typH &&
                   inRange(recs[static_cast<size_t>(k + 2)])) {
            ref = k + 2;
        }
        if (ref < 0) continue;
        const BoxBandRecord& R = recs[static_cast<size_t>(ref)];
        const int rBottom = ChosenBottom(R), kr = ChosenKept(R);
        const int c = r.chosenBand;
        const int kept = KeptHeight(r);
        if (kept < typH && c > 0) {
            const BoxRect& under = r.bands[c - 1].box;
            if (std::abs(under.bottom - rBottom) <= 3 && 5 * Height(under) > typH &&
                5 * (r.bands[c].box.bottom - under.top) < typH)
                r.chosenBand = static_cast<int16_t>(c - 1);
        } else if (kept > typH && c + 1 < r.bandCount) {
            const BoxRect& above = r.bands[c + 1].box;
            const int cutKeeps = r.box.top - above.bottom + 1;
            // Moves up if more than half the typical height remains and the upper band's bottom
            // lies nearer the reference's than the present one does. With a reference bottom of 20
            // and bands starting at 8 and 25, 5 < 12, so the lower band is cut.
            if (2 * cutKeeps > typH && above.bottom - rBottom < rBottom - r.bands[c].box.bottom) {
                r.chosenBand = static_cast<int16_t>(c + 1);
                continue;
            }
            const bool nextRef = ref == k + 1;
            const bool twoAfter = ref == k + 2 && TopBand(recs[static_cast<size_t>(k + 1)]).top < rBottom &&
                                  10 * (R.box.right - r.box.left) < 12 * typH;
            if (!nextRef && !twoAfter) continue;
            if (2 * Width(R.box) < kr && above.top < R.box.top && above.bottom > rBottom &&
                4 * kr < 10 * Height(above) && r.bands[c].box.bottom < rBottom)
                r.chosenBand = static_cast<int16_t>(c + 1);
        }
    }
}

// Step 9: small specks under their neighbours' baseline are released.
void ReleaseSpecks(LayoutTree* tree, LayoutNode* lineNode, int typH) {
    // Boxes less high than t are candidates, and v is the depth below a neighbour up to which a
    // mark may still be kept for its spacing. A typical height of 40 gives t = 12 and v = 5; 48
    // gives t = 14 and v = 6.
    const int t = 3 * typH > 109 ? 3 * typH / 10 : 10;
    const int v = typH > 47 ? typH / 8 : 5;
    // A reference: the neighbour, or the one beyond it when the neighbour is
    // small; none when that one is small too or more than typH away.
    auto reference = [typH](LayoutNode* s, bool left) -> LayoutNode* {
        LayoutNode* q = left ? s->prev : s->next;
        if (q == nullptr) return nullptr;
        if (10 * Height(q->box) > 4 * typH) return q;
        q = left ? q->prev : q->next;
        if (q == nullptr || 10 * Height(q->box) <= 4 * typH) return nullptr;
        const int away = left ? s->box.left - q->box.right : q->box.left - s->box.right;
        return away > typH ? nullptr : q;
    };
    auto gap = [](const LayoutNode* a, const LayoutNode* b) {
        // Horizontal distance between the two boxes (0 when they overlap).
        return std::max(0, std::max(a->box.left - b->box.right, b->box.left - a->box.right) - 1);
    };
    for (LayoutNode* s = lineNode->child; s != nullptr;) {
        // Fetched first, because s must not be read once it is released.
        LayoutNode* next = s->next;
        const int hs = Height(s->box);
        LayoutNode* q = hs < t ? reference(s, true) : nullptr;
        if (q == nullptr) {
            s = next;
            continue;
        }
        LayoutNode* p = reference(s, false);
        const bool belowQ = s->box.top < q->box.bottom;
        const bool wide = 2 * Width(s->box) > 3 * hs && Width(s->box) > hs + 3;
        bool release;
        if ((belowQ && q->box.bottom - s->box.top > v) || wide) {
            release = true;
        } else if (p != nullptr && belowQ && s->box.top < p->box.bottom &&
                   !(gap(s, q) <= gap(s, p) || p->box.bottom - s->box.top <= v)) {
            release = true;
        } else {
            // A mark just under its left neighbour, such as a full stop, stays when there is no
            // right reference, or when the right gap is over 3 and the left gap is at most two
            // thirds of it. Gaps of 2 and 10 keep it (6 <= 20); 8 and 10 release it (24 > 20).
            release = belowQ && !(p == nullptr || (gap(s, p) > 3 && 3 * gap(s, q) <= 2 * gap(s, p)));
        }
        if (release) LayoutTree::ReleaseChar(tree, s);
        s = next;
    }
}

}  // namespace

// Each mean is narrowed by the one before it, so marks and joined boxes pull it less. Heights 30,
// 32, 34, 12 and 5 give b = 108 / 4 = 27; 2 x 12 is not above 27, so the typical height is 96 / 3
// = 32. A null or empty line gives height 1, width 0 and result 0.
int MeasureLineBoxSizes(const LayoutNode* lineNode, uint16_t* typWidth, uint16_t* typHeight) {
    std::vector<int> widths, heights;
    for (const LayoutNode* c = lineNode != nullptr ? lineNode->child : nullptr; c != nullptr; c = c->next) {
        widths.push_back(Width(c->box));
        heights.push_back(Height(c->box));
    }
    const int b = MeanOf(
        heights, [](int h) { return h >= 11; }, 1);
    const int typH = MeanOf(
        heights, [b](int h) { return 2 * h > b && h < 3 * b; }, b);
    const int f = MeanOf(
        widths, [typH](int w) { return 4 * w > typH && w < 2 * typH; }, 3 * typH / 4);
    const int typW = MeanOf(
        widths, [b, f](int w) { return 3 * w > 2 * f && 3 * w < 5 * b && w < 2 * f; }, 3 * typH / 4);
    if (typWidth != nullptr) *typWidth = static_cast<uint16_t>(typW);
    if (typHeight != nullptr) *typHeight = static_cast<uint16_t>(typH);
    long sum = 0, n = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (4 * heights[i] <= typH) continue;
        sum += widths[i];
        ++n;
    }
    return n > 0 && 10 * (sum / n) > 13 * b ? 1 : 0;
}

// Takes the larger of two means: t over all kept heights near the average, and m over upright
// boxes that keep their top band. The result is therefore not below t. With no records the
// caller's value stays as it was.
void EstimateKeptHeight(const BoxBandRecord* records, int count, uint16_t* typHeight) {
    if (records == nullptr || typHeight == nullptr || count <= 0) return;
    std::vector<int> kept;
    for (int i = 0; i < count; ++i) kept.push_back(KeptHeight(records[i]));
    const int f = MeanOf(
        kept, [](int k) { return k > 20; }, 1);
    const int t = MeanOf(
        kept, [f](int k) { return 2 * k > f && k < 2 * f; }, f);
    long sum = 0, n = 0;
    for (int i = 0; i < count; ++i) {
        const BoxBandRecord& r = records[i];
        const int k = kept[static_cast<size_t>(i)];
        if (r.chosenBand != r.bandCount - 1) continue;
        if (!(10 * k > 11 * Width(r.box) && 10 * k > 8 * f && 2 * k < 3 * f)) continue;
        if (i + 1 < count) {
            const BoxRect& nt = TopBand(records[i + 1]);
            if (TallThin(nt) && 2 * Height(nt) < 3 * f && nt.top > r.box.top && nt.bottom < KeptBottom(r)) continue;
        }
        sum += k;
        ++n;
    }
    const int m = n > 0 ? static_cast<int>(sum / n) : 0;
    *typHeight = static_cast<uint16_t>(m > t ? m : t);
}

// The proportions choose the test: at height 30, width 8 is tried as a thin stroke (56 < 60),
// width 20 as a bent one (100 < 120), and width 25 is neither (125).
int IsStrokeLike(const BITMAPPTR& image, const BoxRect& box) {
    const int w = Width(box), h = Height(box);
    int type = 0;
    if (7 * w < 2 * h) {
        type = 1;
    } else if (5 * w < 4 * h) {
        type = 2;
    } else {
        return 0;
    }
    std::vector<int16_t> values;
    if (!EndsOnMemoryShortage([&] { values.assign(3 * static_cast<size_t>(h), 0); })) return -1;
    ink::MeasureInkExtents(image, box, values.data(), ink::kRows);
    const int16_t* last = values.data() + h;
    const int16_t* first = values.data() + 2 * h;
    if (type == 1) {
        for (int y = 0; y + 1 < h; ++y) {
            if (std::abs(last[y + 1] - last[y]) > 4 || std::abs(first[y + 1] - first[y]) > 4) return 0;
        }
        return 1;
    }
    for (int y = 1; y + 1 <= h - 3; ++y) {
        if (std::abs(last[y + 1] - last[y]) > 2) return 0;
    }
    for (int y = 1; y < h; ++y) {
        // The first row where this edge falls by more than 4 decides: from there to row h - 2 it
        // must move by less than 3 a row, otherwise the box is no stroke. Without such a jump the
        // answer is 0 as well.
        if (first[y] >= first[y - 1] - 4) continue;
        for (int z = y; z + 1 <= h - 2; ++z) {
            if (std::abs(first[z + 1] - first[z]) >= 3) return 0;
        }
        return 2;
    }
    return 0;
}

void PrepareLineBoxes(const BITMAPPTR* lineImage, LayoutTree* tree, LayoutNode* lineNode) {
    if (lineImage == nullptr || lineImage->header == nullptr || lineImage->bits == nullptr || lineNode == nullptr)
        return;
    const BITMAPPTR& image = *lineImage;
    if (image.header->biBitCount != 1 || image.header->biWidth <= 0) return;
    if (std::abs(image.header->biHeight) > kMaxPreparedLineRows) return;
    uint16_t typW = 0, typH = 0;
    MeasureLineBoxSizes(lineNode, &typW, &typH);
    std::vector<BoxBandRecord> recs;
    const bool held = EndsOnMemoryShortage([&] {
        for (LayoutNode* c = lineNode->child; c != nullptr; c = c->next) {
            BoxBandRecord r;
            r.node = c;
            r.box = c->box;
            r.value = c->boxValue;
            recs.push_back(r);
        }
    });
    if (!held || recs.empty()) return;

    // Bands, and the lowest band with a sizeable component.
    const int smaller = std::min<int>(typH, typW);
    const int compLimit = 4 * smaller > 109 ? 4 * smaller / 10 : 10;
    for (BoxBandRecord& r : recs) {
        r.bands[0] = ink::SegmentPiece{r.box, r.value};
        r.bandCount = 1;
        r.chosenBand = 0;
        // Boxes outside the image are not cut.
        if (4 * Height(r.box) <= 3 * typH || !InsideImage(image, r.box)) continue;
        // Zero marks a box whose rows could not be counted. The next loop turns it back into one
        // whole band, which must happen before anything reads bands[bandCount - 1].
        if (!CutIntoBands(image, &r, typW)) r.bandCount = 0;
        if (r.bandCount > 1) r.chosenBand = BandByComponents(image, r, compLimit);
    }
    // A box whose row counts failed is not cut.
    for (BoxBandRecord& r : recs) {
        if (r.bandCount == 0) {
            r.bands[0] = ink::SegmentPiece{r.box, r.value};
            r.bandCount = 1;
        }
    }

    // Replaces the height measured from the uncut boxes, which ink under the characters can
    // inflate. The steps below work with the new value.
    EstimateKeptHeight(recs.data(), static_cast<int>(recs.size()), &typH);
    const int h = typH;
    RefineTowardsTypical(recs, h);
    KeepDotUnderStroke(image, recs, h);
    RefineAgainstNeighbours(recs, h);

    for (BoxBandRecord& r : recs) {
        if (r.bandCount < 2) continue;
        BoxRect box = r.box;
        box.bottom = r.bands[r.chosenBand].box.bottom;
        TrimBoxToInk(image, &box);
        r.node->box = box;
    }
    // Comes after the boxes are written back, since it compares the raised bottoms in the nodes.
    // The records may point to released nodes from here on.
    ReleaseSpecks(tree, lineNode, h);
}

}  // namespace engine::korean
