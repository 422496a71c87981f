// The Win32 runtime services inside the real window: the runtime contract, and what only the
// Win32 window shows (its window texts and styles, pixels, DPI, the pause, screen readers).
#include "game/rules.h"
#include "platform/fault.h"
#include "platform/win32/win32runtime.h"
#include "platform/win32/wintext.h"
#include "runtime_contract.h"
#include "window/design.h"
#include "window/win32/frmmain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <oleacc.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Control;
using platform::ControlKind;
using platform::Fault;
using platform::kFalse;
using platform::kTrue;
using platform::win32::Win32Runtime;
using platform::win32::windowText;

// The same red, green and blue that the pixel checks below expect as RGB(216, 228, 248) and
// RGB(80, 138, 226).
constexpr platform::Colour kFaceDown = platform::Runtime::packColour(216, 228, 248);
constexpr platform::Colour kReveal = platform::Runtime::packColour(80, 138, 226);

// Pumps the window's messages until `done` holds or `limitMs` has passed; false on time-out.
// With a runtime, the keys of the cards go to it first, as in the program's message loop.
bool pumpUntil(const std::function<bool()>& done, int limitMs, Win32Runtime* runtime = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (runtime == nullptr || !runtime->keys().handle(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        Sleep(1);
    }
    return true;
}

// Its condition never holds, so it runs for the full time. Tests use it where a paint is awaited
// or where something must be shown not to happen.
void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// Pumps every message but the timers' until `done` holds or `limitMs` has passed: the
// judgement pause cannot end meanwhile, however slow the machine, while paints, input and a
// screen reader's calls are handled as the message loop handles them.
bool pumpHoldingTimers(const std::function<bool()>& done, int limitMs, Win32Runtime& runtime) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const std::pair<UINT, UINT> ranges[] = {{0, WM_TIMER - 1}, {WM_TIMER + 1, ~UINT{0}}};
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        for (const auto& [first, last] : ranges) {
            MSG message{};
            while (PeekMessageW(&message, nullptr, first, last, PM_REMOVE) != 0) {
                if (!runtime.keys().handle(message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
        }
        Sleep(1);
    }
    return true;
}

// Pumps the window's messages until the message loop is told to end; false on time-out.
bool pumpUntilQuit(MSG& quit, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() <= end) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (message.message == WM_QUIT) {
                quit = message;
                return true;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    }
    return false;
}

// Handles the messages already queued: the services lay out what changed from the queue.
void settle() {
    MSG message{};
    // Stops as soon as the queue is empty and waits for nothing, so a timer that is not yet due
    // stays out of it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A RECT is laid out as two points, so both corners are mapped in one call from the screen to the
// client area of the parent.
RECT rectInParent(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Reads what is on the screen and not what the runtime remembers, so the window has to be visible
// and painted by then.
COLORREF pixelOf(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return colour;
}

// The font handle still belongs to the window and is not deleted here. In the result a negative
// lfHeight is the height of the characters in pixels.
LOGFONTW fontOf(HWND hwnd) {
    LOGFONTW font{};
    auto* handle = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    GetObjectW(handle, sizeof font, &font);
    return font;
}

// Pumps the window's messages as the program's message loop does, the keys of the cards first;
// until `done` holds or `limitMs` has passed.
bool pumpLoopUntil(Win32Runtime& runtime, const std::function<bool()>& done, int limitMs) {
    return pumpUntil(done, limitMs, &runtime);
}

// Pixels of a window's client area that differ from `background`, in the rectangle given.
int pixelsUnlike(HWND hwnd, RECT area, COLORREF background) {
    HDC dc = GetDC(hwnd);
    int count = 0;
    // The right and bottom edges are left out, as usual for a RECT: an area from 4 to 5 is one
    // pixel wide.
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (GetPixel(dc, x, y) != background) {
                ++count;
            }
        }
    }
    ReleaseDC(hwnd, dc);
    return count;
}

// Pixels of a window's client area dark enough to be text: red, green and blue under 150.
int darkPixels(HWND hwnd) {
    RECT area{};
    GetClientRect(hwnd, &area);
    HDC dc = GetDC(hwnd);
    int count = 0;
    // A margin of three pixels leaves out the raised edge, whose dark sides would count as text.
    for (int y = 3; y < area.bottom - 3; ++y) {
        for (int x = 3; x < area.right - 3; ++x) {
            const COLORREF colour = GetPixel(dc, x, y);
            // The sum of the three parts is compared: black gives 0 and counts, while the reveal
            // colour gives 80 + 138 + 226 = 444 and does not.
            if (GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 150) {
                ++count;
            }
        }
    }
    ReleaseDC(hwnd, dc);
    return count;
}

// The runtime contract (tests/contract) on the services of the real window.
class Win32Adapter {
public:
    // Brings up the real window and pumps for 50 ms, so that a contract test starts with the first
    // layout and paint behind it. A failed load throws, because GoogleTest's fatal assertions
    // cannot be used in a constructor.
    Win32Adapter() : form_(std::make_unique<window::win32::frmmain>(GetModuleHandleW(nullptr))) {
        if (!form_->load()) {
            throw std::runtime_error("the window did not load");
        }
        form_->show();
        pumpFor(50);
    }
    Win32Adapter(const Win32Adapter&) = delete;
    Win32Adapter& operator=(const Win32Adapter&) = delete;
    ~Win32Adapter() {
        // The window goes first; then whatever it left in the thread's queue, a WM_QUIT included,
        // is thrown away undispatched so that the next test does not meet it.
        form_.reset();
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        }
    }

    platform::Runtime& rt() { return form_->runtime(); }
    platform::Services& services() { return form_->runtime(); }
    void settle() { ::settle(); }

    contract::Place place(Control control) {
        ::settle();
        return placeOf(runtime().windowOf(control));
    }
    contract::Place templatePlace() { return placeOf(runtime().cards().window(0)); }
    bool inPictureBox(std::int16_t index) {
        return GetParent(runtime().cards().window(index)) ==
               runtime().windowOf(platform::pictureofwin);
    }
    // With no high contrast, as the window draws them: the design's values of the system
    // colours, whatever the system's.
    std::uint32_t shownColour(Control control) {
        return runtime().colourScheme().designColour(
            runtime().layout().lookOf(runtime().windowOf(control)).back);
    }
    std::uint32_t templateColour() {
        return runtime().colourScheme().designColour(
            runtime().layout().lookOf(runtime().cards().window(0)).back);
    }
    std::uint32_t systemColour(Control, platform::SystemColour colour) {
        return runtime().colourScheme().designColour(
            static_cast<platform::Colour>(0x8000'0000U | static_cast<unsigned>(colour)));
    }

    contract::CardFont cardFont(std::int16_t index) {
        const LOGFONTW font = fontOf(runtime().cards().window(index));
        return {platform::win32::narrow(font.lfFaceName), -font.lfHeight, font.lfWeight == FW_BOLD};
    }
    void onCardClick(std::function<void(std::int16_t)> handler) {
        runtime().onCardClick(std::move(handler));
    }
    // A sent click runs its handler at once.
    void click(std::int16_t index) {
        SendMessageW(runtime().cards().window(index), BM_CLICK, 0, 0);
    }
    void onTick(std::function<void()> handler) { runtime().onTimer(std::move(handler)); }
    bool pumpUntil(const std::function<bool()>& done, int limitMs) {
        return ::pumpUntil(done, limitMs);
    }

private:
    Win32Runtime& runtime() { return form_->runtime(); }
    // Turns the edges into left, top, width and height, counted from the parent's client area.
    static contract::Place placeOf(HWND hwnd) {
        const RECT rect = rectInParent(hwnd);
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }

    std::unique_ptr<window::win32::frmmain> form_;
};

} // namespace

namespace contract {
// GoogleTest wants a typed suite instantiated in the namespace in which it was defined, hence this
// block between the two unnamed ones.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, RuntimeContract, Win32Adapter);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, ScreenRuntimeContract, Win32Adapter);
} // namespace contract

namespace {

class Win32RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<window::win32::frmmain>(GetModuleHandleW(nullptr));
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs on a
        // window that did not load.
        ASSERT_TRUE(form_->load());
        form_->show();
        pumpFor(50);
    }
    void TearDown() override {
        // Destroys the window and then discards the messages left over, so that neither a late
        // message nor a WM_QUIT reaches the next test.
        form_.reset();
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        }
    }

    Win32Runtime& rt() { return form_->runtime(); }
    // The services as the game calls them, with what a screen reader is told.
    window::NarratedRuntime& narrated() { return form_->narrated(); }
    HWND picture() { return rt().windowOf(platform::pictureofwin); }

    // Card `index`, created, placed at the design's first grid place and shown.
    Control shownCard(std::int16_t index) {
        // The picture box is shown first, as a card cannot show inside a hidden parent. The place
        // of 600 twips is 40 pixels at 96 DPI, where a pixel is 15 twips.
        narrated().setVisible(platform::pictureofwin, kTrue);
        narrated().createCard(index);
        const Control card = narrated().card(index);
        narrated().setLeft(card, 600);
        narrated().setTop(card, 600);
        narrated().setVisible(card, kTrue);
        // Place and visibility are only noted by the setters; handling the queue applies them to
        // the window.
        settle();
        return card;
    }

    // The game behind the window, and the event wiring that runs its handlers.
    game::Game& game() { return form_->game(); }
    window::EventWiring& events() { return form_->events(); }
    HWND cardOf(std::int16_t index) { return rt().cards().window(index); }

    // A 20-card board dealt through the window's menu command, its clock stopped (its ticks
    // would wait in the queue beside the input that a test counts there).
    void dealt() {
        SendMessageW(form_->handle(), WM_COMMAND, window::win32::kTwin20, 0);
        settle();
        narrated().setTimerEnabled(kFalse);
    }
    // Two cards of the board with other numbers than each other (`same`: the same number),
    // and not among `besides`.
    std::pair<std::int16_t, std::int16_t> twoCards(bool same,
                                                   std::vector<std::int16_t> besides = {}) {
        const auto taken = [&](std::int16_t i) {
            return std::find(besides.begin(), besides.end(), i) != besides.end();
        };
        for (std::int16_t a = 1; a <= game::kTwin20Cards; ++a) {
            for (std::int16_t b = static_cast<std::int16_t>(a + 1); b <= game::kTwin20Cards; ++b) {
                if (!taken(a) && !taken(b) &&
                    (game().cardnumber(a) == game().cardnumber(b)) == same) {
                    return {a, b};
                }
            }
        }
        ADD_FAILURE() << "no such two cards on the board";
        return {1, 2};
    }
    // A card of the board not among `besides`.
    static std::int16_t cardBesides(const std::vector<std::int16_t>& besides) {
        std::int16_t card = 1;
        while (std::find(besides.begin(), besides.end(), card) != besides.end()) {
            ++card;
        }
        return card;
    }
    // A dealt board, two cards of it that make a mismatch (a, b), and a third card (c).
    struct Picks {
        std::int16_t a, b, c;
    };
    Picks dealtWithAMismatch() {
        dealt();
        const auto [a, b] = twoCards(false);
        return {a, b, cardBesides({a, b})};
    }
    // The two picks of the mismatch; true when the second started the judgement pause.
    bool paused(const Picks& picks) {
        pick(picks.a);
        pick(picks.b);
        return events().pausing();
    }
    // A click sent to the card, handled before it returns, as the player's click.
    void pick(std::int16_t index) { SendMessageW(cardOf(index), BM_CLICK, 0, 0); }
    // Pumps the message loop until the pause and everything that waited for it has run.
    bool pauseOver(int limitMs = 5000) {
        return pumpLoopUntil(
            rt(), [&] { return !events().busy(); }, limitMs);
    }
    // The cards on the board that show a number.
    std::vector<std::int16_t> turned() {
        std::vector<std::int16_t> shown;
        for (std::int16_t i = 1; i <= platform::kMaxCards; ++i) {
            if (rt().cardExists(i) && IsWindowVisible(cardOf(i)) != 0 &&
                !windowText(cardOf(i)).empty()) {
                shown.push_back(i);
            }
        }
        return shown;
    }

    std::unique_ptr<window::win32::frmmain> form_;
};

