#pragma once

#include <cstdint>
#include <span>

// The window icon's images as pixels compiled into the program: square,
// premultiplied ARGB32 (QImage::Format_ARGB32_Premultiplied), row after row.
// The build renders them from the icon's SVG.
namespace windowiconpixels {

struct Image {
    int side;
    const std::uint32_t *pixels;
};

std::span<const Image> images();

} // namespace windowiconpixels
