// The start-up steps of the Linux program (see startup.h).
#include "window/qt/startup.h"

#include "window/qt/iconpixels.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstddef>
#include <fontconfig/fontconfig.h>
#include <sched.h>

namespace window::qt {

namespace {

void* readFontConfiguration(void* /*unused*/) {
    FcInit();
    return nullptr;
}

// Starts the thread that reads the font configuration, on any core but the one the main thread
// runs on. A new thread is put on its parent's core and runs there first, the parent waiting,
// however many cores are idle, until the scheduler moves one of them: the whole reading would
// be done on the main thread's core while the QApplication constructor waits for it, as long as
// reading it in turn. With one core only, it is left to the scheduler. False when no thread
// could be started (the toolkit then reads the configuration itself).
bool startFontThread(pthread_t& thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    cpu_set_t others;
    CPU_ZERO(&others);
    const int current = sched_getcpu();
    const auto here = static_cast<std::size_t>(current);
    if (current >= 0 && sched_getaffinity(0, sizeof others, &others) == 0 &&
        CPU_ISSET(here, &others) && CPU_COUNT(&others) > 1) {
        CPU_CLR(here, &others);
        pthread_attr_setaffinity_np(&attributes, sizeof others, &others);
    }
    bool started = pthread_create(&thread, &attributes, readFontConfiguration, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        // Without the choice of cores, should that be what failed.
        started = pthread_create(&thread, nullptr, readFontConfiguration, nullptr) == 0;
    }
    return started;
}

// A KDE Plasma session, as Qt's own KDE theme recognises one.
bool onKdeDesktop() {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
               .split(QLatin1Char(':'))
               .contains(QLatin1String("KDE"), Qt::CaseInsensitive) &&
           qEnvironmentVariableIsSet("KDE_SESSION_VERSION");
}

} // namespace

StartupPreparation::StartupPreparation() {
    // The window is drawn in the fixed colours and fonts of its design, whatever the desktop,
    // unless the desktop asks for high contrast. A desktop's platform theme would otherwise
    // only change the menu's font and size (GTK's on GNOME, where loading it costs more than
    // the rest of the start-up, and whose palette never says high contrast); without it the
    // window is the same on every desktop. On KDE the theme is the one way that a high-contrast
    // colour scheme reaches the program (Qt's own KDE theme reads it from kdeglobals), and
    // cheap to load: there the program takes it.
    QGuiApplication::setDesktopSettingsAware(onKdeDesktop());
    // Reading the font configuration (some 70 XML files) is the longest single step of the
    // start-up, and the QApplication constructor mostly waits for the X server meanwhile.
    reading_ = startFontThread(fonts_);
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
    if (reading_) {
        pthread_join(fonts_, nullptr);
        reading_ = false;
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
