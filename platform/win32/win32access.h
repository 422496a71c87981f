// What screen readers are given and told by the Win32 runtime services: the cards' accessible
// objects, which live as long as their card does, the announcements of the window, and the
// focus that a telling moves.
#pragma once

#include "platform/voice.h"
#include "platform/win32/win32accessible.h"
#include "platform/win32/win32controls.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::win32 {

class CardWindows;
class Layout;

class Accessibility {
public:
    // Reads which window is which card from `cards` and whether a card shows from `layout`.
    Accessibility(const Controls& controls, const CardWindows& cards, const Layout& layout);
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;
    ~Accessibility();

    void useBoard(const BoardMap& board) { board_ = &board; }
    // Card `index` has been made in `card`, or is about to be destroyed: a new accessible
    // object, even in a window that served another card; the old one is disconnected.
    void cardMade(std::int16_t index, HWND card);
    void cardGone(std::int16_t index, HWND card);

    // WM_GETOBJECT of a card: true with its client object in `result`.
    bool cardObject(HWND card, WPARAM flags, LPARAM objectId, LRESULT& result);
    // WM_GETOBJECT of the window: true with the announcement of that id in `result`.
    bool announcementObject(WPARAM flags, LPARAM objectId, LRESULT& result);
    // The card that a screen reader's press (kCardAction, with the card's serial number) was
    // made on, if that card is still there; else 0.
    std::int16_t pressedCard(WPARAM serial) const;

    // Moves the focus first, then announces each phrase (as a UI Automation notification and
    // an MSAA alert of the window).
    void tell(const Telling& telling);
    // The focus is moved only from a card or the window itself, as it was when the layout was
    // last applied (`focusBeforeLayout`), never taken from another window nor given to a
    // window that is not active; a card that still shows keeps it.
    std::optional<FocusStart> focusStart(HWND focusBeforeLayout) const;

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
    bool takesPress(std::int16_t index) const;
    // A screen reader's press on a card: posted, as a click is, so that it waits for the
    // handler that runs. Fails for a card that does not show.
    HRESULT pressCard(const CardLife& life) const;
    // Answers WM_GETOBJECT with an accessible object of `hwnd` that serves `text`.
    bool answerWith(HWND hwnd, WPARAM flags, AccessibleText text, LRESULT& result);
    // Tells the screen reader each phrase.
    void announce(const std::vector<std::string>& phrases);

    const Controls& controls_;
    const CardWindows& cards_;
    const Layout& layout_;
    const BoardMap* board_ = nullptr;
    AccessibleLibraries libraries_;
    std::array<std::shared_ptr<const CardLife>, 37> lives_; // by card index
    std::uint64_t lastSerial_ = 0;
    // Read by the accessible objects, which a screen reader may hold longer than the services
    // live: null once they are gone.
    std::shared_ptr<Accessibility*> self_;
    std::deque<std::pair<LONG, std::wstring>> said_; // the latest announcements, by object id
    LONG lastSaid_ = 0;
    bool notifies_ = false;
};

} // namespace platform::win32
