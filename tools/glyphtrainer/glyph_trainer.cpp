// Trains a language module's prototype classifier from Debian fonts and
// writes its table sets as compiled C++ constants (the English module's two,
// the West European module's one), with a manifest of what went in and the
// calibration figures measured on fonts kept out of training.
//
//   glyph_trainer <out.cpp> <manifest.txt> [--westeuro] [--quick]
//   glyph_trainer - - [--westeuro] --tally [calibration|evaluation]   (how small lines are cut)
//
// Glyphs are rendered with FreeType (testkit), cropped to their ink and
// stored as the line pipeline stores them (one byte a pixel, 0 ink, bottom row
// first), then passed through the engine's own normalisation, feature and
// classifier code. The projection is a regularised linear discriminant
// analysis; prototypes are per-class k-medians in the engine's integer
// projected space; distances are scaled so the module's fixed thresholds
// hold. Everything is seeded: the same manifest gives the same tables.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arabic_training.h"
#include "cjk_trainer.h"
#include "glyph_samples.h"
#include "modules/arabic/arabic_module.h"
#include "modules/common/glyph_features.h"
#include "modules/common/ligatures.h"
#include "modules/common/prototype_classifier.h"
#include "modules/english/english_classes.h"
#include "modules/english/english_classifier_tables.h"
#include "modules/english2/english2_classes.h"
#include "modules/thai/thai_classes.h"
#include "modules/westeuro/westeuro_classes.h"
#include "thai_training.h"

namespace {

using namespace engine::modules;
using glyphsamples::LinePlan;
using glyphsamples::LineTally;
using glyphsamples::Render;
using glyphsamples::RenderLines;
using glyphsamples::RenderPlan;
using glyphsamples::Rng;
using glyphsamples::Sample;
using glyphsamples::Utf8;

// The module whose classes are trained (English unless asked otherwise).
const glyphsamples::Alphabet* gAlphabet = &glyphsamples::EnglishAlphabet();

int ClassCount() {
    return gAlphabet->classCount;
}

bool SameOrLookAlike(int a, int b) {
    return gAlphabet->sameOrLookAlike(a, b);
}

std::string ClassText(int cls) {
    if (gAlphabet->sequence == nullptr) return Utf8(gAlphabet->unicode(cls));
    std::string text;
    for (char32_t code : gAlphabet->sequence(cls)) text += Utf8(code);
    return text;
}

constexpr int kProjected = 64;
// The shift after projection of the set being trained: the matrix is scaled
// by 2^shift so that the projected values do not depend on it.
uint8_t gShift = 7;
constexpr uint64_t kSeed = 20261212;

// Eigen-decomposition of a symmetric matrix by cyclic Jacobi rotations.
// a is n x n row-major and is destroyed; values ascending are not promised.
void Jacobi(std::vector<double>& a, int n, std::vector<double>& values, std::vector<double>& vectors) {
    vectors.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) vectors[i * n + i] = 1.0;
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) off += a[i * n + j] * a[i * n + j];
        if (off < 1e-22) break;
        for (int p = 0; p < n; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double apq = a[p * n + q];
                if (std::abs(apq) < 1e-300) continue;
                const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
                const double t = (theta >= 0 ? 1 : -1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < n; ++k) {
                    const double akp = a[k * n + p], akq = a[k * n + q];
                    a[k * n + p] = c * akp - s * akq;
                    a[k * n + q] = s * akp + c * akq;
                }
                for (int k = 0; k < n; ++k) {
                    const double apk = a[p * n + k], aqk = a[q * n + k];
                    a[p * n + k] = c * apk - s * aqk;
                    a[q * n + k] = s * apk + c * aqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = vectors[k * n + p], vkq = vectors[k * n + q];
                    vectors[k * n + p] = c * vkp - s * vkq;
                    vectors[k * n + q] = s * vkp + c * vkq;
                }
            }
        }
    }
    values.resize(n);
    for (int i = 0; i < n; ++i) values[i] = a[i * n + i];
}

// The first class of the look-alike group that holds `cls`, or `cls`.
int LookAlikeRepresentative(int cls) {
    // Kept per alphabet: the scatter asks for it once a sample.
    static const glyphsamples::Alphabet* cachedFor = nullptr;
    static std::vector<int> cache;
    if (cachedFor != gAlphabet) cache.assign(ClassCount(), -1), cachedFor = gAlphabet;
    int& r = cache[cls];
    if (r >= 0) return r;
    r = cls;
    for (int c = 0; c < cls; ++c)
        if (SameOrLookAlike(c, cls)) return r = c;
    return r;
}

// The discriminant directions: columns of a kFeatureLength x kProjected
// matrix, scaled so the within-class spread is 1 along each.
std::vector<double> Discriminant(const std::vector<Sample>& samples, double regularise, double weightPower,
                                 std::vector<double>& mean) {
    const int n = kFeatureLength;
    std::vector<double> classMean(static_cast<size_t>(ClassCount()) * n, 0.0);
    std::vector<int> count(ClassCount(), 0);
    for (const Sample& s : samples) {
        ++count[s.cls];
        for (int j = 0; j < n; ++j) classMean[s.cls * n + j] += s.features[j];
    }
    int classes = 0;
    mean.assign(n, 0.0);
    for (int c = 0; c < ClassCount(); ++c) {
        if (count[c] == 0) continue;
        ++classes;
        for (int j = 0; j < n; ++j) {
            classMean[c * n + j] /= count[c];
            mean[j] += classMean[c * n + j];
        }
    }
    for (double& m : mean) m /= std::max(1, classes);
    std::vector<double> sw(static_cast<size_t>(n) * n, 0.0), sb(static_cast<size_t>(n) * n, 0.0);
    std::vector<double> d(n);
    // Spread within a look-alike group counts as spread within a class.
    std::vector<double> pooledMean(static_cast<size_t>(ClassCount()) * n, 0.0);
    std::vector<int> pooledCount(ClassCount(), 0);
    for (int c = 0; c < ClassCount(); ++c) {
        const int g = LookAlikeRepresentative(c);
        pooledCount[g] += count[c];
        for (int j = 0; j < n; ++j) pooledMean[g * n + j] += classMean[c * n + j] * count[c];
    }
    for (int g = 0; g < ClassCount(); ++g)
        for (int j = 0; j < n && pooledCount[g] > 0; ++j) pooledMean[g * n + j] /= pooledCount[g];
    for (const Sample& s : samples) {
        const int g = LookAlikeRepresentative(s.cls);
        for (int j = 0; j < n; ++j) d[j] = s.features[j] - pooledMean[g * n + j];
        for (int i = 0; i < n; ++i) {
            if (d[i] == 0) continue;
            double* row = &sw[static_cast<size_t>(i) * n];
            for (int j = i; j < n; ++j) row[j] += d[i] * d[j];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) sw[j * n + i] = sw[i * n + j] /= static_cast<double>(samples.size());
    // The between-class scatter is taken over look-alike groups, not
    // classes: l, I and 1, or o, O and 0, are the same shape in many faces
    // and differ there only by their size against the line, which the line
    // rules judge. Directions spent on telling them apart would stretch
    // whatever small difference the training faces happen to have (the
    // box's aspect, a pixel of a stem) into large distances that decide
    // unseen faces at random. Each class still keeps its own prototypes.
    std::vector<double> groupMean(static_cast<size_t>(ClassCount()) * n, 0.0);
    std::vector<int> groupCount(ClassCount(), 0);
    for (int c = 0; c < ClassCount(); ++c) {
        if (count[c] == 0) continue;
        const int g = LookAlikeRepresentative(c);
        ++groupCount[g];
        for (int j = 0; j < n; ++j) groupMean[g * n + j] += classMean[c * n + j];
    }
    int groups = 0;
    for (int g = 0; g < ClassCount(); ++g) groups += groupCount[g] > 0;
    for (int g = 0; g < ClassCount(); ++g) {
        if (groupCount[g] == 0) continue;
        for (int j = 0; j < n; ++j) d[j] = groupMean[g * n + j] / groupCount[g] - mean[j];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) sb[i * n + j] += d[i] * d[j] / groups;
    }
    double trace = 0;
    for (int i = 0; i < n; ++i) trace += sw[i * n + i];
    for (int i = 0; i < n; ++i) sw[i * n + i] += regularise * trace / n;

    // Whiten the within-class scatter, then take the leading directions of
    // the whitened between-class scatter.
    std::vector<double> wValues, wVectors;
    Jacobi(sw, n, wValues, wVectors);
    std::vector<double> whiten(static_cast<size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) whiten[i * n + k] = wVectors[i * n + k] / std::sqrt(std::max(wValues[k], 1e-9));
    std::vector<double> tmp(static_cast<size_t>(n) * n, 0.0), bw(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            const double a = sb[i * n + k];
            if (a == 0) continue;
            for (int j = 0; j < n; ++j) tmp[i * n + j] += a * whiten[k * n + j];
        }
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) {
            const double a = whiten[k * n + i];
            for (int j = 0; j < n; ++j) bw[i * n + j] += a * tmp[k * n + j];
        }
    std::vector<double> bValues, bVectors;
    Jacobi(bw, n, bValues, bVectors);
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bValues[a] > bValues[b]; });
    std::vector<double> proj(static_cast<size_t>(n) * kProjected, 0.0);
    for (int o = 0; o < kProjected; ++o) {
        const int e = order[o];
        // Fix the sign so the output does not depend on rotation order noise.
        double biggest = 0;
        for (int k = 0; k < n; ++k)
            if (std::abs(bVectors[k * n + e]) > std::abs(biggest)) biggest = bVectors[k * n + e];
        // Directions that separate the classes more count more.
        const double weight = std::pow(std::max(bValues[e], 1e-9) / std::max(bValues[order[0]], 1e-9), weightPower);
        const double sign = (biggest < 0 ? -1 : 1) * weight;
        for (int i = 0; i < n; ++i) {
            double v = 0;
            for (int k = 0; k < n; ++k) v += whiten[i * n + k] * bVectors[k * n + e];
            proj[i * kProjected + o] = sign * v;
        }
    }
    return proj;
}

