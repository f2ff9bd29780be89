#include "barcode/grey_scan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/memory_shortage.h"

namespace engine::barcode {
namespace {

// Scan lines per direction, spread over the picture from its middle out.
constexpr int kLinesPerDirection = 24;
// The unsharp mask subtracts the line blurred this many times by a
// nine-sample binomial (a spread of two samples each), about a pixel in all.
constexpr int kSharpenPasses = 2;
// Half width of the window of the local darkest and lightest values, in
// samples of the line drawn at twice its length.
constexpr int kLocalReach = 24;
// A line needs this many runs to hold the shortest symbol.
constexpr int kLeastRuns = 23;
// Cuts: light runs at least this many times the line's narrow width; the
// widest few of them.
constexpr double kCutFactor = 3.5;
constexpr int kMostCuts = 10;
// Runs each side whose mean measures a run's local module width.
constexpr int kLocalRuns = 8;
// A trend of the module width along a stretch is taken out only when the
// widths change by this part of the mean from the middle to an end.
constexpr double kTrendLeast = 0.05;
// A quiet zone: a light run of this many narrow widths at least.
constexpr double kQuietFactor = 5.0;
// A dark run no deeper than this part of a stretch's median bar is a speck
// in the paper of its quiet zone.
constexpr float kSpeckDepth = 0.25f;
// Narrow widths (in samples, two a pixel) of symbols of one and a half
// pixels a module or less, in a stretch whose runs are all within
// kDenseFactor narrow widths and whose typical run reaches kFineDepth grey
// levels beyond the threshold (the grain of a photograph's paper makes fine
// runs of a few levels only).
constexpr int kFineNarrow = 3;
// The same for symbols of two and a half pixels a module or less, which a
// blur may have merged.
constexpr int kFairlyFineNarrow = 5;
constexpr int kDenseFactor = 6;
constexpr float kFineDepth = 12;
// Neighbouring lines of one direction (within two spacings) that cross
// dense stretches of about the same number of runs, quiet on both sides, for
// the picture to hold barcode-like runs: bars are tall, marks and letters
// short.
constexpr int kRecurringLines = 3;
constexpr int kRecurringSlack = 2;
// In pictures of at most this many pixels, which the later readings read in
// a few milliseconds, a fine stretch on one line is enough: bars of a pixel
// crossed at a slant break up differently from line to line.
constexpr int64_t kSmallPicture = int64_t{1} << 16;
// Runs of two lines are the same where kEdgeShare of their edges lie within
// kEdgeSlack narrow widths (of two samples at least) of each other.
constexpr double kEdgeSlack = 0.75;
constexpr double kEdgeShare = 0.8;
// An EAN or UPC add-on: its runs (two digits) and the widest gap before it,
// in narrow widths.
constexpr int kAddOnRuns = 13;
constexpr int kAddOnGap = 12;
// A stretch is offered to the decoders only when none of its runs is wider
// than this many narrow widths (no symbology has elements wider than four
// modules, which blur stretches a little).
constexpr int kDecodedSpread = 8;
// Agreeing lines a reading needs: codes with a check character, and codes
// without one or with a weak one.
constexpr int kCheckedVotes = 2;
constexpr int kUncheckedVotes = 3;

struct Candidate {
    RunListReading reading;
    int votes = 0;
    int lastLine = -1;
    // Some vote covered every run of its stretch, or the code carries no
    // add-on.
    bool whole = false;
    // Some vote's stretch had a quiet zone on both sides.
    bool bothQuiet = false;
};

// EAN and UPC symbols may carry an add-on that a reading digit by digit
// leaves out.
bool CarriesAddOns(BarcodeKind kind) {
    return kind == BarcodeKind::kEan13 || kind == BarcodeKind::kUpcA || kind == BarcodeKind::kEan8 ||
           kind == BarcodeKind::kUpcE;
}

int VotesNeeded(const RunListReading& r) {
    const bool strong =
        !r.unchecked && !r.weakCheck && r.kind != BarcodeKind::kCode39 && r.kind != BarcodeKind::kCodabar;
    return strong ? kCheckedVotes : kUncheckedVotes;
}

class LineReader {
public:
    // smallPicture: the picture is small enough (kSmallPicture) for one
    // line's fine stretch to count without a neighbour's.
    LineReader(int mode, bool smallPicture, std::vector<Candidate>* candidates)
        : m_mode(mode), m_smallPicture(smallPicture), m_candidates(candidates) {}