TEST_F(Win32RuntimeTest, aCreatedCardIsAnOwnerDrawnTabStopWithTheTemplatesLook) {
    rt().createCard(5);
    HWND card = rt().cards().window(5);
    ASSERT_NE(card, nullptr);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(card, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_NE(style & WS_TABSTOP, 0U);
    const RECT place = rectInParent(card);
    EXPECT_EQ(place.right - place.left, 57);
    EXPECT_EQ(place.bottom - place.top, 49);
    EXPECT_EQ(fontOf(card).lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(rt().layout().lookOf(card).back, window::design::kInactiveTitleText);
}

TEST_F(Win32RuntimeTest, destroyedCardIsGoneAndItsIndexFree) {
    const Control card = shownCard(9);
    HWND first = rt().cards().window(9);
    rt().setCaption(card, "7");
    rt().setBackColor(card, kReveal);
    SetFocus(first);
    rt().destroyCard(9);
    settle();
    // What is left of it answers to no card and shows nowhere.
    EXPECT_EQ(GetDlgCtrlID(first), 0);
    EXPECT_EQ(IsWindowVisible(first), FALSE);
    EXPECT_NE(GetFocus(), first);

    // Made again, the card is the template's copy, not what the destroyed card was.
    rt().createCard(9);
    settle();
    HWND again = rt().cards().window(9);
    ASSERT_NE(IsWindow(again), FALSE);
    EXPECT_EQ(GetDlgCtrlID(again), platform::win32::kFirstCardId + 9);
    EXPECT_EQ(IsWindowVisible(again), FALSE);
    EXPECT_EQ(rt().layout().lookOf(again).back, window::design::kInactiveTitleText);
    EXPECT_NE(IsWindow(rt().cards().window(0)), FALSE);

    // A left-over window closed from outside is not taken for a new card.
    rt().destroyCard(9);
    settle();
    SendMessageW(again, WM_CLOSE, 0, 0);
    ASSERT_EQ(IsWindow(again), FALSE);
    rt().createCard(9);
    EXPECT_NE(IsWindow(rt().cards().window(9)), FALSE);
    EXPECT_EQ(GetDlgCtrlID(rt().cards().window(9)), platform::win32::kFirstCardId + 9);
}

TEST_F(Win32RuntimeTest, thePictureBoxCountsFromTheClientAreaAndItsCardsFromInsideItsEdge) {
    // 500 twips are 33.3 pixels, so the top is expected at 33.
    rt().setTop(platform::pictureofwin, 500);
    settle();
    const RECT board = rectInParent(picture());
    EXPECT_EQ(board.left, 8);
    EXPECT_EQ(board.top, 33);
    EXPECT_EQ(board.right - board.left, 400);
    EXPECT_EQ(board.bottom - board.top, 353);
    // The box's own inner corner, mapped to the main window, has to lie to the right of its outer
    // left edge; the difference is the sunken border.
    POINT origin{0, 0};
    MapWindowPoints(picture(), form_->handle(), &origin, 1);
    EXPECT_GT(origin.x, board.left) << "the cards start inside the picture box's edge";
    EXPECT_NE(GetWindowLongPtrW(picture(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
}

TEST_F(Win32RuntimeTest, twipsScaleWithTheScreensDpi) {
    struct Case {
        double twips;
        int dpi;
        int pixels;
    };
    for (const Case& c :
         {Case{6315, 96, 421}, Case{5940, 96, 396}, Case{6315, 144, 632}, Case{5940, 144, 594},
          Case{6315, 192, 842}, Case{855, 192, 114}, Case{7, 96, 0}, Case{8, 96, 1}}) {
        EXPECT_EQ(platform::win32::twipsToPixels(c.twips, c.dpi), c.pixels)
            << c.twips << " twips at " << c.dpi << " DPI";
    }
    const Control card = shownCard(4);
    rt().setDpi(192);
    const RECT place = rectInParent(rt().cards().window(4));
    EXPECT_EQ(place.left, 80);
    EXPECT_EQ(place.right - place.left, 114);
    EXPECT_EQ(fontOf(rt().cards().window(4)).lfHeight, -32);
    EXPECT_EQ(fontOf(rt().windowOf(platform::lblsecond)).lfHeight, -26); // 9.75 pt
    rt().setLeft(card, 1560);
    settle();
    EXPECT_EQ(rectInParent(rt().cards().window(4)).left, 208);
}

TEST_F(Win32RuntimeTest, captionsAreTheWindowsTexts) {
    const Control card = shownCard(2);
    struct Case {
        Control control;
        std::string text;
    };
    // The German word is split into two literals because the letter e is a hexadecimal digit and
    // would otherwise be read as part of the escape before it. The cases also cover an empty text
    // and one that ends in a space.
    for (const Case& c : {Case{card, "17"}, Case{card, ""}, Case{platform::lblsecond, "12 Seconds"},
                          Case{platform::lblcompletemsg, "Gr\xC3\xB6\xC3\x9F"
                                                         "e \xE2\x9C\x93"},
                          Case{platform::frmmain, "A title "}}) {
        rt().setCaption(c.control, c.text);
        EXPECT_EQ(windowText(rt().windowOf(c.control)), platform::win32::widen(c.text));
    }
    // The byte 0xFF never occurs in UTF-8, so the text cannot be converted and the call has to
    // fail.
    EXPECT_THROW(rt().setCaption(card, "\xFF"), Fault);
}

TEST_F(Win32RuntimeTest, aCardShowsOnlyInsideAShownBox) {
    rt().createCard(6);
    const Control card = rt().card(6);
    rt().setVisible(platform::pictureofwin, kFalse);
    rt().setVisible(card, 1); // any non-zero value shows
    settle();
    EXPECT_EQ(IsWindowVisible(rt().cards().window(6)), FALSE);
    rt().setVisible(platform::pictureofwin, kTrue);
    settle();
    EXPECT_NE(IsWindowVisible(rt().cards().window(6)), FALSE);
    rt().setVisible(card, kFalse);
    settle();
    EXPECT_EQ(IsWindowVisible(rt().cards().window(6)), FALSE);
    EXPECT_EQ(rt().visible(platform::lblcompletemsg), kFalse) << "hidden at load";
    EXPECT_EQ(rt().visible(platform::lblsecond), kTrue);
}

TEST_F(Win32RuntimeTest, coloursShowOnTheScreen) {
    const Control card = shownCard(1);
    rt().setBackColor(card, kReveal);
    pumpFor(100);
    HWND cardWindow = rt().cards().window(1);
    EXPECT_EQ(pixelOf(cardWindow, 10, 10), RGB(80, 138, 226));
    EXPECT_EQ(pixelOf(picture(), 2, 2), RGB(255, 255, 192));
    EXPECT_EQ(pixelOf(form_->handle(), 2, 2), RGB(216, 228, 248)) << "set at load";
    // The raised edge in the design's colours, whatever the system's: light at the top left,
    // dark at the bottom right.
    RECT area{};
    GetClientRect(cardWindow, &area);
    const window::design::SystemColourValues& design = window::design::kSystemColourValues;
    EXPECT_EQ(pixelOf(cardWindow, 1, 1), rt().colourScheme().designColour(design.edgeHighlight));
    EXPECT_EQ(pixelOf(cardWindow, area.right - 1, area.bottom - 1),
              rt().colourScheme().designColour(design.edgeDarkShadow));

    HWND seconds = rt().windowOf(platform::lblsecond);
    rt().setCaption(platform::lblsecond, "");
    pumpFor(100);
    EXPECT_EQ(pixelOf(seconds, 3, 3), RGB(216, 228, 248));
}

TEST_F(Win32RuntimeTest, thePausePaintsEveryChangeAsItStartsAndEndsOnItsOwnTimer) {
    const Control first = shownCard(1);
    const Control second = shownCard(2);
    rt().setLeft(second, 1560);
    pumpFor(100);
    int ended = 0;
    rt().onPauseEnd([&] { ++ended; });
    rt().setBackColor(first, kReveal);
    rt().setCaption(first, "4");
    rt().setBackColor(second, kReveal);
    rt().setCaption(second, "9");
    rt().setCaption(platform::lblsecond, "3 Seconds");
    rt().setTop(first, 1740); // laid out by the pause itself: no message is handled before it
    RECT pending{};
    ASSERT_NE(GetUpdateRect(rt().cards().window(1), &pending, FALSE), FALSE)
        << "the change waits for a paint";

    const std::int64_t before = rt().steadyMilliseconds();
    rt().startPause(300);
    EXPECT_EQ(ended, 0) << "the pause ended before it returned";
    // No message was handled since: whatever shows now was painted as the pause started.
    for (HWND hwnd : {rt().cards().window(1), rt().cards().window(2),
                      rt().windowOf(platform::lblsecond), form_->handle()}) {
        EXPECT_EQ(GetUpdateRect(hwnd, &pending, FALSE), FALSE);
    }
    EXPECT_EQ(rectInParent(rt().cards().window(1)).top, 116);
    EXPECT_EQ(pixelOf(rt().cards().window(1), 10, 10), RGB(80, 138, 226));
    EXPECT_EQ(pixelOf(rt().cards().window(2), 10, 10), RGB(80, 138, 226));
    // Where the card was, the picture box shows its own colour again.
    EXPECT_EQ(pixelOf(picture(), 50, 50), RGB(255, 255, 192));
    // Its end is raised once, from the message loop, no sooner than its length.
    ASSERT_TRUE(pumpUntil([&] { return ended != 0; }, 5000)) << "the pause never ended";
    EXPECT_GE(rt().steadyMilliseconds() - before, 300);
    pumpFor(400);
    EXPECT_EQ(ended, 1) << "the pause's timer is one-shot";
}

TEST_F(Win32RuntimeTest, placeAndVisibilitySetByAClickAreAppliedWhenTheClickReturns) {
    const Control first = shownCard(1);
    platform::Boolean boardShownInside = kFalse;
    rt().onCardClick([&](std::int16_t) {
        rt().createCard(2); // the board paints once, when the click returns
        boardShownInside = rt().visible(platform::pictureofwin);
        const Control second = rt().card(2);
        rt().setLeft(first, 1560);
        rt().setTop(first, 1740);
        rt().setWidth(first, 900);
        rt().setVisible(second, kTrue);
        rt().setLeft(second, 600);
        rt().setTop(second, 600);
    });
    // A sent click runs its handler at once; nothing else in the queue is handled.
    SendMessageW(rt().cards().window(1), BM_CLICK, 0, 0);
    const RECT moved = rectInParent(rt().cards().window(1));
    EXPECT_EQ(moved.left, 104);
    EXPECT_EQ(moved.top, 116);
    EXPECT_EQ(moved.right - moved.left, 60);
    EXPECT_EQ(moved.bottom - moved.top, 49);
    EXPECT_EQ(boardShownInside, kTrue);
    EXPECT_NE(IsWindowVisible(picture()), FALSE);
    EXPECT_NE(IsWindowVisible(rt().cards().window(2)), FALSE);
    EXPECT_EQ(rectInParent(rt().cards().window(2)).left, 40);
    pumpFor(100);
    EXPECT_EQ(pixelOf(rt().cards().window(2), 10, 10),
              rt().colourScheme().designColour(rt().layout().lookOf(rt().cards().window(2)).back))
        << "the card made during the click is painted";
    // A card destroyed with its layout pending goes without trouble.
    rt().setLeft(rt().card(2), 1560);
    rt().destroyCard(2);
    settle();
    EXPECT_FALSE(rt().cardExists(2));
}

TEST_F(Win32RuntimeTest, aDealIsPaintedWholeWhenItsLayoutIsApplied) {
    // On a board that shows (one card destroyed and the board's cards made again, as a re-deal
    // does) and on a hidden board that the deal shows (the first deal, or one after a game).
    for (const bool boardShown : {true, false}) {
        SCOPED_TRACE(boardShown ? "re-deal on a shown board" : "deal on a hidden board");
        if (boardShown) {
            shownCard(1);
            rt().destroyCard(1);
        } else {
            rt().setVisible(platform::pictureofwin, kFalse);
            settle();
            ASSERT_EQ(IsWindowVisible(picture()), FALSE);
        }
        rt().setVisible(platform::pictureofwin, kTrue);
        for (std::int16_t index = 1; index <= 6; ++index) {
            rt().createCard(index);
            const Control card = rt().card(index);
            rt().setVisible(card, kTrue);
            rt().setLeft(card, static_cast<platform::Twips>(120 + 960 * (index - 1)));
            rt().setTop(card, 120);
            rt().setBackColor(card, kFaceDown);
        }
        rt().layout().apply(); // what the window does when a handler returns
        // Painted before any message is handled: nothing is left to paint, and it shows.
        RECT pending{};
        EXPECT_EQ(GetUpdateRect(picture(), &pending, FALSE), FALSE);
        for (std::int16_t index = 1; index <= 6; ++index) {
            HWND card = rt().cards().window(index);
            EXPECT_NE(IsWindowVisible(card), FALSE) << "card " << index;
            EXPECT_EQ(GetUpdateRect(card, &pending, FALSE), FALSE) << "card " << index;
            EXPECT_EQ(pixelOf(card, 10, 10), RGB(216, 228, 248)) << "card " << index;
            EXPECT_EQ(rectInParent(card).left, 8 + 64 * (index - 1)) << "card " << index;
        }
        EXPECT_EQ(pixelOf(picture(), 70, 4), RGB(255, 255, 192)) << "between the cards";
        EXPECT_EQ(pixelOf(picture(), 30, 80), RGB(255, 255, 192)) << "below the cards";
        for (std::int16_t index = 1; index <= 6; ++index) {
            rt().destroyCard(index);
        }
        settle();
    }
}

TEST_F(Win32RuntimeTest, inputDuringThePauseIsHandledAfterItsJudgementInOrder) {
    dealt();
    const auto [a, b] = twoCards(false);
    const auto [c, d] = twoCards(false, {a, b});
    pick(a);
    pick(b);
    ASSERT_TRUE(events().pausing()) << "the second pick started no pause";
    for (HWND card : {cardOf(d), cardOf(c)}) {
        PostMessageW(card, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(card, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // The clicks come out of the queue in the pause and wait there, the pair still turned.
    ASSERT_TRUE(pumpHoldingTimers([&] { return events().waiting() == 2; }, 3000, rt()))
        << events().waiting() << " events wait";
    EXPECT_EQ(turned(), (std::vector<std::int16_t>{std::min(a, b), std::max(a, b)}));
    EXPECT_EQ(game().clickcount, 2);
    // After the judgement, in their order: d is the first pick, c the second.
    ASSERT_TRUE(pauseOver());
    EXPECT_EQ(game().clickcount, 4);
    EXPECT_EQ(game().firstindex, d);
    EXPECT_EQ(game().secondindex, c);
}

TEST_F(Win32RuntimeTest, quickClicksOnOneCardAreEachAClick) {
    shownCard(7);
    pumpFor(100);
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    HWND card = rt().cards().window(7);
    EXPECT_EQ(GetClassLongPtrW(card, GCL_STYLE) & CS_DBLCLKS, 0U);
    RECT place{};
    GetWindowRect(card, &place);
    SetForegroundWindow(form_->handle());
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    INPUT presses[4]{};
    for (int i = 0; i < 4; ++i) {
        presses[i].type = INPUT_MOUSE;
        presses[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    ASSERT_EQ(SendInput(4, presses, sizeof(INPUT)), 4U);
    EXPECT_TRUE(pumpUntil([&] { return clicks.size() == 2; }, 3000))
        << "a double click gave " << clicks.size() << " clicks";
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{7, 7}));
}

TEST_F(Win32RuntimeTest, aCardDestroyedByItsOwnClickGoesSafely) {
    shownCard(3);
    rt().onCardClick([&](std::int16_t index) { rt().destroyCard(index); });
    HWND card = rt().cards().window(3);
    PostMessageW(card, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(card, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(pumpUntil([&] { return !rt().cardExists(3); }, 3000));
    pumpFor(50);
    EXPECT_EQ(IsWindowVisible(card), FALSE);
    EXPECT_EQ(GetDlgCtrlID(card), 0);
    // Made again, the card takes clicks as its own.
    rt().createCard(3);
    rt().setVisible(rt().card(3), kTrue);
    settle();
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    SendMessageW(rt().cards().window(3), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{3}));
}

TEST_F(Win32RuntimeTest, timer1RaisesOneTickAtATime) {
    // A tick that waits to be handled (behind a judgement pause) is the only one raised; once
    // it is told handled, the next comes.
    int ticks = 0;
    rt().onTimer([&] { ++ticks; });
    rt().setTimerEnabled(kTrue);
    ASSERT_TRUE(pumpUntil([&] { return ticks == 1; }, 3000)) << "no tick in 3 s";
    pumpFor(2500);
    EXPECT_EQ(ticks, 1) << "ticks came while the first was not handled";
    rt().tickHandled(true);
    EXPECT_TRUE(pumpUntil([&] { return ticks == 2; }, 3000))
        << "no tick after the first was handled";
    rt().setTimerEnabled(kFalse);
}

TEST_F(Win32RuntimeTest, unloadClosesTheWindowAndEndsTheLoopWithStatusZero) {
    shownCard(1);
    rt().setTimerEnabled(kTrue);
    HWND window = form_->handle();
    rt().unloadWindow();
    EXPECT_EQ(IsWindow(window), FALSE);
    MSG message{};
    ASSERT_NE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE), FALSE);
    EXPECT_EQ(message.wParam, 0U);
    EXPECT_FALSE(rt().isTimerEnabled());
}

// The accessibility library as a screen reader loads it, and what it reads of an object.
struct Reader {
    using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
    // Stays null when the library or the function is missing; users of the struct have to test it
    // before calling.
    FromWindow fromWindow = nullptr;

    Reader() {
        // The library is never freed: an object obtained through it can outlive this reader, as in
        // HeldObject, and its code must stay loaded.
        HMODULE oleacc = LoadLibraryW(L"oleacc.dll");
        if (oleacc != nullptr) {
            // Goes through void* because a direct cast between unlike function types draws a
            // warning from some compilers.
            fromWindow = reinterpret_cast<FromWindow>(
                reinterpret_cast<void*>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
        }
    }

    struct Read {
        // Two different placeholders, this one and "<no name>" below, make a failed comparison say
        // whether the object or only its name was missing.
        std::wstring name = L"<no object>";
        std::wstring description;
        LONG role = 0;
    };
    // Takes the object id as a parameter so that it can read both a card, with OBJID_CLIENT, and
    // an announcement, whose number serves as an object id of the main window.
    Read read(HWND hwnd, LONG objectId) const {
        Read result;
        IAccessible* accessible = nullptr;
        if (fromWindow == nullptr ||
            FAILED(fromWindow(hwnd, static_cast<DWORD>(objectId), IID_IAccessible,
                              reinterpret_cast<void**>(&accessible)))) {
            return result;
        }
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR text = nullptr;
        result.name = L"<no name>";
        // Each text is copied before it is freed, and the pointer is cleared before the next call
        // so that a failed one cannot leave the old string behind.
        if (accessible->get_accName(self, &text) == S_OK && text != nullptr) {
            result.name = text;
            SysFreeString(text);
        }
        text = nullptr;
        if (accessible->get_accDescription(self, &text) == S_OK && text != nullptr) {
            result.description = text;
            SysFreeString(text);
        }
        VARIANT role{};
        if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) {
            result.role = role.lVal;
        }
        accessible->Release();
        return result;
    }
};

// The WinEvents of this process, as a screen reader hooks them out of context.
struct HeardEvent {
    DWORD event;
    HWND hwnd;
    LONG object;
};
// The callback has no parameter for data of its own, so it finds the test's list here. Null means
// that nobody is listening, and the event is dropped.
std::vector<HeardEvent>* g_heard = nullptr;

void CALLBACK hearEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
    if (g_heard != nullptr) {
        g_heard->push_back({event, hwnd, object});
    }
}

// Hooks one event for as long as it lives. Only one can be in use at a time, since all share the
// one list pointer. The list has to be declared before the hook, so that it is destroyed after it.
class EventHook {
public:
    // With out-of-context hooks the events arrive only while this thread handles messages, so a
    // test has to pump before it looks at the list.
    EventHook(DWORD event, std::vector<HeardEvent>& heard)
        : hook_(SetWinEventHook(event, event, nullptr, hearEvent, GetCurrentProcessId(), 0,
                                WINEVENT_OUTOFCONTEXT)) {
        g_heard = &heard;
    }
    EventHook(const EventHook&) = delete;
    EventHook& operator=(const EventHook&) = delete;
    ~EventHook() {
        // Cleared before the hook is removed, so that a late event cannot write to a list that is
        // about to go.
        g_heard = nullptr;
        if (hook_ != nullptr) {
            UnhookWinEvent(hook_);
        }
    }
    bool hooked() const { return hook_ != nullptr; }

private:
    HWINEVENTHOOK hook_;
};

TEST_F(Win32RuntimeTest, screenReadersNameFaceDownAndTurnedCardsAndHearTheChange) {
    EXPECT_EQ(platform::win32::Accessibility::accessibleName(L""), L"Face-down card");
    EXPECT_EQ(platform::win32::Accessibility::accessibleName(L"14"), L"14");
    const Control card = shownCard(5);
    const Reader reader;
    HWND cardWindow = rt().cards().window(5);
    const Reader::Read faceDown = reader.read(cardWindow, OBJID_CLIENT);
    EXPECT_EQ(faceDown.name, L"Face-down card");
    EXPECT_EQ(faceDown.role, ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(faceDown.description, L"row 1, column 1") << "the one card placed is the board";

    std::vector<HeardEvent> heard;
    const EventHook hook(EVENT_OBJECT_NAMECHANGE, heard);
    ASSERT_TRUE(hook.hooked());
    const auto nameChanges = [&] {
        return std::count_if(heard.begin(), heard.end(), [&](const HeardEvent& e) {
            return e.hwnd == cardWindow && e.object == OBJID_CLIENT;
        });
    };
    rt().setCaption(card, "14");
    EXPECT_EQ(reader.read(cardWindow, OBJID_CLIENT).name, L"14");
    EXPECT_TRUE(pumpUntil([&] { return nameChanges() == 1; }, 2000))
        << "name changes heard: " << nameChanges();
    rt().setCaption(card, "");
    EXPECT_EQ(reader.read(cardWindow, OBJID_CLIENT).name, L"Face-down card");
    EXPECT_TRUE(pumpUntil([&] { return nameChanges() == 2; }, 2000))
        << "name changes heard: " << nameChanges();
}

TEST_F(Win32RuntimeTest, aTurnedNumberIsAnnouncedAsAnAlertOfTheWindow) {
    const Control card = shownCard(2);
    std::vector<HeardEvent> heard;
    const EventHook hook(EVENT_SYSTEM_ALERT, heard);
    ASSERT_TRUE(hook.hooked());
    // The click's handler, then what the window's event wiring does when a handler returns.
    rt().onCardClick([&](std::int16_t index) {
        narrated().setCaption(card, "7");
        rt().layout().apply();
        narrated().handlerReturned(index);
    });
    SendMessageW(rt().cards().window(2), BM_CLICK, 0, 0);
    const LONG said = rt().access().lastAnnouncement();
    ASSERT_NE(said, 0) << "nothing was announced when the click returned";
    EXPECT_EQ(rt().access().announcement(said), L"7");
    const Reader::Read alert = Reader().read(form_->handle(), said);
    EXPECT_EQ(alert.name, L"7");
    EXPECT_EQ(alert.role, ROLE_SYSTEM_ALERT);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return std::any_of(heard.begin(), heard.end(), [&](const HeardEvent& e) {
                return e.hwnd == form_->handle() && e.object == said;
            });
        },
        2000))
        << "no alert event named the announcement";
}

TEST_F(Win32RuntimeTest, announcementsGoOutAsUiAutomationNotificationsWhereTheSystemHasThem) {
    const Control card = shownCard(3);
    narrated().setCaption(card, "5");
    rt().layout().apply();
    narrated().handlerReturned(0);
    ASSERT_NE(rt().access().lastAnnouncement(), 0);
    HMODULE uia = LoadLibraryW(L"uiautomationcore.dll");
    if (uia == nullptr || GetProcAddress(uia, "UiaRaiseNotificationEvent") == nullptr) {
        GTEST_SKIP() << "this system's uiautomationcore has no UiaRaiseNotificationEvent (Wine "
                        "8.0 has none): announcements go out as MSAA alerts only";
    }
    EXPECT_TRUE(rt().access().notifiesUiAutomation());
}

TEST_F(Win32RuntimeTest, aHeldEnterIsOneClick) {
    shownCard(4);
    pumpFor(50);
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    HWND card = rt().cards().window(4);
    SetFocus(card);
    ASSERT_EQ(GetFocus(), card);
    const UINT scan = MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC);
    const auto keyData = [&](bool wasDown, bool up) {
        return static_cast<LPARAM>(1U | (scan << 16) | (wasDown ? 1U << 30 : 0U) |
                                   (up ? 1U << 31 : 0U));
    };
    // A press held long enough for the key to repeat: one key-down, then the repeats.
    for (int press = 0; press < 2; ++press) {
        PostMessageW(card, WM_KEYDOWN, VK_RETURN, keyData(false, false));
        for (int repeat = 0; repeat < 8; ++repeat) {
            PostMessageW(card, WM_KEYDOWN, VK_RETURN, keyData(true, false));
        }
        PostMessageW(card, WM_KEYUP, VK_RETURN, keyData(true, true));
        pumpLoopUntil(
            rt(), [] { return false; }, 150);
    }
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{4, 4})) << "two held presses of Enter";
}

TEST_F(Win32RuntimeTest, aClickOnACardThatThePauseHidMeanwhileIsDropped) {
    dealt();
    const auto [a, b] = twoCards(true);
    const std::int16_t c = cardBesides({a, b});
    pick(a);
    // A click on the first card of the pair queued while it showed, then one on another card.
    PostMessageW(cardOf(a), BM_CLICK, 0, 0);
    PostMessageW(cardOf(c), BM_CLICK, 0, 0);
    pick(b);
    ASSERT_TRUE(pauseOver());
    EXPECT_EQ(IsWindowVisible(cardOf(a)), FALSE) << "the pair did not leave";
    EXPECT_EQ(turned(), (std::vector<std::int16_t>{c})) << "the hidden card took its click";
    EXPECT_EQ(game().clickcount, 3);
    // And clicks made to the hidden card afterwards, as a tool or the system may deliver.
    PostMessageW(cardOf(a), BM_CLICK, 0, 0);
    PostMessageW(picture(), WM_COMMAND, MAKEWPARAM(platform::win32::kFirstCardId + a, BN_CLICKED),
                 reinterpret_cast<LPARAM>(cardOf(a)));
    pumpLoopUntil(
        rt(), [] { return false; }, 200);
    EXPECT_EQ(game().clickcount, 3);
    EXPECT_EQ(turned(), (std::vector<std::int16_t>{c}));
}

TEST_F(Win32RuntimeTest, aClickPostedInThePauseBehindADealTurnsNoCardOfTheNewBoard) {
    const auto [a, b, c] = dealtWithAMismatch();
    HWND window = cardOf(c);
    pick(a);
    // Made while the pause runs: 36 Twins, then a click on a card of the board in play, whose
    // window the new board gives to a card of its own.
    PostMessageW(form_->handle(), WM_COMMAND, window::win32::kTwin36, 0);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    pick(b);
    ASSERT_TRUE(pumpLoopUntil(
        rt(), [&] { return !events().busy() && rt().cardExists(36); }, 5000))
        << "the 36 cards were not dealt";
    pumpLoopUntil(
        rt(), [] { return false; }, 200);
    bool reused = false;
    for (std::int16_t i = 1; i <= platform::kMaxCards; ++i) {
        reused = reused || cardOf(i) == window;
    }
    ASSERT_TRUE(reused) << "the clicked window serves no card of the new board";
    EXPECT_EQ(turned(), std::vector<std::int16_t>{}) << "the old board's click turned a new card";
    EXPECT_EQ(game().clickcount, 0);
}

// What a box open on the thread shows: its texts and those of its buttons; and the window is
// then closed from outside, as a user's tool or the session's end can, or the box answered.
struct BoxWatch {
    HWND window = nullptr;
    HWND box = nullptr;
    std::vector<std::wstring> buttons;
    std::vector<std::wstring> texts;
    bool seen = false;
};
// A timer's callback gets no data of its own, so the test leaves its watch here for as long as the
// timer runs.
BoxWatch* g_boxWatch = nullptr;

BOOL CALLBACK collectButton(HWND child, LPARAM data) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    auto* watch = reinterpret_cast<BoxWatch*>(data);
    if (std::wstring(name) == L"Button" && IsWindowVisible(child) != 0) {
        watch->buttons.push_back(windowText(child));
    } else if (std::wstring(name) == L"Static" && !windowText(child).empty()) {
        watch->texts.push_back(windowText(child));
    }
    return TRUE;
}