struct TableSet {
    std::vector<int16_t> matrix;
    std::vector<int32_t> bias;
    std::vector<int16_t> values;
    std::vector<uint8_t> counts;
    std::vector<uint16_t> starts;
    std::vector<uint8_t> prototypes;
    int classCount = 0;
    int clamped = 0;      // matrix entries beyond 16 bits, clamped
    bool sumFits = true;  // every projected sum fits 32 bits
    ClassifierTables View() const {
        ClassifierTables t;
        t.classCount = classCount;
        t.featureLength = kFeatureLength;
        t.projectedLength = kProjected;
        t.prototypeCount = counts.data();
        t.prototypeStart = starts.data();
        t.prototypes = prototypes.data();
        t.matrix = matrix.data();
        t.bias = bias.data();
        t.values = values.data();
        return t;
    }
};

ClassifierParams Params(ClassCandidate* list) {
    ClassifierParams p;
    p.classCount = ClassCount();
    p.featureLength = kFeatureLength;
    p.projectedLength = kProjected;
    p.candidatesKept = kMaxCandidates;
    p.shift = gShift;
    p.candidates = list;
    return p;
}

// Integer matrix and biases for the projection scaled by `scale`.
void Quantise(const std::vector<double>& proj, const std::vector<double>& mean, double scale, TableSet& t) {
    t.matrix.assign(static_cast<size_t>(kProjected) * kFeatureLength, 0);
    t.bias.assign(kProjected, 0);
    t.clamped = 0;
    t.sumFits = true;
    for (int i = 0; i < kProjected; ++i) {
        double b = 0;
        int64_t worst = 0;
        for (int j = 0; j < kFeatureLength; ++j) {
            const double exact = proj[j * kProjected + i] * scale * (1 << gShift);
            t.clamped += std::abs(exact) > 32767;
            const auto m = static_cast<int16_t>(std::lround(std::clamp(exact, -32767.0, 32767.0)));
            t.matrix[i * kFeatureLength + j] = m;
            worst += 255 * static_cast<int64_t>(std::abs(m));
            b += proj[j * kProjected + i] * scale * mean[j];
        }
        t.sumFits = t.sumFits && worst <= INT32_MAX;
        t.bias[i] = static_cast<int32_t>(std::lround(b));
    }
}

using Point = std::vector<int32_t>;

int32_t L1(const int32_t* a, const int32_t* b) {
    int32_t d = 0;
    for (int i = 0; i < kProjected; ++i) d += std::abs(a[i] - b[i]);
    return d;
}

// Per-class k-medians in the projected space, seeded k-means++ style.
std::vector<Point> Cluster(const std::vector<Point>& pts, int k, Rng& rng) {
    std::vector<Point> centres;
    if (pts.empty()) return centres;
    k = std::min<int>(k, static_cast<int>(pts.size()));
    centres.push_back(pts[rng.Below(static_cast<int>(pts.size()))]);
    std::vector<int64_t> best(pts.size(), INT64_MAX);
    while (static_cast<int>(centres.size()) < k) {
        int64_t total = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const int64_t d = L1(pts[i].data(), centres.back().data());
            best[i] = std::min(best[i], d);
            total += best[i];
        }
        if (total == 0) break;
        int64_t pick = static_cast<int64_t>(rng.Next() % static_cast<uint64_t>(total));
        size_t chosen = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            pick -= best[i];
            if (pick < 0) {
                chosen = i;
                break;
            }
        }
        centres.push_back(pts[chosen]);
    }
    std::vector<int> owner(pts.size(), 0);
    for (int iter = 0; iter < 12; ++iter) {
        for (size_t i = 0; i < pts.size(); ++i) {
            int32_t bd = INT32_MAX;
            for (size_t c = 0; c < centres.size(); ++c) {
                const int32_t d = L1(pts[i].data(), centres[c].data());
                if (d < bd) bd = d, owner[i] = static_cast<int>(c);
            }
        }
        std::vector<Point> next;
        for (size_t c = 0; c < centres.size(); ++c) {
            std::vector<const Point*> members;
            for (size_t i = 0; i < pts.size(); ++i)
                if (owner[i] == static_cast<int>(c)) members.push_back(&pts[i]);
            if (members.empty()) continue;
            Point m(kProjected);
            std::vector<int32_t> col(members.size());
            for (int d = 0; d < kProjected; ++d) {
                for (size_t i = 0; i < members.size(); ++i) col[i] = (*members[i])[d];
                std::nth_element(col.begin(), col.begin() + col.size() / 2, col.end());
                m[d] = col[col.size() / 2];
            }
            next.push_back(std::move(m));
        }
        centres = std::move(next);
    }
    return centres;
}

std::vector<Point> Project(const std::vector<Sample>& samples, const TableSet& t) {
    const ClassifierTables view = t.View();
    ClassCandidate list[kMaxCandidates];
    const ClassifierParams params = Params(list);
    std::vector<Point> out(samples.size(), Point(kProjected));
    int16_t v[kProjected];
    for (size_t i = 0; i < samples.size(); ++i) {
        ProjectFeatures(v, params, samples[i].features.data(), view);
        for (int d = 0; d < kProjected; ++d) out[i][d] = v[d];
    }
    return out;
}

