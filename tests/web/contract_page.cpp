// A test page: the runtime contract (tests/contract) on the web runtime, run by GoogleTest in
// the page itself, on the shell's markup with the page's own scripts (dom.js, page.js). Each
// adapter builds the window from its design as the game's page does (window::web::frmmain) and
// takes the page's events in place of the program's window; once every suite has run, the page
// holds what GoogleTest printed and its result (contract_page.js), which run_contract.py reads.
//
// The suites wait for the page's timers and clicks in the middle of a test, so this page is
// built with Asyncify: a wait hands the page back to the browser's event loop and resumes
// when it is over (the game's page never waits, and is built without it).
#include "platform/web/pagenumbers.h"
#include "platform/web/webruntime.h"
#include "runtime_contract.h"
#include "window/design.h"
#include "window/events.h"
#include "window/web/frmmain.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <emscripten.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// clang-format off
// Keeps a copy of the shell's window as the page's markup has it, for each adapter to start
// from, and sends the events that the page raises to the adapter's window.
EM_JS(void, contract_page_start, (), {
    LumenContract.shell = document.getElementById('window').cloneNode(true);
    LumenDom.raise = function (kind, index) {
        if (!this.ended) Module['_contract_page_raise'](kind, index || 0);
    };
});
// The system colours as the page draws them (as LumenPage.palette sets them): two unlike each
// other and unlike the colours that the cases set.
EM_JS(void, contract_page_palette, (), {
    LumenDom.systemColours = {ButtonText: 'rgb(1, 2, 3)', InactiveCaptionText: 'rgb(4, 5, 6)'};
});
// Puts the shell's window back as the markup had it: the controls of the last window, their
// timer and the listeners of its menu go with it.
EM_JS(void, contract_page_close_window, (), {
    LumenDom.stopTimer();
    LumenDom.elements.clear();
    document.getElementById('window').replaceWith(LumenContract.shell.cloneNode(true));
    // The probes that the window's choice of colour scheme read the browser's colours with.
    document.querySelectorAll('body > span[hidden]').forEach((probe) => probe.remove());
});
// Where the element is in its container's interior (its offsets, which no scaling of the
// window changes), into box[0..3]. An element that is hidden, or inside a hidden one, has no
// place on the page: it and those around it are shown for the reading and hidden again before
// anything is painted.
EM_JS(int, contract_page_place, (int code, int* box), {
    const element = LumenDom.elements.get(code);
    if (!element) return 0;
    const shown = [];
    for (let e = element; e; e = e.parentElement) {
        if (e.hidden) {
            e.hidden = false;
            shown.push(e);
        }
    }
    const place = [element.offsetLeft, element.offsetTop, element.offsetWidth, element.offsetHeight];
    shown.forEach((e) => { e.hidden = true; });
    place.forEach((value, i) => { HEAP32[(box >> 2) + i] = value; });
    return 1;
});
// The element's back colour as the browser draws it, 0x00BBGGRR; -1 when it is not opaque.
EM_JS(int, contract_page_colour, (int code), {
    const element = LumenDom.elements.get(code);
    if (!element) return -1;
    const parts = getComputedStyle(element).backgroundColor.match(/[0-9.]+/g).map(Number);
    if (parts.length > 3 && parts[3] !== 1) return -1;
    return parts[0] | (parts[1] << 8) | (parts[2] << 16);
});
EM_JS(int, contract_page_in_picture_box, (int code, int pictureBox), {
    const element = LumenDom.elements.get(code);
    return element && element.isConnected &&
           element.parentElement === LumenDom.elements.get(pictureBox) ? 1 : 0;
});
// The card's font as the browser computes it: the first family that it names, the height of
// its em in CSS pixels (96 to the inch) and its weight, as "family|pixels|weight".
EM_JS(char*, contract_page_font, (int code), {
    const style = getComputedStyle(LumenDom.elements.get(code));
    const family = style.fontFamily.split(',')[0].trim().split('"').join("").split("'").join("");
    return allocateUTF8(family + '|' + Math.round(parseFloat(style.fontSize)) + '|' +
                        style.fontWeight);
});
// A click on the element, as the browser delivers a click: its listeners run before this
// returns.
EM_JS(void, contract_page_click, (int code), { LumenDom.elements.get(code).click(); });
EM_JS(void, contract_page_click_id, (const char* id), {
    document.getElementById(UTF8ToString(id)).click();
});
EM_JS(char*, contract_page_id, (int code), {
    const element = LumenDom.elements.get(code);
    return allocateUTF8(element ? element.id : '<none>');
});
EM_JS(int, contract_page_has, (const char* id), {
    return document.getElementById(UTF8ToString(id)) ? 1 : 0;
});
// GoogleTest's flags from the page address's fragment, joined by "&" (as run_contract.py
// --gtest gives them: "#--gtest_filter=Web/*&--gtest_repeat=10").
EM_JS(char*, contract_page_flags, (), {
    return allocateUTF8(decodeURIComponent(location.hash.slice(1)));
});
EM_JS(void, contract_page_report, (int status, int run, int passed, int skipped, int failed), {
    LumenContract.result = {status: status, run: run, passed: passed, skipped: skipped,
                            failed: failed};
});
// clang-format on

