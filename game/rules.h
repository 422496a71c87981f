// The constants of the game: board sizes, colours, the card grid and the judgement pause.
#pragma once

#include "platform/runtime.h"

#include <cstdint>

namespace game {

// The two boards; the larger fills the card array.
inline constexpr std::int16_t kTwin20Cards = 20;
inline constexpr std::int16_t kTwin36Cards = platform::kMaxCards;

// Cards lie face down in the face-down colour and turn up in the reveal colour. The face-down
// colour is also the colour of the window and of its labels.
inline constexpr platform::Colour kFaceDownColour = platform::Runtime::packColour(216, 228, 248);
inline constexpr platform::Colour kRevealColour = platform::Runtime::packColour(80, 138, 226);

inline constexpr std::int32_t kJudgementPauseMs = 300;

// Card size and grid pitch, in twips inside the picture box.
inline constexpr platform::Twips kCardWidth = 855;
inline constexpr platform::Twips kCardHeight = 735;
inline constexpr std::int16_t kColumnPitch = 960;
inline constexpr std::int16_t kRowPitch = 840;

// Where a deal puts the picture box, in twips of the window's client area.
inline constexpr platform::Twips kBoardLeft = 120;
inline constexpr platform::Twips kBoardTop = 500;
inline constexpr platform::Twips kBoardWidth = 6000;
inline constexpr platform::Twips kBoardHeight = 5300;

// Where the completion message is shown.
inline constexpr platform::Twips kCompleteMessageLeft = 120;
inline constexpr platform::Twips kCompleteMessageTop = 2000;

} // namespace game
