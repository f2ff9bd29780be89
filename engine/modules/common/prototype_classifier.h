#pragma once

#include <cstdint>

// The prototype classifier shared by the language modules: a feature vector
// is projected to a few dimensions by a fixed integer matrix and compared by
// L1 distance with the trained prototypes of each class asked for.
namespace engine::modules {

// One trained set of classifier data, compiled into the module. Prototype
// bytes are levels of the value table; the prototypes of class c are
// prototypeCount[c] consecutive rows starting at row prototypeStart[c].
struct ClassifierTables {
    int32_t classCount = 0;
    int32_t featureLength = 0;
    int32_t projectedLength = 0;
    const uint8_t* prototypeCount = nullptr;   // classCount
    const uint16_t* prototypeStart = nullptr;  // classCount, in prototypes
    const uint8_t* prototypes = nullptr;       // projectedLength bytes per prototype
    const int16_t* matrix = nullptr;           // projectedLength x featureLength, row-major
    const int32_t* bias = nullptr;             // projectedLength
    const int16_t* values = nullptr;           // 256, ascending
};

struct ClassCandidate {
    uint16_t cls = 0;
    uint32_t distance = 0;
};

constexpr int kMaxCandidates = 10;
// The longest projected feature vector a classifier set may have.
constexpr int kMaxProjectedLength = 256;

// One classifier's settings and its candidate list.
struct ClassifierParams {
    int32_t classCount = 0;
    int32_t featureLength = 0;
    int32_t projectedLength = 0;
    int32_t candidatesKept = 0;
    uint8_t shift = 0;
    ClassCandidate* candidates = nullptr;  // candidatesKept entries, owned by the creator
    uint8_t found = 0;
};

// Projects a feature vector: out[i] = clamp((M[i] . f >> shift) - bias[i]).
void ProjectFeatures(int16_t* out, const ClassifierParams& params, const uint8_t* features,
                     const ClassifierTables& set);

// Smallest L1 distance between the projected values and `count` prototypes
// over their first `length` dimensions; 0xFFFFFFFF when count is 0.
uint32_t PrototypeDistance(const ClassifierParams& params, const int16_t* projected, const uint8_t* prototypes,
                           int count, int length, const ClassifierTables& set);

// Sorted insertion by ascending distance; equal distances keep their order;
// a candidate not better than the last of a full list is dropped.
void InsertCandidate(uint8_t* count, ClassCandidate* list, uint16_t cls, uint32_t distance, int capacity);

// No candidate: the glyph or the class list cannot be classified.
constexpr int16_t kNotClassified = -1;

// Classifies against the listed classes in their order; the candidates'
// distances are the prototype distances shifted right by 6. Returns the
// candidate count (also stored in params.found), kNotClassified when the
// projected length is beyond kMaxProjectedLength.
int16_t ClassifyClassSubset(ClassifierParams& params, const uint8_t* features, const uint16_t* classes, int listLength,
                            const ClassifierTables& set);

// The same over every class 0..classCount-1, with unshifted distances.
int16_t ClassifyAllClasses(ClassifierParams& params, const uint8_t* features, const ClassifierTables& set);

// Ranks already projected values; above 80 classes the 40 best by the first
// half of the dimensions are compared in full. Unshifted distances into
// `list` (capacity params.candidatesKept).
int16_t ClassifyWithPreRanking(const ClassifierParams& params, const int16_t* projected, const uint16_t* classes,
                               int listLength, ClassCandidate* list, const ClassifierTables& set);

// A look-alike group of a module: its members in group order.
struct LookAlikeGroup {
    const uint16_t* members;
    uint8_t size;
};
constexpr int kMaxLookAlikes = 10;

// Clears `counts` (classCount entries) and gives every member of every group
// the other members in group order; slots beyond a member's count keep what
// they held.
void BuildLookAlikeGroups(uint16_t (*members)[kMaxLookAlikes], uint8_t* counts, int classCount,
                          const LookAlikeGroup* groups, int groupCount);

}  // namespace engine::modules
