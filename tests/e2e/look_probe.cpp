// The program's window started two ways, so that a test can hold the start-up's steps against
// Qt's own start-up as the program had it before them:
//   look_probe as-before|tuned window|menu|fault
//     as-before  Qt's defaults: the desktop's platform theme, the icon decoded from its PNGs
//     tuned      the program's start-up steps (window/qt/startup.h)
//     window     the first frame; menu: Game > New Game open; fault: a fault's message box
//   It prints "ready" once the window is shown, and "shown" once the menu or the box is.
#include "window/design.h"
#include "window/qt/frmmain.h"
#include "window/qt/startup.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>

int main(int argc, char* argv[]) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    const std::string_view scene = argc == 3 ? argv[2] : "";
    if ((mode != "as-before" && mode != "tuned") ||
        (scene != "window" && scene != "menu" && scene != "fault")) {
        std::fprintf(stderr, "usage: %s as-before|tuned window|menu|fault\n", argv[0]);
        return 64;
    }
    std::unique_ptr<window::qt::StartupPreparation> preparation;
    if (mode == "tuned") {
        preparation = std::make_unique<window::qt::StartupPreparation>();
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(window::design::kApplicationName.data()));
    QApplication::setApplicationVersion(QString::fromUtf8(window::design::kVersion.data()));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(window::design::kApplicationId.data()));
    if (preparation) {
        window::qt::setApplicationIcon();
        preparation->applicationReady();
    } else {
        QIcon icon;
        QDirIterator sizes(QStringLiteral(":/icons/hicolor"), {QStringLiteral("*.png")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (sizes.hasNext()) {
            icon.addFile(sizes.next());
        }
        QApplication::setWindowIcon(icon);
    }

    window::qt::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    if (preparation) {
        preparation->windowBuilt();
    }
    form.show();
    // The menu or the box is opened once the window stands where it stays: framed by the
    // window manager and centred on the screen, where it places itself when its frame is
    // known (a box opened before that is centred over the window's first place). Without a
    // window manager that never comes; the scene opens after the wait's ceiling then.
    // "shown" on the standard output tells the test that the scene is complete (the submenu
    // or the box is on the screen), so that a screen which holds still before then, as on a
    // busy machine, is not taken for the scene.
    QTimer shown;
    const auto reportShown = [&shown](std::function<bool()> complete) {
        QObject::connect(&shown, &QTimer::timeout, &shown, [&shown, complete] {
            if (complete()) {
                shown.stop();
                std::printf("shown\n");
                std::fflush(stdout);
            }
        });
        shown.start(20);
    };
    QTimer placed;
    QElapsedTimer waited;
    waited.start();
    const auto standsInPlace = [&form] {
        const QRect frame = form.frameGeometry();
        const QScreen* screen = form.screen();
        const QPoint offset = frame.center() - screen->geometry().center();
        return frame != form.geometry() && std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    };
    QObject::connect(&placed, &QTimer::timeout, &form, [&] {
        if (!standsInPlace() && waited.elapsed() < 30000) {
            return;
        }
        placed.stop();
        if (scene == "menu") {
            auto* game = form.findChild<QMenu*>(QStringLiteral("game1"));
            auto* newGame = form.findChild<QMenu*>(QStringLiteral("newgame1"));
            form.findChild<QMenuBar*>()->setActiveAction(game->menuAction());
            QTimer::singleShot(200, game,
                               [game, newGame] { game->setActiveAction(newGame->menuAction()); });
            reportShown([newGame] { return newGame->isVisible(); });
        } else if (scene == "fault") {
            // The box runs its own event loop, in which the report's timer fires.
            reportShown([] {
                const QWidget* box = QApplication::activeModalWidget();
                return box != nullptr && box->isVisible();
            });
            form.runtime().messageBox("Overflow");
        }
    });
    placed.start(20);
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
