/*
 * Builds the bytes of a small recogniser file whose distances are chosen up front. OneClusterFile
 * fills in a SyntheticFile, Build turns it into bytes and WriteFile stores them. Build also
 * changes the object it is called on: it sorts the prototypes and completes config, so config
 * describes the file only once Build has returned.
 */
#include "cjk_test_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace cjktest {

using namespace engine::cjk;

namespace {

constexpr int kFeature = -32768;  // every projected feature

template <typename T>
void Put(std::vector<uint8_t>& out, size_t at, T v) {
    std::memcpy(out.data() + at, &v, sizeof v);
}

}  // namespace

std::vector<uint8_t> SyntheticFile::Build() {
    // The start table below needs the prototypes of a class side by side. A stable sort keeps the
    // caller's order within a class.
    std::stable_sort(prototypes.begin(), prototypes.end(),
                     [](const Prototype& a, const Prototype& b) { return a.cls < b.cls; });
    uint32_t entries = 0;
    for (const auto& list : clusterClasses) entries += static_cast<uint32_t>(list.size());
    config.prototypeCount = static_cast<uint32_t>(prototypes.size());
    // An odd number of entries is padded by 2 bytes: 3 entries take 6 bytes, so the matrix starts
    // 8 past kClassListsAt. FileSize is asked for after this is set.
    config.matrixAt = kClassListsAt + 2 * entries + (entries % 2 ? 2 : 0);
    std::vector<uint8_t> out(static_cast<size_t>(config.FileSize()), 0);
    for (int i = 0; i < kProjectedCount; ++i) Put<int32_t>(out, kProjectionOffsetsAt + 4 * i, -kFeature);
    for (int b = 0; b < 255; ++b) Put<int16_t>(out, kValueTableAt + 2 * b, static_cast<int16_t>(kFeature + 64 * b));
    Put<int16_t>(out, kValueTableAt + 2 * 255, 32767);
    for (int j = 0; j < kClusterCount; ++j)
        for (int k = 0; k < kProjectedCount; ++k)
            Put<int16_t>(out, kCentroidsAt + 128 * j + 2 * k,
                         static_cast<int16_t>(kFeature + (k == 0 ? centroidDistance[j] : 0)));
    uint32_t at = 0;
    for (int k = 0; k < kClusterCount; ++k) {
        Put<uint32_t>(out, kClusterOffsetsAt + 4 * k, at);
        for (uint16_t c : clusterClasses[k]) Put<uint16_t>(out, kClassListsAt + 2 * at++, c);
    }
    Put<uint32_t>(out, kClusterOffsetsAt + 4 * kClusterCount, at);
    const size_t codesAt = config.matrixAt + kMatrixBytes;
    const size_t protoAt = codesAt + 2 * prototypes.size();
    const size_t firstAt = codesAt + 66 * prototypes.size();
    size_t p = 0;
    // Runs one past the last class, so the final entry closes the table. A class without
    // prototypes starts where the next one does. Prototype classes have to lie in 0..classCount -
    // 1.
    for (int32_t c = 0; c <= config.ranges.classCount; ++c) {
        Put<uint16_t>(out, firstAt + 2 * c, static_cast<uint16_t>(p));
        while (p < prototypes.size() && prototypes[p].cls == c) {
            Put<uint16_t>(out, codesAt + 2 * p, prototypes[p].code);
            int rest = prototypes[p].distance;
            for (int k = 0; k < kProjectedCount; ++k) {
                // Distance 300 becomes 254, 46 and then zeros; 255 is kept for kFar, which fills
                // the whole row.
                const int b = prototypes[p].distance >= kFar ? 255 : std::min(rest, 254);
                out[protoAt + 64 * p + k] = static_cast<uint8_t>(b);
                rest -= b;
            }
            ++p;
        }
    }
    return out;
}

SyntheticFile OneClusterFile(const CjkScriptConfig& base, std::vector<Prototype> prototypes) {
    SyntheticFile f{base, std::move(prototypes)};
    for (int j = 0; j < kClusterCount; ++j) f.centroidDistance[j] = 1000 + j;
    for (const Prototype& p : f.prototypes)
        if (std::find(f.clusterClasses[0].begin(), f.clusterClasses[0].end(), p.cls) == f.clusterClasses[0].end())
            f.clusterClasses[0].push_back(static_cast<uint16_t>(p.cls));
    return f;
}

// The directory has to exist, as ofstream creates no folders.
void WriteFile(const std::string& dir, const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace cjktest
