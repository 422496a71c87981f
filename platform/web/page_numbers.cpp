// Prints the numbers that the page's script shares with the program, as the script
// LumenNumbers that the build puts ahead of dom.js (platform/web/CMakeLists.txt): the events
// that the page raises into the program and the elements of the window, by which the program
// names them to the page (platform/web/pagenumbers.h); and the names that the page gives the
// program's enumerators that it is handed by number (the edges of a box, a card's surface, the
// colour scheme), in the enumerators' order. Compiled for the build
// machine at configure time (cmake/LumenHostOutput.cmake).
#include "platform/contrast.h"
#include "platform/web/pagenumbers.h"

#include <cstddef>
#include <cstdio>

namespace {

struct Number {
    const char* name; // as the page's script names it
    int value;
};

constexpr int number(platform::web::page::Event event) {
    return static_cast<int>(event);
}

namespace code = platform::web::page;
using platform::web::page::Event;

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

// An enumerator's name in the page: the style sheet's (data-surface, data-scheme) or the CSS
// property's (setBox).
struct Name {
    int value;
    const char* name;
};

template <typename Enum> constexpr int value(Enum enumerator) {
    return static_cast<int>(enumerator);
}

using platform::Scheme;
using platform::Surface;
using platform::web::page::BoxEdge;

constexpr Name kBoxEdges[] = {
    {value(BoxEdge::Left), "left"},
    {value(BoxEdge::Top), "top"},
    {value(BoxEdge::Width), "width"},
    {value(BoxEdge::Height), "height"},
};
constexpr Name kSurfaces[] = {
    {value(Surface::Window), "window"},
    {value(Surface::FaceDownCard), "face-down"},
    {value(Surface::RevealedCard), "revealed"},
};
constexpr Name kSchemes[] = {
    {value(Scheme::Design), "design"},
    {value(Scheme::MoreContrast), "more"},
    {value(Scheme::System), "system"},
    {value(Scheme::OwnHighContrast), "own"},
};

// The names as a list that the enumerator's number indexes; false where the numbers are not
// 0, 1, 2 ... in the table's order.
template <std::size_t N>
bool printNames(const char* comment, const char* list, const Name (&names)[N]) {
    std::printf("  // %s\n  %s: [", comment, list);
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].value != static_cast<int>(i)) {
            return false;
        }
        std::printf("%s'%s'", i == 0 ? "" : ", ", names[i].name);
    }
    std::printf("],\n");
    return true;
}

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
    print("The events that the page raises (page::Event).", kEvents);
    print("The window's elements (platform/web/pagenumbers.h); card i is CARDS + i.", kElements);
    const bool inOrder =
        printNames("The edges of a box (page::BoxEdge), as CSS names them.", "BOX_EDGES",
                   kBoxEdges) &&
        printNames("A card's surface (platform::Surface), as the style sheet names it.", "SURFACES",
                   kSurfaces) &&
        printNames("The colour schemes (platform::Scheme), as the style sheet names them.",
                   "SCHEMES", kSchemes);
    std::printf("};\n");
    return inOrder ? 0 : 1;
}
