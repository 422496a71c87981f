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

// A number or an enumerator as the page's script names it.
struct Number {
    const char* name;
    int value;
};

template <typename Enum> constexpr int value(Enum enumerator) {
    return static_cast<int>(enumerator);
}

namespace code = platform::web::page;
using platform::Scheme;
using platform::Surface;
using platform::web::page::BoxEdge;
using platform::web::page::Event;

constexpr Number kEvents[] = {
    {"TWIN20", value(Event::Twin20)},      {"TWIN36", value(Event::Twin36)},
    {"CARD", value(Event::CardClick)},     {"TIMER", value(Event::Timer)},
    {"EXIT", value(Event::Exit)},          {"CLOSE", value(Event::Close)},
    {"PAUSE_END", value(Event::PauseEnd)},
};
constexpr Number kElements[] = {
    {"CLIENT_AREA", code::kClientArea},
    {"PICTURE_BOX", code::kPictureBox},
    {"COMPLETE_LABEL", code::kCompleteLabel},
    {"SECONDS_LABEL", code::kSecondsLabel},
    {"CARDS", code::kCards},
};

// The enumerators' names in the page: the CSS property's (setBox) or the style sheet's
// (data-surface, data-scheme), listed so that the enumerator's number indexes its name.
constexpr Number kBoxEdges[] = {
    {"left", value(BoxEdge::Left)},
    {"top", value(BoxEdge::Top)},
    {"width", value(BoxEdge::Width)},
    {"height", value(BoxEdge::Height)},
};
constexpr Number kSurfaces[] = {
    {"window", value(Surface::Window)},
    {"face-down", value(Surface::FaceDownCard)},
    {"revealed", value(Surface::RevealedCard)},
};
constexpr Number kSchemes[] = {
    {"design", value(Scheme::Design)},
    {"more", value(Scheme::MoreContrast)},
    {"system", value(Scheme::System)},
    {"own", value(Scheme::OwnHighContrast)},
};

// Whether the numbers are 0, 1, 2 ... in the table's order.
template <std::size_t N> constexpr bool inOrder(const Number (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i].value != static_cast<int>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(inOrder(kBoxEdges), "the box's edges are not listed in the enumerators' order");
static_assert(inOrder(kSurfaces), "the surfaces are not listed in the enumerators' order");
static_assert(inOrder(kSchemes), "the schemes are not listed in the enumerators' order");

template <std::size_t N> void print(const char* comment, const Number (&numbers)[N]) {
    std::printf("  // %s\n ", comment);
    for (const Number& n : numbers) {
        std::printf(" %s: %d,", n.name, n.value);
    }
    std::printf("\n");
}

template <std::size_t N>
void printNames(const char* comment, const char* list, const Number (&names)[N]) {
    std::printf("  // %s\n  %s: [", comment, list);
    for (std::size_t i = 0; i < N; ++i) {
        std::printf("%s'%s'", i == 0 ? "" : ", ", names[i].name);
    }
    std::printf("],\n");
}

} // namespace

int main() {
    std::printf(
        "// Written by the build from the program's C++ (platform/web/page_numbers.cpp): the\n"
        "// numbers that the page's script (dom.js) shares with the program.\n"
        "var LumenNumbers = {\n");
    print("The events that the page raises (page::Event).", kEvents);
    print("The window's elements (platform/web/pagenumbers.h); card i is CARDS + i.", kElements);
    printNames("The edges of a box (page::BoxEdge), as CSS names them.", "BOX_EDGES", kBoxEdges);
    printNames("A card's surface (platform::Surface), as the style sheet names it.", "SURFACES",
               kSurfaces);
    printNames("The colour schemes (platform::Scheme), as the style sheet names them.", "SCHEMES",
               kSchemes);
    std::printf("};\n");
    return 0;
}
