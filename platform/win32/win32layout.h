// The place, size and visibility of the controls, in batches: what a handler changes is kept
// and applied in one step when it returns, before the pause and a message box, or from the
// picture box's message queue ahead of any input or paint.
#pragma once

#include "platform/win32/win32controls.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace platform::win32 {

// Pixels of a length in twips at `dpi` pixels per inch.
int twipsToPixels(double twips, int dpi);

class Layout {
public:
    // `paintBoard` paints the board and its shown cards at once, after cards were made or
    // destroyed on a board that shows.
    Layout(HWND window, HWND board, int dpi, std::function<void()> paintBoard);
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout();

    // A control to keep, with its look; `place` moves and sizes it now.
    void add(HWND hwnd, const Look& look);
    void place(HWND hwnd);
    bool knows(HWND hwnd) const { return entries_.find(hwnd) != entries_.end(); }
    const Look& lookOf(HWND hwnd) const;
    // Every control kept, the window included.
    std::vector<HWND> controls() const;
    // Drops what is kept of a control whose window has gone, and its pending layout.
    void forget(HWND gone);

    // A new BackColor: true when it changed.
    bool setBack(HWND hwnd, Colour colour);
    // A new left, top, width or height, applied with the layout.
    void setPart(HWND hwnd, Twips Look::*part, Twips twips);
    // Shown or hidden with the layout; `shown` answers with what is pending.
    void setShown(HWND hwnd, bool wanted);
    bool shown(HWND hwnd) const;

    // Cards are made or destroyed: the board paints nothing until the layout is applied.
    void cardsChanging();
    // The window of a destroyed card, reused for a new card with `look`: placed, and hidden
    // as made, with the layout.
    void reuse(HWND card, const Look& look);
    // The window of a destroyed card: hidden with the layout, nothing else.
    void retire(HWND card);

    // Moves, sizes, shows and hides the controls whose place or visibility changed since the
    // last call, each in one step.
    void apply();
    // The layout that a change posted for (kApplyLayout), unless it has been applied since.
    void applyPosted();
    // apply calls so far.
    std::uint64_t applied() const { return applied_; }
    // After a click or tick handed to its handler: the layout, unless the handler's caller (the
    // window's event wiring) has applied it since `appliedBefore` and nothing changed after.
    void afterHandler(std::uint64_t appliedBefore);
    // The focus as the layout was last applied.
    HWND focusBefore() const { return focusBefore_; }

    // Every control placed afresh for a new DPI.
    void setDpi(int dpi);
    int dpi() const { return dpi_; }

private:
    // As the window shows now, whatever is pending.
    bool shownNow(HWND hwnd) const;

    enum class Shown { Unchanged, Show, Hide };
    struct Entry {
        Look look;
        bool placePending = false;
        Shown shownPending = Shown::Unchanged;
    };

    Entry& entryOf(HWND hwnd);
    void markPending(HWND hwnd, Entry& entry);
    void applyPending(HWND hwnd);
    void holdBoard();
    // Whether anything waits for the layout: a place or visibility, cards made or destroyed.
    bool layoutDue() const;

    HWND window_;
    HWND board_;
    int dpi_;
    std::function<void()> paintBoard_;
    std::unordered_map<HWND, Entry> entries_;
    std::vector<HWND> pending_; // controls with a pending place or visibility
    bool posted_ = false;
    std::uint64_t applied_ = 0;
    bool boardHeld_ = false;    // the picture box paints nothing until the layout is applied
    bool cardsChanged_ = false; // cards made or destroyed since the layout was last applied
    HWND focusBefore_ = nullptr;
};

} // namespace platform::win32
