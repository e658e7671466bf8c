// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// The window icon's images as pixels compiled into the program: square,
// ARGB32 that is not premultiplied (QImage::Format_ARGB32, the form the X
// server takes a window icon in), row after row, stored as runs of one
// value. The build renders them from the icon's SVG.
namespace windowiconpixels {

struct Image {
    int side;
    // Run i is runLengths[i] (1 to 255) pixels of value runPixels[i]; the
    // runs together cover side * side pixels.
    std::span<const std::uint8_t> runLengths;
    std::span<const std::uint32_t> runPixels;
};

std::span<const Image> images();

} // namespace windowiconpixels
