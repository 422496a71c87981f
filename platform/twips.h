// Conversion between the design's twips and Qt's device-independent pixels.
#pragma once

#include <cmath>

namespace platform {

// 15 twips are one pixel at 96 pixels per inch; Qt's high-DPI scaling does the rest.
inline constexpr double kTwipsPerPixel = 15.0;
// A point is 20 twips.
inline constexpr double kTwipsPerPoint = 20.0;

inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline int pointsToPixels(double points) {
    return twipsToPixels(points * kTwipsPerPoint);
}

} // namespace platform
