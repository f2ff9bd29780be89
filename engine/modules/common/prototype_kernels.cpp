// The classifier's two numeric kernels: the projection of a glyph's features
// and the distance to a class's prototypes. They read only the classifier's
// tables, at places set by the tables' own lengths, whatever the glyph.

#include "modules/common/prototype_classifier.h"

#include <algorithm>
#include <cstdlib>

namespace engine::modules {

void ProjectFeatures(int16_t* out, const ClassifierParams& params, const uint8_t* features,
                     const ClassifierTables& set) {
    const int n = params.featureLength;
    for (int i = 0; i < params.projectedLength; ++i) {
        const int16_t* row = set.matrix + static_cast<size_t>(i) * static_cast<size_t>(n);
        int32_t s = 0;
        for (int j = 0; j < n; ++j) s += static_cast<int32_t>(row[j]) * features[j];
        const int32_t v = (s >> params.shift) - set.bias[i];
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(v, -32767, 32767));
    }
}

uint32_t PrototypeDistance(const ClassifierParams& params, const int16_t* projected, const uint8_t* prototypes,
                           int count, int length, const ClassifierTables& set) {
    (void)params;
    if (count <= 0) return 0xFFFFFFFFu;
    uint32_t best = 0xFFFFFFFFu;
    for (int k = 0; k < count; ++k) {
        const uint8_t* p = prototypes + static_cast<size_t>(k) * static_cast<size_t>(set.projectedLength);
        uint32_t d = 0;
        for (int i = 0; i < length; ++i) d += static_cast<uint32_t>(std::abs(projected[i] - set.values[p[i]]));
        best = std::min(best, d);
    }
    return best;
}

}  // namespace engine::modules
