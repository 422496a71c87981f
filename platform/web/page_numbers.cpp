// Prints the numbers that the page's script shares with the program, as the script
// LumenNumbers that the build puts ahead of dom.js (platform/web/CMakeLists.txt): the window's
// events, which the page raises into the program (window::Event), and the elements of the
// window, by which the program names them to the page (platform/web/elements.h). Compiled for
// the build machine at configure time (cmake/LumenHostOutput.cmake).
#include "platform/web/elements.h"
#include "window/events.h"

#include <cstddef>
#include <cstdio>

namespace {

struct Number {
    const char* name; // as the page's script names it
    int value;
};

constexpr int number(window::Event event) {
    return static_cast<int>(event);
}

namespace code = platform::web::elements;
using window::Event;

// Every event but Load, which is the program's own: the page never raises it.
constexpr Number kEvents[] = {
    {"TWIN20", number(Event::Twin20)},      {"TWIN36", number(Event::Twin36)},
    {"CARD", number(Event::CardClick)},     {"TIMER", number(Event::Timer)},
    {"EXIT", number(Event::Exit)},          {"CLOSE", number(Event::Close)},
    {"PAUSE_END", number(Event::PauseEnd)},
};
constexpr Number kElements[] = {
    {"CLIENT_AREA", code::kClientArea},
    {"PICTURE_BOX", code::kPictureBox},
    {"COMPLETE_LABEL", code::kCompleteLabel},
    {"SECONDS_LABEL", code::kSecondsLabel},
    {"CARDS", code::kCards},
};

template <std::size_t N> void print(const char* comment, const Number (&numbers)[N]) {
    std::printf("  // %s\n ", comment);
    for (const Number& n : numbers) {
        std::printf(" %s: %d,", n.name, n.value);
    }
    std::printf("\n");
}

} // namespace

int main() {
    std::printf(
        "// Written by the build from the program's C++ (platform/web/page_numbers.cpp): the\n"
        "// numbers that the page's script (dom.js) shares with the program.\n"
        "var LumenNumbers = {\n");
    print("The window's events, as window::Event numbers them.", kEvents);
    print("The window's elements (platform/web/elements.h); card i is CARDS + i.", kElements);
    std::printf("};\n");
    return 0;
}
