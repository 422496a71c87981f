// Raises the main window's Load event and shows it, as the program does at start.
#pragma once

#include "window/qt/frmmain.h"

#include <QTest>

inline bool loadAndShow(window::qt::frmmain& form) {
    if (!form.load()) {
        return false;
    }
    form.show();
    return QTest::qWaitForWindowExposed(&form);
}

// Waits until no handler runs and no judgement is pending: a second pick has been judged and
// what waited behind it has run.
inline bool waitUntilIdle(const window::qt::frmmain& form) {
    return QTest::qWaitFor([&] { return !form.events().busy(); }, 10000);
}
