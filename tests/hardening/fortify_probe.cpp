// Built with the project's flags, this program's libc calls into buffers of known size become
// the checking variants (__snprintf_chk, __memcpy_chk) when _FORTIFY_SOURCE is in force, so
// hardening-check can see the fortification here. The game itself gives it nothing to see:
// its only such calls come from the standard library's inline code (std::string copies,
// std::to_string), whose sizes are unknown at compile time and which stay unchecked.
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    char text[16];
    std::snprintf(text, sizeof text, "%d %s", argc, argc > 1 ? argv[1] : "");
    char copy[16];
    std::memcpy(copy, text, std::strlen(text) + 1);
    std::puts(copy);
    return 0;
}