    // Whether some line had a stretch fine enough for a symbol of one and a
    // half pixels a module or less.
    bool SawFine() const { return m_sawFine; }
    bool SawFairlyFine() const { return m_sawFairlyFine; }
    // Whether lines crossed dense stretches of one run count again and again.
    bool SawRecurring() const { return m_recurring; }
    // Whether some stretch read as a code, a vote or not.
    bool SawReading() const { return m_sawReading; }

    // Where the line lies: a row (y = at) or a column (x = at), and the
    // spacing of the lines.
    struct Place {
        bool column;
        int at, step;
    };

    // Reads one line of `n` grey samples; `line` numbers it for the vote.
    void Read(const float* samples, int n, int line, Place place) {
        if (n < 8) return;
        Prepare(samples, n);
        if (!Binarise()) return;
        ExtractRuns();
        if (static_cast<int>(m_runs.size()) < kLeastRuns) return;
        FindCuts();

        // Stretches between two cuts of which one at least is a quiet zone
        // (or the line's end), longest first; the first whose vote leaves no
        // add-on out ends the line.
        const int boundaries = static_cast<int>(m_cuts.size());
        m_windows.clear();
        for (int a = 0; a + 1 < boundaries; ++a)
            for (int b = a + 1; b < boundaries; ++b) {
                const int first = m_cuts[a] + 1, last = m_cuts[b] - 1;
                const int count = last - first + 1;
                if (count < kLeastRuns || count > kMaxRuns) continue;
                const Quiet quiet = QuietSides(first, last);
                if (!quiet.before && !quiet.after) continue;
                m_windows.push_back({first, count, quiet});
                const bool bothQuiet = quiet.before && quiet.after;
                if ((bothQuiet || quiet.narrow <= kFairlyFineNarrow) && IsDense(first, count, quiet.narrow) &&
                    IsDeep(first, count))
                    Sight(first, count, quiet, place);
            }
        std::stable_sort(m_windows.begin(), m_windows.end(),
                         [](const Window& x, const Window& y) { return x.count > y.count; });
        for (const Window& w : m_windows) {
            if (!IsDense(w.first, w.count, w.quiet.narrow, kDecodedSpread)) continue;
            m_stretchRead = m_wholeVote = false;
            m_addOnBeside = AddOnBeside(w.first, w.count, w.quiet.narrow);
            const bool voted =
                Offer(m_runs.data() + w.first, w.count, line, w.quiet) || OfferLocal(w.first, w.count, line, w.quiet) ||
                OfferTrend(w.first, w.count, line, w.quiet) || OfferSpread(w.first, w.count, line, w.quiet);
            if (m_stretchRead) Mark(w.first, w.count, place);
            // A vote that left runs of its stretch out (perhaps an add-on)
            // lets the shorter stretches try for one that does not.
            if (voted && m_wholeVote) return;
        }
    }

    // The box of the stretches that read as a code or were fine, in pixels;
    // empty (right < left) when there is none.
    const GreyScanBox& Box() const { return m_box; }

private:
    struct Quiet {
        bool before, after;
        int narrow;  // the stretch's narrow width
    };
    struct Window {
        int first, count;
        Quiet quiet;
    };

