#pragma once

#include "testkit/text_render.h"

// Grey-page operations the image fixtures share.
namespace testkit {

// Shrinks (or grows) a page by area averaging, as a scanner or camera sees
// detail finer than its pixels: each output pixel is the mean of the source
// area it covers. Each side keeps at least one pixel.
GreyImage ReduceByAreaAveraging(const GreyImage& in, double factor);

// The page inside a white margin of `margin` pixels on every side.
GreyImage WithWhiteMargin(const GreyImage& in, int margin);

}  // namespace testkit