BOOL CALLBACK findBox(HWND top, LPARAM data) {
    auto* watch = reinterpret_cast<BoxWatch*>(data);
    wchar_t name[32] = {};
    GetClassNameW(top, name, 32);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(top) != 0) {
        watch->seen = true;
        watch->box = top;
        EnumChildWindows(top, collectButton, data);
        return FALSE;
    }
    return TRUE;
}

// Runs inside the message loop of the box, because the test itself is blocked in messageBox. It
// tries again every 50 ms until the box shows, then stops its timer so that the close is posted
// once.
void CALLBACK closeUnderTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    BoxWatch* watch = g_boxWatch;
    EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(watch));
    if (watch->seen) {
        KillTimer(nullptr, timer);
        PostMessageW(watch->window, WM_CLOSE, 0, 0);
    }
}

TEST_F(Win32RuntimeTest, theBoxHasOnlyOKAndAWindowClosedUnderItEndsQuietly) {
    BoxWatch watch;
    watch.window = form_->handle();
    g_boxWatch = &watch;
    // A timer without a window gets its id from the system; the result is needed to stop it.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, closeUnderTheBox);
    ASSERT_NE(timer, 0U);
    EXPECT_NO_THROW(rt().messageBox("Card 5 cannot be destroyed"))
        << "a box taken away with its window is no fault";
    // Ends the timer in case no box was ever found; if the callback has stopped it already, this
    // call only fails.
    KillTimer(nullptr, timer);
    g_boxWatch = nullptr;
    EXPECT_TRUE(watch.seen) << "no box showed";
    EXPECT_EQ(watch.buttons, (std::vector<std::wstring>{L"OK"}));
    EXPECT_EQ(IsWindow(watch.window), FALSE) << "the window was not closed";
    MSG message{};
    // The condition itself takes WM_QUIT out of the queue, which leaves the message filled for the
    // check of its status below.
    EXPECT_TRUE(pumpUntil(
        [&] { return PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0; }, 2000))
        << "the message loop was not told to end";
    EXPECT_EQ(message.wParam, 0U);
}

