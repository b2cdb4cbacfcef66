/*
 * Saves RGBA8 images as PNG through stb_image_write, whose code is compiled in here, and reverses
 * rows for sources that start at the bottom.
 */
#include "platform/services/render/png_writer.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace eng {

bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
    // The signs are tested first: a negative size would turn huge in the cast.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

void FlipRows(std::span<uint8_t> rgba, int width, int height) {
    const size_t stride = static_cast<size_t>(width) * 4;
    // With 5 rows, 0 swaps with 4, 1 with 3, and row 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top) * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top + 1) * stride),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(bottom) * stride));
}

}  // namespace eng
