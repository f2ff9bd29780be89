// The word or phrase under a point of the caller's picture.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/nearest_line.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/phrase_line_cjk.h"
#include "api/phrase/phrase_window.h"
#include "api/phrase/picked_records.h"
#include "api/phrase/word_under_point.h"
#include "base/engine_status.h"
#include "base/picture_limits.h"
#include "base/rotate_image.h"

namespace engine {
namespace {

struct FreeBlock {
    void operator()(void* p) const { std::free(p); }
};
using OwnedBlock = std::unique_ptr<void, FreeBlock>;

// The work image and the line tree of a call, released on every path.
struct PhraseWork {
    BITMAPPTR image{};
    OwnedBlock imageBlock;
    OwnedBlock treeBlock;

    void Adopt(const BITMAPPTR& made) {
        image = made;
        imageBlock.reset(made.header);
    }
    LayoutTree* tree() const { return static_cast<LayoutTree*>(treeBlock.get()); }
};

// v times the scale in 32 bits; false when the product leaves the range of
// the 16-bit coordinates the work image is described in.
bool ScaleCoordinate(int32_t v, int32_t scale, int32_t* out) {
    *out = v * scale;
    return *out >= -32768 && *out <= 32767;
}

bool ScalePoint(int32_t scale, int32_t* x, int32_t* x2, int32_t* y) {
    if (!ScaleCoordinate(*x, scale, x) || !ScaleCoordinate(*y, scale, y)) return false;
    return *x2 <= 0 || ScaleCoordinate(*x2, scale, x2);
}

int32_t InputKind(uint32_t modeMask) {
    return static_cast<int32_t>((modeMask >> 20) & 7);
}

int32_t FindLines(PhraseWork* work, uint32_t modeMask) {
    uint8_t* tree = nullptr;
    const int32_t status = FindPhraseLines(&work->image, modeMask, &tree);
    work->treeBlock.reset(tree);
    return status;
}

// Steps from the language load on: the phrase step and the line's height.
int32_t PickAtLine(PhraseWork* work, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                   uint32_t modeMask, uint16_t* output, int32_t capacity, int32_t* wordRect) {
    RecogLanguageScope languages(modeMask);
    if (!languages.loaded()) return kStatusFailed;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    const bool phraseStep = (language >= 1 && language <= 4) || language == 32;
    const int32_t status = phraseStep ? PhraseUnderPointCJK(work->tree(), lineIndex, x, x2, y, doubled, work->image,
                                                            modeMask, output, capacity, wordRect)
                                      : WordUnderPoint(work->tree(), lineIndex, x, x2, y, doubled, work->image,
                                                       modeMask, output, capacity, wordRect);
    if (status < 0) return status;
    const LayoutNode* line = FindLineByIndex(work->tree(), lineIndex);
    return line != nullptr ? line->box.top - line->box.bottom + 1 : kStatusNotFound;
}

// The window of the caller's picture a point call works on, inclusive, y
// from the top. A word is read from its line alone, so for horizontal text
// the call binarises and finds lines only in a band around the point, as
// wide as a line of text is long; the band grows when the chosen line
// reaches one of its edges (the line may go on beyond it) or when no line
// is found, until it is the whole picture.
struct PointWindow {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Whole(int32_t width, int32_t height) const {
        return left == 0 && top == 0 && right == width - 1 && bottom == height - 1;
    }
};

// Rows of the caller's picture above and below the point at first, and
// columns beside it (or beside a range's ends).
constexpr int32_t kFirstHalfHeight = 24;
constexpr int32_t kFirstHalfWidth = 640;
// A picture at most this wide is taken across its whole width at once: the
// first window already covers two thirds of it or more, and a line that runs
// on past the window's side (about three picks in ten on documentation
// screenshots) costs a second attempt across the whole width anyway.
constexpr int32_t kWholeWidthUpTo = 3 * kFirstHalfWidth;
// A window that found no line doubles its height while its half height
// stays within this (24, 48, 96, 192 rows: at most 385 rows high). A point on
// blank paper costs an attempt a size; one more doubling, to 769 rows, cost
// as much as the four before it for a line too far from the point to be the
// one under it.
constexpr int32_t kMostHalfHeightOnMiss = 200;
// A chosen line this close (work pixels) to a window edge reaches it.
constexpr int32_t kEdgeMargin = 2;

// The paper border around a window: narrow, since the window's text goes on
// beyond it; the usual one around the whole picture.
constexpr int32_t kWindowPaperBorder = 8;
constexpr int32_t kPicturePaperBorder = 64;

int32_t Border(bool wholePicture) {
    return wholePicture ? kPicturePaperBorder : kWindowPaperBorder;
}

struct WindowSpan {
    int32_t halfWidth = kFirstHalfWidth, halfHeight = kFirstHalfHeight;
};

PointWindow WindowAt(int32_t width, int32_t height, int32_t x, int32_t x2, int32_t y, const WindowSpan& span) {
    const int32_t from = x, to = x2 >= x ? x2 : x;
    PointWindow w;
    w.left = std::max(0, from - span.halfWidth);
    w.right = std::min(width - 1, to + span.halfWidth);
    w.top = std::max(0, y - span.halfHeight);
    w.bottom = std::min(height - 1, y + span.halfHeight);
    return w;
}

// Which edges of the window, away from the picture's own edges, the chosen
// line reaches.
struct EdgesReached {
    bool across = false;  // the window's top or bottom
    bool along = false;   // its left or right
};

EdgesReached LineReachesEdges(const PhraseWork& work, int32_t lineIndex, const PointWindow& window, int32_t width,
                              int32_t height) {
    EdgesReached reached;
    const LayoutNode* line = FindLineByIndex(work.tree(), lineIndex);
    if (line == nullptr || work.image.header == nullptr) return reached;
    const int32_t w = work.image.header->biWidth, h = work.image.header->biHeight;
    const int32_t top = h - 1 - line->box.top, bottom = h - 1 - line->box.bottom;
    reached.across =
        (window.top > 0 && top <= kEdgeMargin) || (window.bottom < height - 1 && bottom >= h - 1 - kEdgeMargin);
    reached.along = (window.left > 0 && line->box.left <= kEdgeMargin) ||
                    (window.right < width - 1 && line->box.right >= w - 1 - kEdgeMargin);
    return reached;
}

// Moves the boxes of the records the phrase step wrote, and the word
// rectangle, from the window's frame to the caller's picture.
void MoveRecords(uint16_t* output, int32_t capacity, int32_t* wordRect, const PointWindow& window) {
    if (window.left == 0 && window.top == 0) return;
    int32_t at = 0;
    while (at + 4 < capacity && output[at] != kPickedListEnd) {
        output[at] = static_cast<uint16_t>(output[at] + window.left);
        output[at + 1] = static_cast<uint16_t>(output[at + 1] + window.top);
        output[at + 2] = static_cast<uint16_t>(output[at + 2] + window.left);
        output[at + 3] = static_cast<uint16_t>(output[at + 3] + window.top);
        at += 4;
        while (at < capacity && output[at] != kPickedRecordEnd) ++at;
        ++at;
    }
    if (wordRect != nullptr) {
        wordRect[0] += window.left, wordRect[1] += window.top;
        wordRect[2] += window.left, wordRect[3] += window.top;
    }
}

struct PointCall {
    int32_t width, height, bitCount;
    const uint8_t* pixels;
    int16_t x, x2, y;
    int32_t doubling;
    uint32_t modeMask;
    uint16_t* output;
    int32_t capacity;
    int32_t* wordRect;
    const PictureRows* rows = nullptr;

