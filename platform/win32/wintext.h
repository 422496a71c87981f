// Text between the game's UTF-8 strings and the UTF-16 of the Win32 W functions.
#pragma once

#include "platform/fault.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// Both conversions call the API twice, first to measure and then to fill a string of that length,
// and throw a Fault if measuring yields nothing; windowText instead trims its buffer to what was
// copied.
inline std::wstring widen(std::string_view text) {
    // The API returns 0 for a zero size, which the check below would take for bad UTF-8.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        throw Fault("The text is not valid UTF-8");
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

// With flags 0 an unpaired surrogate becomes U+FFFD rather than a fault, so such text does not
// survive a round trip.
inline std::string narrow(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        throw Fault("The text cannot be written as UTF-8");
    }
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
    return result;
}

// The text of a window, as GetWindowTextW gives it.
inline std::wstring windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One extra place for the terminator that GetWindowTextW writes: "12 Seconds" needs 11.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    // Drops the terminator, and any excess where the reported length was an overestimate.
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

} // namespace platform::win32
