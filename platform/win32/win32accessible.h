// The program's own accessible objects, served to screen readers through WM_GETOBJECT: a card
// (its name follows its caption, its description is its place on the board) and an
// announcement (an alert whose name is what is to be said). oleacc, ole32 and oleaut32 are
// loaded when a screen reader first asks, not at start-up.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <unknwn.h>

struct IAccessible;

namespace platform::win32 {

// The system libraries that accessible objects need, loaded once.
class AccessibleLibraries {
public:
    AccessibleLibraries() = default;
    AccessibleLibraries(const AccessibleLibraries&) = delete;
    AccessibleLibraries& operator=(const AccessibleLibraries&) = delete;
    ~AccessibleLibraries();

    // True once COM runs on this thread and oleacc's functions are at hand.
    bool ready();

    // The standard object of `hwnd` (location, state, parent, navigation), or null.
    IAccessible* standardObject(HWND hwnd, LONG objectId);
    // The answer to WM_GETOBJECT for `object` (taking a reference of its own).
    LRESULT answer(WPARAM flags, IAccessible* object);

    // UI Automation notifications: where the system has them (Windows 10 1709 and later).
    bool raiseNotification(HWND window, const std::wstring& text);

private:
    bool tried_ = false;
    bool ready_ = false;
    bool comStarted_ = false;
    void(WINAPI* uninitialise_)() = nullptr;
    HRESULT(WINAPI* createStd_)(HWND, LONG, REFIID, void**) = nullptr;
    LRESULT(WINAPI* lresultFromObject_)(REFIID, WPARAM, IUnknown*) = nullptr;
    wchar_t*(WINAPI* sysAllocString_)(const wchar_t*) = nullptr;
    void(WINAPI* sysFreeString_)(wchar_t*) = nullptr;
    bool uiaTried_ = false;
    HRESULT(WINAPI* hostProvider_)(HWND, void**) = nullptr;
    HRESULT(WINAPI* raise_)(void*, int, int, wchar_t*, wchar_t*) = nullptr;
};

// What an accessible object reads from the runtime when it is asked.
struct AccessibleText {
    std::function<std::wstring()> name;
    std::function<std::wstring()> description; // may be empty
    LONG role = 0;
    // False once what the object stands for has gone (a card destroyed, its window kept for
    // another card): every call then fails with CO_E_OBJNOTCONNECTED. Empty: always there.
    std::function<bool()> connected;
    // The default action's name and the action itself (S_OK when it is taken, a failure when
    // the object cannot act now). Empty: the standard object's.
    std::wstring defaultAction;
    std::function<HRESULT()> act;
    // False while the object offers no default action (a card that has left the board): it
    // then names none, and the action fails with DISP_E_MEMBERNOTFOUND. Empty: always offered.
    std::function<bool()> acts;
};

// A COM object that answers name, role, description and default action itself and hands
// everything else to the window's standard object, while it is connected. Made with one
// reference.
IAccessible* makeAccessible(AccessibleLibraries& libraries, HWND hwnd, LONG objectId,
                            AccessibleText text);

} // namespace platform::win32