namespace {

namespace code = platform::web::page;
using contract::Place;
using platform::Control;
using platform::ControlKind;
using platform::web::page::Event;

int number(Event event) {
    return static_cast<int>(event);
}

std::string taken(char* text) {
    const std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return owned.get();
}

// The page's number for a control's element.
int codeOf(Control control) {
    switch (control.kind) {
    case ControlKind::Window:
        return code::kClientArea;
    case ControlKind::PictureBox:
        return code::kPictureBox;
    case ControlKind::CompleteLabel:
        return code::kCompleteLabel;
    case ControlKind::SecondsLabel:
        return code::kSecondsLabel;
    case ControlKind::Card:
        break;
    }
    return code::kCards + control.index;
}

class WebAdapter;
WebAdapter* current = nullptr; // the adapter whose window the page's events go to

// The runtime contract on the web runtime of a window built from the design on the shell.
class WebAdapter {
public:
    struct Raised {
        int event;
        int index;
    };

    WebAdapter()
        : form_(std::make_unique<window::web::frmmain>(std::make_unique<platform::web::WebRuntime>(
              window::design::kTimerIntervalMs, window::design::kContrast))) {
        contract_page_palette();
        current = this;
    }
    WebAdapter(const WebAdapter&) = delete;
    WebAdapter& operator=(const WebAdapter&) = delete;
    ~WebAdapter() {
        current = nullptr;
        form_.reset();
        contract_page_close_window();
    }

    platform::Runtime& rt() { return form_->runtime(); }
    platform::Services& services() { return form_->runtime(); }
    // The runtime queues nothing for itself; the page's event loop runs once.
    void settle() { emscripten_sleep(0); }

    Place place(Control control) { return placeOf(codeOf(control)); }
    Place templatePlace() { return placeOf(code::kCards); }
    bool inPictureBox(std::int16_t index) {
        return contract_page_in_picture_box(code::kCards + index, code::kPictureBox) != 0;
    }
    std::uint32_t shownColour(Control control) { return colourOf(codeOf(control)); }
    std::uint32_t templateColour() { return colourOf(code::kCards); }
    std::uint32_t systemColour(Control, platform::SystemColour colour) {
        return colour == platform::SystemColour::ButtonText ? 0x0003'0201U : 0x0006'0504U;
    }

    contract::CardFont cardFont(std::int16_t index) {
        const std::string font = taken(contract_page_font(code::kCards + index));
        const std::size_t first = font.find('|');
        const std::size_t second = font.find('|', first + 1);
        return {font.substr(0, first), std::stoi(font.substr(first + 1, second - first - 1)),
                std::stoi(font.substr(second + 1)) >= 600};
    }
    void onCardClick(std::function<void(std::int16_t)> handler) { clicked_ = std::move(handler); }
    void click(std::int16_t index) { contract_page_click(code::kCards + index); }
    void onTick(std::function<void()> handler) { ticked_ = std::move(handler); }
    bool pumpUntil(const std::function<bool()>& done, int limitMs) {
        const double end = emscripten_get_now() + limitMs;
        while (!done()) {
            if (emscripten_get_now() >= end) {
                return false;
            }
            emscripten_sleep(1);
        }
        return true;
    }

    // An event that the page raised, as the program's window would take it (frmmain::dispatch):
    // a tick only when it is of the timer's current start.
    void raised(int event, int index) {
        raised_.push_back({event, index});
        if (event == number(Event::CardClick) && clicked_) {
            clicked_(static_cast<std::int16_t>(index));
        } else if (event == number(Event::Timer) && form_->runtime().tickFired(index) && ticked_) {
            ticked_();
        }
    }
    const std::vector<Raised>& raisedEvents() const { return raised_; }

private:
    static Place placeOf(int element) {
        int box[4] = {};
        EXPECT_NE(contract_page_place(element, box), 0) << "no element " << element;
        return {box[0], box[1], box[2], box[3]};
    }
    static std::uint32_t colourOf(int element) {
        return static_cast<std::uint32_t>(contract_page_colour(element));
    }