TEST_F(Win32RuntimeTest, aTurnedCardShowsItsNumberInDarkText) {
    const Control card = shownCard(6);
    rt().setBackColor(card, kReveal);
    pumpFor(100);
    const int blank = darkPixels(rt().cards().window(6));
    rt().setCaption(card, "17");
    pumpFor(100);
    const int turned = darkPixels(rt().cards().window(6));
    EXPECT_GT(turned - blank, 40) << "the number shows " << turned - blank
                                  << " dark pixels on the revealed colour";
}

TEST_F(Win32RuntimeTest, theFocusIsDrawnOnTheFocusedCardOnly) {
    const Control first = shownCard(1);
    const Control second = shownCard(2);
    rt().setLeft(second, 1560);
    rt().setBackColor(first, kFaceDown);
    rt().setBackColor(second, kFaceDown);
    pumpFor(50);
    HWND one = rt().cards().window(1);
    HWND two = rt().cards().window(2);
    // The row and the column of the focus rectangle, inside the raised edge.
    const auto focusMarks = [](HWND card) {
        RECT area{};
        GetClientRect(card, &area);
        return pixelsUnlike(card, RECT{4, 4, area.right - 4, 5}, RGB(216, 228, 248)) +
               pixelsUnlike(card, RECT{4, 4, 5, area.bottom - 4}, RGB(216, 228, 248));
    };
    for (HWND focused : {one, two, one}) {
        SetFocus(focused);
        pumpFor(100);
        HWND other = focused == one ? two : one;
        EXPECT_GT(focusMarks(focused), 10) << "no focus rectangle on the focused card";
        EXPECT_EQ(focusMarks(other), 0) << "a focus rectangle on the card without the focus";
    }
}

