// Runs the whole program and ends it one way, so that a test can check the exit status:
//   exit       choose Game > Exit with a board in play
//   close      close the window as the close box does
#include "window/qt/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumen Memory Game"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s exit|close\n", argv[0]);
        return 64;
    }
    const char* how = argv[1];
    if (std::strcmp(how, "exit") != 0 && std::strcmp(how, "close") != 0) {
        std::fprintf(stderr, "usage: %s exit|close\n", argv[0]);
        return 64;
    }
    window::qt::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    form.show();
    form.findChild<QAction*>(QStringLiteral("twin36"))->trigger();

    QTimer boxes;
    int shown = 0;
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++shown;
            std::printf("box: %s\n", qPrintable(box->text()));
            box->accept();
        }
    });
    boxes.start(20);

    QTimer::singleShot(100, [&] {
        if (std::strcmp(how, "exit") == 0) {
            form.findChild<QAction*>(QStringLiteral("exit1"))->trigger();
        } else {
            form.close();
        }
    });
    const int status = QApplication::exec();
    const int result = form.exitCode() != 0 ? form.exitCode() : status;
    std::printf("boxes: %d\n", shown);
    return result;
}
