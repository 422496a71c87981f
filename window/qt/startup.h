// The start-up of the Linux program: what it does before and right after its QApplication
// exists so that the first frame is on the screen sooner, and looks the same on every desktop.
// docs/performance.md has the measurements behind each step.
#pragma once

#include <QStringList>
#include <pthread.h>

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

    // Once the QApplication exists, before the window is built. Hides Qt's plugin folders while
    // the window is built (see windowBuilt()). On Wayland, where the window's own title bar
    // measures its font while it is built, waits for the font configuration; on X the window
    // is built while it is still being read.
    void applicationReady();
    // Once the window is built, before it is shown: shows Qt the plugin folders again, and
    // waits until the font configuration has been read (Qt matches the first font when the
    // window is shown; it would otherwise read the configuration a second time).
    void windowBuilt();
    // Waits until the font configuration has been read.
    void fontsReady();

private:
    pthread_t fonts_{};
    bool reading_ = false;
    QStringList pluginFolders_;
    bool foldersHidden_ = false;
};

// The application's window icon from the pixels that the program carries, in the sizes that a
// title bar or a task switcher asks for (no image file is decoded at start).
void setApplicationIcon();

} // namespace window::qt
