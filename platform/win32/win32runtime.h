// The runtime services on the Win32 API: the controls of one window, its timer and dialogs.
#pragma once

#include "platform/cardslots.h"
#include "platform/contrast.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/secondticks.h"
#include "platform/voice.h"
#include "platform/win32/win32accessible.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::win32 {

// A font as the design names it; its pixel height follows the screen's DPI.
struct FontFace {
    std::wstring face;
    double points = 0;
    bool bold = false;
};

// What the services keep of a control: its place in twips and its colours as colour words,
// resolved whenever the control is drawn.
struct Look {
    Twips left = 0, top = 0, width = 0, height = 0;
    Colour back = 0;
    Colour text = 0;
    const FontFace* font = nullptr; // null: the control keeps the system font
};

struct Placed {
    HWND hwnd = nullptr;
    Look look;
};

// The colours that the window's design gives its system colours and 3-D edges
// (window/design.h): the window is drawn in them, whatever the system's colours, unless high
// contrast is on.
struct DesignColours {
    Colour buttonText = 0;
    Colour inactiveTitleText = 0;
    Colour edgeDarkShadow = 0;
    Colour edgeShadow = 0;
    Colour edgeLight = 0;
    Colour edgeHighlight = 0;
};

// The design-time controls that the services act on; the window creates them.
struct Controls {
    HWND window = nullptr;
    Colour windowBack = 0;
    DesignColours designColours;
    ContrastDesign contrast{};
    Placed picture, cardTemplate, completeLabel, secondsLabel;
    int timerIntervalMs = 0;
    std::wstring boxCaption; // the caption of every message box
};

// The control id of card i inside the picture box.
inline constexpr int kFirstCardId = 1000;
// The timer ids on the window: `Timer1`, and the one-shot timer of the judgement pause.
inline constexpr UINT_PTR kTimerId = 1;
inline constexpr UINT_PTR kPauseTimerId = 2;

// Resolves a colour word: 0x00BBGGRR, or 0x800000nn for the desktop's system colour nn as the
// system gives it now.
COLORREF toColorRef(Colour colour);

// Pixels of a length in twips at `dpi` pixels per inch.
int twipsToPixels(double twips, int dpi);

class Win32Runtime final : public Runtime, public Services, public Voice {
public:
    explicit Win32Runtime(const Controls& controls, int dpi);
    ~Win32Runtime() override;

    Control card(std::int16_t index) override;
    bool cardExists(std::int16_t index) const override;
    void createCard(std::int16_t index) override;
    void destroyCard(std::int16_t index) override;

    void setVisible(Control control, Boolean visible) override;
    Boolean visible(Control control) override;
    void setCaption(Control control, const std::string& caption) override;
    std::string caption(Control control) override;
    void setBackColor(Control control, Colour colour) override;
    void setLeft(Control control, Twips left) override;
    void setTop(Control control, Twips top) override;
    void setWidth(Control control, Twips width) override;
    void setHeight(Control control, Twips height) override;

    void setTimerEnabled(Boolean enabled) override;
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    void messageBox(const std::string& text) override;
    void startPause(std::int32_t milliseconds) override;

    float nextRandom() override;
    void reseed() override;
    DateTime now() override;
    std::int64_t steadyMilliseconds() override;

    void useBoard(const BoardMap& board) override { board_ = &board; }
    // Moves the focus first, then announces each phrase (as a UI Automation notification and
    // an MSAA alert of the window).
    void tell(const Telling& telling) override;
    // The focus is moved only from a card or the window itself, as it was when the layout was
    // last applied, never taken from another window nor given to a window that is not active;
    // a card that still shows keeps it.
    std::optional<FocusStart> focusStart(std::int16_t clickedCard) override;

