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

    // Waits until the font configuration has been read; before the first widget is built, so
    // that the toolkit does not read it a second time.
    void fontsReady();

private:
    std::thread fonts_;
};

// The application's window icon from the pixels that the program carries, in the sizes that a
// title bar or a task switcher asks for (no image file is decoded at start).
void setApplicationIcon();

} // namespace window::qt
