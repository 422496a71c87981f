// The main window on Win32: builds the design, owns the controls and the game, wires every event.
#pragma once

#include "game/game.h"
#include "platform/win32/win32runtime.h"
#include "window/events.h"
#include "window/narratedruntime.h"

#include <memory>

namespace window::win32 {

// Menu command ids.
enum MenuCommand : int { kTwin20 = 101, kTwin36 = 102, kExit1 = 103 };

class frmmain {
public:
    explicit frmmain(HINSTANCE instance);
    frmmain(const frmmain&) = delete;
    frmmain& operator=(const frmmain&) = delete;
    ~frmmain();

    // Raises the Load event. False when the load handler faulted; the program then ends.
    bool load();
    // Shows the window, centred on its screen.
    void show();
    // Runs the message loop until the window is gone; returns the program's exit status.
    int run();
    int exitCode() const { return events_->exitCode(); }

    HWND handle() const { return window_; }
    platform::win32::Win32Runtime& runtime() { return *runtime_; }
    // The services as the game uses them: the runtime's, narrated.
    NarratedRuntime& narrated() { return *narrated_; }
    game::Game& game() { return *game_; }
    EventWiring& events() { return *events_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own messages, as windowsx.h cracks them.
    BOOL onEraseBkgnd(HWND hwnd, HDC dc);
    HBRUSH onCtlColorStatic(HWND hwnd, HDC dc, HWND label, int type);
    void onCommand(HWND hwnd, int id, HWND control, UINT code);
    void onClose(HWND hwnd);
    void onDestroy(HWND hwnd);
    // WM_DPICHANGED: true when it was the system's, and the window follows the new DPI.
    bool onDpiChanged(WPARAM wParam, LPARAM lParam);
    // Follows the system's high-contrast setting and colours, drawing the window again when
    // its scheme changed.
    void followContrast();
    void buildMenu();
    void buildControls(HINSTANCE instance);
    // Sizes the window so that its client area is the design's at the window's DPI.
    void fitClientArea();
    void dispatch(Event event, std::int16_t index = 0);

    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    int dpi_ = 96;
    platform::win32::Controls controls_;
    // Declared first, so that the board it keeps outlives the runtime that reads it.
    std::unique_ptr<NarratedRuntime> narrated_;
    std::unique_ptr<platform::win32::Win32Runtime> runtime_;
    std::unique_ptr<game::Game> game_;
    std::unique_ptr<EventWiring> events_;
};

} // namespace window::win32