    std::unique_ptr<window::web::frmmain> form_;
    std::function<void(std::int16_t)> clicked_;
    std::function<void()> ticked_;
    std::vector<Raised> raised_;
};

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void contract_page_raise(int event, int index) {
    if (current != nullptr) {
        current->raised(event, index);
    }
}

namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Web, RuntimeContract, WebAdapter);
INSTANTIATE_TYPED_TEST_SUITE_P(Web, ScreenRuntimeContract, WebAdapter);
} // namespace contract

namespace {

// What only the page shows, beside the contract: a destroyed card's element leaves the page at
// once, also while its own click is being handled.
TEST(WebRuntime, aDestroyedCardsElementLeavesThePageAtOnce) {
    WebAdapter window;
    platform::Runtime& rt = window.rt();
    rt.setVisible(platform::pictureofwin, platform::kTrue);
    for (const bool byItsClick : {false, true}) {
        SCOPED_TRACE(byItsClick ? "destroyed by its own click" : "destroyed");
        rt.createCard(9);
        rt.setVisible(rt.card(9), platform::kTrue);
        ASSERT_EQ(contract_page_has("cmdnumber(9)"), 1);
        bool goneInHandler = false;
        window.onCardClick([&](std::int16_t index) {
            rt.destroyCard(index);
            goneInHandler = contract_page_has("cmdnumber(9)") == 0;
        });
        if (byItsClick) {
            window.click(9);
            EXPECT_TRUE(goneInHandler);
        } else {
            rt.destroyCard(9);
        }
        EXPECT_EQ(contract_page_has("cmdnumber(9)"), 0);
    }
}

// The page and the program share the numbers of the window's events and elements
// (platform/web/page_numbers.cpp): the page, as linked, raises and names by the program's.
TEST(WebPageNumbers, eachEventComesByTheProgramsNumber) {
    WebAdapter window;
    platform::Runtime& rt = window.rt();
    rt.createCard(4);
    rt.setVisible(platform::pictureofwin, platform::kTrue);
    rt.setVisible(rt.card(4), platform::kTrue);
    struct Case {
        const char* what;
        std::function<void()> raise;
        Event event;
    };
    const Case cases[] = {
        {"the menu's 20 Twins", [] { contract_page_click_id("twin20"); }, Event::Twin20},
        {"the menu's 36 Twins", [] { contract_page_click_id("twin36"); }, Event::Twin36},
        {"the menu's Exit, the page's close", [] { contract_page_click_id("exit1"); },
         Event::Close},
        {"a click on card 4", [&] { window.click(4); }, Event::CardClick},
        {"the timer", [&] { rt.setTimerEnabled(platform::kTrue); }, Event::Timer},
        {"the judgement pause", [&] { rt.startPause(0); }, Event::PauseEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = window.raisedEvents().size();
        c.raise();
        ASSERT_TRUE(window.pumpUntil([&] { return window.raisedEvents().size() > before; }, 5000))
            << "nothing was raised";
        EXPECT_EQ(window.raisedEvents()[before].event, number(c.event));
        rt.setTimerEnabled(platform::kFalse);
    }
    EXPECT_EQ(window.raisedEvents()[3].index, 4) << "the click's card";
}

TEST(WebPageNumbers, eachElementIsTheOneThatTheProgramNames) {
    WebAdapter window;
    window.rt().createCard(5);
    struct Case {
        int code;
        const char* id;
    };
    for (const Case& c :
         {Case{code::kClientArea, "frmmain"}, Case{code::kPictureBox, "pictureofwin"},
          Case{code::kCompleteLabel, "lblcompletemsg"}, Case{code::kSecondsLabel, "lblsecond"},
          Case{code::kCards, "cmdnumber(0)"}, Case{code::kCards + 5, "cmdnumber(5)"}}) {
        EXPECT_EQ(taken(contract_page_id(c.code)), c.id) << "element " << c.code;
    }
}

} // namespace

int main() {
    GTEST_FLAG_SET(color, "no");
    std::vector<std::string> arguments{"contract_page"};
    const std::string flags = taken(contract_page_flags());
    for (std::size_t from = 0; from < flags.size();) {
        const std::size_t end = std::min(flags.find('&', from), flags.size());
        arguments.push_back(flags.substr(from, end - from));
        from = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    testing::InitGoogleTest(&argc, argv.data());
    contract_page_start();
    const int status = RUN_ALL_TESTS();
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    contract_page_report(status, unit.test_to_run_count(), unit.successful_test_count(),
                         unit.skipped_test_count(), unit.failed_test_count());
    return status;
}
