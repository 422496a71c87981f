// Construction of the main window's elements from its design, and the wiring of its events.
#include "window/web/frmmain.h"

#include "platform/twips.h"
#include "platform/web/pagenumbers.h"
#include "window/design.h"

#include <emscripten.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// clang-format off
EM_JS(void, lumen_page_window, (const char* title, const char* name, int width, int height,
                                const char* background), {
    LumenPage.window(UTF8ToString(title), UTF8ToString(name), width, height,
                     UTF8ToString(background));
});
EM_JS(void, lumen_page_control, (int code, int parent, const char* kind, const char* id,
                                 int left, int top, int width, int height, const char* font,
                                 const char* align, const char* colour, const char* background,
                                 const char* text, int shown), {
    LumenPage.control(code, parent, UTF8ToString(kind), UTF8ToString(id),
                      [left, top, width, height], UTF8ToString(font), UTF8ToString(align),
                      UTF8ToString(colour), UTF8ToString(background), UTF8ToString(text),
                      shown !== 0);
});
EM_JS(void, lumen_page_menu, (const char* game, const char* newGame, const char* twin20,
                              const char* twin36, const char* exit), {
    LumenPage.menu(UTF8ToString(game), UTF8ToString(newGame), UTF8ToString(twin20),
                   UTF8ToString(twin36), UTF8ToString(exit));
});
EM_JS(void, lumen_page_palette, (const char* buttonText, const char* inactiveTitleText,
                                 const char* darkShadow, const char* shadow, const char* light,
                                 const char* highlight, const char* moreContrastEdge), {
    LumenPage.palette(UTF8ToString(buttonText), UTF8ToString(inactiveTitleText),
                      UTF8ToString(darkShadow), UTF8ToString(shadow), UTF8ToString(light),
                      UTF8ToString(highlight), UTF8ToString(moreContrastEdge));
});
EM_JS(void, lumen_page_follow_contrast, (), { LumenPage.followContrast(); });
EM_JS(void, lumen_page_own_palette, (const char* window, const char* windowText,
                                     const char* button, const char* buttonText,
                                     const char* highlight, const char* highlightText), {
    LumenPage.ownPalette([UTF8ToString(window), UTF8ToString(windowText), UTF8ToString(button),
                          UTF8ToString(buttonText), UTF8ToString(highlight),
                          UTF8ToString(highlightText)]);
});
EM_JS(void, lumen_page_show, (), { LumenPage.show(); });
// clang-format on