// --- accessible objects follow the card; the pause holds input back and lets a close through --

// A card's object as a screen reader takes it, released when it goes.
struct HeldObject {
    IAccessible* object = nullptr;
    // The reader goes at the end of the constructor, but the library it loaded stays, so the
    // object remains usable. The pointer is null when there is none, and tests check that first.
    explicit HeldObject(HWND hwnd) {
        const Reader reader;
        if (reader.fromWindow == nullptr ||
            FAILED(reader.fromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                     reinterpret_cast<void**>(&object)))) {
            object = nullptr;
        }
    }
    // Copying is ruled out because two holders would release the same reference twice.
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    ~HeldObject() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

VARIANT selfChild() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// Takes over the string and frees it; null gives empty text.
std::wstring takeText(BSTR text) {
    std::wstring out = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return out;
}

TEST_F(Win32RuntimeTest, aCardsObjectAnswersNothingOnceItsCardHasGoneThoughItsWindowServesAnother) {
    shownCard(5);
    HWND window = rt().cards().window(5);
    const HeldObject kept(window);
    ASSERT_NE(kept.object, nullptr);
    BSTR text = nullptr;
    ASSERT_EQ(kept.object->get_accName(selfChild(), &text), S_OK);
    EXPECT_EQ(takeText(text), L"Face-down card");
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });

    // The next card made takes the window, face up and in another place.
    rt().destroyCard(5);
    const Control next = shownCard(2);
    ASSERT_EQ(rt().cards().window(2), window) << "the window was not kept for the next card";
    rt().setCaption(next, "8");
    settle();

    struct Call {
        const char* name;
        std::function<HRESULT(IAccessible*)> call;
    };
    const Call calls[] = {
        {"name",
         [](IAccessible* o) {
             BSTR t = nullptr;
             const HRESULT r = o->get_accName(selfChild(), &t);
             SysFreeString(t);
             return r;
         }},
        {"description",
         [](IAccessible* o) {
             BSTR t = nullptr;
             const HRESULT r = o->get_accDescription(selfChild(), &t);
             SysFreeString(t);
             return r;
         }},
        {"default action",
         [](IAccessible* o) {
             BSTR t = nullptr;
             const HRESULT r = o->get_accDefaultAction(selfChild(), &t);
             SysFreeString(t);
             return r;
         }},
        {"role",
         [](IAccessible* o) {
             VARIANT v{};
             return o->get_accRole(selfChild(), &v);
         }},
        {"state",
         [](IAccessible* o) {
             VARIANT v{};
             return o->get_accState(selfChild(), &v);
         }},
        {"location",
         [](IAccessible* o) {
             long l = 0, t = 0, w = 0, h = 0;
             return o->accLocation(&l, &t, &w, &h, selfChild());
         }},
        {"parent",
         [](IAccessible* o) {
             IDispatch* p = nullptr;
             const HRESULT r = o->get_accParent(&p);
             if (p != nullptr) {
                 p->Release();
             }
             return r;
         }},
        {"children",
         [](IAccessible* o) {
             long n = 0;
             return o->get_accChildCount(&n);
         }},
        {"navigate",
         [](IAccessible* o) {
             VARIANT v{};
             const HRESULT r = o->accNavigate(NAVDIR_NEXT, selfChild(), &v);
             VariantClear(&v);
             return r;
         }},
        {"hit test",
         [](IAccessible* o) {
             VARIANT v{};
             const HRESULT r = o->accHitTest(0, 0, &v);
             VariantClear(&v);
             return r;
         }},
        {"focus",
         [](IAccessible* o) {
             VARIANT v{};
             const HRESULT r = o->get_accFocus(&v);
             VariantClear(&v);
             return r;
         }},
        {"press", [](IAccessible* o) { return o->accDoDefaultAction(selfChild()); }},
    };
    for (const Call& c : calls) {
        EXPECT_EQ(c.call(kept.object), CO_E_OBJNOTCONNECTED) << c.name;
    }
    // The window's object now is the new card's.
    const HeldObject fresh(window);
    ASSERT_NE(fresh.object, nullptr);
    text = nullptr;
    ASSERT_EQ(fresh.object->get_accName(selfChild(), &text), S_OK);
    EXPECT_EQ(takeText(text), L"8");
    // The kept object's press reached no card: the new object's press is the only click.
    ASSERT_EQ(fresh.object->accDoDefaultAction(selfChild()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return !clicks.empty(); }, 3000));
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{2}));
}

