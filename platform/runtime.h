// The runtime services that the game asks of its windowing and run-time platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// 16-bit booleans of the game state: True is -1, False is 0; any non-zero reads as true.
using Boolean = std::int16_t;
inline constexpr Boolean kTrue = -1;
inline constexpr Boolean kFalse = 0;

// A colour word 0x00BBGGRR, red in the low byte.
using Colour = std::int32_t;

// Positions and sizes in twips (1/1440 inch).
using Twips = float;

// The controls that the game touches. Cards are the elements 1..kMaxCards of the control array
// `cmdnumber`; element 0 is the hidden template and is never handed to the game.
inline constexpr std::int16_t kMaxCards = 36;

enum class ControlKind : std::uint8_t { Window, PictureBox, CompleteLabel, SecondsLabel, Card };

struct Control {
    ControlKind kind;
    std::int16_t index = 0; // card index; 0 for the other controls

    friend bool operator==(const Control&, const Control&) = default;
};

inline constexpr Control frmmain{ControlKind::Window};
inline constexpr Control pictureofwin{ControlKind::PictureBox};
inline constexpr Control lblcompletemsg{ControlKind::CompleteLabel};
inline constexpr Control lblsecond{ControlKind::SecondsLabel};

// A date and time. A bare time of day has day 0.
struct DateTime {
    std::int32_t day = 0;         // days since 1970-01-01 in local time; 0 for a time of day
    std::int32_t millisecond = 0; // since midnight, 0..86'399'999

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

inline constexpr std::int32_t kSecondsPerDay = 86'400;

// Every operation of both services either does what it says or raises platform::Fault; none
// returns an error code.

// What the game does to the window: its controls, its timers and its box. Everything here may
// change what the player sees, and the narrated layer (window/narratedruntime.h) watches all of it.
class Runtime {
public:
    Runtime() = default;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    virtual ~Runtime() = default;

    // --- the control array `cmdnumber` ---------------------------------------------------
    // Looks up card `index`; a card that does not exist is a fault.
    virtual Control card(std::int16_t index) = 0;
    virtual bool cardExists(std::int16_t index) const = 0;
    // Creates card `index` (1..kMaxCards) from the template: container, font and graphical style.
    virtual void createCard(std::int16_t index) = 0;
    // Removes card `index`; its index is free again at once.
    virtual void destroyCard(std::int16_t index) = 0;

    // --- control properties ----------------------------------------------------------------
    virtual void setVisible(Control control, Boolean visible) = 0;
    virtual Boolean visible(Control control) = 0;
    virtual void setCaption(Control control, const std::string& caption) = 0;
    virtual std::string caption(Control control) = 0;
    virtual void setBackColor(Control control, Colour colour) = 0;
    // Cards count from the interior of `pictureofwin`, the rest from the window's client area.
    virtual void setLeft(Control control, Twips left) = 0;
    virtual void setTop(Control control, Twips top) = 0;
    virtual void setWidth(Control control, Twips width) = 0;
    virtual void setHeight(Control control, Twips height) = 0;

    // --- window-wide services ------------------------------------------------------------
    // While enabled, `Timer1` raises a tick at least as often as the shown seconds can change:
    // once one Interval after it is enabled, then just after each whole second of the time of
    // day as it stood when the timer was enabled, counted on the steady clock
    // (platform/secondticks.h). It raises one tick at a time: the next is planned only once
    // tickHandled() says what the last one showed.
    virtual void setTimerEnabled(Boolean enabled) = 0;
    // Whether `Timer1` is enabled now: a tick that waited behind a handler which stopped the
    // timer is no tick.
    virtual bool isTimerEnabled() const = 0;
    // The latest tick has been handled, and the seconds shown changed with it (`newSecond`) or
    // not: the timer plans its next tick from that. Told nothing for a tick raised before the
    // timer was last enabled.
    virtual void tickHandled(bool newSecond) = 0;
    // Closes the window and with it the program.
    virtual void unloadWindow() = 0;
    // A modal box with the text and an OK button only; its caption is the platform's default.
    virtual void messageBox(const std::string& text) = 0;
    // Starts the judgement pause and returns at once: the changes already made to the controls
    // are put on the screen, then a one-shot timer of `milliseconds` raises the pause's end
    // (window::Event::PauseEnd) through the window's event wiring, which holds every other
    // event of the game meanwhile. The thread is never blocked: the window repaints and answers
    // a screen reader throughout.
    virtual void startPause(std::int32_t milliseconds) = 0;

    static constexpr Colour packColour(int red, int green, int blue) {
        return red + 256 * green + 65536 * blue;
    }
};

// What the game asks that no screen shows: random numbers, the clocks and the conversions of
// numbers and times to and from text. The toolkit-bound operations are pure virtual; the
// conversions have standard implementations (platform/runtime.cpp) that an implementation may
// keep.
class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    virtual ~Services() = default;

    // --- random numbers --------------------------------------------------------------------
    // Uniform in [0, 1).
    virtual float nextRandom() = 0;
    // Re-seeds from the system timer.
    virtual void reseed() = 0;

    // --- time ------------------------------------------------------------------------------
    virtual DateTime now() = 0;
    // Milliseconds of a steady clock: it runs forward at the rate of real time whatever is
    // done to the time of day (midnight, the clock set back or forward). Its origin is
    // arbitrary; only differences mean anything.
    virtual std::int64_t steadyMilliseconds() = 0;
    // Only the pattern "hh:mm:ss" is known: two-digit hours 00-23, minutes and seconds.
    virtual std::string formatTime(DateTime time, std::string_view pattern);
    // The standard text form of a time is "HH:MM:SS"; a text that is no time is a fault.
    virtual DateTime textToTime(std::string_view text);
    virtual std::string timeToText(DateTime time);

    // --- numbers ---------------------------------------------------------------------------
    virtual std::string integerToText(std::int32_t value);
    // Reads decimal digits with an optional leading minus back as a 16-bit number.
    virtual std::int16_t textToInteger(std::string_view text);
};

} // namespace platform
