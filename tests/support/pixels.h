// Reading pixels of a read-back frame in renderer tests.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/math.h"
#include "platform/visual.h"

namespace pixeltest {

struct Pixel {
    int r, g, b, a;
};

// x from the left, y from the top, as the picture stores its rows.
inline Pixel At(const engine::Picture& p, int x, int y) {
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// Red, green and blue within `tolerance` of the colour's 0..255 values.
inline bool Near(Pixel p, engine::Color c, int tolerance = 3) {
    auto close = [&](int v, float want) {
        return std::abs(v - static_cast<int>(want * 255.0f + 0.5f)) <= tolerance;
    };
    return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
}

inline std::string Describe(Pixel p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
}

}  // namespace pixeltest
