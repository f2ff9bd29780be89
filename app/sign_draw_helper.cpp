/*
 * Turns pen points into outlines in two stages. Points pass through a five-slot window that emits
 * a cubic segment each time it fills, and buildOutline later widens the buffered segments into a
 * plus and a minus side. The minimum distance acts while points are added, but pen width and join
 * distance are read in buildOutline, so set them before that call. The SDH functions all work on
 * one shared helper, so their callers share its window and buffer.
 */
#include "app/sign_draw_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace skl::app {

namespace {

float Clamp(float x, float lo, float hi) {
    return x < lo ? lo : std::min(hi, x);
}

}  // namespace

int SignDrawHelper::ManhattanDistance(SDHPoint a, SDHPoint b) {
    // Each difference loses its fraction before the sum: (3.7, -1.2) counts as 3 + 1 = 4.
    return std::abs(static_cast<int32_t>(a.x - b.x)) + std::abs(static_cast<int32_t>(a.y - b.y));
}

void SignDrawHelper::beginStroke(SDHPoint p) {
    m_count = 0;
    m_window[0] = p;
    m_firstSegment = true;
    m_last = p;
}

bool SignDrawHelper::addPoint(SDHPoint p) {
    if (m_minimumDistance > static_cast<float>(ManhattanDistance(m_last, p))) return false;
    m_last = p;
    m_window[++m_count] = p;
    if (m_count == 4) {
        emitSegment(m_firstSegment ? kFirst : kInner);
        m_firstSegment = false;
        // The midpoint that ended this segment starts the next one, with the newest point as its
        // first control point. Both lie on one line with q2, so the curve has no corner at the
        // joint.
        m_window[0] = m_window[3];
        m_window[1] = m_window[4];
        m_count = 1;
    }
    return true;
}

bool SignDrawHelper::endStroke(SDHPoint p) {
    if (m_count >= 4) return false;
    m_window[++m_count] = p;
    // Slots the stroke did not reach take the end point, so no point left from an earlier segment
    // enters the curve.
    for (int i = m_count + 1; i <= 4; ++i) m_window[i] = p;
    m_count = 4;
    emitSegment(m_firstSegment ? kOnly : kLast);
    m_firstSegment = false;
    m_count = 0;
    return true;
}

void SignDrawHelper::emitSegment(int kind) {
    // The midpoint replaces the point in slot 3: with (10, 0) and (20, 4) in slots 2 and 4 the
    // segment ends at (15, 2).
    m_window[3] = {(m_window[2].x + m_window[4].x) / 2, (m_window[2].y + m_window[4].y) / 2};
    m_segments.push_back({m_window[0], m_window[1], m_window[2], m_window[3], kind});
}

void SignDrawHelper::setPenWidth(int64_t width) {
    if (width <= 0) {
        m_width = 0.12f;
        return;
    }
    // Widths 1 to 10 give 0.12 to 0.30 in steps of 0.02, so 5 gives 0.20; larger ones count as 10.
    const double n = std::trunc(std::min(10.0, static_cast<double>(width)));
    m_width = static_cast<float>((n - 1) * 0.02 + 0.12);
}

void SignDrawHelper::setScale(int64_t scale) {
    const float k = scale >= 537 ? static_cast<float>(scale) / 536.0f : 1.0f;
    m_minimumDistance = 2 * k;
    m_joinDistance = 5 * k;
}

std::vector<SDHOutline> SignDrawHelper::buildOutline() {
    std::vector<SDHOutline> out;
    out.reserve(m_segments.size());
    for (const Segment& s : m_segments) {
        SDHOutline o;
        // Bit 1 marks a stroke's first segment, where both sides start at q0. Later ones start
        // from the sides the previous segment left, which also survive between calls.
        if (s.kind & 1) {
            o.a = o.b = s.q0;
        } else {
            o.a = m_sidePlus;
            o.b = m_sideMinus;
        }
        if (m_joinDistance >= static_cast<float>(ManhattanDistance(s.q0, s.q3))) {
            o.isShort = 1;
            o.p1Plus = o.p1Minus = o.p2Plus = o.p2Minus = o.p3Plus = o.p3Minus = s.q3;
        } else {
            const SDHPoint pairs[3][2] = {{s.q0, s.q1}, {s.q1, s.q2}, {s.q2, s.q3}};
            SDHPoint* plus[3] = {&o.p1Plus, &o.p2Plus, &o.p3Plus};
            SDHPoint* minus[3] = {&o.p1Minus, &o.p2Minus, &o.p3Minus};
            for (int i = 0; i < 3; ++i) {
                const SDHPoint a = pairs[i][0], b = pairs[i][1];
                const float dx = b.x - a.x, dy = b.y - a.y;
                const float d = dx * dx + dy * dy;
                // A step of length 10 at width factor 0.12 becomes 1.2 thick. The lower bound
                // keeps coinciding points from dividing by zero.
                const float h = (m_width / Clamp(d, 0.01f, 1.0f)) * 0.5f;
                *plus[i] = {b.x + dy * h, b.y - dx * h};
                *minus[i] = {b.x - dy * h, b.y + dx * h};
            }
        }
        // Bit 4 marks a stroke's last segment: its sides meet in a point and are not carried on.
        if (s.kind & 4) {
            const SDHPoint mid{(o.p3Plus.x + o.p3Minus.x) / 2, (o.p3Plus.y + o.p3Minus.y) / 2};
            o.p3Plus = o.p3Minus = mid;
        } else {
            m_sidePlus = o.p3Plus;
            m_sideMinus = o.p3Minus;
        }
        out.push_back(o);
    }
    m_segments.clear();
    return out;
}

SignDrawHelper& SDHSharedHelper() {
    static SignDrawHelper helper;
    return helper;
}

void SDHBeginStroke(SDHPoint p) {
    SDHSharedHelper().beginStroke(p);
}
bool SDHAddPoint(SDHPoint p) {
    return SDHSharedHelper().addPoint(p);
}
bool SDHEndStroke(SDHPoint p) {
    return SDHSharedHelper().endStroke(p);
}
void SDHSetPenWidth(int64_t width) {
    SDHSharedHelper().setPenWidth(width);
}
void SDHSetScale(int64_t scale) {
    SDHSharedHelper().setScale(scale);
}

int SDHBuildOutline(SDHOutline** outlines) {
    if (!outlines) return 0;
    *outlines = nullptr;
    if (SDHSharedHelper().segments().empty()) return 0;
    const size_t count = SDHSharedHelper().segments().size();
    // Allocated before buildOutline, which empties the buffer, so a failed allocation leaves the
    // segments in place.
    auto* array = new (std::nothrow) SDHOutline[count];
    if (!array) return 0;
    const std::vector<SDHOutline> built = SDHSharedHelper().buildOutline();
    std::copy(built.begin(), built.end(), array);
    *outlines = array;
    return static_cast<int>(count);
}

void SDHFreeOutline(SDHOutline** outlines) {
    if (!outlines || !*outlines) return;
    delete[] * outlines;
    *outlines = nullptr;
}

}  // namespace skl::app