// Prototypes of every class and the value table that quantises them.
void BuildPrototypes(const std::vector<Sample>& samples, int letterK, int markK, uint64_t seed, TableSet& t) {
    const std::vector<Point> projected = Project(samples, t);
    std::vector<std::vector<Point>> byClass(ClassCount());
    for (size_t i = 0; i < samples.size(); ++i) byClass[samples[i].cls].push_back(projected[i]);
    Rng rng{seed};
    std::vector<std::vector<Point>> centres(ClassCount());
    std::vector<int32_t> all;
    for (int c = 0; c < ClassCount(); ++c) {
        centres[c] = Cluster(byClass[c], c >= 62 && c < gAlphabet->markEnd ? markK : letterK, rng);
        for (const Point& p : centres[c]) all.insert(all.end(), p.begin(), p.end());
    }
    std::sort(all.begin(), all.end());
    t.values.assign(256, 0);
    for (int i = 0; i < 256; ++i) {
        const size_t at = std::min(all.size() - 1, static_cast<size_t>((i + 0.5) / 256.0 * all.size()));
        t.values[i] = static_cast<int16_t>(std::clamp<int32_t>(all[at], -32767, 32767));
    }
    t.classCount = ClassCount();
    t.counts.assign(ClassCount(), 0);
    t.starts.assign(ClassCount(), 0);
    t.prototypes.clear();
    uint16_t start = 0;
    for (int c = 0; c < ClassCount(); ++c) {
        t.starts[c] = start;
        t.counts[c] = static_cast<uint8_t>(centres[c].size());
        start = static_cast<uint16_t>(start + centres[c].size());
        for (const Point& p : centres[c]) {
            for (int d = 0; d < kProjected; ++d) {
                const auto it = std::lower_bound(t.values.begin(), t.values.end(), p[d]);
                int idx = static_cast<int>(it - t.values.begin());
                if (idx == 256) idx = 255;
                if (idx > 0 && std::abs(t.values[idx - 1] - p[d]) <= std::abs(t.values[idx] - p[d])) --idx;
                t.prototypes.push_back(static_cast<uint8_t>(idx));
            }
        }
    }
}

struct Figures {
    double medianCorrect = 0;
    double within1699 = 0;
    double medianWrong = 0;
    double top1 = 0;
    double top3 = 0;
    int samples = 0;
    std::vector<std::string> misses;
};

double Median(std::vector<uint32_t> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

Figures Measure(const std::vector<Sample>& samples, const TableSet& t) {
    const ClassifierTables view = t.View();
    ClassCandidate list[kMaxCandidates];
    ClassifierParams params = Params(list);
    std::vector<uint16_t> all(ClassCount());
    for (int c = 0; c < ClassCount(); ++c) all[c] = static_cast<uint16_t>(c);
    std::vector<uint32_t> correct, wrong;
    int top1 = 0, top3 = 0;
    Figures f;
    for (const Sample& s : samples) {
        params.candidatesKept = kMaxCandidates;
        const int n = ClassifyClassSubset(params, s.features.data(), all.data(), ClassCount(), view);
        // The distance of the right class itself, and of the nearest class
        // that is neither it nor one of its look-alikes.
        int16_t v[kProjected];
        ProjectFeatures(v, params, s.features.data(), view);
        uint32_t own = 0xFFFFFFFF, other = 0xFFFFFFFF;
        for (int c = 0; c < ClassCount(); ++c) {
            const uint32_t d =
                PrototypeDistance(params, v, view.prototypes + static_cast<size_t>(view.prototypeStart[c]) * kProjected,
                                  view.prototypeCount[c], kProjected, view) >>
                6;
            if (c == s.cls)
                own = d;
            else if (!SameOrLookAlike(c, s.cls))
                other = std::min(other, d);
        }
        correct.push_back(own);
        wrong.push_back(other);
        if (n > 0 && SameOrLookAlike(list[0].cls, s.cls))
            ++top1;
        else if (n > 0)
            f.misses.push_back(ClassText(s.cls) + "->" + ClassText(list[0].cls));
        for (int i = 0; i < std::min(n, 3); ++i)
            if (list[i].cls == s.cls) ++top3;
    }
    f.samples = static_cast<int>(samples.size());
    f.medianCorrect = Median(correct);
    f.medianWrong = Median(wrong);
    f.within1699 =
        100.0 *
        static_cast<double>(std::count_if(correct.begin(), correct.end(), [](uint32_t d) { return d <= 1699; })) /
        std::max<size_t>(1, correct.size());
    f.top1 = 100.0 * top1 / std::max(1, f.samples);
    f.top3 = 100.0 * top3 / std::max(1, f.samples);
    return f;
}

// The first candidate's distance of every sample over all classes.
std::vector<uint32_t> FirstDistances(const std::vector<Sample>& samples, const TableSet& t) {
    const ClassifierTables view = t.View();
    ClassCandidate list[kMaxCandidates];
    ClassifierParams params = Params(list);
    std::vector<uint16_t> all(ClassCount());
    for (int c = 0; c < ClassCount(); ++c) all[c] = static_cast<uint16_t>(c);
    std::vector<uint32_t> out;
    for (const Sample& s : samples)
        if (ClassifyClassSubset(params, s.features.data(), all.data(), ClassCount(), view) > 0)
            out.push_back(list[0].distance);
    return out;
}

struct SetConfig {
    double regularise;
    double weightPower;
    int letterK;
    int markK;
    uint64_t seed;
    int relevanceRounds;
    double relevancePower;
};

// Per-dimension weights that favour the projected dimensions along which a
// training glyph lies much nearer its own prototypes than the nearest other
// class that is not a look-alike: (mean wrong gap / mean own gap)^power,
// normalised to a mean of 1.
std::vector<double> Relevance(const std::vector<Sample>& train, const TableSet& t, double power) {
    const ClassifierTables view = t.View();
    std::vector<double> ownGap(kProjected, 0.0), wrongGap(kProjected, 0.0);
    ClassCandidate list[kMaxCandidates];
    const ClassifierParams params = Params(list);
    int16_t v[kProjected];
    for (size_t i = 0; i < train.size(); i += 7) {
        const Sample& s = train[i];
        ProjectFeatures(v, params, s.features.data(), view);
        uint32_t bestOwn = UINT32_MAX, bestWrong = UINT32_MAX;
        const uint8_t* own = nullptr;
        const uint8_t* wrong = nullptr;
        for (int c = 0; c < ClassCount(); ++c) {
            const bool isOwn = c == s.cls;
            if (!isOwn && SameOrLookAlike(c, s.cls)) continue;
            for (int k = 0; k < view.prototypeCount[c]; ++k) {
                const uint8_t* p = view.prototypes + static_cast<size_t>(view.prototypeStart[c] + k) * kProjected;
                const uint32_t d = PrototypeDistance(params, v, p, 1, kProjected, view);
                if (isOwn && d < bestOwn) bestOwn = d, own = p;
                if (!isOwn && d < bestWrong) bestWrong = d, wrong = p;
            }
        }
        if (own == nullptr || wrong == nullptr) continue;
        for (int d = 0; d < kProjected; ++d) {
            ownGap[d] += std::abs(v[d] - view.values[own[d]]);
            wrongGap[d] += std::abs(v[d] - view.values[wrong[d]]);
        }
    }
    std::vector<double> w(kProjected);
    double sum = 0;
    for (int d = 0; d < kProjected; ++d) sum += w[d] = std::pow(wrongGap[d] / std::max(ownGap[d], 1.0), power);
    for (double& x : w) x *= kProjected / std::max(sum, 1e-9);
    return w;
}

TableSet Train(const std::vector<Sample>& train, const std::vector<Sample>& calibrate, const SetConfig& cfg,
               double targetMedian, FILE* log) {
    std::vector<double> mean;
    std::vector<double> proj = Discriminant(train, cfg.regularise, cfg.weightPower, mean);
    TableSet t;
    double scale = 1000.0;
    for (int round = 0; round < 3 + cfg.relevanceRounds; ++round) {
        Quantise(proj, mean, scale, t);
        BuildPrototypes(train, cfg.letterK, cfg.markK, cfg.seed, t);
        const Figures f = Measure(calibrate, t);
        std::fprintf(log, "  scale %.1f: median correct %.0f, median wrong %.0f, top-1 %.2f %%\n", scale,
                     f.medianCorrect, f.medianWrong, f.top1);
        if (f.medianCorrect <= 0) break;
        if (round < cfg.relevanceRounds) {
            const std::vector<double> w = Relevance(train, t, cfg.relevancePower);
            for (int j = 0; j < kFeatureLength; ++j)
                for (int d = 0; d < kProjected; ++d) proj[j * kProjected + d] *= w[d];
        }
        double next = scale * targetMedian / f.medianCorrect;
        // A scale whose matrix entries would not fit 16 bits is not taken:
        // clamped entries are a different projection, and the scale aimed
        // at would never be met.
        double largest = 0;
        for (double v : proj) largest = std::max(largest, std::abs(v));
        const double limit = 32767.0 / (largest * (1 << gShift));
        if (next > limit) {
            next = limit;
            std::fprintf(log, "  held at %.1f: a larger scale clamps matrix entries\n", limit);
        }
        if (round >= cfg.relevanceRounds && std::abs(next - scale) < 0.005 * scale) break;
        scale = next;
    }
    return t;
}

template <typename T>
void WriteArray(std::ostream& out, const char* type, const std::string& name, const std::vector<T>& v) {
    out << "const " << type << " " << name << "[" << v.size() << "] = {";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i % 24 == 0) out << "\n   ";
        out << " " << static_cast<int64_t>(v[i]) << ",";
    }
    out << "\n};\n";
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}
std::string Join(const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
}

