// Screenshots: RGBA8 images written as PNG files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace eng {

// Writes `rgba` (width * height * 4 bytes, top row first) to `path`.
// Returns false when the size does not match or the file cannot be written.
bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba);

// Reverses the row order in place: OpenGL reads bottom row first.
void FlipRows(std::span<uint8_t> rgba, int width, int height);

}  // namespace eng