    // Where the events of the controls go.
    void onCardClick(std::function<void(std::int16_t)> handler) { cardClick_ = std::move(handler); }
    void onTimer(std::function<void()> handler) { timerTick_ = std::move(handler); }
    void onPauseEnd(std::function<void()> handler) { pauseEnd_ = std::move(handler); }

    // --- called from the window procedures -------------------------------------------------
    // WM_ERASEBKGND of the window and the picture box: fills them with their BackColor.
    bool eraseBackground(HWND hwnd, HDC dc);
    // WM_CTLCOLORSTATIC of a label: its colours, and the brush of its background.
    HBRUSH labelColours(HWND label, HDC dc);
    // WM_DRAWITEM of a card.
    void drawCard(const DRAWITEMSTRUCT& item);
    // WM_NCPAINT of the picture box: its sunken edge, in the colours of the scheme.
    void drawPictureEdge(HWND picture);
    // Reads the system's high-contrast setting and colours (at start, on WM_SETTINGCHANGE and
    // WM_SYSCOLORCHANGE) and draws the whole window again when the scheme or its colours
    // changed.
    void followContrast();
    Scheme scheme() const { return scheme_; }
    // BN_CLICKED of the control with this id inside the picture box.
    void cardCommand(int id);
    // WM_TIMER of `Timer1`.
    void timerFired();
    // WM_TIMER of the judgement pause.
    void pauseFired();
    // A card's default action taken by a screen reader, posted with the card's serial number:
    // a click on that card, if the card is still the one the press was made on.
    void cardAction(WPARAM serial);
    // Moves, sizes, shows and hides the controls whose place or visibility changed since the
    // last call, each in one step. Runs when a handler returns, before the pause and a message
    // box, and from the picture box's message queue ahead of any input or paint.
    void applyLayout();
    // The layout that a change posted for (kApplyLayout), unless it has been applied since.
    void postedLayout();
    // Lays every control out afresh for a new DPI.
    void setDpi(int dpi);
    int dpi() const { return dpi_; }
    // Tab and Shift+Tab move between the shown cards in reading order, the arrow keys by row
    // and column; Enter turns the card that has the focus. True when the message was one of
    // those keys and is handled.
    bool handleCardKey(const MSG& message);
    // WM_GETOBJECT of a card (its client object) or of the window (an announcement): true with
    // the answer in `result` when the object is the program's own.
    bool accessibleObject(HWND hwnd, WPARAM flags, LPARAM objectId, LRESULT& result);

    // --- for tests and the window ---------------------------------------------------------
    HWND cardWindow(std::int16_t index) const;
    HWND windowOf(Control control) const;
    const Look& lookOf(HWND hwnd) const;
    // A colour word as the design's scheme draws it: the design's values for the system
    // colours it names, whatever the system's.
    COLORREF designColour(Colour colour) const;
    bool isTimerEnabled() const override { return timerEnabled_; }
    // The name that screen readers are given for a card.
    static std::wstring accessibleName(const std::wstring& caption);
    // The object id of the latest announcement on the window (0 before the first), and what
    // the announcement with an id says (empty once it is forgotten).
    LONG lastAnnouncement() const { return lastSaid_; }
    std::wstring announcement(LONG id) const;
    // Whether announcements also go out as UI Automation notifications on this system.
    bool notifiesUiAutomation() const { return notifies_; }

private:
    // One card from its creation to its destruction. A card's accessible objects hold it
    // weakly: once the card has gone they are disconnected, though its window lives on for
    // another card.
    struct CardLife {
        std::int16_t index = 0;
        std::uint64_t serial = 0;
    };
    // Whether card `index` takes a screen reader's press now: it exists and shows (or is
    // about to).
    bool takesPress(std::int16_t index);
    // A screen reader's press on a card: posted, as a click is, so that it waits for the
    // handler that runs. Fails for a card that does not show.
    HRESULT pressCard(const CardLife& life);
    // Answers WM_GETOBJECT with an accessible object of `hwnd` that serves `text`.
    bool answerWith(HWND hwnd, WPARAM flags, AccessibleText text, LRESULT& result);