    // Whether the stretch has a quiet zone before and after it: light of at
    // least kQuietFactor times its narrow width, or the line's end. Specks
    // of grain or shading in the paper (dark runs far shallower than the
    // stretch's bars) count as paper.
    Quiet QuietSides(int first, int last) {
        m_sorted.assign(m_runs.begin() + first, m_runs.begin() + last + 1);
        const size_t quarter = m_sorted.size() / 4;
        std::nth_element(m_sorted.begin(), m_sorted.begin() + quarter, m_sorted.end());
        const double narrow = m_sorted[quarter];
        const double quiet = kQuietFactor * narrow;
        const int count = static_cast<int>(m_runs.size());
        // Light from the run next to the stretch outward, over specks; the
        // stretch's median bar depth only where the first light run is not
        // enough alone.
        float speck = -1;
        const auto quietFrom = [&](int i, int step) {
            if (i < 0 || i >= count || m_runs[i] >= quiet) return true;
            if (speck < 0) speck = SpeckDepth(first, last);
            double light = 0;
            for (; i >= 0 && i < count; i += step) {
                if (i % 2 == 0 && m_depth[i] >= speck) return light >= quiet;
                light += m_runs[i];
            }
            return true;
        };
        return {quietFrom(first - 1, -1), quietFrom(last + 1, 1), static_cast<int>(narrow)};
    }

    // The depth below which a dark run beside the stretch is a speck.
    float SpeckDepth(int first, int last) {
        m_depths.clear();
        for (int i = first; i <= last; i += 2) m_depths.push_back(m_depth[i]);
        std::nth_element(m_depths.begin(), m_depths.begin() + m_depths.size() / 2, m_depths.end());
        return m_depths[m_depths.size() / 2] * kSpeckDepth;
    }

    // A stretch of bars: none of its runs wider than kDenseFactor narrow
    // widths (text and noise leave wide gaps between their marks).
    bool IsDense(int first, int count, int narrow, int factor = kDenseFactor) const {
        for (int i = first; i < first + count; ++i)
            if (m_runs[i] > factor * narrow) return false;
        return true;
    }

    // Whether an add-on may stand beside the stretch: enough runs for one
    // after a gap of at most kAddOnGap narrow widths, on either side.
    bool AddOnBeside(int first, int count, int narrow) const {
        const int total = static_cast<int>(m_runs.size()), last = first + count - 1;
        const bool after = last + 1 + kAddOnRuns < total && m_runs[last + 1] <= kAddOnGap * narrow;
        const bool before = first - 1 - kAddOnRuns >= 0 && m_runs[first - 1] <= kAddOnGap * narrow;
        return after || before;
    }

    // A stretch that looks like a symbol's: dense, contrasted, and either
    // fine or quiet on both sides. It counts where lines of the same
    // direction cross the same runs nearby (bars are tall; letters, marks
    // and grain are short): a fine one on one neighbouring line (fine runs
    // are what the enlarged readings are for), one quiet on both sides on
    // kRecurringLines lines in all.
    void Sight(int first, int count, Quiet quiet, Place place) {
        Sighting seen{place.column,
                      place.at,
                      quiet.narrow <= kFineNarrow,
                      quiet.narrow <= kFairlyFineNarrow,
                      quiet.before && quiet.after,
                      m_runStart[first] / 2,
                      (m_runStart[first + count - 1] + m_runs[first + count - 1]) / 2,
                      quiet.narrow,
                      std::vector<int32_t>(m_runs.begin() + first, m_runs.begin() + first + count)};
        int recurring = 0;
        if (m_smallPicture && seen.fairlyFine) {
            m_sawFine = m_sawFine || seen.fine;
            m_sawFairlyFine = true;
            MarkSpan(seen.begin, seen.end, place);
        }
        for (Sighting& other : m_sightings) {
            if (other.column != seen.column || other.at == seen.at || std::abs(other.at - seen.at) > 2 * place.step ||
                !SameRuns(other, seen))
                continue;
            if (seen.fairlyFine && other.fairlyFine) {
                m_sawFine = m_sawFine || (seen.fine && other.fine);
                m_sawFairlyFine = true;
                MarkSpan(other.begin, other.end, {other.column, other.at, place.step});
                MarkSpan(seen.begin, seen.end, place);
            }
            if (seen.bothQuiet && other.bothQuiet && ++recurring + 1 >= kRecurringLines && !m_recurring) {
                m_recurring = true;
                MarkSpan(seen.begin, seen.end, place);
            }
        }
        m_sightings.push_back(std::move(seen));
    }

    struct Sighting {
        bool column;
        int at;
        bool fine, fairlyFine, bothQuiet;
        int begin, end;  // pixels along the line
        int narrow;
        std::vector<int32_t> runs;
    };

