// A fault outside any trap on the real window, run as a process of its own so that its exit
// status can be checked from outside (see expect_exit.cpp):
//   untrapped  a clock tick meets a start time that is no time: the window shows the fault's
//              description in a box and ends the program with status 1
// Every box is written to standard output as "box: <text>" and closed as a player would.
#include "window/qt/frmmain.h"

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
    if (argc != 2 || std::strcmp(argv[1], "untrapped") != 0) {
        std::fprintf(stderr, "usage: %s untrapped\n", argv[0]);
        return 64;
    }

    window::qt::frmmain form;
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
        // The timer runs since the deal; its next tick reads this.
        form.game().starttime = "garbage";
    });
    // It should not take long; if it does, end with a status that no check expects.
    QTimer::singleShot(30'000, [] {
        std::printf("timed out\n");
        QCoreApplication::exit(3);
    });

    const int status = QApplication::exec();
    std::printf("boxes: %d\n", boxes);
    return form.exitCode() != 0 ? form.exitCode() : status;
}