// The committed first set of the alphabet's module, as a table set.
TableSet CompiledSet() {
    const ClassifierTables& t = gAlphabet == &glyphsamples::WestEuropeanAlphabet() ? engine::westeuro::kClassifierTables
                                : gAlphabet == &glyphsamples::SecondEnglishAlphabet()
                                    ? engine::english2::kClassifierSets[0]
                                    : engine::english::kClassifierSets[0];
    TableSet compiled;
    compiled.classCount = ClassCount();
    const int prototypes = t.prototypeStart[ClassCount() - 1] + t.prototypeCount[ClassCount() - 1];
    compiled.matrix.assign(t.matrix, t.matrix + kProjected * kFeatureLength);
    compiled.bias.assign(t.bias, t.bias + kProjected);
    compiled.values.assign(t.values, t.values + 256);
    compiled.counts.assign(t.prototypeCount, t.prototypeCount + ClassCount());
    compiled.starts.assign(t.prototypeStart, t.prototypeStart + ClassCount());
    compiled.prototypes.assign(t.prototypes, t.prototypes + prototypes * kProjected);
    return compiled;
}

// How far glyphs that hold two or more touching characters lie from the
// nearest class, against whole glyphs, on the calibration faces' lines at
// small sizes: the touching pass tries to cut a glyph only when its first
// distance is 1,900 or more, so a pair close to one letter ("cl" as "d")
// is read as that letter. Printed for the new set and the committed one.
void ReportPairDistances(const TableSet& trained, FILE* log) {
    LinePlan plan;
    plan.fonts = glyphsamples::CalibrationFaces();
    plan.linesPerSize = 6;
    plan.alphabet = gAlphabet;
    plan.leaveOutMixed = gAlphabet == &glyphsamples::EnglishAlphabet();
    const TableSet committed = CompiledSet();
    for (int size : {12, 14, 16, 20}) {
        plan.sizes = {size};
        LineTally tally;
        std::vector<Sample> touching;
        tally.touchingGlyphs = &touching;
        const std::vector<Sample> whole = RenderLines(plan, kSeed + 7, nullptr, &tally);
        for (const auto& [name, t] : {std::pair<const char*, const TableSet*>{"trained", &trained},
                                      std::pair<const char*, const TableSet*>{"committed", &committed}}) {
            const std::vector<uint32_t> pairs = FirstDistances(touching, *t);
            const std::vector<uint32_t> single = FirstDistances(whole, *t);
            const auto below = std::count_if(pairs.begin(), pairs.end(), [](uint32_t d) { return d < 1900; });
            std::fprintf(log,
                         "  %2d px, %s tables: %zu whole glyphs, median first distance %4.0f; %zu touching glyphs, "
                         "median first distance %4.0f, %4.1f %% below 1900\n",
                         size, name, single.size(), Median(single), pairs.size(), Median(pairs),
                         100.0 * below / std::max<size_t>(1, pairs.size()));
        }
    }
}

// How many characters of rendered lines reach the classifier as one whole
// glyph, per size, in the calibration or evaluation faces (nothing is
// trained): where small text is lost before classification.
int TallyLines(const std::string& which) {
    LinePlan plan;
    plan.fonts = which == "calibration" ? glyphsamples::CalibrationFaces() : glyphsamples::EvaluationFaces();
    plan.linesPerSize = 4;
    plan.alphabet = gAlphabet;
    plan.leaveOutMixed = gAlphabet == &glyphsamples::EnglishAlphabet();
    for (int size : {10, 12, 14, 16, 20, 24, 32}) {
        for (int blur = 0; blur < 2; ++blur) {
            plan.sizes = {size};
            plan.blurEvery = blur;
            LineTally tally;
            std::vector<Sample> touching;
            tally.touchingGlyphs = &touching;
            std::vector<std::string> missing;
            const std::vector<Sample> samples = RenderLines(plan, kSeed, &missing, &tally);
            const TableSet compiled = CompiledSet();  // the committed tables
            const Figures f = Measure(samples, compiled);
            // The first distance of glyphs that hold two or more characters:
            // the split pass tries only those at 1,900 or beyond.
            std::vector<uint32_t> firsts = FirstDistances(touching, compiled);
            const auto below = std::count_if(firsts.begin(), firsts.end(), [](uint32_t d) { return d < 1900; });
            const std::vector<uint32_t> whole = FirstDistances(samples, compiled);
            const auto wholeBeyond = std::count_if(whole.begin(), whole.end(), [](uint32_t d) { return d >= 1900; });
            std::printf(
                "%2d px%s: %5d glyphs, whole %5.1f %%, touching %5.1f %%, broken %5.1f %%; whole ones read right %5.1f "
                "%%, median distance %4.0f, %4.1f %% at 1900 or beyond; %zu touching glyphs, median first distance "
                "%4.0f, %4.1f %% below 1900\n",
                size, blur ? " blur " : " clean", tally.glyphs, 100.0 * tally.matched / std::max(1, tally.glyphs),
                100.0 * tally.touching / std::max(1, tally.glyphs), 100.0 * tally.broken / std::max(1, tally.glyphs),
                f.top1, f.medianCorrect, 100.0 * wholeBeyond / std::max<size_t>(1, whole.size()), firsts.size(),
                Median(firsts), 100.0 * below / std::max<size_t>(1, firsts.size()));
            if (size <= 16) {
                std::map<std::string, int> missCount;
                for (const auto& m : f.misses) ++missCount[m];
                std::string misses;
                for (const auto& [k, n] : missCount) misses += k + "x" + std::to_string(n) + " ";
                std::printf("    misses: %s\n", misses.c_str());
            }
        }
    }
    return 0;
}

// What one alphabet's sets are trained, calibrated and measured on.
struct Plans {
    RenderPlan train;
    LinePlan trainLines;
    RenderPlan calibrate;
    LinePlan calibrateLines;
    RenderPlan measure;
    LinePlan measureLines;
};

// The wide plan (every family below, lines typeset, on screen and degraded up
// to 48 px) trains the ligature set, and the module sets with --wide (the
// English, West European and second English modules' sets); without it a
// set takes the first plan (the first 37 faces, lines of 10-28 px), as a
// numeric recogniser's set always does: with one prototype a class, the
// second English numeric set trained on the wide plan read the bench's
// digit strings worse (1.83 % against 1.50 %).
bool gWidePlan = false;
// A quick run: few faces, sizes and thresholds (to try the trainer out).
bool gQuick = false;

