// Keyboard and accessibility of the Win32 runtime services: Tab and the arrow keys between the
// cards, Enter on a card, moving the focus, and what screen readers are given and told.
#include "platform/fault.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"
#include "platform/win32/wintext.h"

#include <cstdint>
#include <oleacc.h>
#include <optional>
#include <utility>
#include <vector>

namespace platform::win32 {

namespace {

const wchar_t kFaceDownName[] = L"Face-down card";
// The default action of a card, as the system names a push button's.
const wchar_t kPressAction[] = L"Press";
// The bit of a key message's lParam that says the key was down before: an auto-repeat.
constexpr std::uint32_t kKeyWasDown = 1U << 30;
// Announcements are objects of the window with ids 1..kLastAnnouncementId; the latest few
// are kept for a screen reader that asks late (after the pause).
constexpr LONG kLastAnnouncementId = 1'000'000;
constexpr std::size_t kAnnouncementsKept = 64;

} // namespace

std::int16_t Win32Runtime::cardIndexOf(HWND hwnd) const {
    if (hwnd == nullptr) {
        return 0;
    }
    for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
        if (cards_.exists(index) && cards_.get(index) == hwnd) {
            return index;
        }
    }
    return 0;
}

// Answers WM_GETOBJECT with an accessible object of `hwnd` that serves `text`.
bool Win32Runtime::answerWith(HWND hwnd, WPARAM flags, AccessibleText text, LRESULT& result) {
    IAccessible* object = makeAccessible(libraries_, hwnd, OBJID_CLIENT, std::move(text));
    if (object == nullptr) {
        return false;
    }
    result = libraries_.answer(flags, object);
    object->Release();
    return true;
}

bool Win32Runtime::accessibleObject(HWND hwnd, WPARAM flags, LPARAM objectId, LRESULT& result) {
    const auto id = static_cast<LONG>(static_cast<DWORD>(objectId));
    std::weak_ptr<Win32Runtime*> alive = self_;
    if (const std::int16_t index = cardIndexOf(hwnd); id == OBJID_CLIENT && index != 0) {
        // A card: its name follows its caption, its description is its place on the board, its
        // default action presses it. The object is the card's, not the window's: once the card
        // has gone, it answers nothing, though its window may serve another card by then.
        std::weak_ptr<const CardLife> life = lives_.at(static_cast<std::size_t>(index));
        AccessibleText text;
        text.role = ROLE_SYSTEM_PUSHBUTTON;
        text.connected = [alive, life] {
            const auto self = alive.lock();
            return self && *self != nullptr && !life.expired();
        };
        // A card that has left the board (a pair taken) keeps its caption, but tells no number
        // and offers no press, as on Qt.
        const auto onBoard = [alive, life] {
            const auto self = alive.lock();
            const auto card = life.lock();
            return self && *self != nullptr && card && (*self)->takesPress(card->index);
        };
        text.name = [hwnd, onBoard] {
            return onBoard() ? accessibleName(windowText(hwnd)) : std::wstring();
        };
        text.description = [alive, life] {
            const auto self = alive.lock();
            const auto card = life.lock();
            if (!self || *self == nullptr || !card) {
                return std::wstring();
            }
            const BoardMap* board = (*self)->board_;
            return board != nullptr ? widen(board->placeText(card->index)) : std::wstring();
        };
        text.defaultAction = kPressAction;
        text.acts = onBoard;
        text.act = [alive, life]() -> HRESULT {
            const auto self = alive.lock();
            const auto card = life.lock();
            if (!self || *self == nullptr || !card) {
                return CO_E_OBJNOTCONNECTED;
            }
            return (*self)->pressCard(*card);
        };
        return answerWith(hwnd, flags, std::move(text), result);
    }
    if (hwnd == controls_.window && id > 0 && !announcement(id).empty()) {
        // An announcement: an alert whose name is what was said.
        AccessibleText text;
        text.role = ROLE_SYSTEM_ALERT;
        text.name = [said = announcement(id)] { return said; };
        return answerWith(hwnd, flags, std::move(text), result);
    }
    return false;
}

std::wstring Win32Runtime::announcement(LONG id) const {
    for (const auto& [said, text] : said_) {
        if (said == id) {
            return text;
        }
    }
    return {};
}

void Win32Runtime::announce(const std::vector<std::string>& phrases) {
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

std::optional<FocusStart> Win32Runtime::focusStart(std::int16_t /*clickedCard*/) {
    HWND focused = GetFocus();
    if (cardIndexOf(focused) != 0 && IsWindowVisible(focused) != 0) {
        return std::nullopt;
    }
    // Only when the focus was on a card or on the window itself (after the menu): never taken
    // from another window, nor given to a window that is not active.
    HWND before = focusBeforeLayout_;
    const std::int16_t left = cardIndexOf(before);
    if (left == 0 && before != controls_.window && before != controls_.picture.hwnd) {
        return std::nullopt;
    }
    return FocusStart{left, left == 0};
}

void Win32Runtime::tell(const Telling& telling) {
    if (IsWindow(controls_.window) == 0) {
        return;
    }
    if (telling.focus && telling.focus->kind == ControlKind::Card) {
        if (cards_.exists(telling.focus->index)) {
            SetFocus(cards_.get(telling.focus->index));
        }
    } else if (telling.focus && telling.focus->kind == ControlKind::CompleteLabel) {
        HWND message = controls_.completeLabel.hwnd;
        if (IsWindowVisible(message) != 0) {
            SetFocus(message); // its screen-reader name is the completion message
        }
    }
    announce(telling.phrases);
}

std::wstring Win32Runtime::accessibleName(const std::wstring& caption) {
    return caption.empty() ? std::wstring(kFaceDownName) : caption;
}

bool Win32Runtime::handleCardKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    if (message.wParam == VK_RETURN) {
        HWND focused = GetFocus();
        for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
            if (cards_.exists(index) && cards_.get(index) == focused) {
                // A held key repeats its key-down (bit 30: the key was already down); a held
                // Enter is one click, as a held Space is, not a stream of clicks.
                if ((static_cast<std::uint32_t>(message.lParam) & kKeyWasDown) == 0) {
                    SendMessageW(focused, BM_CLICK, 0, 0);
                }
                return true;
            }
        }
        return false;
    }
    if (message.wParam == VK_LEFT || message.wParam == VK_RIGHT || message.wParam == VK_UP ||
        message.wParam == VK_DOWN) {
        const std::int16_t from = cardIndexOf(GetFocus());
        if (from == 0) {
            return false;
        }
        const int rowStep = message.wParam == VK_UP ? -1 : message.wParam == VK_DOWN ? 1 : 0;
        const int columnStep = message.wParam == VK_LEFT ? -1 : message.wParam == VK_RIGHT ? 1 : 0;
        const std::int16_t to =
            board_ != nullptr ? board_->neighbour(from, rowStep, columnStep) : 0;
        if (to != 0 && cards_.exists(to)) {
            SetFocus(cards_.get(to));
        }
        return true; // at the edge of the board the focus stays
    }
    if (message.wParam != VK_TAB) {
        return false;
    }
    // In reading order, from the card with the focus; from anywhere else, the first (the last).
    HWND focused = GetFocus();
    const std::int16_t from = IsWindowVisible(focused) != 0 ? cardIndexOf(focused) : 0;
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const std::int16_t to = board_ != nullptr ? board_->nextCard(from, backwards) : 0;
    if (to != 0 && cards_.exists(to)) {
        SetFocus(cards_.get(to));
    }
    return true;
}

} // namespace platform::win32
