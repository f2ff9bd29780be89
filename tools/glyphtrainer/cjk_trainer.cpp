// Trains the CJK recogniser files. For every class, glyphs are rendered from
// every training face that holds it, at sizes of 16-64 pixels, three ink
// thresholds and with degraded copies (fixed seed), and described by the
// engine's own 640 feature bytes. Then:
//  - a regularised discriminant projection to 64 features (between-class
//    scatter against the within-class scatter plus a multiple of the
//    identity), scaled so that on the calibration faces the median distance
//    of a character to its own class lands near 1,050, and stored as int16
//    weights for the file's shift, bounded so the 32-bit sum never wraps;
//  - prototypes by k-medians (L1) within each class, the file's P shared out
//    by class (first-level classes weigh double), their values quantised to
//    a table of 256 quantiles;
//  - 256 L1 centroids (k-medians over the prototypes), each listing the
//    classes with a prototype nearest it, then the classes whose training
//    samples fall nearest it (or second or third nearest, weighing 4, 2 and
//    1) most often, as far as the class-list area holds.
#include "cjk_trainer.h"

#include <Eigen/Dense>
#include <Eigen/Eigenvalues>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "base/resource_path.h"
#include "cjk_glyphs.h"
#include "hangul_agreement.h"
#include "hangul_check_alarms.h"
#include "hangul_layout_table.h"
#include "modules/cjk/cjk_classifier.h"

