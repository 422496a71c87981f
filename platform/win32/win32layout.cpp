// The layout of the Win32 runtime services: places and visibility kept in twips, applied in
// batches.
#include "platform/win32/win32layout.h"

#include "platform/fault.h"
#include "platform/twips.h"
#include "platform/win32/win32internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::win32 {

using detail::kApplyLayout;

int twipsToPixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips / platform::kTwipsPerPixel * dpi / 96.0));
}

Layout::Layout(HWND window, HWND board, int dpi, std::function<void()> paintBoard)
    : window_(window), board_(board), dpi_(dpi), paintBoard_(std::move(paintBoard)) {}

// WM_SETREDRAW must be turned on again for a board still held, or the window would outlive the
// layout without painting.
Layout::~Layout() {
    if (boardHeld_ && IsWindow(board_) != 0) {
        SendMessageW(board_, WM_SETREDRAW, TRUE, 0);
    }
}

void Layout::add(HWND hwnd, const Look& look) {
    entries_[hwnd].look = look;
}

Layout::Entry& Layout::entryOf(HWND hwnd) {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end()) {
        throw Fault("The control is not known to the runtime services");
    }
    return found->second;
}

const Look& Layout::lookOf(HWND hwnd) const {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end()) {
        throw Fault("The control is not known to the runtime services");
    }
    return found->second.look;
}

std::vector<HWND> Layout::controls() const {
    std::vector<HWND> all;
    all.reserve(entries_.size());
    for (const auto& [hwnd, entry] : entries_) {
        all.push_back(hwnd);
    }
    return all;
}

void Layout::forget(HWND gone) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), gone), pending_.end());
    entries_.erase(gone);
}

// Only records the colour; nothing is queued, and the result tells the caller whether the control
// now looks different.
bool Layout::setBack(HWND hwnd, Colour colour) {
    Entry& entry = entryOf(hwnd);
    if (entry.look.back == colour) {
        return false;
    }
    entry.look.back = colour;
    return true;
}

// `part` picks one of left, top, width and height. An unchanged value queues nothing, so setting
// the same place again costs no window call.
void Layout::setPart(HWND hwnd, Twips Look::*part, Twips twips) {
    Entry& entry = entryOf(hwnd);
    if (entry.look.*part == twips) {
        return;
    }
    entry.look.*part = twips;
    entry.placePending = true;
    markPending(hwnd, entry);
}

void Layout::setShown(HWND hwnd, bool wanted) {
    Entry& entry = entryOf(hwnd);
    // Compared with the window itself, not with an earlier pending wish: showing and then hiding a
    // hidden control in one batch ends as Unchanged.
    entry.shownPending = wanted == shownNow(hwnd) ? Shown::Unchanged
                         : wanted                 ? Shown::Show
                                                  : Shown::Hide;
    markPending(hwnd, entry);
}

// A pending wish counts before the window's state, so a caller reads back what it has just set.
bool Layout::shown(HWND hwnd) const {
    if (const auto found = entries_.find(hwnd); found != entries_.end()) {
        if (found->second.shownPending != Shown::Unchanged) {
            return found->second.shownPending == Shown::Show;
        }
    }
    return shownNow(hwnd);
}

bool Layout::shownNow(HWND hwnd) const {
    if (hwnd == board_ && boardHeld_) {
        return true; // a held board is shown though its style says otherwise
    }
    // The control's own style bit, since IsWindowVisible would also report a card as hidden
    // whenever its board is hidden or held.
    return (static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_VISIBLE) != 0;
}

void Layout::markPending(HWND hwnd, Entry& entry) {
    if (!entry.placePending && entry.shownPending == Shown::Unchanged) {
        return;
    }
    if (std::find(pending_.begin(), pending_.end(), hwnd) == pending_.end()) {
        pending_.push_back(hwnd);
    }
    // One message serves the whole batch. If posting fails, posted_ stays false and the next
    // change tries again.
    if (!posted_ && PostMessageW(board_, kApplyLayout, 0, 0) != 0) {
        posted_ = true;
    }
}

// Must run before a card window is made or taken off, so that the board is already held when its
// children change.
void Layout::cardsChanging() {
    holdBoard();
    cardsChanged_ = true;
}

void Layout::holdBoard() {
    // Cards made and destroyed on a board that shows cost a repaint of the board each; held,
    // the board is painted once, with its cards, when the layout is applied.
    if (boardHeld_ || IsWindowVisible(board_) == 0) {
        return;
    }
    SendMessageW(board_, WM_SETREDRAW, FALSE, 0);
    boardHeld_ = true;
    // Posted even with no control pending, because only apply() ends the hold.
    if (!posted_ && PostMessageW(board_, kApplyLayout, 0, 0) != 0) {
        posted_ = true;
    }
}

