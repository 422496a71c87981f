// Keyboard and accessibility of the Win32 runtime services: Tab between the cards, Enter on a
// card, and the names that screen readers are given.
#include "platform/win32/win32runtime.h"

#include "platform/fault.h"
#include "platform/win32/win32internal.h"

#include <algorithm>
#include <cstdint>
#include <oleacc.h>
#include <vector>

namespace platform::win32 {

using detail::systemFunction;

namespace {

const wchar_t kFaceDownName[] = L"Face-down card";
// The bit of a key message's lParam that says the key was down before: an auto-repeat.
constexpr std::uint32_t kKeyWasDown = 1U << 30;


} // namespace

IAccPropServices* Win32Runtime::accessibility() {
    // Screen readers: the names of the cards, from the first card made on. COM and its library
    // are loaded then, not at start-up, which they would slow down for nothing on screen.
    // Without the service the cards keep their captions as their names.
    if (!accessibilityTried_) {
        accessibilityTried_ = true;
        HMODULE com = LoadLibraryW(L"ole32.dll");
        const auto initialise = systemFunction<HRESULT(WINAPI*)(LPVOID, DWORD)>(com, "CoInitializeEx");
        const auto create = systemFunction<HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*)>(
            com, "CoCreateInstance");
        uninitialise_ = systemFunction<void(WINAPI*)()>(com, "CoUninitialize");
        if (initialise == nullptr || create == nullptr || uninitialise_ == nullptr) {
            return nullptr;
        }
        comStarted_ = SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED));
        void* services = nullptr;
        if (SUCCEEDED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IAccPropServices, &services))) {
            accessibility_ = static_cast<IAccPropServices*>(services);
        }
    }
    return accessibility_;
}

void Win32Runtime::nameForScreenReaders(HWND card, const std::wstring& caption) {
    if (accessibility() == nullptr) {
        return;
    }
    const std::wstring name = accessibleName(caption);
    accessibility_->SetHwndPropStr(card, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                   PROPID_ACC_NAME, name.c_str());
}

std::wstring Win32Runtime::accessibleName(const std::wstring& caption) {
    return caption.empty() ? std::wstring(kFaceDownName) : caption;
}

bool Win32Runtime::handleCardKey(const MSG& message) {
    if (message.message != WM_KEYDOWN) {
        return false;
    }
    if (message.wParam == VK_RETURN) {
        HWND focused = GetFocus();
        for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
            if (cards_.exists(index) && cards_.get(index) == focused) {
                // A held key repeats its key-down (bit 30: the key was already down); a held
                // Enter is one click, as a held Space is, not a stream of clicks.
                if ((static_cast<std::uint32_t>(message.lParam) & kKeyWasDown) == 0) {
                    SendMessageW(focused, BM_CLICK, 0, 0);
                }
                return true;
            }
        }
        return false;
    }
    if (message.wParam != VK_TAB) {
        return false;
    }
    std::vector<HWND> shown;
    for (std::int16_t index = 1; index <= cards_.kLast; ++index) {
        HWND card = cards_.get(index);
        if (card != nullptr && IsWindowVisible(card) != 0) {
            shown.push_back(card);
        }
    }
    if (shown.empty()) {
        return true;
    }
    // Reading order: row by row from the top, each row from the left.
    std::sort(shown.begin(), shown.end(), [this](HWND first, HWND second) {
        const Look& a = entries_.at(first).look;
        const Look& b = entries_.at(second).look;
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    const bool backwards = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const auto current = std::find(shown.begin(), shown.end(), GetFocus());
    std::size_t next = 0;
    if (current == shown.end()) {
        next = backwards ? shown.size() - 1 : 0;
    } else {
        const auto at = static_cast<std::size_t>(current - shown.begin());
        next = backwards ? (at + shown.size() - 1) % shown.size() : (at + 1) % shown.size();
    }
    SetFocus(shown[next]);
    return true;
}

} // namespace platform::win32