    // Every row down to `bottom` holds its pixels.
    bool RowsReady(int32_t bottom) const {
        return rows == nullptr || rows->ready == nullptr || rows->ready(rows->context, bottom);
    }
};

// The result of one attempt: a final status, or a request for a larger
// window (the output untouched).
struct Attempt {
    int32_t status = 0;
    bool grow = false;
    EdgesReached reached;
};

// The second x in the window's frame: a range keeps its meaning, the loose
// pick stays -2, and any other value asks for the strict pick.
int32_t WindowX2(int16_t x2, int16_t x, const PointWindow& window) {
    if (x2 >= x) return x2 - window.left;
    return x2 == kLoosePick ? kLoosePick : -1;
}

// The word at the point on the chosen line, in picture pixels; or, when no
// line was chosen or the line reaches an edge of a window that is not the
// whole picture, an attempt that asks for a larger window.
Attempt PickInWindow(const PointCall& call, const PointWindow& window, bool wholePicture, PhraseWork* work,
                     int32_t lineIndex, int32_t px, int32_t px2, int32_t py, int32_t scale) {
    Attempt attempt;
    if (lineIndex < 0) {
        attempt.status = kStatusNotFound;
        attempt.grow = !wholePicture;
        return attempt;
    }
    if (!wholePicture) {
        attempt.reached = LineReachesEdges(*work, lineIndex, window, call.width, call.height);
        if (attempt.reached.across || attempt.reached.along) {
            attempt.grow = true;
            return attempt;
        }
    }
    attempt.status =
        PickAtLine(work, lineIndex, px, px2, py, scale, call.modeMask, call.output, call.capacity, call.wordRect);
    if (attempt.status >= 0) MoveRecords(call.output, call.capacity, call.wordRect, window);
    return attempt;
}

Attempt PointAtScale(const PointCall& call, const PointWindow& window, bool wholePicture) {
    Attempt attempt;
    const int32_t flow = FlowCodeOfMask(call.modeMask);
    const int32_t inputKind = InputKind(call.modeMask);
    const BinClipRect rect{window.left, window.top, window.right, window.bottom};
    int32_t px = call.x - window.left, px2 = WindowX2(call.x2, call.x, window), py = call.y - window.top;
    int32_t doubling = call.doubling;
    PhraseWork work;
    BITMAPPTR made{};
    if (call.bitCount == 1) {
        if (!CropPixelsToBitmap(call.width, call.height, 1, call.pixels, &made, rect)) {
            attempt.status = kStatusBadArgument;
            return attempt;
        }
        work.Adopt(made);
        doubling = 0;
    } else {
        const bool doubled = doubling > 0;
        if (!ScalePoint(doubled ? 2 : 1, &px, &px2, &py)) {
            attempt.status = kStatusBadArgument;
            return attempt;
        }
        const int32_t status = BinarizeWorkImage(call.width, call.height, call.bitCount, call.pixels, rect, doubled,
                                                 static_cast<int16_t>(inputKind), &made, Border(wholePicture));
        if (status < 0) {
            attempt.status = status;
            return attempt;
        }
        work.Adopt(made);
    }

    BaseStrokeBox stroke;
    if ((inputKind & 3) == 1) {
        AnalysePhraseWindow(&work.image, call.modeMask, &stroke);
        if (flow == 32) {
            BITMAPPTR turned{};
            const int angle = (call.modeMask & 0x400000u) != 0 ? 90 : 270;
            const int rotated = BitmapRotateOrtho(&work.image, &turned, angle);
            work.imageBlock.reset();
            if (rotated == 0) {
                attempt.status = kStatusBadArgument;
                return attempt;
            }
            work.Adopt(turned);
        }
    }

    const int32_t found = FindLines(&work, call.modeMask);
    if (found < 0) {
        attempt.status = found;
        return attempt;
    }
    int32_t lineIndex = 0;
    if ((inputKind & 3) == 1) {
        lineIndex = NearestLineOverStroke(work.tree(), flow, px, py, call.modeMask, work.image, stroke);
    } else if (px2 == kLoosePick) {
        lineIndex = NearestLineToPointLoose(work.tree(), px, py, work.image);
    } else {
        lineIndex = NearestLineToPoint(work.tree(), px, py, work.image);
    }
    return PickInWindow(call, window, wholePicture, &work, lineIndex, px, px2, py, doubling);
}

// The scale is probed on the part of the window around the point, as high
// as the window and this many columns to each side: the choice rests on the
// thickness of the lines there, and the probe costs a binarisation and a
// line finding of its own.
constexpr int32_t kProbeHalfWidth = 128;

BinClipRect ProbeRect(const PointCall& call, const PointWindow& window, bool wholePicture) {
    if (wholePicture) return {window.left, window.top, window.right, window.bottom};
    const int32_t from = call.x, to = call.x2 >= call.x ? call.x2 : call.x;
    return {std::max(window.left, from - kProbeHalfWidth), window.top, std::min(window.right, to + kProbeHalfWidth),
            window.bottom};
}

Attempt PointAutoScale(const PointCall& call, const PointWindow& window, bool wholePicture) {
    Attempt attempt;
    const BinClipRect rect{window.left, window.top, window.right, window.bottom};
    int32_t px = call.x - window.left, px2 = WindowX2(call.x2, call.x, window), py = call.y - window.top;
    int32_t scaleFlag = 0;
    bool haveTree = false;
    PhraseWork work;
    BITMAPPTR made{};
    if (call.bitCount == 1) {
        if (!CropPixelsToBitmap(call.width, call.height, 1, call.pixels, &made, rect)) {
            attempt.status = kStatusBadArgument;
            return attempt;
        }
        work.Adopt(made);
    } else {
        const BinClipRect probeRect = ProbeRect(call, window, wholePicture);
        const bool probeIsWindow = probeRect.left == rect.left && probeRect.right == rect.right;
        uint8_t* probedTree = nullptr;
        const int32_t probe = ProbeLineScale(call.width, call.height, call.bitCount, call.pixels, probeRect,
                                             call.modeMask, &made, &probedTree, Border(wholePicture));
        if (probe < 0) {
            attempt.status = probe;
            return attempt;
        }
        if (probe == 0 && probeIsWindow) {
            work.Adopt(made);
            work.treeBlock.reset(probedTree);
            haveTree = true;
            scaleFlag = -1;
        } else {
            if (probe == 0) {  // read at scale 1, on the whole window
                std::free(made.header);
                std::free(probedTree);
                scaleFlag = -1;
            } else {
                if (!ScalePoint(2, &px, &px2, &py)) {
                    attempt.status = kStatusBadArgument;
                    return attempt;
                }
                scaleFlag = probe;
            }
            const int32_t status =
                BinarizeWorkImage(call.width, call.height, call.bitCount, call.pixels, rect, scaleFlag > 0,
                                  static_cast<int16_t>(InputKind(call.modeMask)), &made, Border(wholePicture));
            if (status < 0) {
                attempt.status = status;
                return attempt;
            }
            work.Adopt(made);
        }
    }
    if (!haveTree) {
        const int32_t found = FindLines(&work, call.modeMask);
        if (found < 0) {
            attempt.status = found;
            return attempt;
        }
    }
    const int32_t lineIndex = px2 == kLoosePick ? NearestLineToPointLoose(work.tree(), px, py, work.image)
                                                : NearestLineToPoint(work.tree(), px, py, work.image);
    return PickInWindow(call, window, wholePicture, &work, lineIndex, px, px2, py, scaleFlag);
}

// Runs the call on a window around the point, growing it as needed; the
// whole picture at once for the fixed-frame input (whose analysis works in
// fixed places of the frame) and for text that is not horizontal.
template <typename AttemptFn>
int32_t PointInWindows(const PointCall& call, AttemptFn attemptAt) {
    const PointWindow whole{0, 0, call.width - 1, call.height - 1};
    const bool windowed = (InputKind(call.modeMask) & 3) != 1 && FlowCodeOfMask(call.modeMask) == 16 && call.x >= 0 &&
                          call.y >= 0 && call.x < call.width && call.y < call.height;
    if (!windowed) return call.RowsReady(whole.bottom) ? attemptAt(call, whole, true).status : kStatusFailed;
    WindowSpan span;
    if (call.width <= kWholeWidthUpTo) span.halfWidth = call.width;
    for (;;) {
        const PointWindow window = WindowAt(call.width, call.height, call.x, call.x2, call.y, span);
        const bool isWhole = window.Whole(call.width, call.height);
        if (!call.RowsReady(window.bottom)) return kStatusFailed;
        const Attempt attempt = attemptAt(call, window, isWhole);
        if (!attempt.grow) return attempt.status;
        if (attempt.reached.across || attempt.reached.along) {
            if (attempt.reached.across) span.halfHeight *= 2;
            if (attempt.reached.along) span.halfWidth *= 2;
        } else if (2 * span.halfHeight <= kMostHalfHeightOnMiss) {
            span.halfHeight *= 2;
        } else {
            return attempt.status;
        }
    }
}

}  // namespace

int32_t OcrRecogPhraseAtPoint(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                              int16_t x2, int16_t y, int32_t doubling, uint32_t modeMask, uint16_t* output,
                              int32_t capacity, int32_t* wordRect) {
    if (output == nullptr || capacity <= 0 || pixels == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    const PointCall call{width, height, bitCount, pixels, x, x2, y, doubling, modeMask, output, capacity, wordRect};
    return PointInWindows(call, PointAtScale);
}

int32_t RecogPhraseAtPointAutoScale(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int16_t x,
                                    int16_t x2, int16_t y, int32_t /*doubling*/, uint32_t modeMask, uint16_t* output,
                                    int32_t capacity, int32_t* wordRect, const PictureRows* rows) {
    if (output == nullptr || capacity <= 0 || pixels == nullptr || width <= 0 || height <= 0) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    const PointCall call{width, height, bitCount, pixels, x, x2, y, 0, modeMask, output, capacity, wordRect, rows};
    return PointInWindows(call, PointAutoScale);
}

}  // namespace engine
