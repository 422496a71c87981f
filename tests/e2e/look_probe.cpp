// The program's window started two ways, so that a test can hold the start-up's steps against
// Qt's own start-up as the program had it before them:
//   look_probe as-before|tuned window|menu|fault
//     as-before  Qt's defaults: the desktop's platform theme, the icon decoded from its PNGs
//     tuned      the program's start-up steps (window/qt/startup.h)
//     window     the first frame; menu: Game > New Game open; fault: a fault's message box
#include "window/design.h"
#include "window/qt/frmmain.h"
#include "window/qt/startup.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string_view>

int main(int argc, char* argv[]) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    const std::string_view scene = argc == 3 ? argv[2] : "";
    if ((mode != "as-before" && mode != "tuned") || (scene != "window" && scene != "menu" && scene != "fault")) {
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
        QDirIterator sizes(QStringLiteral(":/icons/hicolor"), {QStringLiteral("*.png")}, QDir::Files,
                           QDirIterator::Subdirectories);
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
    QTimer::singleShot(300, &form, [&form, scene] {
        if (scene == "menu") {
            auto* game = form.findChild<QMenu*>(QStringLiteral("game1"));
            auto* newGame = form.findChild<QMenu*>(QStringLiteral("newgame1"));
            form.findChild<QMenuBar*>()->setActiveAction(game->menuAction());
            QTimer::singleShot(200, game, [game, newGame] { game->setActiveAction(newGame->menuAction()); });
        } else if (scene == "fault") {
            form.runtime().messageBox("Overflow");
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();
}
