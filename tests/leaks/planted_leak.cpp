// A leak planted on purpose, for the check that the sanitizer run's suppressions hide only
// the memory of other people's libraries: the program shows the real window, loses a timer
// and a list of card numbers that it allocated itself, and must be reported.
#include "window/qt/frmmain.h"

#include <QApplication>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Both blocks are allocated through Qt and the C++ library, which a too broad suppression
// (of Qt or libstdc++ as a whole) would hide.
__attribute__((noinline)) void plantLeak() {
    auto* lost = new QTimer;
    lost->setObjectName(QStringLiteral("planted"));
    auto* numbers = new std::vector<std::int16_t>(36, 1);
    std::printf("planted %p %zu\n", static_cast<void*>(lost), numbers->size());
    lost = nullptr;
    numbers = nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    {
        window::qt::frmmain form;
        if (!form.load()) {
            return form.exitCode();
        }
        form.show();
        QApplication::processEvents();
    }
    plantLeak();
    return 0;
}
