// The window icon's pixels, made from the PNG files at build time (icon_pixels_tool.cpp).
#pragma once

#include <cstdint>
#include <span>

namespace window::qt {

struct IconPixels {
    int width;
    int height;
    bool opaque;                 // no alpha channel: 0xffRRGGBB words, else 0xAARRGGBB
    const std::uint32_t* pixels; // width * height words, row by row
};

extern const std::span<const IconPixels> kIconPixels;

} // namespace window::qt
