// What screen readers are given and told: the cards' objects, the announcements, the focus.
#include "platform/win32/win32access.h"

#include "platform/win32/win32cards.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32layout.h"
#include "platform/win32/wintext.h"

#include <oleacc.h>

namespace platform::win32 {

using detail::kCardAction;

namespace {

const wchar_t kFaceDownName[] = L"Face-down card";
// The default action of a card, as the system names a push button's.
const wchar_t kPressAction[] = L"Press";
// Announcements are objects of the window with ids 1..kLastAnnouncementId; the latest few
// are kept for a screen reader that asks late (after the pause).
constexpr LONG kLastAnnouncementId = 1'000'000;
constexpr std::size_t kAnnouncementsKept = 64;

} // namespace

Accessibility::Accessibility(const Controls& controls, const CardWindows& cards,
                             const Layout& layout)
    : controls_(controls), cards_(cards), layout_(layout),
      self_(std::make_shared<Accessibility*>(this)) {}

Accessibility::~Accessibility() {
    *self_ = nullptr;
}

// --- the cards' objects ----------------------------------------------------------------------

void Accessibility::cardMade(std::int16_t index, HWND card) {
    lives_.at(static_cast<std::size_t>(index)) =
        std::make_shared<const CardLife>(CardLife{index, ++lastSerial_});
    NotifyWinEvent(EVENT_OBJECT_CREATE, card, OBJID_CLIENT, CHILDID_SELF);
}

void Accessibility::cardGone(std::int16_t index, HWND card) {
    // The objects that screen readers hold for the card are disconnected from now on.
    lives_.at(static_cast<std::size_t>(index)).reset();
    NotifyWinEvent(EVENT_OBJECT_DESTROY, card, OBJID_CLIENT, CHILDID_SELF);
}

bool Accessibility::takesPress(std::int16_t index) const {
    return cards_.exists(index) && layout_.shown(cards_.window(index));
}

HRESULT Accessibility::pressCard(const CardLife& life) const {
    if (!takesPress(life.index)) {
        return E_FAIL;
    }
    if (PostMessageW(controls_.picture.hwnd, kCardAction, static_cast<WPARAM>(life.serial), 0) ==
        0) {
        return E_FAIL;
    }
    return S_OK;
}

std::int16_t Accessibility::pressedCard(WPARAM serial) const {
    // The press names the card it was made on: if that card has gone before the press came
    // out of the queue (a deal handled first), no card of the new board takes it.
    for (const auto& life : lives_) {
        if (life && life->serial == static_cast<std::uint64_t>(serial)) {
            return life->index;
        }
    }
    return 0;
}

bool Accessibility::answerWith(HWND hwnd, WPARAM flags, AccessibleText text, LRESULT& result) {
    IAccessible* object = makeAccessible(libraries_, hwnd, OBJID_CLIENT, std::move(text));
    if (object == nullptr) {
        return false;
    }
    result = libraries_.answer(flags, object);
    object->Release();
    return true;
}

bool Accessibility::cardObject(HWND card, WPARAM flags, LPARAM objectId, LRESULT& result) {
    const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
    const std::int16_t index = cards_.indexOf(card);
    if (id != OBJID_CLIENT || index == 0) {
        return false;
    }
    // Its name follows its caption, its description is its place on the board, its default
    // action presses it. The object is the card's, not the window's: once the card has gone,
    // it answers nothing, though its window may serve another card by then.
    std::weak_ptr<Accessibility*> alive = self_;
    std::weak_ptr<const CardLife> life = lives_.at(static_cast<std::size_t>(index));
    AccessibleText text;
    text.role = ROLE_SYSTEM_PUSHBUTTON;
    text.connected = [alive, life] {
        const auto self = alive.lock();
        return self && *self != nullptr && !life.expired();
    };
    // A card that has left the board (a pair taken) keeps its caption, but tells no number and
    // offers no press, as on Qt.
    const auto onBoard = [alive, life] {
        const auto self = alive.lock();
        const auto cardLife = life.lock();
        return self && *self != nullptr && cardLife && (*self)->takesPress(cardLife->index);
    };
    text.name = [card, onBoard] {
        return onBoard() ? accessibleName(windowText(card)) : std::wstring();
    };
    text.description = [alive, life] {
        const auto self = alive.lock();
        const auto cardLife = life.lock();
        if (!self || *self == nullptr || !cardLife) {
            return std::wstring();
        }
        const BoardMap* board = (*self)->board_;
        return board != nullptr ? widen(board->placeText(cardLife->index)) : std::wstring();
    };
    text.defaultAction = kPressAction;
    text.acts = onBoard;
    text.act = [alive, life]() -> HRESULT {
        const auto self = alive.lock();
        const auto cardLife = life.lock();
        if (!self || *self == nullptr || !cardLife) {
            return CO_E_OBJNOTCONNECTED;
        }
        return (*self)->pressCard(*cardLife);
    };
    return answerWith(card, flags, std::move(text), result);
}

std::wstring Accessibility::accessibleName(const std::wstring& caption) {
    return caption.empty() ? std::wstring(kFaceDownName) : caption;
}

// --- announcements ---------------------------------------------------------------------------

bool Accessibility::announcementObject(WPARAM flags, LPARAM objectId, LRESULT& result) {
    const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
    if (id <= 0 || announcement(id).empty()) {
        return false;
    }
    // An alert whose name is what was said.
    AccessibleText text;
    text.role = ROLE_SYSTEM_ALERT;
    text.name = [said = announcement(id)] { return said; };
    return answerWith(controls_.window, flags, std::move(text), result);
}

std::wstring Accessibility::announcement(LONG id) const {
    for (const auto& [said, text] : said_) {
        if (said == id) {
            return text;
        }
    }
    return {};
}

void Accessibility::announce(const std::vector<std::string>& phrases) {
    if (phrases.empty() || IsWindow(controls_.window) == 0) {
        return;
    }
    // What is told shows first: the first announcement loads the libraries it needs, which
    // must not hold a turned card's paint up.
    RedrawWindow(controls_.window, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (const std::string& phrase : phrases) {
        const std::wstring text = widen(phrase);
        // UI Automation carries the text in the notification itself; the alert event of MSAA
        // names an object that keeps its text, which the reader asks for afterwards.
        notifies_ = libraries_.raiseNotification(controls_.window, text);
        lastSaid_ = lastSaid_ >= kLastAnnouncementId ? 1 : lastSaid_ + 1;
        said_.emplace_back(lastSaid_, text);
        if (said_.size() > kAnnouncementsKept) {
            said_.pop_front();
        }
        NotifyWinEvent(EVENT_SYSTEM_ALERT, controls_.window, lastSaid_, CHILDID_SELF);
    }
}

// --- the focus -------------------------------------------------------------------------------

std::optional<FocusStart> Accessibility::focusStart(HWND focusBeforeLayout) const {
    HWND focused = GetFocus();
    if (cards_.indexOf(focused) != 0 && IsWindowVisible(focused) != 0) {
        return std::nullopt;
    }
    // Only when the focus was on a card or on the window itself (after the menu): never taken
    // from another window, nor given to a window that is not active.
    const std::int16_t left = cards_.indexOf(focusBeforeLayout);
    if (left == 0 && focusBeforeLayout != controls_.window &&
        focusBeforeLayout != controls_.picture.hwnd) {
        return std::nullopt;
    }
    return FocusStart{left, left == 0};
}

void Accessibility::tell(const Telling& telling) {
    if (IsWindow(controls_.window) == 0) {
        return;
    }
    if (telling.focus && telling.focus->kind == ControlKind::Card) {
        if (cards_.exists(telling.focus->index)) {
            SetFocus(cards_.window(telling.focus->index));
        }
    } else if (telling.focus && telling.focus->kind == ControlKind::CompleteLabel) {
        HWND message = controls_.completeLabel.hwnd;
        if (IsWindowVisible(message) != 0) {
            SetFocus(message); // its screen-reader name is the completion message
        }
    }
    announce(telling.phrases);
}

} // namespace platform::win32