Plans MakePlans(const glyphsamples::Alphabet* alphabet, bool quick) {
    Plans p;
    const bool wide = (gWidePlan && !alphabet->numeric) || alphabet->ligatureLetters != nullptr;
    p.train.fonts = {
        "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSansMono.ttf",
        "DejaVuSansCondensed.ttf", "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
        "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
        "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "FreeSans.ttf", "FreeSansBold.ttf",
        "FreeSansOblique.ttf", "FreeSerif.ttf", "FreeSerifBold.ttf", "FreeSerifItalic.ttf", "FreeMono.ttf",
        "FreeMonoBold.ttf", "NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
        "NimbusRoman-Regular.otf", "NimbusRoman-Bold.otf", "NimbusRoman-Italic.otf", "NimbusMonoPS-Regular.otf",
        "NimbusSansNarrow-Regular.otf", "C059-Roman.otf", "C059-Bold.otf", "P052-Roman.otf", "P052-Italic.otf",
        "URWBookman-Light.otf", "URWBookman-Demi.otf", "URWGothic-Book.otf", "URWGothic-Demi.otf", "C059-Italic.otf",
        "P052-Bold.otf", "Arimo-Regular.ttf", "Tinos-Italic.ttf", "Cousine-Regular.ttf",
        // Families of many designs from other Debian packages,
        // regular, bold and italic where they have them (the
        // check faces' families stay out: bench/lineocr/README.md).
        "Quattrocento-Regular.otf", "OldStandard-Regular.ttf", "OldStandard-Bold.ttf", "OldStandard-Italic.ttf",
        "Andika-Regular.ttf", "Andika-Bold.ttf", "Andika-Italic.ttf", "DoulosSIL-Regular.ttf", "Hack-Regular.ttf",
        "Hack-Bold.ttf", "FiraCode-Regular.ttf", "JetBrainsMono-Regular.ttf", "JetBrainsMono-Italic.ttf",
        "B612-Regular.otf", "B612-Bold.otf", "B612-Italic.otf", "B612Mono-Regular.otf", "ClearSans-Regular.ttf",
        "ClearSans-Bold.ttf", "ClearSans-Italic.ttf", "Dosis-Book.otf", "Dosis-Bold.otf", "Play-Regular.ttf",
        "Play-Bold.ttf", "Manrope-Regular.ttf", "Manrope-Bold.ttf", "Sora-Regular.otf", "Sora-Bold.otf",
        "JunicodeTwoBeta-Regular.otf", "JunicodeTwoBeta-Bold.otf", "JunicodeTwoBeta-Italic.otf",
        "STIXGeneral-Regular.otf", "STIXGeneral-Bold.otf", "STIXGeneral-Italic.otf", "ComicNeue-Regular.otf",
        "ComicNeue-Bold.otf", "ComicNeue-Italic.otf", "tiresias_infofont.ttf", "tiresias_infofont_bold.ttf",
        "tiresias_infofont_italic.ttf", "Courier Prime.otf", "Courier Prime Sans.otf", "Inconsolata.otf",
        "Quicksand-Regular.ttf", "Quicksand-Bold.ttf", "LeagueSpartan-Regular.otf", "LeagueSpartan-Bold.otf",
        "AccanthisADFStd-Regular.otf", "AccanthisADFStd-Bold.otf", "AccanthisADFStd-Italic.otf", "BaskervaldADFStd.otf",
        "BaskervaldADFStd-Bold.otf", "BaskervaldADFStd-Italic.otf", "BerenisADFPro-Regular.otf",
        "BerenisADFPro-Bold.otf", "BerenisADFPro-Italic.otf", "GilliusADF-Regular.otf", "GilliusADF-Bold.otf",
        "GilliusADF-Italic.otf", "IkariusADFStd-Regular.otf", "IkariusADFStd-Bold.otf", "IrianisADFStd-Regular.otf",
        "LibrisADFStd-Regular.otf", "LibrisADFStd-Bold.otf", "LibrisADFStd-Italic.otf", "MekanusADFStd-Regular.otf",
        "OldaniaADFStd-Regular.otf", "OldaniaADFStd-Italic.otf", "RomandeADFStd-Regular.otf",
        "RomandeADFStd-Italic.otf", "RomandeADFStd-DemiBold.otf", "Solothurn-Regular.otf", "SwitzeraADF-Regular.otf",
        "SwitzeraADF-Bold.otf", "SwitzeraADF-Italic.otf", "TribunADFStd-Regular.otf", "TribunADFStd-Bold.otf",
        "TribunADFStd-Italic.otf", "UniversalisADFStd-Regular.otf", "UniversalisADFStd-Bold.otf",
        "UniversalisADFStd-Italic.otf", "Verana-Regular.otf", "Verana-Bold.otf", "Verana-Italic.otf",
        "VeranaSans-Regular.otf", "VeranaSans-Bold.otf", "VeranaSans-Oblique.otf"};
    if (!wide) p.train.fonts.resize(37);
    p.train.sizes = {10, 13, 16, 20, 24, 32, 44, 64};
    p.train.thresholds = {96, 128, 170};
    p.train.degrade = true;
    // The first English sets' plan (the `glyph_tables` target) leaves out
    // line glyphs holding another character's ink and, on the wide plan,
    // takes small isolated glyphs as the engine's preparation hands them
    // (doubled and binarised), not thresholded at their size. Every other
    // set keeps the samples its committed tables were trained on.
    const bool firstEnglish = alphabet == &glyphsamples::EnglishAlphabet();
    if (wide && firstEnglish) p.train.preparedBelow = 20;
    p.train.alphabet = alphabet;
    // The ligature set tells ligatures from letters, not letters apart: one
    // threshold does.
    if (alphabet->ligatureLetters) p.train.thresholds = {128};
    if (quick) {
        p.train.fonts.resize(4);
        p.train.sizes = {16, 32};
        p.train.thresholds = {128};
    }
    // Lines at the sizes of screen text, cut into glyphs by the engine's own
    // preparation and line stages: what the classifier is handed there
    // (doubled, binarised glyphs) rather than glyphs rendered at that size.
    // Of every four lines two are typeset (shaped, unhinted, at exact
    // positions, as print and PDF pages are drawn), one is screen text
    // (hinted across and upright) made a poor scan (blurred, grey, noisy),
    // and one takes FreeType's default hinting and is blurred.
    p.trainLines.fonts = p.train.fonts;
    p.trainLines.sizes = {10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48};
    p.trainLines.linesPerSize = 4;
    p.trainLines.blurEvery = 4;
    p.trainLines.typesetEvery = 2;
    p.trainLines.screenEvery = 4;
    p.trainLines.degradedEvery = 4;
    if (!wide) {
        // The first plan: 10-28 px, one line in four blurred, one noisy.
        p.trainLines.sizes = {10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 28};
        p.trainLines.noiseEvery = 4;
        p.trainLines.typesetEvery = p.trainLines.screenEvery = p.trainLines.degradedEvery = 0;
    }
    p.trainLines.cutTouching = true;
    p.trainLines.leaveOutMixed = firstEnglish;
    p.trainLines.alphabet = alphabet;
    if (quick) p.trainLines.sizes = {12, 16};

    // The distance scale is calibrated on faces of its own, isolated glyphs
    // and line glyphs alike, and measured on other sizes of those faces.
    p.calibrate.fonts = glyphsamples::CalibrationFaces();
    p.calibrate.sizes = quick ? std::vector<int>{20} : std::vector<int>{16, 20, 24, 32};
    p.calibrate.thresholds = {128};
    p.calibrate.alphabet = alphabet;
    p.calibrateLines.fonts = p.calibrate.fonts;
    p.calibrateLines.sizes = quick ? std::vector<int>{14} : std::vector<int>{12, 14, 16, 20};
    p.calibrateLines.linesPerSize = 2;
    p.calibrateLines.alphabet = alphabet;
    p.calibrateLines.leaveOutMixed = firstEnglish;
    p.measure = p.calibrate;
    p.measure.sizes = {28, 40};
    p.measureLines = p.calibrateLines;
    p.measureLines.sizes = {13, 18};
    // The Latin sets were trained with a face's missing-glyph box standing
    // for the characters it lacks; kept so their committed tables reproduce.
    for (RenderPlan* r : {&p.train, &p.calibrate, &p.measure}) r->drawMissingGlyphs = true;
    for (LinePlan* l : {&p.trainLines, &p.calibrateLines, &p.measureLines}) l->drawMissingGlyphs = true;
    // Their lines are found and cut as then too: the line finder's joins of
    // lines on one row (overlapping, or beyond the join's reach across gaps
    // no wider than their word gaps) read some at the other scale, and the
    // refinements of part joining made since (a full stop under an "r"'s
    // arm, the dot of a "j", a line's last bit after a broken letter) cut
    // some of their glyphs otherwise; a retrain on today's cut read clean
    // text worse.
    for (LinePlan* l : {&p.trainLines, &p.calibrateLines, &p.measureLines}) {
        l->earlierPartJoining = true;
        l->earlierLineJoins = true;
    }
    return p;
}

