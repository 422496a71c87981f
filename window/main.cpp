// Starts the program: one window, its load handler, then the event loop.
#include "window/design.h"
#include "window/frmmain.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

#include <string_view>

namespace {

// On a Wayland desktop that also runs XWayland, the window goes to X. Qt's Wayland platform
// sends what the window paints only when the event loop runs again, so the second card of a
// pick would not show during the judgement pause; the X server shows each paint at once, and
// the desktop's X window manager frames the window from its hints (close box only, fixed size).
// Without an X server Qt falls back to Wayland, where frmmain draws its own title bar. A platform
// that the user names (QT_QPA_PLATFORM, -platform) is left alone. True when the choice was made
// here.
bool preferXWayland(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") {
            return false;
        }
    }
    return qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

} // namespace

int main(int argc, char* argv[]) {
    const bool chosen = preferXWayland(argc, argv);
    QApplication application(argc, argv);
    if (chosen) {
        qunsetenv("QT_QPA_PLATFORM");
    }
    QApplication::setApplicationName(QString::fromUtf8(window::design::kApplicationName.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(window::design::kVersion.data()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(window::design::kApplicationId.data()));
    // Every size that the program carries (window/CMakeLists.txt chooses them).
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons/hicolor"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    QApplication::setWindowIcon(icon);

    window::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    form.show();
    const int status = QApplication::exec();
    return form.exitCode() != 0 ? form.exitCode() : status;
}