TEST_F(Win32RuntimeTest, aHiddenCardOffersNoPressAndNoNumberAndClicksNothing) {
    const Control card = shownCard(3);
    rt().setCaption(card, "7");
    settle();
    const HeldObject object(rt().cards().window(3));
    ASSERT_NE(object.object, nullptr);
    BSTR text = nullptr;
    ASSERT_EQ(object.object->get_accDefaultAction(selfChild(), &text), S_OK);
    EXPECT_EQ(takeText(text), L"Press");
    text = nullptr;
    ASSERT_EQ(object.object->get_accName(selfChild(), &text), S_OK);
    EXPECT_EQ(takeText(text), L"7");
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    // Hidden as a pair is, laid out or not yet: it keeps its caption, but tells no number and
    // offers no default action, as on Qt.
    for (const bool laidOut : {false, true}) {
        SCOPED_TRACE(laidOut ? "hidden on the screen" : "hidden, the layout pending");
        rt().setVisible(card, kFalse);
        if (laidOut) {
            settle();
        }
        text = nullptr;
        EXPECT_EQ(object.object->get_accDefaultAction(selfChild(), &text), S_FALSE);
        EXPECT_EQ(takeText(text), L"");
        text = nullptr;
        EXPECT_EQ(object.object->get_accName(selfChild(), &text), S_FALSE);
        EXPECT_EQ(takeText(text), L"");
        EXPECT_EQ(object.object->accDoDefaultAction(selfChild()), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(rt().caption(card), "7");
        rt().setVisible(card, kTrue);
        settle();
    }
    text = nullptr;
    ASSERT_EQ(object.object->get_accName(selfChild(), &text), S_OK);
    EXPECT_EQ(takeText(text), L"7");
    // Shown, it takes the press: the one click made.
    ASSERT_EQ(object.object->accDoDefaultAction(selfChild()), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return !clicks.empty(); }, 3000));
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{3}));
}

