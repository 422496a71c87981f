// What one judgement pause of the Qt program costs its thread: context switches and CPU time
// from a second pick's click until its judgement has run, the event loop running meanwhile.
// Offscreen; a benchmark figure, not a test.
//
//   pause_bench [PAUSES]
#include "platform/qt/cardbutton.h"
#include "window/qt/frmmain.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

struct Cost {
    long switches = 0;
    double cpuMs = 0;
    double wallMs = 0;
};

// The counters are running totals for the calling thread alone, so a cost is the difference of two
// readings and work on other threads is not in it.
Cost threadUsage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    Cost cost;
    cost.switches = usage.ru_nvcsw + usage.ru_nivcsw;
    // User and system time are added: 1 s and 250000 us make 1250 ms.
    cost.cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    return cost;
}

// Two cards of the board with different numbers.
std::pair<std::int16_t, std::int16_t> mismatch(const game::Game& game) {
    // A dealt board carries each number on exactly two cards, so the search ends at card 3 at the
    // latest. Before a deal all numbers are 0 and it would run into the subscript fault.
    std::int16_t other = 2;
    while (game.cardnumber(other) == game.cardnumber(1)) {
        ++other;
    }
    return {std::int16_t{1}, other};
}

// The picks never match, so no card leaves the board and every round can start from the same full
// one.
std::vector<Cost> measure(window::qt::frmmain& window, int pauses) {
    std::vector<Cost> costs;
    auto& runtime = window.runtime();
    for (int i = 0; i < pauses; ++i) {
        const auto [first, second] = mismatch(window.game());
        runtime.cardWidget(first)->click();
        // Handles what the first click left queued, so that its work is not counted in the pause.
        QApplication::processEvents();
        const Cost before = threadUsage();
        const auto started = std::chrono::steady_clock::now();
        runtime.cardWidget(second)->click();
        while (window.events().busy()) {
            // Sleeps until an event arrives; polling here would add its own CPU time to the
            // figure.
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const auto ended = std::chrono::steady_clock::now();
        const Cost after = threadUsage();
        costs.push_back({after.switches - before.switches, after.cpuMs - before.cpuMs,
                         std::chrono::duration<double, std::milli>(ended - started).count()});
    }
    return costs;
}

// Sorts its own copy. `costs` must not be empty; of 20 values it takes index 10, the upper middle
// one.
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
    // Qt reads this when the application object is constructed, so it must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Text that is no number gives 0 and is raised to 1, which keeps the medians defined.
    const int pauses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    window::qt::frmmain window;
    window.load();
    window.show();
    QApplication::processEvents();

    window.findChild<QAction*>(QStringLiteral("twin20"))->trigger();
    QApplication::processEvents();
    print("one pause, nothing asked", measure(window, pauses));
    return 0;
}
