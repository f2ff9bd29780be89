#pragma once

#include <cstdint>
#include <vector>

namespace skl::app {

// Stroke smoothing for signatures: pen points become cubic curve segments
// that join at midpoints, and each segment an outline whose width follows the
// pen's speed (points farther apart draw wider), with pointed stroke ends.
//
// The module keeps one process-wide state behind the SDH functions; a
// SignDrawHelper can also be made on its own (tests).

struct SDHPoint {
    float x = 0;
    float y = 0;
    bool operator==(const SDHPoint&) const = default;
};

// One outline per segment: a closed path from A along the plus side to P3+
// (a cubic curve through P1+ and P2+, or a line when short), across to P3-
// and back along the minus side to B (through P2- and P1-).
struct SDHOutline {
    uint8_t isShort = 0;
    SDHPoint a, b;
    SDHPoint p1Plus, p1Minus;
    SDHPoint p2Plus, p2Minus;
    SDHPoint p3Plus, p3Minus;
};

class SignDrawHelper {
public:
    // Segment kinds.
    static constexpr int kInner = 2;
    static constexpr int kFirst = 3;
    static constexpr int kLast = 4;
    static constexpr int kOnly = 5;

    struct Segment {
        SDHPoint q0, q1, q2, q3;
        int kind = kInner;
    };

    void beginStroke(SDHPoint p);
    // False when the point is too close to the last one taken (dropped).
    bool addPoint(SDHPoint p);
    bool endStroke(SDHPoint p);
    void setPenWidth(int64_t width);
    void setScale(int64_t scale);
    // One outline per buffered segment, in order; empties the buffer.
    std::vector<SDHOutline> buildOutline();

    const std::vector<Segment>& segments() const { return m_segments; }
    float widthFactor() const { return m_width; }
    float minimumDistance() const { return m_minimumDistance; }

    static int ManhattanDistance(SDHPoint a, SDHPoint b);

private:
    void emitSegment(int kind);

    float m_width = 0.12f;
    float m_minimumDistance = 2.0f;
    float m_joinDistance = 5.0f;
    SDHPoint m_window[5];
    int m_count = 0;
    bool m_firstSegment = false;
    SDHPoint m_last;
    // Grows as needed: a long signature keeps every stroke.
    std::vector<Segment> m_segments;
    SDHPoint m_sidePlus, m_sideMinus;
};

// The process-wide module.
SignDrawHelper& SDHSharedHelper();
void SDHBeginStroke(SDHPoint p);
bool SDHAddPoint(SDHPoint p);
bool SDHEndStroke(SDHPoint p);
void SDHSetPenWidth(int64_t width);
void SDHSetScale(int64_t scale);
// The number of outlines; *outlines gets an array the caller frees with
// SDHFreeOutline (null when there is none).
int SDHBuildOutline(SDHOutline** outlines);
void SDHFreeOutline(SDHOutline** outlines);

}  // namespace skl::app