void Layout::reuse(HWND card, const Look& look) {
    Entry& entry = entries_[card];
    entry.look = look;
    entry.placePending = true;
    // A card retired in this same batch may still be on screen. Hide is then due, but a later
    // setShown(true) turns it into Unchanged, and the card is only moved.
    entry.shownPending = shownNow(card) ? Shown::Hide : Shown::Unchanged;
    markPending(card, entry);
}

void Layout::retire(HWND card) {
    Entry& entry = entryOf(card);
    entry.placePending = false;
    entry.shownPending = shownNow(card) ? Shown::Hide : Shown::Unchanged;
    // An already hidden card has nothing left to apply, so its queued move is dropped too.
    if (entry.shownPending == Shown::Unchanged) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), card), pending_.end());
    } else {
        markPending(card, entry);
    }
}

bool Layout::layoutDue() const {
    return !pending_.empty() || cardsChanged_ || boardHeld_;
}

// Applies unless a layout has run since `appliedBefore` was read and nothing is due. With 7 before
// and 8 now, the posted message got there first.
void Layout::afterHandler(std::uint64_t appliedBefore) {
    if (applied_ == appliedBefore || layoutDue()) {
        apply();
    }
}

// A message left in the queue after apply() has already run finds posted_ false and does nothing.
void Layout::applyPosted() {
    if (posted_) {
        apply();
    }
}

void Layout::apply() {
    ++applied_;
    posted_ = false;
    focusBefore_ = GetFocus();
    std::vector<HWND> due;
    // Emptied before any window is touched, so changes recorded by messages sent meanwhile form a
    // new batch.
    due.swap(pending_);
    const auto boardAt = std::find(due.begin(), due.end(), board_);
    bool boardDue = boardAt != due.end();
    if (boardDue) {
        due.erase(boardAt);
    }
    // A board that this layout shows is shown first, before its new cards, and held: shown
    // with its cards shown, it would have each of them painted on its own.
    if (boardDue && cardsChanged_ && !boardHeld_ && entryOf(board_).shownPending == Shown::Show) {
        applyPending(board_);
        boardDue = false;
        SendMessageW(board_, WM_SETREDRAW, FALSE, 0);
        boardHeld_ = true;
    }
    // The cards while the board paints nothing (held, or hidden); then the board.
    for (HWND hwnd : due) {
        applyPending(hwnd);
    }
    if (boardHeld_) {
        boardHeld_ = false;
        if (IsWindow(board_) != 0) {
            SendMessageW(board_, WM_SETREDRAW, TRUE, 0);
        }
    }
    // Comes after redraw is back on: WM_SETREDRAW with TRUE makes the board visible again and
    // would undo a hide applied earlier.
    if (boardDue) {
        applyPending(board_);
    }
    if (cardsChanged_) {
        cardsChanged_ = false;
        if (IsWindowVisible(board_) != 0) {
            paintBoard_();
        }
        // The board's children are other cards now: a screen reader reads them afresh.
        NotifyWinEvent(EVENT_OBJECT_REORDER, board_, OBJID_CLIENT, CHILDID_SELF);
    }
}

void Layout::applyPending(HWND hwnd) {
    const auto found = entries_.find(hwnd);
    if (found == entries_.end() || IsWindow(hwnd) == 0) {
        return;
    }
    Entry& entry = found->second;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!entry.placePending) {
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    }
    if (entry.shownPending == Shown::Show) {
        flags |= SWP_SHOWWINDOW;
    } else if (entry.shownPending == Shown::Hide) {
        flags |= SWP_HIDEWINDOW;
    }
    // Cleared before SetWindowPos, which sends messages at once; a change recorded while it runs
    // is not wiped out.
    entry.placePending = false;
    entry.shownPending = Shown::Unchanged;
    const Look& look = entry.look;
    if (SetWindowPos(hwnd, nullptr, twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                     twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                     flags) == 0) {
        throw Fault("The control cannot be moved");
    }
}

// Moves the window at once, outside the batch, and leaves any pending state as it is.
void Layout::place(HWND hwnd) {
    const Look& look = entryOf(hwnd).look;
    if (SetWindowPos(hwnd, nullptr, twipsToPixels(look.left, dpi_), twipsToPixels(look.top, dpi_),
                     twipsToPixels(look.width, dpi_), twipsToPixels(look.height, dpi_),
                     SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
        throw Fault("The control cannot be moved");
    }
}

// Places are kept in twips, so repeated changes add up no rounding errors. The new DPI is stored
// first because place() reads it; the main window is not resized here.
void Layout::setDpi(int dpi) {
    dpi_ = dpi;
    for (auto& [hwnd, entry] : entries_) {
        if (hwnd != window_) {
            place(hwnd);
        }
    }
}

} // namespace platform::win32