struct SampleSets {
    std::vector<Sample> train;
    size_t fromLines = 0;
    LineTally trainTally;
    std::vector<Sample> calibrate;
    std::vector<Sample> measure;

    // Takes the training, calibration and measuring samples of a script's
    // own renderer.
    template <class Sets>
    void Take(Sets& from) {
        train = std::move(from.train);
        calibrate = std::move(from.calibrate);
        measure = std::move(from.measure);
    }
};

SampleSets RenderSamples(const Plans& p, std::vector<std::string>* missing) {
    SampleSets s;
    if (p.train.alphabet == &glyphsamples::ThaiMarkAlphabet()) {
        glyphsamples::ThaiSampleSets t = glyphsamples::RenderThaiMarkSamples(gQuick, kSeed, missing);
        s.Take(t);
        return s;
    }
    if (glyphsamples::IsArabicAlphabet(p.train.alphabet)) {
        // Letter parts cut by the Arabic module's stages from shaped words
        // (arabic_training.h); Latin classes from this trainer's Latin
        // training faces.
        glyphsamples::ArabicSampleSets a =
            glyphsamples::RenderArabicSamples(p.train.alphabet, p.train.fonts, gQuick, kSeed, missing);
        s.Take(a);
        s.trainTally.glyphs = a.trainTally.words;
        s.trainTally.matched = a.trainTally.kept;
        s.trainTally.broken = a.trainTally.leftOut;
        s.trainTally.pieces = a.trainTally.codePoints;
        return s;
    }
    if (glyphsamples::IsThaiAlphabet(p.train.alphabet)) {
        // Thai and Latin classes from faces of their own (thai_training.h);
        // the Latin ones from this trainer's Latin training faces.
        glyphsamples::ThaiSampleSets t =
            glyphsamples::RenderThaiSamples(p.train.alphabet, p.train.fonts, gQuick, kSeed, missing);
        s.Take(t);
        return s;
    }
    s.train = Render(p.train, kSeed, missing);
    const std::vector<Sample> trainLines = RenderLines(p.trainLines, kSeed + 3, missing, &s.trainTally);
    s.fromLines = trainLines.size();
    s.train.insert(s.train.end(), trainLines.begin(), trainLines.end());
    s.calibrate = Render(p.calibrate, kSeed + 1, missing);
    const std::vector<Sample> calibrateLines = RenderLines(p.calibrateLines, kSeed + 4, missing, nullptr);
    s.calibrate.insert(s.calibrate.end(), calibrateLines.begin(), calibrateLines.end());
    s.measure = Render(p.measure, kSeed + 2, missing);
    const std::vector<Sample> measureLines = RenderLines(p.measureLines, kSeed + 5, missing, nullptr);
    s.measure.insert(s.measure.end(), measureLines.begin(), measureLines.end());
    return s;
}

// How one table set of a module is made: its classes, its shift after
// projection and how it is trained.
struct SetRecipe {
    const glyphsamples::Alphabet* alphabet;
    uint8_t shift;
    SetConfig config;
};

