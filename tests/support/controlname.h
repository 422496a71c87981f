// The name of a control as the window's design names it, for test logs and failure messages.
#pragma once

#include "platform/runtime.h"

#include <string>

namespace testing_support {

inline std::string controlName(platform::Control control) {
    switch (control.kind) {
    case platform::ControlKind::Window:
        return "frmmain";
    case platform::ControlKind::PictureBox:
        return "pictureofwin";
    case platform::ControlKind::CompleteLabel:
        return "lblcompletemsg";
    case platform::ControlKind::SecondsLabel:
        return "lblsecond";
    case platform::ControlKind::Card:
        break;
    }
    return "cmdnumber(" + std::to_string(control.index) + ")";
}

} // namespace testing_support
