#include "layout/line_records.h"

#include "base/box_geometry.h"

namespace engine {

int16_t LineCharSize(const LineChain& line) {
    return static_cast<int16_t>(line.bodyHeight + line.ascent + line.descent);
}

int32_t LineLength(const LineChain& line) {
    return line.flow == 0 ? BoxWidth(line.box) : BoxHeight(line.box);
}

int32_t LineHeight(const LineChain& line) {
    return BoxHeight(line.box);
}

int16_t BandHeight(const LineComponent& component) {
    return static_cast<int16_t>(component.bandBottom - component.bandTop);
}

}  // namespace engine