    // Whether two lines crossed the same runs: about as many, and the edges
    // of one (as parts of its stretch's length, so that a slant or a change
    // of scale between the lines does not matter) within kEdgeSlack narrow
    // widths of the other's, in order and of the same kind (bar to space or
    // space to bar), for kEdgeShare of them; a pair of runs merged or split
    // on one line leaves the others in step.
    static bool SameRuns(const Sighting& a, const Sighting& b) {
        const int na = static_cast<int>(a.runs.size()), nb = static_cast<int>(b.runs.size());
        if (std::abs(na - nb) > kRecurringSlack) return false;
        double ta = 0, tb = 0;
        for (const int32_t w : a.runs) ta += w;
        for (const int32_t w : b.runs) tb += w;
        const double slack = kEdgeSlack * std::max(std::max(a.narrow, 2) / ta, std::max(b.narrow, 2) / tb);
        int i = 1, j = 1, matched = 0;
        double ea = a.runs[0] / ta, eb = b.runs[0] / tb;
        while (i < na && j < nb) {
            if (std::fabs(ea - eb) <= slack && i % 2 == j % 2) {
                ++matched;
                ea += a.runs[i++] / ta;
                eb += b.runs[j++] / tb;
            } else if (ea < eb) {
                ea += a.runs[i++] / ta;
            } else {
                eb += b.runs[j++] / tb;
            }
        }
        return matched >= kEdgeShare * (std::min(na, nb) - 1);
    }

    // Adds the stretch, a margin along the line and a reach across it, to
    // the box.
    void Mark(int first, int count, Place place) {
        MarkSpan(m_runStart[first] / 2, (m_runStart[first + count - 1] + m_runs[first + count - 1]) / 2, place);
    }
    // The same for the pixels from begin to end along the line.
    void MarkSpan(int begin, int end, Place place) {
        const int margin = (end - begin) / 4 + 4;
        const int along0 = begin - margin, along1 = end + margin;
        // Bars are rarely shorter than half the symbol is long.
        const int reach = std::max(place.step, (end - begin) / 2);
        const int across0 = place.at - reach, across1 = place.at + reach;
        const GreyScanBox box = place.column ? GreyScanBox{across0, along0, across1, along1}
                                             : GreyScanBox{along0, across0, along1, across1};
        if (m_box.right < m_box.left) {
            m_box = box;
            return;
        }
        m_box = {std::min(m_box.left, box.left), std::min(m_box.top, box.top), std::max(m_box.right, box.right),
                 std::max(m_box.bottom, box.bottom)};
    }

    // Whether the stretch's median run reaches kFineDepth beyond the
    // threshold.
    bool IsDeep(int first, int count) {
        m_depths.assign(m_depth.begin() + first, m_depth.begin() + first + count);
        std::nth_element(m_depths.begin(), m_depths.begin() + count / 2, m_depths.end());
        return m_depths[count / 2] >= kFineDepth;
    }

    // Three rows' mean drawn at twice its length (every other sample halfway
    // between two), then an unsharp mask: the line plus its difference from
    // a blurred copy, giving back the edges that defocus softened.
    void Prepare(const float* samples, int n) {
        const int m = 2 * n - 1;
        m_line.resize(m);
        for (int i = 0; i < n; ++i) {
            m_line[2 * i] = samples[i];
            if (i + 1 < n) m_line[2 * i + 1] = (samples[i] + samples[i + 1]) / 2;
        }
        static constexpr float kBinomial[9] = {1, 8, 28, 56, 70, 56, 28, 8, 1};
        m_blurred.assign(m_line.begin(), m_line.end());
        // The ends repeated four samples outward, so that the taps need no
        // bounds.
        m_scratch.resize(m + 8);
        for (int pass = 0; pass < kSharpenPasses; ++pass) {
            std::fill_n(m_scratch.begin(), 4, m_blurred.front());
            std::copy(m_blurred.begin(), m_blurred.end(), m_scratch.begin() + 4);
            std::fill_n(m_scratch.begin() + 4 + m, 4, m_blurred.back());
            const float* padded = m_scratch.data();
            for (int i = 0; i < m; ++i) {
                float sum = 0;
                for (int k = 0; k < 9; ++k) sum += kBinomial[k] * padded[i + k];
                m_blurred[i] = sum / 256;
            }
        }
        m_plain.assign(m_line.begin(), m_line.end());
        for (int i = 0; i < m; ++i) m_line[i] += m_line[i] - m_blurred[i];
    }

