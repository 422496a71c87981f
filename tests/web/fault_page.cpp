// A test page: the game on the browser's runtime services with one fault injected, chosen by
// the page address's fragment: "#trapped" faults in the judgement pause of a card click (a
// handler with a trap), "#untrapped" in the first update of the seconds label (a clock tick,
// which has none).
#include "platform/fault.h"
#include "window/design.h"
#include "window/web/frmmain.h"

#include <emscripten.h>
#include <memory>

// clang-format off
EM_JS(int, fault_page_mode, (), {
    return location.hash === '#trapped' ? 1 : location.hash === '#untrapped' ? 2 : 0;
});
// clang-format on

namespace {

class FaultyRuntime : public platform::web::WebRuntime {
public:
    FaultyRuntime()
        : WebRuntime(window::design::kTimerIntervalMs, window::design::kContrast),
          mode_(fault_page_mode()) {}

    void sleep(std::int32_t milliseconds) override {
        if (mode_ == 1) {
            throw platform::Fault("Injected fault in the pause");
        }
        WebRuntime::sleep(milliseconds);
    }

    void setCaption(platform::Control control, const std::string& caption) override {
        if (mode_ == 2 && control == platform::lblsecond) {
            throw platform::Fault("Injected fault in the clock");
        }
        WebRuntime::setCaption(control, caption);
    }

private:
    int mode_;
};

} // namespace

int main() {
    window::web::run(std::make_unique<FaultyRuntime>());
    return 0;
}