namespace {

using namespace engine::cjk;
using cjkglyphs::ClassEntry;
using cjkglyphs::FaceSpec;
using cjkglyphs::Ink;

constexpr uint64_t kSeed = 0x434A4B31;  // "CJK1"
constexpr int kDim = kProjectedCount;
constexpr double kTargetRightMedian = 1050;

int gThreads = 2;
// The second discriminant pass: each class with its ten nearest classes,
// that scatter weighing half.
constexpr int gNeighbours = 10;
constexpr double gNearShare = 0.5;
// The ridge added to the within-class scatter, as a share of its mean
// variance: small, so that the directions with little within-class spread
// (the fine strokes that part near classes, Hangul jamo above all) keep
// their weight.
constexpr double kRidgeShare = 0.002;

template <typename Fn>
void ParallelFor(size_t n, Fn fn) {
    const int t = std::max(1, gThreads);
    std::vector<std::thread> workers;
    for (int k = 0; k < t; ++k)
        workers.emplace_back([&, k] {
            for (size_t i = n * k / t; i < n * (k + 1) / t; ++i) fn(i, k);
        });
    for (auto& w : workers) w.join();
}

struct Recipe {
    std::vector<int> sizes{16, 20, 24, 28, 32, 36, 40, 48, 56, 64};
    std::vector<int> thresholds{96, 128, 160};
    int perFaceIdeograph = 3;  // samples of a class from each face
    int perFaceLatin = 6;
    int classLimit = 0;  // quick runs: only classes below this (0 all)
    size_t maxFaces = 99;
    int calibrationStride = 9;  // every n-th first-level class is measured
};

Recipe RecipeFor(CjkScript s, bool quick) {
    Recipe r;
    switch (s) {
        // Chosen so that the four files train in about a quarter of an hour
        // at two threads (Traditional 6 faces x 5, Simplified 6 x 6,
        // Japanese 4 x 10, Korean 24 x 3 samples of an ideograph).
        case CjkScript::kTraditional: r.perFaceIdeograph = 5; break;
        case CjkScript::kSimplified: r.perFaceIdeograph = 6; break;
        case CjkScript::kJapanese:
            r.perFaceIdeograph = 10;
            r.calibrationStride = 5;
            break;
        case CjkScript::kKorean:
            r.perFaceIdeograph = 3;
            r.calibrationStride = 4;
            break;
    }
    if (quick) {
        r.sizes = {24, 40};
        r.thresholds = {128};
        r.perFaceIdeograph = 2;
        r.perFaceLatin = 1;
        r.classLimit = 300;
        r.maxFaces = 2;
        r.calibrationStride = 3;
    }
    return r;
}

const CjkScriptConfig& ConfigOf(CjkScript s) {
    switch (s) {
        case CjkScript::kTraditional: return kTraditionalConfig;
        case CjkScript::kSimplified: return kSimplifiedConfig;
        case CjkScript::kJapanese: return kJapaneseConfig;
        case CjkScript::kKorean: return kKoreanConfig;
    }
    return kTraditionalConfig;
}

struct FaceSet {
    std::vector<FaceSpec> specs;
    std::vector<std::vector<std::unique_ptr<cjkglyphs::Face>>> perThread;  // [thread][face]
    void Open() {
        perThread.resize(static_cast<size_t>(gThreads));
        for (auto& faces : perThread) {
            faces.clear();
            for (const FaceSpec& f : specs) faces.push_back(std::make_unique<cjkglyphs::Face>(f));
        }
    }
    const cjkglyphs::Face& at(int thread, size_t i) const { return *perThread[static_cast<size_t>(thread)][i]; }
};

struct Samples {
    std::vector<int32_t> cls;
    std::vector<uint8_t> features;  // 640 a sample
    size_t size() const { return cls.size(); }
};

// Which faces of the set draw class c.
std::vector<size_t> FacesFor(CjkScript s, const ClassRanges& r, int32_t c, size_t scriptFaces, size_t hanjaFaces,
                             size_t latinFaces) {
    std::vector<size_t> faces;
    for (size_t i = 0; i < scriptFaces; ++i) faces.push_back(i);
    if (s == CjkScript::kKorean && c >= r.secondLevelEnd && c < r.extraEnd)
        for (size_t i = 0; i < hanjaFaces; ++i) faces.push_back(scriptFaces + i);
    if (c >= r.symbolEnd)
        for (size_t i = 0; i < latinFaces; ++i) faces.push_back(scriptFaces + hanjaFaces + i);
    return faces;
}

uint64_t Mix(uint64_t a, uint64_t b) {
    cjkglyphs::Rng r{a * 0x9E3779B97F4A7C15ull ^ b};
    return r.Next();
}

Samples RenderSamples(CjkScript s, const Recipe& recipe, const std::vector<ClassEntry>& plan, FaceSet& faces,
                      size_t scriptFaces, size_t hanjaFaces, size_t latinFaces, std::vector<int>* faceCount) {
    const ClassRanges& r = RangesOf(s);
    const size_t classes = plan.size();
    std::vector<Samples> perClass(classes);
    faceCount->assign(classes, 0);
    ParallelFor(classes, [&](size_t c, int thread) {
        const ClassEntry& e = plan[c];
        if (e.character == 0) return;
        const bool latin = static_cast<int32_t>(c) >= r.symbolEnd;
        const int per = latin ? recipe.perFaceLatin : recipe.perFaceIdeograph;
        for (size_t f : FacesFor(s, r, static_cast<int32_t>(c), scriptFaces, hanjaFaces, latinFaces)) {
            const cjkglyphs::Face& face = faces.at(thread, f);
            if (!face.ok() || !face.HasGlyph(e.character)) continue;
            ++(*faceCount)[c];
            for (int k = 0; k < per; ++k) {
                cjkglyphs::Rng rng{Mix(kSeed, (c << 20) ^ (f << 8) ^ static_cast<size_t>(k))};
                const int size = recipe.sizes[static_cast<size_t>(rng.Below(static_cast<int>(recipe.sizes.size())))];
                const int threshold =
                    recipe.thresholds[static_cast<size_t>(rng.Below(static_cast<int>(recipe.thresholds.size())))];
                const Ink ink = face.Render(e.character, size, threshold);
                if (ink.empty()) continue;
                cjkglyphs::Variant v = cjkglyphs::Variant::kPlain;
                if (k > 0 || per == 1) {
                    static constexpr cjkglyphs::Variant kVariants[] = {
                        cjkglyphs::Variant::kPlain,   cjkglyphs::Variant::kErode,     cjkglyphs::Variant::kDilate,
                        cjkglyphs::Variant::kThicken, cjkglyphs::Variant::kShearLeft, cjkglyphs::Variant::kShearRight,
                        cjkglyphs::Variant::kSpeck,   cjkglyphs::Variant::kThicken};
                    v = kVariants[rng.Below(8)];
                    if (v == cjkglyphs::Variant::kErode && size < 28) v = cjkglyphs::Variant::kPlain;
                }
                const Ink degraded = cjkglyphs::Degrade(ink, v, rng.Next());
                uint8_t f640[kFeatureBytes];
                if (!cjkglyphs::Features(degraded, f640)) continue;
                perClass[c].cls.push_back(static_cast<int32_t>(c));
                perClass[c].features.insert(perClass[c].features.end(), f640, f640 + kFeatureBytes);
            }
        }
    });
    Samples all;
    for (Samples& p : perClass) {
        all.cls.insert(all.cls.end(), p.cls.begin(), p.cls.end());
        all.features.insert(all.features.end(), p.features.begin(), p.features.end());
        Samples().cls.swap(p.cls);
        std::vector<uint8_t>().swap(p.features);
    }
    return all;
}

// The discriminant directions: 64 rows over the 640 feature bytes.
Eigen::MatrixXd Discriminant(const Samples& samples, int classCount, Eigen::VectorXd* mean) {
    const int d = kFeatureBytes;
    Eigen::MatrixXd means = Eigen::MatrixXd::Zero(classCount, d);
    std::vector<int> n(static_cast<size_t>(classCount), 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint8_t* f = &samples.features[i * d];
        const int c = samples.cls[i];
        ++n[static_cast<size_t>(c)];
        for (int j = 0; j < d; ++j) means(c, j) += f[j];
    }
    int present = 0;
    Eigen::VectorXd mu = Eigen::VectorXd::Zero(d);
    for (int c = 0; c < classCount; ++c) {
        if (n[static_cast<size_t>(c)] == 0) continue;
        means.row(c) /= n[static_cast<size_t>(c)];
        mu += means.row(c).transpose();
        ++present;
    }
    mu /= std::max(present, 1);
    // Between-class scatter, each class weighing alike.
    Eigen::MatrixXf centred(present, d);
    for (int c = 0, k = 0; c < classCount; ++c)
        if (n[static_cast<size_t>(c)] > 0) centred.row(k++) = (means.row(c).transpose() - mu).cast<float>().transpose();
    Eigen::MatrixXd sb = (centred.transpose() * centred).cast<double>() / std::max(present, 1);
    // Within-class scatter from up to 200,000 samples spread over the set.
    const size_t step = std::max<size_t>(1, samples.size() / 200000);
    const size_t m = (samples.size() + step - 1) / step;
    Eigen::MatrixXf within(static_cast<Eigen::Index>(m), d);
    for (size_t i = 0, k = 0; i < samples.size(); i += step, ++k) {
        const uint8_t* f = &samples.features[i * d];
        const int c = samples.cls[i];
        for (int j = 0; j < d; ++j) within(static_cast<Eigen::Index>(k), j) = static_cast<float>(f[j] - means(c, j));
    }
    Eigen::MatrixXd sw = (within.transpose() * within).cast<double>() / static_cast<double>(m);
    const double ridge = kRidgeShare * sw.trace() / d;
    sw.diagonal().array() += ridge;
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> solver(sb, sw);
    {
        // Second pass: the between-class scatter of each class and its
        // nearest classes in the first projection, near pairs weighing most
        // (1 / d^2 with erf), mixed with the plain scatter, so that the
        // directions part the classes that are confused rather than those
        // already far apart.
        Eigen::MatrixXd w0(kDim, d);
        for (int i = 0; i < kDim; ++i) w0.row(i) = solver.eigenvectors().col(d - 1 - i).transpose();
        const Eigen::MatrixXd proj = centred.cast<double>() * w0.transpose();  // present x 64
        const Eigen::VectorXd norms = proj.rowwise().squaredNorm();
        const int k = gNeighbours;
        std::vector<std::vector<std::pair<double, int>>> nn(static_cast<size_t>(present));
        const int block = 512;
        std::vector<int> blocks;
        for (int b = 0; b < present; b += block) blocks.push_back(b);
        ParallelFor(blocks.size(), [&](size_t bi, int) {
            const int b0 = blocks[bi], b1 = std::min(present, b0 + block);
            const Eigen::MatrixXd g = proj.middleRows(b0, b1 - b0) * proj.transpose();
            for (int i = b0; i < b1; ++i) {
                std::vector<std::pair<double, int>> row;
                row.reserve(static_cast<size_t>(present));
                for (int j = 0; j < present; ++j)
                    if (j != i) row.push_back({norms(i) + norms(j) - 2 * g(i - b0, j), j});
                std::partial_sort(row.begin(), row.begin() + std::min<long>(k, static_cast<long>(row.size())),
                                  row.end());
                row.resize(std::min<size_t>(static_cast<size_t>(k), row.size()));
                nn[static_cast<size_t>(i)] = std::move(row);
            }
        });
        Eigen::MatrixXf pairs(static_cast<Eigen::Index>(present) * k, d);
        pairs.setZero();
        for (int i = 0; i < present; ++i)
            for (size_t n = 0; n < nn[static_cast<size_t>(i)].size(); ++n) {
                const double dist = std::sqrt(std::max(nn[static_cast<size_t>(i)][n].first, 1e-6));
                const double weight = std::erf(dist / (2 * std::sqrt(2.0))) / (2 * dist * dist);
                pairs.row(static_cast<Eigen::Index>(i) * k + static_cast<Eigen::Index>(n)) =
                    (centred.row(i) - centred.row(nn[static_cast<size_t>(i)][n].second)) *
                    static_cast<float>(std::sqrt(weight));
            }
        Eigen::MatrixXd sbNear = (pairs.transpose() * pairs).cast<double>();
        sbNear *= sb.trace() / std::max(sbNear.trace(), 1e-12);
        const Eigen::MatrixXd mixed = gNearShare * sbNear + (1 - gNearShare) * sb;
        solver.compute(mixed, sw);
    }
    Eigen::MatrixXd w(kDim, d);
    for (int i = 0; i < kDim; ++i) w.row(i) = solver.eigenvectors().col(d - 1 - i).transpose();
    *mean = mu;
    return w;
}

using Vec = std::array<int32_t, kDim>;

uint32_t L1(const int32_t* a, const int32_t* b) {
    uint32_t s = 0;
    for (int k = 0; k < kDim; ++k) s += static_cast<uint32_t>(std::abs(a[k] - b[k]));
    return s;
}

// k-medians of the points (L1), k at most the points; deterministic start:
// the point nearest the median, then each time the point farthest from the
// chosen ones.
std::vector<Vec> KMedians(const std::vector<Vec>& pts, int k, int iterations) {
    const size_t n = pts.size();
    k = std::min<int>(k, static_cast<int>(n));
    std::vector<Vec> centres;
    if (k <= 0) return centres;
    auto median = [&](const std::vector<size_t>& members) {
        Vec m{};
        std::vector<int32_t> v(members.size());
        for (int d = 0; d < kDim; ++d) {
            for (size_t i = 0; i < members.size(); ++i) v[i] = pts[members[i]][static_cast<size_t>(d)];
            std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
            m[static_cast<size_t>(d)] = v[v.size() / 2];
        }
        return m;
    };
    std::vector<size_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    const Vec m0 = median(all);
    size_t first = 0;
    uint32_t best = UINT32_MAX;
    for (size_t i = 0; i < n; ++i)
        if (const uint32_t d = L1(pts[i].data(), m0.data()); d < best) best = d, first = i;
    centres.push_back(pts[first]);
    std::vector<uint32_t> nearest(n, UINT32_MAX);
    while (static_cast<int>(centres.size()) < k) {
        size_t far = 0;
        uint32_t farD = 0;
        for (size_t i = 0; i < n; ++i) {
            nearest[i] = std::min(nearest[i], L1(pts[i].data(), centres.back().data()));
            if (nearest[i] > farD) farD = nearest[i], far = i;
        }
        if (farD == 0) break;
        centres.push_back(pts[far]);
    }
    std::vector<int> assign(n, 0);
    for (int it = 0; it < iterations; ++it) {
        std::vector<std::vector<size_t>> members(centres.size());
        for (size_t i = 0; i < n; ++i) {
            uint32_t bd = UINT32_MAX;
            for (size_t j = 0; j < centres.size(); ++j)
                if (const uint32_t d = L1(pts[i].data(), centres[j].data()); d < bd)
                    bd = d, assign[i] = static_cast<int>(j);
            members[static_cast<size_t>(assign[i])].push_back(i);
        }
        for (size_t j = 0; j < centres.size(); ++j)
            if (!members[j].empty()) centres[j] = median(members[j]);
    }
    return centres;
}

struct Trained {
    std::vector<int16_t> matrix;  // 64 x 640
    std::vector<int32_t> offsets;
    std::vector<int16_t> values;  // 256
    std::vector<uint8_t> prototypes;
    std::vector<uint16_t> codes;
    std::vector<uint16_t> first;  // C + 1
    std::vector<int16_t> centroids;
    std::vector<uint32_t> clusterOffsets;
    std::vector<uint16_t> classLists;
    double scale = 0;
    int clampedRows = 0;
};

// Integer projection of one sample with offsets (the engine's own code).
void Project(const Trained& t, const uint8_t* f, int shift, int32_t* out) {
    int16_t p[kDim];
    ProjectCharFeatures(f, t.matrix.data(), t.offsets.data(), shift, p);
    for (int k = 0; k < kDim; ++k) out[k] = p[k];
}

std::vector<int> SharePrototypes(const CjkScriptConfig& config, const std::vector<int>& counts) {
    const ClassRanges& r = config.ranges;
    const size_t c = counts.size();
    std::vector<int> k(c, 0);
    long total = 0;
    double weightSum = 0;
    for (size_t i = 0; i < c; ++i) {
        if (counts[i] == 0) continue;
        k[i] = 1;
        ++total;
        weightSum += static_cast<int32_t>(i) < r.firstLevelCount ? 2.0 : 1.0;
    }
    long left = static_cast<long>(config.prototypeCount) - total;
    // Share what is left by weight, never more prototypes than samples.
    for (int round = 0; round < 8 && left > 0 && weightSum > 0; ++round) {
        const double per = static_cast<double>(left) / weightSum;
        double nextWeight = 0;
        long given = 0;
        for (size_t i = 0; i < c && given < left; ++i) {
            if (counts[i] == 0 || k[i] >= counts[i]) continue;
            const double w = static_cast<int32_t>(i) < r.firstLevelCount ? 2.0 : 1.0;
            const int add = std::min<int>(counts[i] - k[i], std::max(1, static_cast<int>(std::floor(per * w))));
            const int take = static_cast<int>(std::min<long>(add, left - given));
            k[i] += take;
            given += take;
            if (k[i] < counts[i]) nextWeight += w;
        }
        left -= given;
        weightSum = nextWeight;
    }
    return k;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Right and nearest-wrong distances of calibration renders (first-level
// classes, every stride-th) over the float projection and prototypes, for
// the scale.
double FloatRightMedian(const Eigen::MatrixXd& w, const Eigen::VectorXd& mu, const std::vector<Vec>& protoF,
                        const std::vector<int>& protoClass, const std::vector<std::vector<size_t>>& byClass,
                        const Samples& calib, double unit) {
    std::vector<double> right;
    for (size_t i = 0; i < calib.size(); ++i) {
        Eigen::VectorXd x(kFeatureBytes);
        for (int j = 0; j < kFeatureBytes; ++j) x(j) = calib.features[i * kFeatureBytes + j] - mu(j);
        const Eigen::VectorXd y = w * x * unit;
        Vec v;
        for (int k = 0; k < kDim; ++k) v[static_cast<size_t>(k)] = static_cast<int32_t>(std::lround(y(k)));
        uint32_t best = UINT32_MAX;
        for (size_t p : byClass[static_cast<size_t>(calib.cls[i])])
            best = std::min(best, L1(v.data(), protoF[p].data()));
        if (best != UINT32_MAX) right.push_back(best / 64.0 / unit);
    }
    (void)protoClass;
    return Median(right);
}

// Writes the Hangul layout record of every Hangul class (the first 2,350 of
// "kocr") into a whole file image; counts the records per layout type.
void FillHangulLayout(std::vector<uint8_t>& file, const CjkScriptConfig& config, const std::vector<ClassEntry>& plan,
                      std::map<int, int>* perType) {
    if (!config.hangulLayout || file.size() != config.FileSize()) return;
    const size_t at = static_cast<size_t>(config.FileSize() - kHangulLayoutBytes);
    for (int c = 0; c < kHangulClassCount && c < static_cast<int>(plan.size()); ++c) {
        uint8_t record[hangullayout::kRecordBytes];
        hangullayout::RecordOf(plan[static_cast<size_t>(c)].character, record);
        std::memcpy(file.data() + at + static_cast<size_t>(c) * hangullayout::kRecordBytes, record, sizeof record);
        if (perType != nullptr) ++(*perType)[record[0]];
    }
}

std::string LayoutCountsText(const std::map<int, int>& perType) {
    std::string text;
    for (const auto& [type, count] : perType) text += " " + std::to_string(type) + ":" + std::to_string(count);
    return text;
}

bool WriteFile(const std::string& path, const CjkScriptConfig& config, const Trained& t,
               const std::vector<ClassEntry>& plan) {
    std::vector<uint8_t> out(static_cast<size_t>(config.FileSize()), 0);
    auto put = [&](size_t at, const void* data, size_t n) { std::memcpy(out.data() + at, data, n); };
    put(kProjectionOffsetsAt, t.offsets.data(), 256);
    put(kValueTableAt, t.values.data(), 512);
    put(kCentroidsAt, t.centroids.data(), 32768);
    put(kClusterOffsetsAt, t.clusterOffsets.data(), 257 * 4);
    put(kClassListsAt, t.classLists.data(), t.classLists.size() * 2);
    put(config.matrixAt, t.matrix.data(), kMatrixBytes);
    put(config.matrixAt + kMatrixBytes, t.codes.data(), t.codes.size() * 2);
    put(config.matrixAt + kMatrixBytes + 2 * config.prototypeCount, t.prototypes.data(), t.prototypes.size());
    put(config.matrixAt + kMatrixBytes + 66 * config.prototypeCount, t.first.data(), t.first.size() * 2);
    FillHangulLayout(out, config, plan, nullptr);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(f);
}

// Renders of the listed classes from faces at the sizes given (threshold 128).
Samples RenderPlain(const std::vector<ClassEntry>& plan, const std::vector<int32_t>& classes, FaceSet& faces,
                    const std::vector<int>& sizes) {
    std::vector<Samples> part(classes.size());
    ParallelFor(classes.size(), [&](size_t i, int thread) {
        const int32_t c = classes[i];
        for (size_t f = 0; f < faces.specs.size(); ++f)
            for (int size : sizes) {
                const Ink ink = faces.at(thread, f).Render(plan[static_cast<size_t>(c)].character, size, 128);
                uint8_t f640[kFeatureBytes];
                if (ink.empty() || !cjkglyphs::Features(ink, f640)) continue;
                part[i].cls.push_back(c);
                part[i].features.insert(part[i].features.end(), f640, f640 + kFeatureBytes);
            }
    });
    Samples all;
    for (Samples& p : part) {
        all.cls.insert(all.cls.end(), p.cls.begin(), p.cls.end());
        all.features.insert(all.features.end(), p.features.begin(), p.features.end());
    }
    return all;
}

int TrainScript(CjkScript s, const std::string& dir, bool quick) {
    const CjkScriptConfig& config = ConfigOf(s);
    const ClassRanges& r = config.ranges;
    const Recipe recipe = RecipeFor(s, quick);
    const std::time_t started = std::time(nullptr);
    std::vector<ClassEntry> plan = cjkglyphs::ClassPlan(s);
    if (recipe.classLimit > 0)
        for (size_t c = static_cast<size_t>(recipe.classLimit); c < plan.size(); ++c) plan[c].character = 0;

    FaceSet faces;
    std::vector<FaceSpec> scriptFaces = cjkglyphs::TrainingFaces(s);
    if (scriptFaces.size() > recipe.maxFaces) scriptFaces.resize(recipe.maxFaces);
    const std::vector<FaceSpec> hanja =
        s == CjkScript::kKorean && !quick ? cjkglyphs::HanjaFaces() : std::vector<FaceSpec>{};
    const std::vector<FaceSpec> latin = quick ? std::vector<FaceSpec>{} : cjkglyphs::LatinFaces();
    faces.specs = scriptFaces;
    faces.specs.insert(faces.specs.end(), hanja.begin(), hanja.end());
    faces.specs.insert(faces.specs.end(), latin.begin(), latin.end());
    faces.Open();
    std::vector<std::string> missing;
    for (size_t i = 0; i < faces.specs.size(); ++i)
        if (!faces.at(0, i).ok()) missing.push_back(faces.specs[i].file);

    std::vector<int> faceCount;
    const Samples samples =
        RenderSamples(s, recipe, plan, faces, scriptFaces.size(), hanja.size(), latin.size(), &faceCount);
    std::fprintf(stderr, "cjk %s: %zu samples rendered (%lds)\n", config.fileName, samples.size(),
                 static_cast<long>(std::time(nullptr) - started));

    // Projection in float, unit scale first.
    Eigen::VectorXd mu;
    const Eigen::MatrixXd w = Discriminant(samples, r.classCount, &mu);
    std::fprintf(stderr, "cjk %s: projection fitted (%lds)\n", config.fileName,
                 static_cast<long>(std::time(nullptr) - started));

    std::vector<int> sampleCount(static_cast<size_t>(r.classCount), 0);
    for (int32_t c : samples.cls) ++sampleCount[static_cast<size_t>(c)];
    const std::vector<int> share = SharePrototypes(config, sampleCount);

    // Calibration renders: every stride-th first-level class at 28 and 40 px.
    FaceSet calibFaces;
    calibFaces.specs = cjkglyphs::CalibrationFaces(s);
    calibFaces.Open();
    std::vector<int32_t> calibClasses;
    const int32_t firstEnd = recipe.classLimit > 0 ? std::min(recipe.classLimit, r.firstLevelCount) : r.firstLevelCount;
    for (int32_t c = 0; c < firstEnd; c += recipe.calibrationStride)
        if (plan[static_cast<size_t>(c)].character != 0) calibClasses.push_back(c);
    const Samples calib = RenderPlain(plan, calibClasses, calibFaces, {28, 40});

    // Float features at a provisional unit (100 per within-class deviation)
    // give the prototypes whose right distances fix the scale.
    const double unit = 100;
    auto projectFloat = [&](const uint8_t* f, Vec& v, double scale) {
        Eigen::VectorXd x(kFeatureBytes);
        for (int j = 0; j < kFeatureBytes; ++j) x(j) = f[j] - mu(j);
        const Eigen::VectorXd y = w * x * scale;
        for (int k = 0; k < kDim; ++k) v[static_cast<size_t>(k)] = static_cast<int32_t>(std::lround(y(k)));
    };
    std::vector<std::vector<size_t>> sampleIndex(static_cast<size_t>(r.classCount));
    for (size_t i = 0; i < samples.size(); ++i) sampleIndex[static_cast<size_t>(samples.cls[i])].push_back(i);
    double scale = 1;
    {
        std::vector<std::vector<Vec>> protoByClass(static_cast<size_t>(r.classCount));
        ParallelFor(static_cast<size_t>(r.classCount), [&](size_t c, int) {
            if (share[c] == 0 || static_cast<int32_t>(c) >= firstEnd) return;
            if (c % static_cast<size_t>(recipe.calibrationStride) != 0) return;
            std::vector<Vec> pts(sampleIndex[c].size());
            for (size_t i = 0; i < pts.size(); ++i)
                projectFloat(&samples.features[sampleIndex[c][i] * kFeatureBytes], pts[i], unit);
            protoByClass[c] = KMedians(pts, share[c], 6);
        });
        std::vector<Vec> protoF;
        std::vector<int> protoClass;
        std::vector<std::vector<size_t>> byClass(static_cast<size_t>(r.classCount));
        for (size_t c = 0; c < protoByClass.size(); ++c)
            for (const Vec& v : protoByClass[c]) {
                byClass[c].push_back(protoF.size());
                protoF.push_back(v);
                protoClass.push_back(static_cast<int>(c));
            }
        const double median = FloatRightMedian(w, mu, protoF, protoClass, byClass, calib, unit);
        scale = median > 0 ? kTargetRightMedian / median : 1000;
        std::fprintf(stderr, "cjk %s: calibration median %.4f per unit, scale %.1f\n", config.fileName, median, scale);
    }

    // Integer weights: scale x 2^shift, each row bounded so the 32-bit sum of
    // 640 bytes of 255 never wraps.
    Trained t;
    t.scale = scale;
    t.matrix.assign(static_cast<size_t>(kDim) * kFeatureBytes, 0);
    t.offsets.assign(kDim, 0);
    const double factor = scale * std::ldexp(1.0, config.projectionShift);
    for (int i = 0; i < kDim; ++i) {
        double rowSum = 0;
        for (int j = 0; j < kFeatureBytes; ++j) rowSum += std::abs(w(i, j) * factor);
        double shrink = 1;
        const double limit = 2147483647.0 / 255.0 * 0.98;
        if (rowSum > limit) shrink = limit / rowSum, ++t.clampedRows;
        for (int j = 0; j < kFeatureBytes; ++j) {
            const double v = std::clamp(w(i, j) * factor * shrink, -32767.0, 32767.0);
            if (std::abs(w(i, j) * factor * shrink) > 32767.0 && shrink == 1) ++t.clampedRows;
            t.matrix[static_cast<size_t>(i) * kFeatureBytes + j] = static_cast<int16_t>(std::lround(v));
        }
    }
    // Offsets centre each feature on the mean of the class means.
    {
        std::vector<double> sum(kDim, 0);
        int present = 0;
        std::vector<uint8_t> meanBytes(kFeatureBytes);
        for (int j = 0; j < kFeatureBytes; ++j)
            meanBytes[static_cast<size_t>(j)] = static_cast<uint8_t>(std::clamp(std::lround(mu(j)), 0L, 255L));
        int32_t raw[kDim];
        Project(t, meanBytes.data(), config.projectionShift, raw);
        for (int k = 0; k < kDim; ++k) t.offsets[static_cast<size_t>(k)] = raw[k];
        (void)sum;
        (void)present;
    }
    // Integer features of every sample, then the prototypes.
    std::vector<Vec> feat(samples.size());
    ParallelFor(samples.size(), [&](size_t i, int) {
        Project(t, &samples.features[i * kFeatureBytes], config.projectionShift, feat[i].data());
    });
    std::vector<std::vector<Vec>> protoByClass(static_cast<size_t>(r.classCount));
    ParallelFor(static_cast<size_t>(r.classCount), [&](size_t c, int) {
        if (share[c] == 0) return;
        std::vector<Vec> pts;
        for (size_t i : sampleIndex[c]) pts.push_back(feat[i]);
        protoByClass[c] = KMedians(pts, share[c], 8);
    });
    // The value table: 256 quantiles of every prototype value.
    std::vector<int32_t> all;
    for (const auto& ps : protoByClass)
        for (const Vec& v : ps) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    t.values.assign(256, 0);
    for (int b = 0; b < 256; ++b) {
        const size_t at =
            all.empty() ? 0 : std::min(all.size() - 1, static_cast<size_t>((b + 0.5) / 256.0 * all.size()));
        t.values[static_cast<size_t>(b)] = all.empty() ? 0 : static_cast<int16_t>(std::clamp(all[at], -32768, 32767));
    }
    for (int b = 1; b < 256; ++b)  // strictly rising
        if (t.values[static_cast<size_t>(b)] <= t.values[static_cast<size_t>(b - 1)] &&
            t.values[static_cast<size_t>(b - 1)] < 32767)
            t.values[static_cast<size_t>(b)] = static_cast<int16_t>(t.values[static_cast<size_t>(b - 1)] + 1);
    auto quantise = [&](int32_t v) {
        const auto it = std::lower_bound(t.values.begin(), t.values.end(), v);
        size_t b = static_cast<size_t>(it - t.values.begin());
        if (b == 256) return uint8_t{255};
        if (b > 0 && std::abs(t.values[b - 1] - v) <= std::abs(t.values[b] - v)) --b;
        return static_cast<uint8_t>(b);
    };
    // Prototype records in class order; unused records at the end stay zero.
    t.first.assign(static_cast<size_t>(r.classCount) + 1, 0);
    std::vector<Vec> protoValues;
    std::vector<int> protoClass;
    for (int32_t c = 0; c < r.classCount; ++c) {
        t.first[static_cast<size_t>(c)] = static_cast<uint16_t>(t.codes.size());
        for (const Vec& v : protoByClass[static_cast<size_t>(c)]) {
            if (t.codes.size() >= config.prototypeCount) break;
            t.codes.push_back(plan[static_cast<size_t>(c)].code);
            Vec q;
            for (int k = 0; k < kDim; ++k) {
                const uint8_t b = quantise(v[static_cast<size_t>(k)]);
                t.prototypes.push_back(b);
                q[static_cast<size_t>(k)] = t.values[b];
            }
            protoValues.push_back(q);
            protoClass.push_back(c);
        }
    }
    t.first[static_cast<size_t>(r.classCount)] = static_cast<uint16_t>(t.codes.size());
    const size_t used = t.codes.size();
    t.codes.resize(config.prototypeCount, 0);
    t.prototypes.resize(static_cast<size_t>(config.prototypeCount) * kDim, 0);
    std::fprintf(stderr, "cjk %s: %zu prototypes (%lds)\n", config.fileName, used,
                 static_cast<long>(std::time(nullptr) - started));

    // Centroids: k-medians over the prototypes.
    std::vector<Vec> centres;
    {
        // Farthest-first over all prototypes costs P x 256: start instead from
        // prototypes spread evenly through the classes.
        const size_t k = kClusterCount;
        for (size_t j = 0; j < k && !protoValues.empty(); ++j)
            centres.push_back(protoValues[(j * protoValues.size()) / k]);
        while (centres.size() < k) centres.push_back(Vec{});
        std::vector<int> assign(protoValues.size(), 0);
        for (int it = 0; it < 10; ++it) {
            ParallelFor(protoValues.size(), [&](size_t i, int) {
                uint32_t bd = UINT32_MAX;
                for (size_t j = 0; j < k; ++j)
                    if (const uint32_t d = L1(protoValues[i].data(), centres[j].data()); d < bd)
                        bd = d, assign[i] = static_cast<int>(j);
            });
            std::vector<std::vector<size_t>> members(k);
            for (size_t i = 0; i < protoValues.size(); ++i) members[static_cast<size_t>(assign[i])].push_back(i);
            ParallelFor(k, [&](size_t j, int) {
                if (members[j].empty()) return;
                std::vector<int32_t> v(members[j].size());
                for (int d = 0; d < kDim; ++d) {
                    for (size_t i = 0; i < members[j].size(); ++i)
                        v[i] = protoValues[members[j][i]][static_cast<size_t>(d)];
                    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
                    centres[j][static_cast<size_t>(d)] = v[v.size() / 2];
                }
            });
        }
    }
    t.centroids.resize(static_cast<size_t>(kClusterCount) * kDim);
    for (size_t j = 0; j < centres.size(); ++j)
        for (int d = 0; d < kDim; ++d)
            t.centroids[j * kDim + static_cast<size_t>(d)] =
                static_cast<int16_t>(std::clamp(centres[j][static_cast<size_t>(d)], -32768, 32767));
    for (size_t j = 0; j < centres.size(); ++j)
        for (int d = 0; d < kDim; ++d)
            centres[j][static_cast<size_t>(d)] = t.centroids[j * kDim + static_cast<size_t>(d)];

    // Class lists.
    // The three nearest clusters of a point, nearest first.
    auto nearestThree = [&](const int32_t* v, std::array<int, 3>& best) {
        std::array<uint32_t, 3> dist{UINT32_MAX, UINT32_MAX, UINT32_MAX};
        best = {0, 0, 0};
        for (int j = 0; j < kClusterCount; ++j) {
            const uint32_t d = L1(v, centres[static_cast<size_t>(j)].data());
            for (int k = 0; k < 3; ++k)
                if (d < dist[static_cast<size_t>(k)]) {
                    for (int m = 2; m > k; --m)
                        dist[static_cast<size_t>(m)] = dist[static_cast<size_t>(m - 1)],
                        best[static_cast<size_t>(m)] = best[static_cast<size_t>(m - 1)];
                    dist[static_cast<size_t>(k)] = d;
                    best[static_cast<size_t>(k)] = j;
                    break;
                }
        }
    };
    // score of (cluster, class): prototypes first, then sample counts.
    std::map<std::pair<int, int>, long> score;
    for (size_t i = 0; i < protoValues.size(); ++i) {
        std::array<int, 3> best;
        nearestThree(protoValues[i].data(), best);
        score[{best[0], protoClass[i]}] += 1000000000L;
    }
    std::vector<std::array<int, 3>> near(samples.size());
    ParallelFor(samples.size(), [&](size_t i, int) { nearestThree(feat[i].data(), near[i]); });
    for (size_t i = 0; i < samples.size(); ++i) {
        score[{near[i][0], samples.cls[i]}] += 4;
        score[{near[i][1], samples.cls[i]}] += 2;
        score[{near[i][2], samples.cls[i]}] += 1;
    }
    std::vector<std::pair<long, std::pair<int, int>>> ranked;
    for (const auto& [key, sc] : score) ranked.push_back({-sc, key});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    const size_t room = config.ClassListEntries();
    if (ranked.size() > room) ranked.resize(room);
    std::vector<std::vector<uint16_t>> lists(kClusterCount);
    for (const auto& [sc, key] : ranked)
        lists[static_cast<size_t>(key.first)].push_back(static_cast<uint16_t>(key.second));
    t.clusterOffsets.assign(kClusterCount + 1, 0);
    size_t listEntries = 0;
    for (int j = 0; j < kClusterCount; ++j) {
        std::sort(lists[static_cast<size_t>(j)].begin(), lists[static_cast<size_t>(j)].end());
        t.clusterOffsets[static_cast<size_t>(j)] = static_cast<uint32_t>(t.classLists.size());
        t.classLists.insert(t.classLists.end(), lists[static_cast<size_t>(j)].begin(),
                            lists[static_cast<size_t>(j)].end());
    }
    listEntries = t.classLists.size();
    t.clusterOffsets[kClusterCount] = static_cast<uint32_t>(listEntries);

    const std::string path = dir + "/" + config.fileName;
    if (!WriteFile(path, config, t, plan)) {
        std::fprintf(stderr, "cjk: cannot write %s\n", path.c_str());
        return 1;
    }
    std::fprintf(stderr, "cjk %s: written, %zu class-list entries of %u (%lds)\n", config.fileName, listEntries,
                 config.ClassListEntries(), static_cast<long>(std::time(nullptr) - started));

    // The manifest.
    uint64_t size = 0;
    const uint64_t hash = cjkglyphs::FileHash(path, &size);
    std::ofstream m(dir + "/" + config.fileName + ".manifest", std::ios::trunc);
    m << "# " << config.fileName << ": written by glyph_trainer --cjk" << (quick ? " --quick" : "")
      << "; do not edit\n";
    m << "file " << config.fileName << "\n";
    m << "size " << size << "\n";
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    m << "hash fnv1a64 " << hex << "\n";
    m << "seed " << kSeed << "\n";
    m << "layout M " << config.matrixAt << " P " << config.prototypeCount << " C " << config.ranges.classCount
      << " shift " << config.projectionShift << "\n";
    m << "sizes";
    for (int z : recipe.sizes) m << " " << z;
    m << "\nthresholds";
    for (int z : recipe.thresholds) m << " " << z;
    m << "\nsamples per class and face: ideographs " << recipe.perFaceIdeograph << ", Latin " << recipe.perFaceLatin
      << " (the first plain, the rest degraded: erode, dilate, thicken, shear, speck)\n";
    m << "samples " << samples.size() << "\n";
    m << "prototypes used " << used << " of " << config.prototypeCount << "\n";
    m << "class-list entries " << listEntries << " of " << config.ClassListEntries() << "\n";
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "projection scale %.3f, ridge %g of the mean within-class variance, rows bounded %d\n", scale,
                  kRidgeShare, t.clampedRows);
    m << buf;
    auto faceLines = [&](const char* role, const std::vector<FaceSpec>& list) {
        for (const FaceSpec& f : list)
            m << role << " " << f.file << (f.family.empty() ? "" : " [" + f.family + "]") << " ("
              << (quick ? std::string("package not looked up") : cjkglyphs::PackageOf(f.file)) << ")\n";
    };
    faceLines("training face", scriptFaces);
    faceLines("hanja face", hanja);
    faceLines("latin face", latin);
    faceLines("calibration face", calibFaces.specs);
    faceLines("evaluation face", cjkglyphs::EvaluationFaces(s));
    for (const std::string& f : missing) m << "missing face " << f << "\n";
    int empty = 0, single = 0;
    std::string singles;
    for (int32_t c = 0; c < r.classCount; ++c) {
        if (recipe.classLimit > 0 && c >= recipe.classLimit) break;
        if (faceCount[static_cast<size_t>(c)] == 0) {
            ++empty;
        } else if (faceCount[static_cast<size_t>(c)] < 2) {
            ++single;
            std::snprintf(buf, sizeof buf, " %d:%04X", c, NationalOfCode(plan[static_cast<size_t>(c)].code));
            singles += buf;
        }
    }
    m << "classes without a glyph " << empty << "\n";
    m << "classes from one face " << single << ":" << singles << "\n";
    m << "training seconds " << (std::time(nullptr) - started) << "\n";
    if (config.hangulLayout) {
        std::map<int, int> perType;
        std::vector<uint8_t> scratch(static_cast<size_t>(config.FileSize()), 0);
        FillHangulLayout(scratch, config, plan, &perType);
        m << "hangul layout records per type:" << LayoutCountsText(perType) << "\n";
    }
    // Figures of the file as written, read by the engine's classifier.
    engine::OcrSetResourcePath(dir.c_str());
    CjkRecognizer rec(config);
    const int32_t measureEnd = recipe.classLimit > 0 ? firstEnd : r.firstLevelCount;
    const cjkglyphs::Figures cal =
        cjkglyphs::Measure(rec, calibFaces.specs, {28, 40}, measureEnd, recipe.calibrationStride);
    m << "calibration (28 and 40 px, every " << recipe.calibrationStride
      << "th first-level class): " << cjkglyphs::FiguresText(cal) << "\n";
    const cjkglyphs::Figures eval =
        cjkglyphs::Measure(rec, cjkglyphs::EvaluationFaces(s), {40}, measureEnd, quick ? 3 : 1);
    m << "evaluation (40 px, first level): " << cjkglyphs::FiguresText(eval) << "\n";
    std::fprintf(stderr, "cjk %s: calibration %s\ncjk %s: evaluation %s\n", config.fileName,
                 cjkglyphs::FiguresText(cal).c_str(), config.fileName, cjkglyphs::FiguresText(eval).c_str());
    return m ? 0 : 1;
}

// Rewrites the Hangul layout records of DIR/kocr in place (no training) and
// the manifest's size, hash and layout lines.
int WriteHangulLayout(const std::string& dir) {
    const CjkScriptConfig& config = ConfigOf(CjkScript::kKorean);
    const std::string path = dir + "/" + config.fileName;
    std::vector<uint8_t> file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (file.size() != config.FileSize()) {
        std::fprintf(stderr, "cjk: %s is missing or not %llu bytes\n", path.c_str(),
                     static_cast<unsigned long long>(config.FileSize()));
        return 1;
    }
    std::map<int, int> perType;
    FillHangulLayout(file, config, cjkglyphs::ClassPlan(CjkScript::kKorean), &perType);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) {
            std::fprintf(stderr, "cjk: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    uint64_t size = 0;
    const uint64_t hash = cjkglyphs::FileHash(path, &size);
    const std::string manifestPath = path + ".manifest";
    std::vector<std::string> lines;
    {
        std::ifstream in(manifestPath);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    const std::string counts = LayoutCountsText(perType);
    bool hadLayout = false;
    for (std::string& line : lines) {
        if (line.rfind("size ", 0) == 0) line = "size " + std::to_string(size);
        if (line.rfind("hash fnv1a64 ", 0) == 0) line = std::string("hash fnv1a64 ") + hex;
        if (line.rfind("hangul layout records", 0) == 0) {
            line = "hangul layout records per type:" + counts;
            hadLayout = true;
        }
    }
    if (!hadLayout) lines.push_back("hangul layout records per type:" + counts);
    std::ofstream m(manifestPath, std::ios::trunc);
    for (const std::string& line : lines) m << line << "\n";
    std::fprintf(stderr, "cjk %s: Hangul layout records written, per type:%s\n", config.fileName, counts.c_str());
    // The analyses against the records, on every syllable in the training
    // faces: at the sizes of body text scanned at 300 dpi, and below.
    for (const std::vector<int>& sizes : {hangullayout::kBodyTextSizes, hangullayout::kSmallTextSizes}) {
        const hangullayout::Agreement agreement =
            hangullayout::MeasureAgreement(cjkglyphs::TrainingFaces(CjkScript::kKorean), sizes, 1);
        std::fprintf(stderr, "cjk %s: Hangul analyses agree with the records at %d-%d px, per type: %s\n",
                     config.fileName, sizes.front(), sizes.back(), hangullayout::AgreementText(agreement).c_str());
    }
    return m ? 0 : 1;
}

// The analyses against the records with the wrong codes read per type, on
// every stride-th syllable (no file is written).
int PrintHangulAgreement(int stride) {
    const hangullayout::Agreement a = hangullayout::MeasureAgreement(cjkglyphs::TrainingFaces(CjkScript::kKorean),
                                                                     hangullayout::kBodyTextSizes, stride);
    std::fprintf(stderr, "Hangul analyses agree with the records per type: %s\n",
                 hangullayout::AgreementText(a).c_str());
    int type = 0;
    for (const auto& [key, count] : a.wrong) {
        if (key[0] != type) std::fprintf(stderr, "%s  type %d, record's code -> code read:", type ? "\n" : "", key[0]);
        type = key[0];
        std::fprintf(stderr, " %d->%d x%d", key[1], key[2], count);
    }
    std::fprintf(stderr, "\n");
    return 0;
}

}  // namespace

// How often each component check rewrites the code of a correct record, on
// every stride-th syllable at the body-text sizes or at one em size given in
// pixels (no file is written).
int PrintHangulCheckAlarms(int stride, int size) {
    const std::vector<int> sizes = size > 0 ? std::vector<int>{size} : hangullayout::kBodyTextSizes;
    const hangullayout::CheckAlarms a =
        hangullayout::MeasureCheckAlarms(cjkglyphs::TrainingFaces(CjkScript::kKorean), sizes, stride);
    std::fprintf(stderr, "Hangul component checks, false alarms on the training faces:\n%s",
                 hangullayout::CheckAlarmsText(a).c_str());
    return 0;
}

int RunCjkTrainer(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: glyph_trainer --cjk OUT_DIR [--script trad|sim|jp|kr]... [--quick] [--threads N]\n"
            "       glyph_trainer --cjk DIR --hangul-layout   (rewrites kocr's Hangul layout records)\n"
            "       glyph_trainer --cjk DIR --hangul-agreement [STRIDE]   (the syllable analyses against them)\n"
            "       glyph_trainer --cjk DIR --hangul-checks [STRIDE [EM_PX]]   (false alarms of the component "
            "checks)\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<CjkScript> scripts;
    bool quick = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--hangul-layout") {
            return WriteHangulLayout(dir);
        } else if (a == "--hangul-agreement") {
            return PrintHangulAgreement(i + 1 < argc ? std::atoi(argv[i + 1]) : 1);
        } else if (a == "--hangul-checks") {
            return PrintHangulCheckAlarms(i + 1 < argc ? std::atoi(argv[i + 1]) : 1,
                                          i + 2 < argc ? std::atoi(argv[i + 2]) : 0);
        } else if (a == "--quick") {
            quick = true;
        } else if (a == "--threads" && i + 1 < argc) {
            gThreads = std::clamp(std::atoi(argv[++i]), 1, 8);
        } else if (a == "--script" && i + 1 < argc) {
            const std::string n = argv[++i];
            if (n == "trad")
                scripts.push_back(CjkScript::kTraditional);
            else if (n == "sim")
                scripts.push_back(CjkScript::kSimplified);
            else if (n == "jp")
                scripts.push_back(CjkScript::kJapanese);
            else if (n == "kr")
                scripts.push_back(CjkScript::kKorean);
            else {
                std::fprintf(stderr, "glyph_trainer --cjk: unknown script %s\n", n.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "glyph_trainer --cjk: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (scripts.empty())
        scripts = quick ? std::vector<CjkScript>{CjkScript::kJapanese}
                        : std::vector<CjkScript>{CjkScript::kJapanese, CjkScript::kKorean, CjkScript::kSimplified,
                                                 CjkScript::kTraditional};
    for (CjkScript s : scripts)
        if (const int rc = TrainScript(s, dir, quick); rc != 0) return rc;
    return 0;
}
