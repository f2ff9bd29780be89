#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/cjk/cjk_classifier.h"

// Small recogniser files for the classifier's tests. The projection matrix
// is zero and the offsets make every image's 64 features -32,768; value b
// of the value table lies 64 b above that (b < 255), so a prototype's
// distance is the sum of its bytes and each prototype is given by the
// distance it should have (up to 16,256). Value 255 is 32,767: a prototype
// of kFar lies 65,535 away. A centroid's distance is given directly too
// (its first feature).
namespace cjktest {

constexpr int kFar = 65535;

struct Prototype {
    int32_t cls;
    uint16_t code;
    int distance;  // 0 .. 16,256, or kFar
};

struct SyntheticFile {
    engine::cjk::CjkScriptConfig config;                    // P and M are set by Build
    std::vector<Prototype> prototypes;                      // in any order; stored by class
    int centroidDistance[engine::cjk::kClusterCount] = {};  // 0 .. 65,535
    std::vector<uint16_t> clusterClasses[engine::cjk::kClusterCount] = {};

    // The file's bytes, with `config` rewritten to the file's P and M.
    std::vector<uint8_t> Build();
};

// A synthetic file where every centroid lies at distance 1000 + j and
// cluster 0 (the nearest) lists every class that has a prototype.
SyntheticFile OneClusterFile(const engine::cjk::CjkScriptConfig& base, std::vector<Prototype> prototypes);

// A candidate list's codes and distances, for comparing with expected ones.
inline std::vector<uint16_t> Codes(const engine::CandidateList& list) {
    return {list.codes, list.codes + list.count};
}
inline std::vector<uint16_t> Dists(const engine::CandidateList& list) {
    return {list.dist, list.dist + list.count};
}

// Writes bytes to dir/name.
void WriteFile(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes);

}  // namespace cjktest
