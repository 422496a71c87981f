// The page's program: the window on the browser's runtime services.
#include "window/design.h"
#include "window/web/frmmain.h"

#include <memory>

int main() {
    window::web::run(std::make_unique<platform::web::WebRuntime>(window::design::kTimerIntervalMs,
                                                                 window::design::kContrast));
    return 0;
}