// Messages that the system sends with a pointer, sent or posted by another program with null or
// garbage in it: nothing crashes, the window keeps its place, size and DPI, and the board is
// drawn and clicked as before.
TEST_F(Win32RuntimeTest, messagesWithNullOrGarbagePointersChangeNothing) {
    const Control card = shownCard(1);
    rt().setBackColor(card, kReveal);
    settle();
    HWND main = form_->handle();
    HWND cardWindow = rt().cards().window(1);
    RECT before{};
    GetWindowRect(main, &before);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    const long cardWidth = rectInParent(cardWindow).right - rectInParent(cardWindow).left;
    // A window of another program on the board, which is no card.
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, picture(), nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    RECT onScreen{before.left + 10, before.top + 10, before.right + 300, before.bottom + 300};
    DRAWITEMSTRUCT strangers{};
    strangers.CtlType = ODT_BUTTON;
    strangers.hwndItem = stranger;
    DRAWITEMSTRUCT wrongId = strangers;
    wrongId.hwndItem = cardWindow;
    wrongId.CtlID = 7;
    DRAWITEMSTRUCT noWindow = strangers;
    noWindow.hwndItem = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7ff0dead));
    CREATESTRUCTW create{};
    create.lpCreateParams = reinterpret_cast<void*>(static_cast<UINT_PTR>(0x10));
    const LPARAM garbage[] = {0, 0x10, static_cast<LPARAM>(0x00007ff0deadbee0LL), ~LPARAM{0} << 4};
    struct Sent {
        HWND to;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* what;
    };
    std::vector<Sent> sent;
    for (const LPARAM bad : garbage) {
        for (const WPARAM dpis : {MAKEWPARAM(192, 192), MAKEWPARAM(dpi, dpi), WPARAM{0}}) {
            sent.push_back({main, WM_DPICHANGED, dpis, bad, "WM_DPICHANGED, garbage"});
        }
        sent.push_back({picture(), WM_DRAWITEM, 0, bad, "WM_DRAWITEM, garbage"});
        sent.push_back({main, WM_NCCREATE, 0, bad, "WM_NCCREATE, garbage"});
        const UINT others[] = {WM_MEASUREITEM, WM_GETMINMAXINFO, WM_NOTIFY, WM_SETTINGCHANGE,
                               WM_CTLCOLORSTATIC};
        for (const UINT other : others) {
            sent.push_back({main, other, 0, bad, "another message, garbage"});
        }
    }
    // Readable, but not the system's: another DPI than the window has, its own DPI again, a
    // place on no screen, a card that is not there.
    sent.push_back({main, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&onScreen),
                    "WM_DPICHANGED, another DPI than the window's"});
    sent.push_back({main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&onScreen),
                    "WM_DPICHANGED, the window's own DPI"});
    sent.push_back({picture(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&strangers),
                    "WM_DRAWITEM, a window that is no card"});
    sent.push_back({picture(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&wrongId),
                    "WM_DRAWITEM, a card with another id"});
    sent.push_back(
        {picture(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&noWindow), "WM_DRAWITEM, no window"});
    sent.push_back({main, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create),
                    "WM_NCCREATE, once the window is made"});
    for (const Sent& s : sent) {
        SCOPED_TRACE(s.what);
        SendMessageW(s.to, s.message, s.wParam, s.lParam);
        PostMessageW(s.to, s.message, s.wParam, s.lParam);
        pumpFor(1);
    }
    pumpFor(100);
    DestroyWindow(stranger);
    RECT after{};
    GetWindowRect(main, &after);
    EXPECT_TRUE(EqualRect(&before, &after) != 0)
        << "the window moved or changed its size: (" << before.left << ", " << before.top << ", "
        << before.right << ", " << before.bottom << ") to (" << after.left << ", " << after.top
        << ", " << after.right << ", " << after.bottom << ")";
    EXPECT_EQ(rectInParent(cardWindow).right - rectInParent(cardWindow).left, cardWidth)
        << "the cards changed their size";
    EXPECT_EQ(reinterpret_cast<window::win32::frmmain*>(GetWindowLongPtrW(main, GWLP_USERDATA)),
              form_.get());
    InvalidateRect(cardWindow, nullptr, TRUE);
    pumpFor(100);
    EXPECT_EQ(pixelOf(cardWindow, 10, 10), RGB(80, 138, 226)) << "the card is drawn as before";
    std::vector<std::int16_t> clicks;
    rt().onCardClick([&](std::int16_t index) { clicks.push_back(index); });
    SendMessageW(cardWindow, BM_CLICK, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return !clicks.empty(); }, 3000));
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{1}));
}

TEST_F(Win32RuntimeTest, theBoardTellsScreenReadersThatItsCardsChanged) {
    shownCard(4);
    HWND gone = rt().cards().window(4);
    std::vector<HeardEvent> heard;
    g_heard = &heard;
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_REORDER, nullptr, hearEvent,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    rt().destroyCard(4);
    rt().createCard(4); // takes the same window
    rt().createCard(6); // a window of its own
    rt().setVisible(rt().card(6), kTrue);
    rt().layout().apply();
    const auto heardOf = [&](DWORD event, HWND hwnd) {
        return std::any_of(heard.begin(), heard.end(), [&](const HeardEvent& e) {
            return e.event == event && e.hwnd == hwnd && e.object == OBJID_CLIENT;
        });
    };
    HWND made = rt().cards().window(6);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return heardOf(EVENT_OBJECT_DESTROY, gone) && heardOf(EVENT_OBJECT_CREATE, gone) &&
                   heardOf(EVENT_OBJECT_CREATE, made) && heardOf(EVENT_OBJECT_REORDER, picture());
        },
        3000))
        << heard.size() << " events heard";
    UnhookWinEvent(hook);
    g_heard = nullptr;
}

