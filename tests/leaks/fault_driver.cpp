// Faults on the real window, run as a process of its own so that its exit status can be
// checked from outside (see expect_exit.cpp):
//   untrapped  a clock tick meets a start time that is no time: the window shows the fault's
//              description in a box and ends the program with status 1
//   trapped    a click on a card that does not exist: one box, then the game goes on; Exit
//              ends the program with status 0
// Every box is written to standard output as "box: <text>" and closed as a player would.
#include "platform/qt/cardbutton.h"
#include "window/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const bool untrapped = argc == 2 && std::strcmp(argv[1], "untrapped") == 0;
    const bool trapped = argc == 2 && std::strcmp(argv[1], "trapped") == 0;
    if (!untrapped && !trapped) {
        std::fprintf(stderr, "usage: %s untrapped|trapped\n", argv[0]);
        return 64;
    }

    window::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    form.show();

    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            std::printf("box: %s\n", qPrintable(box->text()));
            std::fflush(stdout);
            box->accept();
        }
    });
    closer.start(20);

    form.findChild<QAction*>(QStringLiteral("twin20"))->trigger();
    QTimer::singleShot(50, [&] {
        if (untrapped) {
            // The timer runs since the deal; its next tick reads this.
            form.game().starttime = "garbage";
            return;
        }
        form.game().cmdnumber_Click(27);
        // The trap showed its box and the click ended; the game goes on.
        auto* card = form.findChild<platform::qt::CardButton*>(QStringLiteral("cmdnumber(1)"));
        if (form.exitCode() != 0 || card == nullptr) {
            std::printf("the game did not go on after the trapped fault\n");
            QCoreApplication::exit(2);
            return;
        }
        card->click();
        std::printf("card 1 shows \"%s\"\n", qPrintable(card->text()));
        form.findChild<QAction*>(QStringLiteral("exit1"))->trigger();
    });
    // Neither way should take long; if it does, end with a status that no check expects.
    QTimer::singleShot(30'000, [] {
        std::printf("timed out\n");
        QCoreApplication::exit(3);
    });

    const int status = QApplication::exec();
    std::printf("boxes: %d\n", boxes);
    return form.exitCode() != 0 ? form.exitCode() : status;
}
