// A test page: the game on the browser's runtime services with one fault injected, chosen by
// the page address's fragment: "#trapped" faults as a card click starts its judgement pause
// (a handler with a trap), "#judged" as the judgement after a pause turns its first card face
// down (the click's trap too), "#untrapped" in the first update of the seconds label (a clock
// tick, which has none).
#include "platform/fault.h"
#include "window/design.h"
#include "window/web/frmmain.h"

#include <emscripten.h>
#include <memory>

// clang-format off
EM_JS(int, fault_page_mode, (), {
    const modes = {"#trapped": 1, "#untrapped": 2, "#judged": 3};
    return modes[location.hash] || 0;
});
// clang-format on

namespace {

class FaultyRuntime : public platform::web::WebRuntime {
public:
    FaultyRuntime()
        : WebRuntime(window::design::kTimerIntervalMs, window::design::kContrast),
          mode_(fault_page_mode()) {}

    void startPause(std::int32_t milliseconds) override {
        if (mode_ == 1) {
            throw platform::Fault("Injected fault in the pause");
        }
        judging_ = mode_ == 3;
        WebRuntime::startPause(milliseconds);
    }

    void setCaption(platform::Control control, const std::string& caption) override {
        if (mode_ == 2 && control == platform::lblsecond) {
            throw platform::Fault("Injected fault in the clock");
        }
        if (judging_ && control.kind == platform::ControlKind::Card && caption.empty()) {
            judging_ = false;
            throw platform::Fault("Injected fault in the judgement");
        }
        WebRuntime::setCaption(control, caption);
    }

private:
    int mode_;
    bool judging_ = false; // a pause was started; its judgement is still to fault
};

} // namespace

int main() {
    window::web::run(std::make_unique<FaultyRuntime>());
    return 0;
}