    // Dark where the line is below the midpoint of its local darkest and
    // lightest values; where the local range is too small to tell (inside a
    // wide space or quiet zone) the midpoint comes from the nearest places
    // that have one. The range is judged on the line before sharpening: the
    // overshoot the sharpening leaves beside a bar's edge is no contrast,
    // and a midpoint from it would make the flat paper beyond look dark.
    bool Binarise() {
        const int m = static_cast<int>(m_line.size());
        const auto [low, high] = std::minmax_element(m_plain.begin(), m_plain.end());
        const float least = std::max(12.0f, 0.12f * (*high - *low));
        m_threshold.assign(m, -1);
        SlidingRange(m_line, &m_low, &m_high);
        SlidingRange(m_plain, &m_plainLow, &m_plainHigh);
        int valid = 0;
        for (int i = 0; i < m; ++i) {
            if (m_plainHigh[i] - m_plainLow[i] >= least) {
                m_threshold[i] = (m_low[i] + m_high[i]) / 2;
                ++valid;
            }
        }
        if (valid == 0) return false;
        int previous = -1;
        for (int i = 0; i < m; ++i) {
            if (m_threshold[i] < 0) continue;
            if (previous < 0) {
                for (int k = 0; k < i; ++k) m_threshold[k] = m_threshold[i];
            } else {
                for (int k = previous + 1; k < i; ++k)
                    m_threshold[k] = m_threshold[previous] +
                                     (m_threshold[i] - m_threshold[previous]) * (k - previous) / (i - previous);
            }
            previous = i;
        }
        for (int k = previous + 1; k < m; ++k) m_threshold[k] = m_threshold[previous];
        return true;
    }

    // The least and greatest of v within kLocalReach samples of each sample,
    // in three passes whatever the reach: the line is cut into blocks of the
    // window's length, and a window, which spans two blocks at most, takes
    // the extreme of the suffix of the one and the prefix of the other.
    void SlidingRange(const std::vector<float>& v, std::vector<float>* low, std::vector<float>* high) {
        const int m = static_cast<int>(v.size()), w = 2 * kLocalReach + 1, padded = m + 2 * kLocalReach;
        const auto at = [&](int p, float outside) {
            return p < kLocalReach || p >= kLocalReach + m ? outside : v[p - kLocalReach];
        };
        constexpr float kFar = 1e30f;
        m_prefixLow.resize(padded);
        m_prefixHigh.resize(padded);
        m_suffixLow.resize(padded);
        m_suffixHigh.resize(padded);
        for (int p = 0; p < padded; ++p) {
            const bool start = p % w == 0;
            m_prefixLow[p] = start ? at(p, kFar) : std::min(m_prefixLow[p - 1], at(p, kFar));
            m_prefixHigh[p] = start ? at(p, -kFar) : std::max(m_prefixHigh[p - 1], at(p, -kFar));
        }
        for (int p = padded - 1; p >= 0; --p) {
            const bool end = p % w == w - 1 || p == padded - 1;
            m_suffixLow[p] = end ? at(p, kFar) : std::min(m_suffixLow[p + 1], at(p, kFar));
            m_suffixHigh[p] = end ? at(p, -kFar) : std::max(m_suffixHigh[p + 1], at(p, -kFar));
        }
        low->resize(m);
        high->resize(m);
        for (int i = 0; i < m; ++i) {
            (*low)[i] = std::min(m_suffixLow[i], m_prefixLow[i + w - 1]);
            (*high)[i] = std::max(m_suffixHigh[i], m_prefixHigh[i + w - 1]);
        }
    }

