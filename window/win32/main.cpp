// Starts the Windows program: one window, its load handler, then the message loop.
#include "window/win32/frmmain.h"

#include <exception>
#include <string>

// Returns the message loop's status, or the form's own exit code when loading fails; a standard
// exception becomes a message box and status 1.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int status = 1;
    try {
        window::win32::frmmain form(instance);
        if (form.load()) {
            form.show();
            status = form.run();
        } else {
            status = form.exitCode();
        }
    } catch (const std::exception& fault) {
        // The -1 makes the count include the terminating null, so "abc" gives 4; on failure it is
        // 0 and the text stays empty.
        const int length = MultiByteToWideChar(CP_UTF8, 0, fault.what(), -1, nullptr, 0);
        std::wstring text(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, fault.what(), -1, text.data(), length);
        MessageBoxW(nullptr, text.c_str(), nullptr, MB_OK);
        status = 1;
    }
    return status;
}