    enum class Shown { Unchanged, Show, Hide };
    struct Entry {
        Look look;
        HBRUSH brush = nullptr;
        COLORREF brushColour = 0;
        bool placePending = false;
        Shown shownPending = Shown::Unchanged;
    };

    HWND existingCard(std::int16_t index) const;
    // Whether anything waits for the layout: a place or visibility, cards made or destroyed.
    bool layoutDue() const;
    // After a click or tick handed to its handler: the layout, unless the handler's caller (the
    // window's event wiring) has applied it since `appliedBefore` and nothing changed after.
    void layoutAfterHandler(std::uint64_t appliedBefore);
    // Drops what is kept of a control whose window has gone: its pending layout and its brush.
    void forget(HWND gone);
    Entry& entryOf(HWND hwnd);
    void place(HWND hwnd);
    void markPending(HWND hwnd, Entry& entry);
    void applyPending(HWND hwnd);
    void holdBoard();
    void paintBoardAtOnce();
    bool shownNow(HWND hwnd) const;
    void applyFont(HWND hwnd, bool redraw = true);
    HFONT fontFor(const FontFace* face);
    HBRUSH brushOf(HWND hwnd);
    // A control's colours in the scheme: its background, its text, and a card's edge.
    SurfaceColours coloursOf(HWND hwnd) const;
    // A 3-D edge in the design's colours, two lines a side: raised, or sunken.
    void drawEdge(HDC dc, RECT area, bool raised) const;
    void setGeometryPart(Control control, Twips Look::*part, Twips twips);
    std::int16_t cardIndexOf(HWND hwnd) const;
    // Tells the screen reader each phrase.
    void announce(const std::vector<std::string>& phrases);
    void armTimer(int delayMs);

    Controls controls_;
    int dpi_;
    CardSlots<HWND> cards_;
    std::unordered_map<HWND, Entry> entries_;
    Scheme scheme_ = Scheme::Design;
    SystemPalette palette_{}; // what a high-contrast scheme draws from
    std::unordered_map<const FontFace*, HFONT> fonts_;
    std::vector<HWND> spare_;   // windows of destroyed cards, hidden, for cards made later
    std::vector<HWND> pending_; // controls with a pending place or visibility
    bool layoutPosted_ = false;
    std::uint64_t layoutsApplied_ = 0; // applyLayout calls so far
    bool boardHeld_ = false;           // the picture box paints nothing until the layout is applied
    bool cardsChanged_ = false;        // cards made or destroyed since the layout was last applied
    std::function<void(std::int16_t)> cardClick_;
    std::function<void()> timerTick_;
    std::function<void()> pauseEnd_;
    bool timerEnabled_ = false;
    std::int64_t pauseEndsAt_ = 0; // the steady clock at the end of the judgement pause
    SecondTicks ticks_;
    RandomGenerator random_;
    const BoardMap* board_ = nullptr;
    HWND focusBeforeLayout_ = nullptr; // the focus as the layout was last applied
    AccessibleLibraries libraries_;
    std::array<std::shared_ptr<const CardLife>, 37> lives_; // by card index
    std::uint64_t lastSerial_ = 0;
    // Read by the accessible objects, which a screen reader may hold longer than the services
    // live: null once they are gone.
    std::shared_ptr<Win32Runtime*> self_;
    std::deque<std::pair<LONG, std::wstring>> said_; // the latest announcements, by object id
    LONG lastSaid_ = 0;
    bool notifies_ = false;
};

// The window class of the cards: owner-drawn push buttons.
const wchar_t* cardClass(HINSTANCE instance);

// The window class of the picture box: a container with a sunken edge that draws its
// BackColor and hands its cards' drawing and clicks to the runtime services.
const wchar_t* pictureBoxClass(HINSTANCE instance);

} // namespace platform::win32
