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