namespace window::web {

namespace {

using platform::twipsToPixels;
using platform::web::cssColour;

// The copy supplies the terminating NUL that the page functions read up to; a string_view alone
// does not promise one.
std::string text(std::string_view value) {
    return std::string(value);
}

// The design's faces first, then the faces that stand in for them where they are missing.
std::string cssFont(const design::Font& font) {
    // The quotes keep a family name with spaces together as one name in the CSS list.
    std::string families = "\"" + text(font.family) + "\"";
    if (font.family == "Arial") {
        families += ", \"Liberation Sans\", Helvetica, sans-serif";
    } else if (font.family == "Verdana") {
        families += ", \"DejaVu Sans\", \"Bitstream Vera Sans\", sans-serif";
    } else {
        families += ", sans-serif";
    }
    // CSS wants the weight before the size and the families last. Bold Arial gives `bold <n>px
    // "Arial", "Liberation Sans", Helvetica, sans-serif`; without bold the string starts at the
    // size.
    return std::string(font.bold ? "bold " : "") +
           std::to_string(platform::pointsToPixels(font.points)) + "px " + families;
}

struct Element {
    int code;   // the page's number for the element (platform/web/pagenumbers.h)
    int parent; // the code of its container
    const char* kind;
    const char* id;
    design::Box box;
    const design::Font* font;
    const char* align;
    platform::Colour colour; // the text colour, where hasColour is set
    bool hasColour;
    platform::Colour background;
    std::string_view caption;
    bool shown;
};

// The converted strings are held in named locals because lumen_page_control() receives bare
// pointers into them. An element without a font sends an empty font string. The box is converted
// from twips to pixels here, so the page deals in pixels only.
void add(const Element& e) {
    const std::string font = e.font != nullptr ? cssFont(*e.font) : std::string();
    const std::string colour = e.hasColour ? cssColour(e.colour) : std::string();
    const std::string background = cssColour(e.background);
    const std::string caption = text(e.caption);
    lumen_page_control(e.code, e.parent, e.kind, e.id, twipsToPixels(e.box.left),
                       twipsToPixels(e.box.top), twipsToPixels(e.box.width),
                       twipsToPixels(e.box.height), font.c_str(), e.align, colour.c_str(),
                       background.c_str(), caption.c_str(), e.shown ? 1 : 0);
}

std::string cssColour(platform::Rgb colour) {
    return platform::web::cssColour(
        platform::Runtime::packColour(colour.red, colour.green, colour.blue));
}

// The page draws the system colours and the 3-D edges with the design's values, and the edge
// of a card where more contrast is asked for.
void palette() {
    const design::SystemColourValues& values = design::kSystemColourValues;
    const std::string colours[] = {cssColour(values.buttonText),
                                   cssColour(values.inactiveTitleText),
                                   cssColour(values.edgeDarkShadow),
                                   cssColour(values.edgeShadow),
                                   cssColour(values.edgeLight),
                                   cssColour(values.edgeHighlight),
                                   cssColour(design::kContrast.moreContrastEdge)};
    lumen_page_palette(colours[0].c_str(), colours[1].c_str(), colours[2].c_str(),
                       colours[3].c_str(), colours[4].c_str(), colours[5].c_str(),
                       colours[6].c_str());
}

void build() {
    palette();
    lumen_page_follow_contrast();
    const std::string title = text(design::kTitle);
    const std::string name = text(design::kApplicationName);
    const std::string background = cssColour(design::kInactiveTitleText);
    lumen_page_window(title.c_str(), name.c_str(), twipsToPixels(design::kClientWidth),
                      twipsToPixels(design::kClientHeight), background.c_str());

    // The window's children in their order of creation; Timer1 lives in the runtime services.
    namespace code = platform::web::page;
    const Element elements[] = {
        {code::kPictureBox, code::kClientArea, "picture", "pictureofwin", design::kPicture, nullptr,
         "", 0, false, design::kBoardColour, "", true},
        {code::kCards, code::kPictureBox, "card", "cmdnumber(0)", design::kCardTemplate,
         &design::kCardFont, "", 0, false, design::kInactiveTitleText, "", false},
        {code::kCompleteLabel, code::kClientArea, "label", "lblcompletemsg", design::kCompleteLabel,
         &design::kCompleteFont, "center", design::kBlack, true, design::kInactiveTitleText,
         design::kCompleteCaption, true},
        {code::kSecondsLabel, code::kClientArea, "label", "lblsecond", design::kSecondsLabel,
         &design::kSecondsFont, "left", design::kButtonText, true, design::kInactiveTitleText, "",
         true},
    };
    for (const Element& element : elements) {
        add(element);
    }
    const std::string game = text(design::kGameMenu);
    const std::string newGame = text(design::kNewGameMenu);
    const std::string twin20 = text(design::kTwin20);
    const std::string twin36 = text(design::kTwin36);
    const std::string exit = text(design::kExit);
    lumen_page_menu(game.c_str(), newGame.c_str(), twin20.c_str(), twin36.c_str(), exit.c_str());
}

} // namespace

frmmain::frmmain(std::unique_ptr<platform::web::WebRuntime> runtime)
    : runtime_(std::move(runtime)), narrated_(*runtime_, *runtime_), game_(narrated_, *runtime_),
      events_(game_, narrated_, [this](const Handled& handled) {
          narrated_.handlerReturned(handled.card, handled.judgement);
      }) {
    // The page's message box does not wait: the events wait for it instead.
    runtime_->onMessageBox([this] { events_.hold(); });
    build();
}

// The order counts: the Load handler may end the program, and a fault unloads the window in
// endIfFaulted(), so only then is it known whether there is a window to show.
void frmmain::load() {
    events_.raise(Event::Load);
    endIfFaulted();
    if (!runtime_->unloaded()) {
        lumen_page_show();
    }
}

void frmmain::dispatch(Event event, int detail) {
    if (event != Event::Timer) {
        events_.raise(event, static_cast<std::int16_t>(detail));
    } else if (runtime_->tickFired(detail)) {
        events_.raise(Event::Timer);
    }
    endIfFaulted();
}

void frmmain::boxClosed() {
    events_.release();
    endIfFaulted();
}

// ended() stays of interest after the first fault, and load() and each dispatch() come through
// here; the test of unloaded() keeps the window from being unloaded twice.
void frmmain::endIfFaulted() {
    if (events_.ended() && !runtime_->unloaded()) {
        runtime_->unloadWindow();
    }
}

namespace {

// Null until run() has built the window; the functions called by the page test it. It does not own
// the window.
frmmain* form = nullptr;

} // namespace

// The window is a static because main() returns while the page goes on sending events. It is built
// on the first call only. `form` is set before load(), so that calls from the page during the Load
// handler already find the window.
void run(std::unique_ptr<platform::web::WebRuntime> runtime) {
    static frmmain window(std::move(runtime));
    form = &window;
    window.load();
}

} // namespace window::web

