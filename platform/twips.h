// Conversion between the design's twips and device-independent pixels, shared by every front
// end: Qt's logical pixels, the Windows program's pixels at 96 DPI, the page's CSS pixels.
#pragma once

#include <cmath>

namespace platform {

// 15 twips are one pixel at 96 pixels per inch; each front end scales pixels to its screen.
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
