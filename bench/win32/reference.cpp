// The reference for the Windows benchmark: a bare Win32 window with the game's menu and client
// size, in the game's colour, whose menu commands do nothing but Exit.
#include "platform/twips.h"
#include "window/design.h"

#include <windows.h>

#include <string>

namespace {

// Opens one centred window of fixed size with a nested menu and pumps messages until it is
// destroyed. The Exit command and the close button both end in WM_DESTROY, which posts the quit
// message that stops the loop in wWinMain and supplies the exit code.
enum Command : UINT { kTwin20 = 1, kTwin36, kExit };

std::wstring wide(std::string_view text) {
    // Copies each char into one wchar_t without decoding, so the text has to be plain ASCII.
    return std::wstring(text.begin(), text.end());
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kExit) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const COLORREF colour = RGB(216, 228, 248);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = CreateSolidBrush(colour);
    windowClass.lpszClassName = L"LumenBenchReference";
    RegisterClassW(&windowClass);

    HMENU newGame = CreatePopupMenu();
    AppendMenuW(newGame, MF_STRING, kTwin20, wide(window::design::kTwin20).c_str());
    AppendMenuW(newGame, MF_STRING, kTwin36, wide(window::design::kTwin36).c_str());
    HMENU game = CreatePopupMenu();
    // With MF_POPUP the id argument carries the submenu's handle. An attached menu belongs to its
    // parent, and the bar to the window, so destroying the window frees them all.
    AppendMenuW(game, MF_POPUP, reinterpret_cast<UINT_PTR>(newGame),
                wide(window::design::kNewGameMenu).c_str());
    AppendMenuW(game, MF_STRING, kExit, wide(window::design::kExit).c_str());
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(game),
                wide(window::design::kGameMenu).c_str());

    // Without WS_THICKFRAME the user cannot drag the borders, so the client area keeps its size.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, platform::twipsToPixels(window::design::kClientWidth),
               platform::twipsToPixels(window::design::kClientHeight)};
    // Grows the client rectangle outwards by borders, caption and, through TRUE, one menu row.
    // Left and top turn negative, so the size is a difference: a 400 px client with 8 px borders
    // spans -8 to 408, giving 416.
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Reference window", style,
                                  (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                  nullptr, bar, instance, nullptr);
    if (window == nullptr) {
        return 1;
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    // GetMessageW returns 0 for the quit message and -1 on an error; testing for > 0 ends the loop
    // on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