    // Runs from the first dark sample to the last, dark first, each with its
    // depth: how far its farthest sample lies beyond the threshold.
    void ExtractRuns() {
        m_runs.clear();
        m_depth.clear();
        m_runStart.clear();
        const int m = static_cast<int>(m_line.size());
        int i = 0;
        while (i < m && !(m_line[i] < m_threshold[i])) ++i;
        int end = m - 1;
        while (end > i && !(m_line[end] < m_threshold[end])) --end;
        while (i <= end) {
            m_runStart.push_back(i);
            const bool dark = m_line[i] < m_threshold[i];
            int w = 0;
            float depth = 0;
            for (; i <= end && (m_line[i] < m_threshold[i]) == dark; ++i) {
                ++w;
                depth = std::max(depth, std::fabs(m_line[i] - m_threshold[i]));
            }
            m_runs.push_back(w);
            m_depth.push_back(depth);
        }
    }

    // Cut points: the ends of the list and the widest light runs at least
    // kCutFactor times the line's narrow width (its lower quartile run).
    void FindCuts() {
        const int count = static_cast<int>(m_runs.size());
        m_sorted.assign(m_runs.begin(), m_runs.end());
        std::nth_element(m_sorted.begin(), m_sorted.begin() + count / 4, m_sorted.end());
        const double narrow = std::max(2, m_sorted[count / 4]);
        m_wide.clear();
        for (int i = 1; i < count; i += 2)
            if (m_runs[i] >= kCutFactor * narrow) m_wide.push_back(i);
        if (static_cast<int>(m_wide.size()) > kMostCuts) {
            std::nth_element(m_wide.begin(), m_wide.begin() + kMostCuts, m_wide.end(),
                             [&](int a, int b) { return m_runs[a] > m_runs[b]; });
            m_wide.resize(kMostCuts);
            std::sort(m_wide.begin(), m_wide.end());
        }
        m_cuts.clear();
        m_cuts.push_back(-1);
        m_cuts.insert(m_cuts.end(), m_wide.begin(), m_wide.end());
        m_cuts.push_back(count);
    }

    // The stretch with each run measured against the mean of the runs
    // around it: where perspective or curvature narrows the modules along
    // the line, every run keeps its width in modules.
    bool OfferLocal(int first, int count, int line, Quiet quiet) {
        m_local.resize(count);
        double total = 0;
        for (int i = 0; i < count; ++i) total += m_runs[first + i];
        const double mean = total / count;
        for (int i = 0; i < count; ++i) {
            const int from = std::max(0, i - kLocalRuns), to = std::min(count - 1, i + kLocalRuns);
            double sum = 0;
            for (int k = from; k <= to; ++k) sum += m_runs[first + k];
            const double local = sum / (to - from + 1);
            m_local[i] = static_cast<int32_t>(std::lround(8.0 * m_runs[first + i] * mean / local));
        }
        return Offer(m_local.data(), count, line, quiet);
    }

    // The stretch with each run measured against the module width's trend
    // along it: a straight line in the run's place fitted by least squares
    // to the run widths. Bars and spaces of every width are spread along a
    // symbol, so the fit follows the change of scale that perspective makes
    // from one end to the other, and not the characters, as a mean over a
    // few neighbouring runs partly does.
    bool OfferTrend(int first, int count, int line, Quiet quiet) {
        double total = 0;
        for (int i = 0; i < count; ++i) total += m_runs[first + i];
        const double mean = total / count;
        // w = c0 + c1 t, t the run's centre in [-1, 1].
        double st = 0, stt = 0, sw = 0, stw = 0, at = 0;
        for (int i = 0; i < count; ++i) {
            const double w = m_runs[first + i], t = 2 * (at + w / 2) / total - 1;
            at += w;
            st += t;
            stt += t * t;
            sw += w;
            stw += t * w;
        }
        const double d = count * stt - st * st;
        if (d <= 0) return false;
        const double c1 = (count * stw - st * sw) / d, c0 = (sw - c1 * st) / count;
        // Only a change of scale the plain widths cannot take.
        if (std::fabs(c1) < kTrendLeast * c0) return false;
        m_local.resize(count);
        at = 0;
        for (int i = 0; i < count; ++i) {
            const double w = m_runs[first + i], t = 2 * (at + w / 2) / total - 1;
            at += w;
            const double trend = c0 + c1 * t;
            if (trend <= 0.25 * mean) return false;
            m_local[i] = static_cast<int32_t>(std::lround(8.0 * w * mean / trend));
        }
        return Offer(m_local.data(), count, line, quiet);
    }

