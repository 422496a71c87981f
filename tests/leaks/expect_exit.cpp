// Runs a program and checks how it ended: by its own exit with the expected status, not by a
// signal, no core dump, and with each expected text somewhere in its standard output.
//
//   expect_exit STATUS [TEXT...] -- PROGRAM [ARGS...]
//
// A sanitizer that finds an error ends a program with status 86 here, so that its report
// cannot pass for the program's own status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

void appendOption(const char* variable, const char* option) {
    const char* current = std::getenv(variable);
    std::string value = current != nullptr && *current != '\0' ? std::string(current) + ":" : "";
    value += option;
    setenv(variable, value.c_str(), 1);
}

} // namespace

int main(int argc, char* argv[]) {
    int program = 2;
    std::vector<std::string> texts;
    while (program < argc && std::strcmp(argv[program], "--") != 0) {
        texts.emplace_back(argv[program++]);
    }
    if (argc < 3 || program + 1 >= argc) {
        std::fprintf(stderr, "usage: %s STATUS [TEXT...] -- PROGRAM [ARGS...]\n", argv[0]);
        return 64;
    }
    ++program;
    const int expected = std::atoi(argv[1]);
    appendOption("ASAN_OPTIONS", "exitcode=86");
    appendOption("UBSAN_OPTIONS", "exitcode=86");
    appendOption("LSAN_OPTIONS", "exitcode=86");

    int output[2];
    if (pipe(output) != 0) {
        std::perror("pipe");
        return 70;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 70;
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execv(argv[program], argv + program);
        std::perror(argv[program]);
        _exit(127);
    }
    close(output[1]);
    std::string captured;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got > 0) {
            captured.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return 70;
        }
    }
    std::fputs(captured.c_str(), stdout);

    bool passed = true;
    if (WIFSIGNALED(status)) {
        std::printf("FAIL: ended by signal %d%s\n", WTERMSIG(status),
                    WCOREDUMP(status) ? " with a core dump" : "");
        passed = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
        std::printf("FAIL: exit status %d, expected %d\n", WEXITSTATUS(status), expected);
        passed = false;
    } else {
        std::printf("exit status %d as expected\n", expected);
    }
    for (const std::string& text : texts) {
        if (captured.find(text) == std::string::npos) {
            std::printf("FAIL: the output does not contain: %s\n", text.c_str());
            passed = false;
        }
    }
    return passed ? 0 : 1;
}