enum class Module { kEnglish, kWestEuropean, kSecondEnglish, kLigatures, kThai, kThaiMarks, kArabic };

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--cjk") return RunCjkTrainer(argc - 1, argv + 1);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: glyph_trainer <out.cpp> <manifest.txt> [--westeuro | --english2 | --ligatures | --thai | "
                     "--thai-marks | --arabic] "
                     "[--quick | --tally "
                     "[calibration|evaluation]]\n"
                     "  --english2: the second English module's two sets, set 0 its 62 classes (shift 6) and set 1\n"
                     "  its numeric recogniser's 14 classes (shift 7): the digits 0-9, then 10-13 \"+\", \"-\", \"(\"\n"
                     "  and \")\", the signs of written telephone numbers and sums, which the module reports as\n"
                     "  \"A\"-\"D\"\n");
        return 2;
    }
    bool quick = false;
    std::string tally;
    Module module = Module::kEnglish;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--westeuro") {
            module = Module::kWestEuropean;
            gAlphabet = &glyphsamples::WestEuropeanAlphabet();
        } else if (arg == "--english2") {
            module = Module::kSecondEnglish;
            gAlphabet = &glyphsamples::SecondEnglishAlphabet();
            gShift = 6;
        } else if (arg == "--ligatures") {
            module = Module::kLigatures;
            gAlphabet = &glyphsamples::LigatureAlphabet();
        } else if (arg == "--thai") {
            module = Module::kThai;
            gAlphabet = &glyphsamples::ThaiAlphabet();
            gShift = 6;
        } else if (arg == "--arabic") {
            module = Module::kArabic;
            gAlphabet = &glyphsamples::ArabicAlphabet();
        } else if (arg == "--thai-marks") {
            module = Module::kThaiMarks;
            gAlphabet = &glyphsamples::ThaiMarkAlphabet();
            gShift = 6;
        } else if (arg == "--wide") {
            gWidePlan = true;
        } else if (arg == "--quick") {
            quick = gQuick = true;
        } else if (arg == "--tally") {
            tally = i + 1 < argc && argv[i + 1][0] != '-' ? argv[++i] : "evaluation";
        } else {
            std::fprintf(stderr, "glyph_trainer: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    if (!tally.empty()) return TallyLines(tally);

    // The English module keeps a second opinion over the same classes; the
    // West European module has one set; the second English module has its
    // main classes and its numeric recogniser, each trained alone.
    //
    // The second English module's main set keeps up to six prototypes a
    // class: with one, its top-1 reading of the held-out faces (right or a
    // look-alike) was 98.9 % at 28 px, 99.3 % at 40 px and 96.4 % on line
    // glyphs at 13 px; with six 99.8 %, 100 % and 98.7 % (three: 99.1, 99.1,
    // 97.9; eight and ten no better). Its numeric set keeps one: 100 % with
    // one, 97-98 % with three or six, whose extra prototypes of "1" and "-"
    // reach over to "7" and "+".
    //
    // The English sets keep up to ten prototypes a letter: the wide plan's
    // 107 faces at 10-64 px and the doubled glyphs of small lines spread a
    // letter over more shapes than six cover, and a class whose prototypes
    // lie between its shapes also lies near glyphs of two touching letters
    // (on the calibration faces' 12-16 px lines, with six: whole glyphs at a
    // median first distance of 1,140-1,210 and touching pairs at 2,580-2,730;
    // with ten and the small isolated glyphs doubled: 1,070-1,120 and
    // 2,690-2,840).
    std::vector<SetRecipe> recipes;
    switch (module) {
        case Module::kEnglish:
            recipes = {{gAlphabet, 7, {0.1, 0.75, 10, 3, kSeed + 10, 1, 1.0}},
                       {gAlphabet, 7, {0.1, 0.75, 10, 3, kSeed + 30, 1, 1.0}}};
            break;
        case Module::kWestEuropean: recipes = {{gAlphabet, 7, {0.1, 0.75, 6, 3, kSeed + 10, 1, 1.0}}}; break;
        case Module::kLigatures:
            recipes = {{gAlphabet, engine::modules::ligatures::kShift, {0.1, 0.75, 6, 6, kSeed + 10, 1, 1.0}}};
            break;
        case Module::kThai:
            // Set 1 reads upright lines, set 2 the lines whose strokes lean
            // (trained on the slanted cuts of the same families). Up to 16
            // prototypes a class (the Latin marks and symbols keep four):
            // the training faces draw a Thai class in more shapes than four
            // prototypes cover (looped and loopless heads, marks apart from
            // the consonant or touching it), and a prototype between two
            // shapes reads neither well. 8, 12, 16, 20 and 24 were tried; 16
            // reads the calibration faces best and the training faces nearly
            // as well as more (bench/thai/README.md).
            recipes = {{&glyphsamples::ThaiAlphabet(), 6, {0.01, 0.75, 16, 4, kSeed + 10, 1, 1.0}},
                       {&glyphsamples::ThaiSlantedAlphabet(), 6, {0.1, 0.75, 16, 4, kSeed + 30, 1, 1.0}}};
            break;
        case Module::kArabic:
            // Set 1 the 241 classes, set 2 the 70 two-letter ligatures.
            recipes = {{&glyphsamples::ArabicAlphabet(), 7, {0.1, 0.75, 3, 3, kSeed + 10, 1, 1.0}},
                       {&glyphsamples::ArabicLigatureAlphabet(), 5, {0.1, 0.75, 2, 2, kSeed + 30, 1, 1.0}}};
            break;
        case Module::kThaiMarks:
            // The Thai marks read apart from their consonant.
            recipes = {{&glyphsamples::ThaiMarkAlphabet(), 6, {0.01, 0.75, 4, 4, kSeed + 50, 1, 1.0}}};
            break;
        case Module::kSecondEnglish:
            recipes = {{&glyphsamples::SecondEnglishAlphabet(), 6, {0.1, 0.75, 6, 1, kSeed + 10, 1, 1.0}},
                       {&glyphsamples::SecondEnglishNumericAlphabet(), 7, {0.1, 0.75, 1, 1, kSeed + 30, 1, 1.0}}};
            break;
    }
    const int setCount = static_cast<int>(recipes.size());

    // The evaluation faces measure reading of unseen type: none of them may
    // train or calibrate.
    const Plans common = MakePlans(gAlphabet, quick);
    for (const std::string& face : glyphsamples::EvaluationFaces()) {
        for (const auto* fonts : {&common.train.fonts, &common.calibrate.fonts}) {
            if (std::find(fonts->begin(), fonts->end(), face) != fonts->end()) {
                std::fprintf(stderr, "glyph_trainer: %s is an evaluation face\n", face.c_str());
                return 1;
            }
        }
    }

    // The samples of each alphabet, rendered once.
    std::map<const glyphsamples::Alphabet*, SampleSets> samples;
    std::vector<std::string> missing;
    for (const SetRecipe& recipe : recipes) {
        if (samples.count(recipe.alphabet)) continue;
        SampleSets& s = samples[recipe.alphabet] = RenderSamples(MakePlans(recipe.alphabet, quick), &missing);
        std::fprintf(stderr,
                     "glyph_trainer: %s: %zu training samples (%zu from lines: %d of %d rendered glyphs cut whole, "
                     "%d pieces cut from touching ones, %d left out as they hold another character's ink), %zu "
                     "calibration, %zu measured\n",
                     recipe.alphabet->name, s.train.size(), s.fromLines, s.trainTally.matched, s.trainTally.glyphs,
                     s.trainTally.pieces, s.trainTally.mixed, s.calibrate.size(), s.measure.size());
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "glyph_trainer: fonts missing (run scripts/install-deps): %s\n", Join(missing).c_str());
        return 1;
    }

    // Median right-class distance aimed at on the calibration samples: the
    // recognition rules call a glyph within 1,699 confidently read and one
    // beyond 2,500 doubtful, so the right class's median sits well inside
    // the first and the nearest other class's median beyond the second.
    const double targetMedian = 1150.0;
    std::vector<TableSet> sets(setCount);
    std::vector<Figures> figures(setCount);
    for (int s = 0; s < setCount; ++s) {
        gAlphabet = recipes[s].alphabet;
        gShift = recipes[s].shift;
        const SampleSets& data = samples[gAlphabet];
        std::fprintf(stderr, "set %d:\n", s);
        sets[s] = Train(data.train, data.calibrate, recipes[s].config, targetMedian, stderr);
        figures[s] = Measure(data.measure, sets[s]);
        if (!sets[s].sumFits) {
            std::fprintf(stderr, "glyph_trainer: set %d: a projected sum can overflow 32 bits\n", s);
            return 1;
        }
        std::map<std::string, int> missCount;
        for (const auto& m : figures[s].misses) ++missCount[m];
        std::string misses;
        for (const auto& [k, n] : missCount) misses += k + "x" + std::to_string(n) + " ";
        std::fprintf(stderr, "set %d top-1 misses: %s\n", s, misses.c_str());
        if (s == 0 &&
            (module == Module::kEnglish || module == Module::kWestEuropean || module == Module::kSecondEnglish))
            ReportPairDistances(sets[s], stderr);
    }

    std::ofstream out(argv[1], std::ios::binary);
    // The tables keep the generator's layout: clang-format leaves them alone.
    const bool thai = module == Module::kThai || module == Module::kThaiMarks;
    const bool arabic = module == Module::kArabic;
    const char* const header = arabic                             ? "modules/arabic/arabic_module.h"
                               : thai                             ? "modules/thai/thai_classes.h"
                               : module == Module::kWestEuropean  ? "modules/westeuro/westeuro_classes.h"
                               : module == Module::kSecondEnglish ? "modules/english2/english2_classes.h"
                               : module == Module::kLigatures     ? "modules/common/ligatures.h"
                                                                  : "modules/english/english_classifier_tables.h";
    const char* const space = arabic                             ? "engine::arabic"
                              : thai                             ? "engine::thai"
                              : module == Module::kWestEuropean  ? "engine::westeuro"
                              : module == Module::kSecondEnglish ? "engine::english2"
                              : module == Module::kLigatures     ? "engine::modules::ligatures"
                                                                 : "engine::english";
    const bool single = setCount == 1;
    out << "// Generated by tools/glyphtrainer from rendered fonts; do not edit.\n";
    if (module == Module::kSecondEnglish)
        out << "// Set 0: the 62 classes (shift 6). Set 1: the numeric recogniser's 14\n"
               "// classes (shift 7): 0-9 the digits, 10-13 \"+\", \"-\", \"(\" and \")\"\n"
               "// (kNumericSymbols), reported as \"A\"-\"D\".\n";
    out << "// clang-format off\n"
           "#include \""
        << header << "\"\n\nnamespace " << space << " {\nnamespace {\n\n";
    for (int s = 0; s < setCount; ++s) {
        const std::string p = "kSet" + std::to_string(s);
        // The Thai counts are stored padded (the classes stay 1,109).
        std::vector<uint8_t> counts = sets[s].counts;
        if (module == Module::kThai) counts.resize(engine::thai::kPaddedClassCount, 0);
        WriteArray(out, "uint8_t", p + "Counts", counts);
        WriteArray(out, "uint16_t", p + "Starts", sets[s].starts);
        WriteArray(out, "uint8_t", p + "Prototypes", sets[s].prototypes);
        WriteArray(out, "int16_t", p + "Matrix", sets[s].matrix);
        WriteArray(out, "int32_t", p + "Bias", sets[s].bias);
        WriteArray(out, "int16_t", p + "Values", sets[s].values);
    }
    if (single)
        out << "\n}  // namespace\n\nconst modules::ClassifierTables "
            << (module == Module::kThaiMarks ? "kMarkClassifierTables" : "kClassifierTables") << " =\n";
    else
        out << "\n}  // namespace\n\nconst modules::ClassifierTables kClassifierSets[" << setCount << "] = {\n";
    for (int s = 0; s < setCount; ++s) {
        const std::string p = "kSet" + std::to_string(s);
        out << "    {" << sets[s].classCount << ", " << kFeatureLength << ", " << kProjected << ", " << p << "Counts, "
            << p << "Starts, " << p << "Prototypes, " << p << "Matrix, " << p << "Bias, " << p << "Values}"
            << (single ? ";\n" : ",\n");
    }
    if (!single) out << "};\n";
    out << "\n}  // namespace " << space << "\n";
    if (!out) return 1;

    std::vector<ClassifierTables> views(setCount);
    for (int s = 0; s < setCount; ++s) views[s] = sets[s].View();
    const uint64_t hash = glyphsamples::TablesHash(views.data(), setCount);
    const Plans& p = common;
    const SampleSets& first = samples[recipes[0].alphabet];
    std::ofstream manifest(argv[2], std::ios::binary);
    manifest << "glyph trainer manifest"
             << (module == Module::kThai            ? " (Thai module)"
                 : module == Module::kThaiMarks     ? " (Thai module, marks read apart)"
                 : module == Module::kWestEuropean  ? " (West European classes)"
                 : module == Module::kSecondEnglish ? " (second English module)"
                 : module == Module::kLigatures     ? " (ligature set of the Latin modules)"
                 : module == Module::kArabic        ? " (Arabic module)"
                                                    : "")
             << "\n"
             << "seed " << kSeed << (quick ? " quick" : "") << "\n";
    if (module == Module::kSecondEnglish)
        manifest << "set 0: the 62 classes a-z A-Z 0-9, shift 6; set 1: the numeric recogniser's 14 classes, shift 7: "
                    "0-9 the digits, 10-13 \"+\" \"-\" \"(\" \")\" (reported as \"A\"-\"D\"; the signs of written "
                    "telephone numbers and sums: a full stop or comma is too small to reach the numeric "
                    "recogniser); numeric lines hold digit runs, signed numbers, sums and telephone numbers\n";
    if (module == Module::kThai)
        manifest << "set 0: upright lines, set 1: slanted lines; shift 6. Thai classes 98-1108 (consonants with "
                    "their marks shaped with HarfBuzz) from "
                 << Join(glyphsamples::ThaiTrainingFaces(false)) << "; set 1 from "
                 << Join(glyphsamples::ThaiTrainingFaces(true)) << "; Latin classes 0-97 from the upright (set 0) "
                 << "or slanted (set 1) faces of the Latin training fonts below; sizes 14 18 24 32 44, thresholds "
                    "110 150, one degraded copy each, the consonant classes of set 0 once more with their head "
                    "loops erased; calibrated on "
                 << Join(glyphsamples::ThaiCalibrationFaces())
                 << " (Latin: DejaVu Serif, Noto Serif) at 16 20 24 32, measured there at 28 40; evaluation faces "
                 << Join(glyphsamples::ThaiEvaluationFaces()) << " never trained or calibrated on\n";
    if (module == Module::kThaiMarks)
        manifest << "one set, shift 6: the 16 marks stacked on Thai consonants (engine::thai::kMarkAlphabet), "
                    "drawn alone and cut (as the module cuts a glyph) from every consonant-and-mark class shaped "
                    "with HarfBuzz, from "
                 << Join(glyphsamples::ThaiMarkTrainingFaces())
                 << "; sizes 12 16 20 24 32 44, thresholds 110 150, one degraded copy each; calibrated on "
                 << Join(glyphsamples::ThaiCalibrationFaces()) << " at 16 20 24 32, measured there at 28 40; "
                 << "evaluation faces " << Join(glyphsamples::ThaiEvaluationFaces())
                 << " never trained or calibrated on\n";
    if (module == Module::kArabic)
        manifest << "set 0: the 241 classes, shift 7: Arabic classes 96-240 from letter parts cut by the module's "
                    "own stages from words of the hunspell Arabic list shaped with HarfBuzz (each part labelled with "
                    "its letter's positional form from the shaped characters' ink boxes; words whose part count "
                    "differs from their letter count left out), in "
                 << Join(glyphsamples::ArabicTrainingFaces())
                 << " at 16 20 24 32 40 px, thresholds 110 150, with the rarely cut classes (fewer than 40 parts) "
                    "also drawn as their code points; Latin classes 0-95 from the Latin training fonts below at 14 "
                    "20 28 40 px; words "
                 << first.trainTally.glyphs << ", kept " << first.trainTally.matched << ", left out "
                 << first.trainTally.broken << ", code-point samples " << first.trainTally.pieces
                 << "; set 1: the 70 ligatures, shift 5, their presentation-form code points in the faces that "
                    "draw them; calibrated on "
                 << Join(glyphsamples::ArabicCalibrationFaces())
                 << " (Latin: the calibration faces below) at 16 20 24 32, measured there at 28 40; evaluation faces "
                 << Join(glyphsamples::ArabicEvaluationFaces()) << " never trained or calibrated on\n";
    if (module == Module::kThai || module == Module::kArabic) {
        manifest << "Latin training fonts (their upright or slanted faces): " << Join(p.train.fonts) << "\n";
    } else if (module != Module::kThaiMarks) {
        manifest << "training fonts: " << Join(p.train.fonts) << "\n"
                 << "training sizes: " << Join(p.train.sizes) << "\n"
                 << "thresholds: " << Join(p.train.thresholds)
                 << (p.train.preparedBelow > 0
                         ? "; below " + std::to_string(p.train.preparedBelow) +
                               " px doubled and binarised by the engine's preparation (thresholds as greys)"
                         : std::string())
                 << "\n"
                 << "degradations: erode dilate shear speck (one per rendering)\n"
                 << "line glyphs: training fonts at sizes " << Join(p.trainLines.sizes) << ", "
                 << p.trainLines.linesPerSize << " lines of " << p.trainLines.wordsPerLine
                 << " random words each, one in " << p.trainLines.blurEvery << " blurred, one in ";
        if (p.trainLines.typesetEvery == 0)
            manifest << p.trainLines.noiseEvery << " noisy; ";
        else
            manifest << p.trainLines.degradedEvery << " blurred, grey and noisy, one in " << p.trainLines.typesetEvery
                     << " typeset (shaped, unhinted), one in " << p.trainLines.screenEvery << " screen text (hinted); ";
        manifest << first.trainTally.matched << " of " << first.trainTally.glyphs << " glyphs cut whole, "
                 << first.trainTally.pieces << " pieces cut from touching glyphs"
                 << (p.trainLines.leaveOutMixed ? ", " + std::to_string(first.trainTally.mixed) +
                                                      " glyphs and pieces left out as they hold another character's ink"
                                                : std::string())
                 << "\n"
                 << "calibration fonts: " << Join(p.calibrate.fonts) << "; glyphs at sizes " << Join(p.calibrate.sizes)
                 << ", line glyphs at sizes " << Join(p.calibrateLines.sizes) << "\n"
                 << "measured on the calibration fonts: glyphs at sizes " << Join(p.measure.sizes)
                 << ", line glyphs at sizes " << Join(p.measureLines.sizes) << "\n";
    }
    if (module == Module::kSecondEnglish) {
        for (int s = 0; s < setCount; ++s) {
            const SampleSets& d = samples[recipes[s].alphabet];
            manifest << "set " << s << " samples: " << d.train.size() << " training (" << d.trainTally.matched << " of "
                     << d.trainTally.glyphs << " line glyphs cut whole, " << d.trainTally.pieces
                     << " pieces cut from touching glyphs), " << d.calibrate.size() << " calibration, "
                     << d.measure.size() << " measured\n";
        }
    } else {
        manifest << "samples: " << first.train.size() << " training, " << first.calibrate.size() << " calibration, "
                 << first.measure.size() << " measured\n";
    }
    for (int s = 0; s < setCount; ++s) {
        int protos = 0;
        for (uint8_t c : sets[s].counts) protos += c;
        char line[512];
        std::snprintf(line, sizeof line,
                      "set %d: %d prototypes; measured: median correct %.0f, correct <= 1699 %.1f %%, median nearest "
                      "wrong %.0f, top-1 %.2f %%, top-3 %.2f %%; matrix entries clamped %d, sums fit 32 bits %s\n",
                      s, protos, figures[s].medianCorrect, figures[s].within1699, figures[s].medianWrong,
                      figures[s].top1, figures[s].top3, sets[s].clamped, sets[s].sumFits ? "yes" : "no");
        manifest << line;
        std::fputs(line, stderr);
    }
    char hashText[32];
    std::snprintf(hashText, sizeof hashText, "%016llx", static_cast<unsigned long long>(hash));
    manifest << "tables hash " << hashText << "\n";
    return manifest ? 0 : 1;
}