    // The stretch with its ink spread taken out. Ink that spreads (or a blur
    // that the threshold cuts off-centre) widens every bar and narrows every
    // space by the same amount; the narrow bars and the narrow spaces, one
    // module each in every symbology, show it: half their difference is
    // taken from each bar and given to each space. Tried where the widths
    // as measured read nothing, and only when the spread is a sample or
    // more.
    bool OfferSpread(int first, int count, int line, Quiet quiet) {
        m_bars.clear();
        m_spaces.clear();
        for (int i = 0; i < count; ++i) (i % 2 == 0 ? m_bars : m_spaces).push_back(m_runs[first + i]);
        if (m_bars.size() < 4 || m_spaces.size() < 4) return false;
        const auto lowerQuartile = [](std::vector<int32_t>& v) {
            std::nth_element(v.begin(), v.begin() + v.size() / 4, v.end());
            return v[v.size() / 4];
        };
        const double spread = (lowerQuartile(m_bars) - lowerQuartile(m_spaces)) / 2.0;
        if (std::fabs(spread) < 1.0) return false;
        m_local.resize(count);
        for (int i = 0; i < count; ++i) {
            const double width = m_runs[first + i] + (i % 2 == 0 ? -spread : spread);
            if (width <= 0) return false;
            m_local[i] = static_cast<int32_t>(std::lround(8.0 * width));
        }
        return Offer(m_local.data(), count, line, quiet);
    }

    // True when a decoder's reading of the stretch was a vote. A reading is
    // a vote when the stretch has a quiet zone on one side at least (text or
    // a mark may stand close on the other); for a code whose check is weak
    // or missing, whose reading a stretch cut inside a longer symbol can
    // give, only when it also covers every run of the stretch, and such a
    // code is confirmed only with one vote quiet on both sides.
    bool Offer(const int32_t* runs, int count, int line, Quiet quiet) {
        RunListReading found[kRunListDecoders];
        const int n = DecodeRunList(runs, count, m_mode | kModeDigitByDigit, found);
        m_sawReading = m_sawReading || n > 0;
        m_stretchRead = m_stretchRead || n > 0;
        bool voted = false;
        for (int k = 0; k < n; ++k) {
            const bool strong = VotesNeeded(found[k]) == kCheckedVotes;
            const bool covers = found[k].result.length == count;
            if ((quiet.before && quiet.after) || ((quiet.before || quiet.after) && (strong || covers))) {
                const bool whole = !CarriesAddOns(found[k].kind) || (covers && !m_addOnBeside);
                Vote(found[k], line, whole, quiet.before && quiet.after);
                m_wholeVote = m_wholeVote || whole;
                voted = true;
            }
        }
        return voted;
    }

    void Vote(const RunListReading& reading, int line, bool whole, bool bothQuiet) {
        for (Candidate& c : *m_candidates) {
            if (c.reading.kind != reading.kind || std::strcmp(c.reading.result.text, reading.result.text) != 0)
                continue;
            if (c.lastLine != line) ++c.votes;
            c.lastLine = line;
            c.whole = c.whole || whole;
            c.bothQuiet = c.bothQuiet || bothQuiet;
            c.reading.result.length = std::max(c.reading.result.length, reading.result.length);
            return;
        }
        m_candidates->push_back({reading, 1, line, whole, bothQuiet});
    }

