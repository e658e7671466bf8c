// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// The window icon's images as pixels compiled into the program: square,
// ARGB32 that is not premultiplied (QImage::Format_ARGB32, the form the X
// server takes a window icon in), row after row. The build renders them
// from the icon's SVG.
namespace windowiconpixels {

struct Image {
    int side;
    std::span<const std::uint32_t> pixels; // side * side of them
};

std::span<const Image> images();

} // namespace windowiconpixels