// Clicks posted on a card, as another program posts them: a press and a release each.
void postClicks(HWND card, int clicks) {
    for (int i = 0; i < clicks; ++i) {
        PostMessageW(card, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(card, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
}

TEST_F(Win32RuntimeTest, thePauseKeepsPostedInputUpToTheLimitAndDropsWhatNoPersonCouldMake) {
    const auto [a, b, c] = dealtWithAMismatch();
    ASSERT_TRUE(paused({a, b, c}));
    postClicks(cardOf(c), 100);
    const std::size_t limit = window::EventWiring::kMaxWaiting;
    ASSERT_TRUE(pumpHoldingTimers([&] { return events().dropped() == 100 - limit; }, 5000, rt()))
        << events().waiting() << " wait, " << events().dropped() << " dropped";
    pumpHoldingTimers([] { return false; }, 100, rt());
    EXPECT_EQ(events().waiting(), limit);
    EXPECT_EQ(events().dropped(), 100 - limit);
    EXPECT_EQ(game().clickcount, 2) << "input was handled during the pause";
    // They run once the pair is judged, the first as a first pick.
    ASSERT_TRUE(pumpLoopUntil(
        rt(), [&] { return game().clickcount > 2; }, 3000));
    EXPECT_EQ(game().firstindex, c);
}

TEST_F(Win32RuntimeTest, messagesThatAreNoInputDoNotCountAgainstThePausesLimit) {
    const auto [a, b, c] = dealtWithAMismatch();
    const HeldObject object(cardOf(c));
    ASSERT_NE(object.object, nullptr);
    pick(a);
    // In the pause: 40 posted messages that a person's input never makes, then a screen
    // reader's press on another card.
    for (int i = 0; i < 20; ++i) {
        PostMessageW(form_->handle(), WM_NULL, 0, 0);
        PostMessageW(form_->handle(), WM_SYSCOLORCHANGE, 0, 0);
    }
    ASSERT_EQ(object.object->accDoDefaultAction(selfChild()), S_OK);
    pick(b);
    ASSERT_TRUE(pumpLoopUntil(
        rt(), [&] { return game().clickcount == 3; }, 5000))
        << "the press was lost";
    EXPECT_EQ(turned(), (std::vector<std::int16_t>{c}));
}

TEST_F(Win32RuntimeTest, aCloseAskedForDuringThePauseWaitsForTheJudgementAndDropsWhatWaited) {
    struct Case {
        const char* name;
        std::function<void(HWND window, HWND card)> ask;
    };
    const UINT f4 = MapVirtualKeyW(VK_F4, MAPVK_VK_TO_VSC);
    std::thread sender;
    std::atomic<bool> sent{false};
    const Case cases[] = {
        {"a WM_CLOSE sent from another thread",
         [&](HWND window, HWND) {
             sender = std::thread([&sent, window] {
                 SendMessageW(window, WM_CLOSE, 0, 0);
                 sent = true;
             });
         }},
        {"a posted WM_CLOSE", [](HWND window, HWND) { PostMessageW(window, WM_CLOSE, 0, 0); }},
        {"the system menu's Close",
         [](HWND window, HWND) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4 on a card",
         [&](HWND, HWND card) {
             PostMessageW(card, WM_SYSKEYDOWN, VK_F4,
                          static_cast<LPARAM>(1U | f4 << 16 | 1U << 29));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name != cases[0].name) {
            SetUp(); // a window of its own for each
        }
        const Picks picks = dealtWithAMismatch();
        const std::int16_t third = picks.c;
        HWND window = form_->handle();
        ASSERT_TRUE(paused(picks));
        postClicks(cardOf(third), 3);
        c.ask(window, cardOf(third));
        postClicks(cardOf(third), 3);
        // The close waits alone: what came before it and after it is dropped.
        ASSERT_TRUE(pumpHoldingTimers(
            [&] { return events().dropped() == 6 && events().waiting() == 1; }, 5000, rt()))
            << events().waiting() << " wait, " << events().dropped() << " dropped";
        EXPECT_NE(IsWindow(window), FALSE) << "the window closed before the judgement";
        if (sender.joinable()) {
            EXPECT_TRUE(pumpHoldingTimers([&] { return sent.load(); }, 3000, rt()));
            sender.join();
        }
        // The judgement, then the close, then nothing.
        MSG quit{};
        ASSERT_TRUE(pumpUntilQuit(quit, 5000)) << "the message loop was not told to end";
        EXPECT_EQ(IsWindow(window), FALSE);
        EXPECT_TRUE(game().judged().has_value()) << "the pair was not judged first";
        EXPECT_EQ(game().clickcount, 2) << "input held behind the close ran";
        EXPECT_EQ(quit.wParam, 0U);
        EXPECT_EQ(events().exitCode(), 0);
        TearDown();
    }
    SetUp();
}

TEST_F(Win32RuntimeTest, aScreenReaderIsAnsweredDuringThePauseAndItsPressWaitsForTheJudgement) {
    const auto [a, b, c] = dealtWithAMismatch();
    HWND card = cardOf(c);
    // The libraries loaded beforehand, as a screen reader's first question has done.
    EXPECT_EQ(Reader().read(card, OBJID_CLIENT).name, L"Face-down card");
    std::atomic<bool> ready{false};
    std::atomic<bool> asking{false};
    std::atomic<bool> done{false};
    std::wstring name;
    std::wstring place;
    HRESULT pressed = E_UNEXPECTED;
    // Another thread, as another process, asks through COM while this one pauses.
    std::thread reader([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const Reader loaded;
        ready = true;
        while (!asking.load()) {
            std::this_thread::yield();
        }
        {
            const HeldObject object(card);
            if (object.object != nullptr) {
                BSTR text = nullptr;
                if (object.object->get_accName(selfChild(), &text) == S_OK) {
                    name = takeText(text);
                }
                text = nullptr;
                if (object.object->get_accDescription(selfChild(), &text) == S_OK) {
                    place = takeText(text);
                }
                pressed = object.object->accDoDefaultAction(selfChild());
            }
        }
        CoUninitialize();
        done = true;
    });
    while (!ready.load()) {
        std::this_thread::yield();
    }
    pick(a);
    pick(b);
    ASSERT_TRUE(events().pausing());
    asking = true;
    // Answered by the message loop while the pause is pending; the press waits in the wiring.
    const bool answered = pumpHoldingTimers([&] { return done.load(); }, 10000, rt());
    if (!answered) {
        pumpUntil([&] { return done.load(); }, 10000);
    }
    reader.join();
    ASSERT_TRUE(answered) << "the questions waited for the pause to end";
    EXPECT_EQ(name, L"Face-down card");
    EXPECT_FALSE(place.empty());
    EXPECT_EQ(pressed, S_OK);
    ASSERT_TRUE(pumpHoldingTimers([&] { return events().waiting() == 1; }, 3000, rt()));
    EXPECT_TRUE(events().pausing());
    EXPECT_EQ(game().clickcount, 2) << "the press was taken during the pause";
    ASSERT_TRUE(pauseOver());
    EXPECT_EQ(turned(), (std::vector<std::int16_t>{c}));
}

TEST_F(Win32RuntimeTest, whatTheSystemInvalidatesDuringThePauseIsPaintedBeforeTheJudgement) {
    dealt();
    const auto [a, b] = twoCards(false);
    HWND board = picture();
    HWND first = cardOf(a);
    HWND second = cardOf(b);
    std::atomic<bool> done{false};
    std::atomic<bool> paintedInPause{false};
    // Another thread makes the system ask for the board again, as an uncovered window does
    // where nothing keeps its pixels, once the second number shows; then it looks for the
    // paint while the second number still shows.
    std::thread system([&] {
        const auto turnedUp = [&] {
            wchar_t text[8] = {};
            return GetWindowTextW(second, text, 8) > 0;
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!turnedUp() && std::chrono::steady_clock::now() < end) {
            Sleep(1);
        }
        RedrawWindow(board, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        RECT pending{};
        while (turnedUp() && std::chrono::steady_clock::now() < end) {
            if (GetUpdateRect(board, &pending, FALSE) == FALSE &&
                GetUpdateRect(first, &pending, FALSE) == FALSE) {
                paintedInPause = true;
                break;
            }
            Sleep(1);
        }
        done = true;
    });
    pick(a);
    pick(b);
    pumpHoldingTimers([&] { return done.load(); }, 10000, rt());
    system.join();
    EXPECT_TRUE(paintedInPause) << "the board was painted only after the judgement";
    EXPECT_EQ(pixelOf(first, 10, 10), RGB(80, 138, 226));
    ASSERT_TRUE(pauseOver());
}

void CALLBACK answerTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    BoxWatch* watch = g_boxWatch;
    if (watch != nullptr) {
        EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(watch));
    }
    if (watch == nullptr || watch->seen) {
        KillTimer(nullptr, timer);
    }
    if (watch != nullptr && watch->seen) {
        PostMessageW(watch->box, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(Win32RuntimeTest, aFaultInTheJudgementShowsTheTrapsBoxAndTheGameGoesOn) {
    const auto [a, b, c] = dealtWithAMismatch();
    ASSERT_TRUE(paused({a, b, c}));
    // A first pick that names no card: the judgement faults when it turns it face down.
    game().firstindex = 37;
    BoxWatch answer;
    g_boxWatch = &answer;
    ASSERT_NE(SetTimer(nullptr, 0, 50, answerTheBox), 0U);
    const bool over = pauseOver();
    g_boxWatch = nullptr;
    ASSERT_TRUE(over);
    EXPECT_TRUE(answer.seen) << "no box showed";
    EXPECT_EQ(answer.texts, (std::vector<std::wstring>{L"Card 37 does not exist"}));
    EXPECT_EQ(answer.buttons, (std::vector<std::wstring>{L"OK"}));
    EXPECT_FALSE(events().ended());
    EXPECT_NE(IsWindow(form_->handle()), FALSE);
    EXPECT_FALSE(game().judged().has_value());
    // The next click is a first pick, as after any judgement.
    pick(c);
    EXPECT_EQ(game().clickcount, 3);
    EXPECT_FALSE(windowText(cardOf(c)).empty()) << "the card did not turn";
    EXPECT_FALSE(events().busy());
}

// Whether the judgement pause was pending each time a menu of the window opened.
std::vector<bool>* g_menuOpened = nullptr;
window::EventWiring* g_menuWiring = nullptr;

LRESULT CALLBACK seeMenus(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_INITMENUPOPUP && g_menuOpened != nullptr) {
        g_menuOpened->push_back(g_menuWiring->pausing());
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(Win32RuntimeTest, aMenuOpensDuringThePauseAndItsCommandRunsAfterTheJudgement) {
    dealt();
    const auto [a, b] = twoCards(false);
    std::vector<bool> opened;
    g_menuOpened = &opened;
    g_menuWiring = &events();
    const HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, seeMenus, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    pick(a);
    // Made during the pause: the menu from the keyboard, Game, New Game, 20 Twins.
    HWND window = form_->handle();
    PostMessageW(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
    for (const UINT key : {UINT{VK_DOWN}, UINT{VK_RIGHT}, UINT{VK_RETURN}}) {
        const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
        PostMessageW(window, WM_KEYDOWN, key, static_cast<LPARAM>(1U | scan << 16));
        PostMessageW(window, WM_KEYUP, key, static_cast<LPARAM>(1U | scan << 16 | 3U << 30));
    }
    pick(b);
    const bool waited = pumpHoldingTimers(
        [&] { return opened.size() == 2 && events().waiting() == 1; }, 5000, rt());
    UnhookWindowsHookEx(hook);
    g_menuOpened = nullptr;
    g_menuWiring = nullptr;
    ASSERT_TRUE(waited) << opened.size() << " menus opened, " << events().waiting() << " wait";
    EXPECT_EQ(opened, (std::vector<bool>{true, true})) << "a menu opened after the pause";
    EXPECT_TRUE(events().pausing());
    EXPECT_EQ(game().clickcount, 2) << "the deal ran during the pause";
    // The pair is judged, then the board dealt afresh.
    ASSERT_TRUE(pauseOver());
    EXPECT_TRUE(game().judged().has_value());
    EXPECT_EQ(game().clickcount, 0);
    EXPECT_EQ(turned(), std::vector<std::int16_t>{});
}

} // namespace

// COM stays open on this thread for the whole run, because the tests hold accessible objects. The
// status is kept so that COM can be closed before the program returns it.
int wmain(int argc, wchar_t** argv) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    CoUninitialize();
    return status;
}
