// The structure that a window message points to, where it can be read: another program may
// post or send a message that the system sends with a pointer (WM_DPICHANGED, WM_DRAWITEM...)
// with anything in it, null or an address of its own that means nothing here.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

// Whether `size` bytes at `address` are committed memory of this process that may be read.
inline bool readable(const void* address, std::size_t size) {
    if (address == nullptr) {
        return false;
    }
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(address, &region, sizeof region) == 0 || region.State != MEM_COMMIT) {
        return false;
    }
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if ((region.Protect & kReadable) == 0 || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
        return false;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const auto end = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
    return begin <= end && size <= end - begin;
}

// The structure at a message's lParam, or null where none can be read there.
template <typename Structure> const Structure* messageData(LPARAM lParam) {
    const auto* data = reinterpret_cast<const Structure*>(lParam);
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(Structure) != 0 ||
        !readable(data, sizeof(Structure))) {
        return nullptr;
    }
    return data;
}

} // namespace platform::win32
