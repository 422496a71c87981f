// The page's numbers for the window's elements, and for the edges of their boxes. The runtime
// services and the window name each element to the page's script (dom.js) by its number; the
// build writes the same numbers into the script (page_numbers.cpp), so the two cannot disagree.
#pragma once

namespace platform::web::elements {

inline constexpr int kClientArea = 0;
inline constexpr int kPictureBox = 1;
inline constexpr int kCompleteLabel = 2;
inline constexpr int kSecondsLabel = 3;
// Card i is kCards + i: kCards itself is the card template, element 0 of `cmdnumber`.
inline constexpr int kCards = 100;

// The edges and extents of an element's box, as the runtime sets them (dom.js setBox).
enum class BoxEdge : int { Left, Top, Width, Height };

} // namespace platform::web::elements
