// The start-up steps of the Linux program (see startup.h).
#include "window/qt/startup.h"

#include "window/qt/iconpixels.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace window::qt {

StartupPreparation::StartupPreparation() {
    // The window is drawn in the fixed colours and fonts of its design, whatever the desktop.
    // A desktop's platform theme would only change the menu's font and size (GTK's on GNOME,
    // where loading it costs more than the rest of the start-up); without it the window is
    // the same on every desktop.
    QGuiApplication::setDesktopSettingsAware(false);
    // Reading the font configuration (some 70 XML files) is the longest single step of the
    // start-up, and the QApplication constructor mostly waits for the X server meanwhile.
    try {
        fonts_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the toolkit reads the configuration itself when it needs the first font.
    }
}

StartupPreparation::~StartupPreparation() {
    fontsReady();
}

void StartupPreparation::applicationReady() {
    // The platform plugin and the input method are loaded by now, and the window system's
    // plugins (Wayland's shell and decorations) load when the window is shown. While the window
    // is built, the only plugins that Qt would look for are the image formats: the menu bar's
    // extension button reads its icon, a PNG in Qt's own resources, and Qt loads every image
    // plugin (gif, ico, jpeg) to ask whether one of them reads PNG before its built-in reader
    // does.
    pluginFolders_ = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    foldersHidden_ = true;
    // The window's own title bar on Wayland measures its font while it is built.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        fontsReady();
    }
}

void StartupPreparation::windowBuilt() {
    if (foldersHidden_) {
        QCoreApplication::setLibraryPaths(pluginFolders_);
        foldersHidden_ = false;
    }
    fontsReady();
}

void StartupPreparation::fontsReady() {
    if (fonts_.joinable()) {
        fonts_.join();
    }
}

void setApplicationIcon() {
    QIcon icon;
    for (const IconPixels& size : kIconPixels) {
        const QImage image(reinterpret_cast<const uchar*>(size.pixels), size.width, size.height,
                           size.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    QApplication::setWindowIcon(icon);
}

} // namespace window::qt
