// The window classes of the picture box and the cards: their messages go to the parts of the
// runtime services that the picture box keeps.
#include "platform/win32/win32controls.h"

#include "platform/fault.h"
#include "platform/win32/messagedata.h"
#include "platform/win32/win32internal.h"
#include "platform/win32/win32runtime.h"

#include <exception>
#include <windowsx.h>

namespace platform::win32 {

using detail::kApplyLayout;
using detail::kCardAction;

namespace {

const wchar_t kPictureBoxClass[] = L"LumenPictureBox";
const wchar_t kCardClass[] = L"LumenCard";

// The services whose board this picture box is, or null before and after them.
Win32Runtime* runtimeOf(HWND picture) {
    return reinterpret_cast<Win32Runtime*>(GetWindowLongPtrW(picture, GWLP_USERDATA));
}

BOOL board_OnEraseBkgnd(HWND hwnd, HDC dc) {
    if (runtimeOf(hwnd)->painter().eraseBackground(hwnd, dc)) {
        return TRUE;
    }
    return FORWARD_WM_ERASEBKGND(hwnd, dc, DefWindowProcW);
}

void board_OnNCPaint(HWND hwnd, HRGN /*region*/) {
    runtimeOf(hwnd)->painter().drawPictureEdge(hwnd);
}

void board_OnCommand(HWND hwnd, int id, HWND control, UINT code) {
    if (code == BN_CLICKED) {
        runtimeOf(hwnd)->cardCommand(id);
        return;
    }
    FORWARD_WM_COMMAND(hwnd, id, control, code, DefWindowProcW);
}

// WM_DRAWITEM, read through messageData rather than its cracker: only a card of this board
// asks to be drawn, and another program may post this message with anything in it.
bool board_OnDrawItem(HWND hwnd, LPARAM lParam) {
    const auto* item = messageData<DRAWITEMSTRUCT>(lParam);
    if (item == nullptr || item->CtlType != ODT_BUTTON || IsWindow(item->hwndItem) == 0 ||
        GetParent(item->hwndItem) != hwnd ||
        static_cast<UINT>(GetWindowLongPtrW(item->hwndItem, GWLP_ID)) != item->CtlID) {
        return false;
    }
    try {
        runtimeOf(hwnd)->painter().drawCard(*item);
        return true;
    } catch (const std::exception&) {
        // A window that another program put on the board: not a card to draw.
        return false;
    }
}

LRESULT CALLBACK pictureBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Win32Runtime* runtime = runtimeOf(hwnd);
    if (runtime == nullptr) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
        HANDLE_MSG(hwnd, WM_ERASEBKGND, board_OnEraseBkgnd);
        HANDLE_MSG(hwnd, WM_NCPAINT, board_OnNCPaint);
        HANDLE_MSG(hwnd, WM_COMMAND, board_OnCommand);
    case WM_DRAWITEM:
        if (board_OnDrawItem(hwnd, lParam)) {
            return TRUE;
        }
        break;
    case kApplyLayout:
        runtime->layout().applyPosted();
        return 0;
    case kCardAction:
        runtime->cardAction(wParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The system's button, which the cards are.
WNDPROC g_buttonProc = nullptr;

LRESULT CALLBACK cardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETOBJECT) {
        LRESULT object = 0;
        if (Win32Runtime* runtime = runtimeOf(GetParent(hwnd));
            runtime != nullptr && runtime->access().cardObject(hwnd, wParam, lParam, object)) {
            return object;
        }
    }
    return CallWindowProcW(g_buttonProc, hwnd, message, wParam, lParam);
}

} // namespace

const wchar_t* cardClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kCardClass, &existing) == 0) {
        // A push button that takes every click as a click: the system's owner-drawn button
        // turns a second click soon after the first into a double-click notification, which
        // would lose clicks made quickly one after another (or queued during the pause).
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        if (GetClassInfoExW(nullptr, L"BUTTON", &windowClass) == 0) {
            throw Fault("The button class is missing");
        }
        windowClass.style &= ~static_cast<UINT>(CS_DBLCLKS);
        // And one that serves screen readers the program's own object of a card.
        g_buttonProc = windowClass.lpfnWndProc;
        windowClass.lpfnWndProc = cardProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kCardClass;
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw Fault("The card class cannot be registered");
        }
    }
    return kCardClass;
}

const wchar_t* pictureBoxClass(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, kPictureBoxClass, &existing) == 0) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = pictureBoxProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kPictureBoxClass;
        if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            throw Fault("The picture box class cannot be registered");
        }
    }
    return kPictureBoxClass;
}

} // namespace platform::win32