    int m_mode;
    bool m_smallPicture;
    bool m_sawFine = false;
    bool m_sawFairlyFine = false;
    bool m_sawReading = false;
    std::vector<Sighting> m_sightings;
    bool m_recurring = false;
    bool m_stretchRead = false;
    bool m_wholeVote = false;
    bool m_addOnBeside = false;
    GreyScanBox m_box;
    std::vector<Candidate>* m_candidates;
    std::vector<float> m_line, m_plain, m_low, m_high, m_plainLow, m_plainHigh, m_prefixLow, m_prefixHigh, m_suffixLow,
        m_suffixHigh, m_blurred, m_scratch, m_threshold, m_depth, m_depths;
    std::vector<int32_t> m_runs, m_sorted, m_local, m_runStart, m_bars, m_spaces;
    std::vector<int> m_wide, m_cuts;
    std::vector<Window> m_windows;
};

// The best reading so far that enough lines agree on, or null.
const Candidate* Confirmed(const std::vector<Candidate>& candidates) {
    const Candidate* best = nullptr;
    for (const Candidate& c : candidates) {
        const int needed = VotesNeeded(c.reading);
        if (c.votes < needed || (needed == kUncheckedVotes && !c.bothQuiet)) continue;
        // As in the row scan, the longest reading wins.
        if (best == nullptr || c.reading.result.length > best->reading.result.length ||
            (c.reading.result.length == best->reading.result.length && c.votes > best->votes))
            best = &c;
    }
    return best;
}

// Line positions from the middle out: middle, middle + step, middle - step...
int LineStep(int extent) {
    return std::max(3, extent / (kLinesPerDirection + 1));
}

int LinePosition(int k, int extent) {
    const int step = LineStep(extent);
    const int offset = (k + 1) / 2 * step;
    return extent / 2 + (k % 2 == 1 ? offset : -offset);
}

bool Scan(const uint8_t* grey, int width, int height, int64_t stride, int mode, char* out, BarcodeReading* reading,
          GreyScanSight* sight) {
    std::vector<Candidate> candidates;
    LineReader reader(mode, static_cast<int64_t>(width) * height <= kSmallPicture, &candidates);
    std::vector<float> samples(static_cast<size_t>(std::max(width, height)));
    auto pixel = [&](int x, int y) { return static_cast<float>(grey[stride * y + x]); };
    int line = 0;
    for (const bool columns : {false, true}) {
        const int extent = columns ? width : height, length = columns ? height : width;
        for (int k = 0; k < kLinesPerDirection; ++k, ++line) {
            const int at = LinePosition(k, extent);
            if (at < 1 || at >= extent - 1) continue;
            for (int i = 0; i < length; ++i)
                samples[i] = columns ? (pixel(at - 1, i) + pixel(at, i) + pixel(at + 1, i)) / 3
                                     : (pixel(i, at - 1) + pixel(i, at) + pixel(i, at + 1)) / 3;
            reader.Read(samples.data(), length, line, {columns, at, LineStep(extent)});
            const Candidate* confirmed = Confirmed(candidates);
            if (confirmed != nullptr && confirmed->votes > kUncheckedVotes) break;
        }
        if (Confirmed(candidates) != nullptr) break;
    }
    sight->candidate = reader.SawReading();
    sight->fine = reader.SawFine();
    sight->fairlyFine = reader.SawFairlyFine();
    sight->recurring = reader.SawRecurring();
    const GreyScanBox& box = reader.Box();
    if (box.right >= box.left)
        sight->box = {std::max(0, box.left), std::max(0, box.top), std::min(width - 1, box.right),
                      std::min(height - 1, box.bottom)};

    const Candidate* best = Confirmed(candidates);
    if (best == nullptr) return false;
    std::memcpy(out, best->reading.result.text, kSlotTextSize);
    *reading = {best->reading.result.length, best->reading.unchecked, best->reading.weakCheck, best->reading.kind};
    sight->whole = best->whole;
    return true;
}

}  // namespace

bool ReadGreyScanLines(const uint8_t* grey, int width, int height, int64_t stride, int mode, char* out,
                       BarcodeReading* reading, GreyScanSight* sight) {
    GreyScanSight unused;
    if (sight == nullptr) sight = &unused;
    *sight = {};
    if (grey == nullptr || out == nullptr || reading == nullptr || width < 3 || height < 3 || stride < width)
        return false;
    bool read = false;
    return EndsOnMemoryShortage([&] { read = Scan(grey, width, height, stride, mode, out, reading, sight); }) && read;
}

}  // namespace engine::barcode
