// Starts the program: one window, its load handler, then the event loop.
#include "window/design.h"
#include "window/qt/frmmain.h"
#include "window/qt/startup.h"

#include <QApplication>

#include <string_view>

namespace {

// On a Wayland desktop the window is a native Wayland client: it draws its own title bar (the
// whole title, the close box only), has the fixed size and the application id, and is crisp at
// any scale, where an X window through XWayland gets the compositor's frame and is scaled up.
// When the Wayland platform is missing or no compositor answers, Qt falls back to X. A platform
// that the user names (QT_QPA_PLATFORM, -platform) is left alone. True when the choice was made
// here.
bool preferWayland(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") {
            return false;
        }
    }
    return qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

} // namespace

int main(int argc, char* argv[]) {
    // Start-up steps that shorten the way to the first frame (window/qt/startup.h).
    window::qt::StartupPreparation preparation;

    const bool chosen = preferWayland(argc, argv);
    QApplication application(argc, argv);
    if (chosen) {
        qunsetenv("QT_QPA_PLATFORM");
    }
    QApplication::setApplicationName(QString::fromUtf8(window::design::kApplicationName.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(window::design::kVersion.data()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(window::design::kApplicationId.data()));
    window::qt::setApplicationIcon();
    preparation.applicationReady();

    window::qt::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    preparation.windowBuilt();
    form.show();
    const int status = QApplication::exec();
    return form.exitCode() != 0 ? form.exitCode() : status;
}
