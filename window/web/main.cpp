// The page's program: builds the window, runs its load handler, then answers the page's events.
#include "window/web/frmmain.h"

#include <emscripten.h>

namespace {

window::web::frmmain* form = nullptr;

} // namespace

// The page hands each queued event here, one at a time; a handler that waits returns to the
// page meanwhile and the page sends the next event only once it has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void lumen_raise(int event, int index) {
    if (form != nullptr) {
        form->dispatch(static_cast<window::Event>(event), index);
    }
}

int main() {
    static window::web::frmmain window;
    form = &window;
    window.load();
    return 0;
}
