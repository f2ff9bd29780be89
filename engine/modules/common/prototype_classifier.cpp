/*
 * Ranks classes by how near their prototypes lie to a glyph's projected features.
 * ClassifyClassSubset and ClassifyAllClasses project the features and fill params.candidates
 * through Classify, while ClassifyWithPreRanking takes values already projected and fills the
 * caller's list. Each ranking gathers its results with InsertCandidate, so equal distances stay in
 * the order the classes were offered. BuildLookAlikeGroups is separate and only fills tables of
 * related classes.
 */
#include "modules/common/prototype_classifier.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace engine::modules {

void InsertCandidate(uint8_t* count, ClassCandidate* list, uint16_t cls, uint32_t distance, int capacity) {
    int c = *count;
    if (c > 0 && distance < list[c - 1].distance) {
        // The new distance is below the last entry's, so the scan stops inside the list without a
        // bound. With capacity 3, putting 7 into 5, 9, 9 gives 5, 7, 9 and the last entry falls
        // out.
        int at = 0;
        while (list[at].distance <= distance) ++at;
        if (c < capacity) ++c;
        for (int i = c - 1; i > at; --i) list[i] = list[i - 1];
        list[at] = {cls, distance};
        *count = static_cast<uint8_t>(c);
    } else if (c < capacity) {
        list[c] = {cls, distance};
        *count = static_cast<uint8_t>(c + 1);
    }
}

namespace {

const uint8_t* ClassPrototypes(const ClassifierTables& set, int cls) {
    // Starts count rows, not bytes: row 10 of a set with 32 values per row begins at byte 320.
    return set.prototypes + static_cast<size_t>(set.prototypeStart[cls]) * static_cast<size_t>(set.projectedLength);
}

int16_t Classify(ClassifierParams& params, const uint8_t* features, const uint16_t* classes, int listLength,
                 const ClassifierTables& set, int distanceShift) {
    std::array<int16_t, kMaxProjectedLength> projectedBuffer{};
    // Must come before the projection, which writes projectedLength values into the fixed buffer.
    // params.found keeps its earlier value on this return.
    if (params.projectedLength > kMaxProjectedLength) return kNotClassified;
    int16_t* projected = projectedBuffer.data();
    ProjectFeatures(projected, params, features, set);
    uint8_t count = 0;
    for (int i = 0; i < listLength; ++i) {
        const int cls = classes != nullptr ? classes[i] : i;
        // A class number beyond the tables keeps this largest distance, so it ranks last but can
        // still fill a free place.
        uint32_t d = 0xFFFFFFFFu;
        if (cls < set.classCount)
            d = PrototypeDistance(params, projected, ClassPrototypes(set, cls), set.prototypeCount[cls],
                                  params.projectedLength, set);
        // The shift comes before the ranking: with a shift of 6, distances 64 and 127 both become
        // 1, and list order decides between them.
        InsertCandidate(&count, params.candidates, static_cast<uint16_t>(cls), d >> distanceShift,
                        params.candidatesKept);
    }
    params.found = count;
    return count;
}

}  // namespace

int16_t ClassifyClassSubset(ClassifierParams& params, const uint8_t* features, const uint16_t* classes, int listLength,
                            const ClassifierTables& set) {
    // Classify reads a null list as "every class by index", so the length becomes 0 here and the
    // result is no candidates.
    return Classify(params, features, classes, classes != nullptr ? listLength : 0, set, 6);
}

int16_t ClassifyAllClasses(ClassifierParams& params, const uint8_t* features, const ClassifierTables& set) {
    return Classify(params, features, nullptr, params.classCount, set, 0);
}

int16_t ClassifyWithPreRanking(const ClassifierParams& params, const int16_t* projected, const uint16_t* classes,
                               int listLength, ClassCandidate* list, const ClassifierTables& set) {
    uint8_t count = 0;
    auto full = [&](uint16_t cls) {
        return PrototypeDistance(params, projected, ClassPrototypes(set, cls), set.prototypeCount[cls],
                                 params.projectedLength, set);
    };
    if (listLength <= 80) {
        for (int i = 0; i < listLength; ++i)
            InsertCandidate(&count, list, classes[i], full(classes[i]), params.candidatesKept);
        return count;
    }
    constexpr int kPreRanked = 40;
    std::array<ClassCandidate, kPreRanked> pre{};
    uint8_t preCount = 0;
    // Only the compared length is halved; PrototypeDistance still steps by the set's full row. For
    // 200 classes this means 200 half comparisons and 40 full ones.
    const int half = params.projectedLength / 2;
    for (int i = 0; i < listLength; ++i) {
        const uint16_t cls = classes[i];
        InsertCandidate(
            &preCount, pre.data(), cls,
            PrototypeDistance(params, projected, ClassPrototypes(set, cls), set.prototypeCount[cls], half, set),
            kPreRanked);
    }
    // Classes are offered in first-half order, so that order, not the caller's, settles equal full
    // distances.
    for (int i = 0; i < preCount; ++i)
        InsertCandidate(&count, list, pre[i].cls, full(pre[i].cls), params.candidatesKept);
    return count;
}

void BuildLookAlikeGroups(uint16_t (*members)[kMaxLookAlikes], uint8_t* counts, int classCount,
                          const LookAlikeGroup* groups, int groupCount) {
    std::fill(counts, counts + classCount, uint8_t{0});
    for (int g = 0; g < groupCount; ++g) {
        const LookAlikeGroup& group = groups[g];
        for (int i = 0; i < group.size; ++i) {
            const uint16_t m = group.members[i];
            // A number outside the tables gets no entry of its own, yet it is still listed for the
            // group's other members.
            if (m >= classCount) continue;
            counts[m] = static_cast<uint8_t>(group.size - 1);
            // For the group 4, 7, 9, class 7 gets 4 and 9. Filling restarts at slot 0, so a class
            // in two groups takes its count from the later one.
            int slot = 0;
            for (int j = 0; j < group.size && slot < kMaxLookAlikes; ++j)
                if (j != i) members[m][slot++] = group.members[j];
        }
    }
}

}  // namespace engine::modules