namespace {

// The window's event for an event of the page (numbered as platform::web::page::Event); none for
// a number that names no event.
std::optional<window::Event> windowEvent(int number) {
    using PageEvent = platform::web::page::Event;
    switch (static_cast<PageEvent>(number)) {
    case PageEvent::Twin20:
        return window::Event::Twin20;
    case PageEvent::Twin36:
        return window::Event::Twin36;
    case PageEvent::CardClick:
        return window::Event::CardClick;
    case PageEvent::Timer:
        return window::Event::Timer;
    case PageEvent::Exit:
        return window::Event::Exit;
    case PageEvent::Close:
        return window::Event::Close;
    case PageEvent::PauseEnd:
        return window::Event::PauseEnd;
    }
    return std::nullopt;
}

} // namespace

// The page raises each event here as it comes; the event wiring runs it or holds it behind a
// handler or a judgement pause.
extern "C" EMSCRIPTEN_KEEPALIVE void lumen_raise(int event, int detail) {
    const std::optional<window::Event> raised = windowEvent(event);
    if (window::web::form != nullptr && raised) {
        window::web::form->dispatch(*raised, detail);
    }
}

// The page's message box has been closed: what waited for it runs.
extern "C" EMSCRIPTEN_KEEPALIVE void lumen_box_closed() {
    if (window::web::form != nullptr) {
        window::web::form->boxClosed();
    }
}

namespace {

platform::Rgb fromPacked(int colour) {
    return {static_cast<std::uint8_t>((colour >> 16) & 0xFF),
            static_cast<std::uint8_t>((colour >> 8) & 0xFF),
            static_cast<std::uint8_t>(colour & 0xFF)};
}

} // namespace

// The colour scheme for what the browser reports: forced colours (`forced-colors: active`) and
// more contrast (`prefers-contrast: more`), each 0 or 1, and the system colours as it draws
// them (0xRRGGBB: Canvas, CanvasText, ButtonFace, ButtonText, Highlight, HighlightText); the
// page asks again whenever the forced colours or the wish for more contrast change. Where the
// design's own colours are drawn, they are handed to the page first.
extern "C" EMSCRIPTEN_KEEPALIVE int lumen_colour_scheme(int forced, int more, int canvas,
                                                        int canvasText, int buttonFace,
                                                        int buttonText, int highlight,
                                                        int highlightText) {
    const platform::ContrastReport report{
        forced != 0, more != 0,
        platform::SystemPalette{fromPacked(canvas), fromPacked(canvasText), fromPacked(buttonFace),
                                fromPacked(buttonText), fromPacked(highlight),
                                fromPacked(highlightText)}};
    const platform::Scheme scheme = platform::chooseScheme(report);
    if (scheme == platform::Scheme::OwnHighContrast) {
        const platform::SystemPalette& own =
            platform::paletteOf(scheme, report, window::design::kContrast);
        const std::string css[] = {
            window::web::cssColour(own.window),    window::web::cssColour(own.windowText),
            window::web::cssColour(own.button),    window::web::cssColour(own.buttonText),
            window::web::cssColour(own.highlight), window::web::cssColour(own.highlightText)};
        lumen_page_own_palette(css[0].c_str(), css[1].c_str(), css[2].c_str(), css[3].c_str(),
                               css[4].c_str(), css[5].c_str());
    }
    return static_cast<int>(scheme);
}

// The card that an arrow key on card `index` moves the focus to, one row or column at a time
// (`rowStep`, `columnStep`); 0 at the edge of the board.
extern "C" EMSCRIPTEN_KEEPALIVE int lumen_neighbour(int index, int rowStep, int columnStep) {
    // Without a window the answer is the same 0 as at the edge of the board, so the caller needs
    // no separate case.
    if (window::web::form == nullptr) {
        return 0;
    }
    return window::web::form->narrated().narration().neighbour(static_cast<std::int16_t>(index),
                                                               rowStep, columnStep);
}
