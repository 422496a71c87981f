// What one judgement pause of the Qt program costs its thread: context switches and CPU time,
// with no screen reader and in the event loop that answers one, with no question asked. Offscreen;
// a benchmark figure, not a test.
//
//   pause_bench [PAUSES]
#include "window/qt/frmmain.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Runs the same 300 ms runtime sleep repeatedly in two modes of one window and prints the median
// cost of each mode. Readings of the thread's counters around each sleep become differences, and
// these are reduced to one line of medians. The plain mode has to be measured first, because the
// switch to answering is never taken back.
struct Cost {
    long switches = 0;
    double cpuMs = 0;
    double wallMs = 0;
};

Cost threadUsage() {
    rusage usage{};
    // RUSAGE_THREAD limits the counters to the calling thread, so work done by other threads of
    // the process is left out.
    getrusage(RUSAGE_THREAD, &usage);
    Cost cost;
    cost.switches = usage.ru_nvcsw + usage.ru_nivcsw;
    cost.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return cost;
}

std::vector<Cost> measure(window::qt::frmmain& window, int pauses) {
    std::vector<Cost> costs;
    for (int i = 0; i < pauses; ++i) {
        const Cost before = threadUsage();
        const auto started = std::chrono::steady_clock::now();
        window.runtime().sleep(300);
        const auto ended = std::chrono::steady_clock::now();
        const Cost after = threadUsage();
        costs.push_back({after.switches - before.switches, after.cpuMs - before.cpuMs,
                         std::chrono::duration<double, std::milli>(ended - started).count()});
    }
    return costs;
}

// Takes the vector by value because sorting reorders it, and print calls this three times on the
// same costs. It must not be empty. With 20 entries it picks index 10, the upper of the two middle
// values, without averaging.
template <typename Field> double median(std::vector<Cost> costs, Field field) {
    std::sort(costs.begin(), costs.end(),
              [&](const Cost& a, const Cost& b) { return a.*field < b.*field; });
    return static_cast<double>(costs[costs.size() / 2].*field);
}

void print(const char* what, const std::vector<Cost>& costs) {
    std::printf("%-34s switches %5.0f   CPU %6.2f ms   pause %6.1f ms   (medians of %zu)\n", what,
                median(costs, &Cost::switches), median(costs, &Cost::cpuMs),
                median(costs, &Cost::wallMs), costs.size());
}

} // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Text that is no number gives 0 from atoi and is raised to 1, which keeps median off an empty
    // vector.
    const int pauses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    window::qt::frmmain window;
    window.load();
    window.show();
    QApplication::processEvents();

    print("no screen reader (one sleep)", measure(window, pauses));
    window.runtime().setAnswerAlways(true);
    print("answering a reader, no question", measure(window, pauses));
    return 0;
}
