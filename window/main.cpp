// Starts the program: one window, its load handler, then the event loop.
#include "window/design.h"
#include "window/frmmain.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(window::design::kApplicationName.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(window::design::kVersion.data()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(window::design::kApplicationId.data()));
    // The sizes that a title bar or a task switcher asks of the window; larger ones come from
    // the theme icon of the desktop entry. Each size added is decoded at once and sent to the
    // window system before the first frame, and the two largest were a tenth of the start-up.
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/lumen-memory-game.png").arg(size));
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
