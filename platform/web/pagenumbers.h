// The numbers that the program and the page's script (dom.js) give each other: the events that
// the page raises into the program, the window's elements, by which the runtime services and
// the window name them to the page, and the edges of their boxes. The build writes the same
// numbers into the script (page_numbers.cpp), so the two cannot disagree.
#pragma once

namespace platform::web::page {

// The events that the page raises (`_lumen_raise`), which the window hands to its event wiring.
enum class Event : int { Twin20, Twin36, CardClick, Timer, Exit, Close, PauseEnd };

inline constexpr int kClientArea = 0;
inline constexpr int kPictureBox = 1;
inline constexpr int kCompleteLabel = 2;
inline constexpr int kSecondsLabel = 3;
// Card i is kCards + i: kCards itself is the card template, element 0 of `cmdnumber`.
inline constexpr int kCards = 100;

// The edges and extents of an element's box, as the runtime sets them (dom.js setBox).
enum class BoxEdge : int { Left, Top, Width, Height };

} // namespace platform::web::page
