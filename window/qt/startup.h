// The start-up of the Linux program: what it does before and right after its QApplication
// exists so that the first frame is on the screen sooner, and looks the same on every desktop.
// docs/performance.md has the measurements behind each step.
#pragma once

#include <thread>

namespace window::qt {

// Made at the top of main(), before the QApplication. Reads the font configuration on a thread
// of its own while the application connects to the window system, and leaves the desktop's
// platform theme out (the window's design fixes its colours and fonts).
class StartupPreparation {
public:
    StartupPreparation();
    ~StartupPreparation();
    StartupPreparation(const StartupPreparation&) = delete;
    StartupPreparation& operator=(const StartupPreparation&) = delete;

    // Once the QApplication exists. On X the window is built while the font configuration is
    // still being read; on Wayland, where the window's own title bar measures its font while
    // it is built, this waits for it.
    void applicationReady();
    // Waits until the font configuration has been read; before the window is shown, when the
    // toolkit first matches a font, so that it does not read the configuration a second time.
    void fontsReady();

private:
    std::thread fonts_;
};

// The application's window icon from the pixels that the program carries, in the sizes that a
// title bar or a task switcher asks for (no image file is decoded at start).
void setApplicationIcon();

} // namespace window::qt
