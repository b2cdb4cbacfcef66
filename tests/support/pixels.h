// Colour read-outs of rendered images for the tests that look at pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace testsupport {

struct Rgb {
    float r = 0, g = 0, b = 0;
};

// Mean colour (0..255 per channel) of the pixel box [x0, x1) x [y0, y1),
// rows from the top, clipped to the image; black for an empty box. The
// image is `width` x `height` pixels of `channels` bytes each, red first.
inline Rgb Mean(const uint8_t* pixels, int width, int height, int channels, int x0, int y0, int x1, int y1) {
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(width, x1), y1 = std::min(height, y1);
    Rgb m;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                                       static_cast<size_t>(channels)];
            m.r += p[0], m.g += p[1], m.b += p[2];
            ++count;
        }
    if (count) m.r /= static_cast<float>(count), m.g /= static_cast<float>(count), m.b /= static_cast<float>(count);
    return m;
}

// How far apart two colours are: the sum of the channel differences.
inline float ColourDistance(Rgb a, Rgb b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

}  // namespace testsupport
