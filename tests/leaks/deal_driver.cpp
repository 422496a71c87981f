// Deals many boards on the real window and watches the memory of the process: every board's
// cards are destroyed by the next deal, so after the first thousand deals the resident set
// stays flat. Between the deals it plays a few whole games by clicking the card widgets.
//
//   deal_driver [--deals N] [--games G] [--every K] [--max-growth-kib L]
//
// Deals alternate in pairs (20, 20, 36, 36, ...), so half of them clear away a board of their
// own size and half the board of the other size. It prints the resident set size every K
// deals and fails when the last figure exceeds the one after the first K deals by more than
// L KiB (0: no limit, as under a sanitizer, whose allocator holds freed memory back).
#include "platform/qt/cardbutton.h"
#include "window/qt/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

long residentKiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Hands deleteLater'ed widgets to their destruction, as the event loop would.
void reap() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct Options {
    long deals = 10'000;
    int games = 3;
    long every = 1'000;
    long maxGrowthKiB = 2'048;
};

bool parse(int argc, char* argv[], Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--deals") == 0 && value > 0) {
            options.deals = value;
        } else if (std::strcmp(argv[i], "--games") == 0 && value >= 0) {
            options.games = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--every") == 0 && value > 0) {
            options.every = value;
        } else if (std::strcmp(argv[i], "--max-growth-kib") == 0 && value >= 0) {
            options.maxGrowthKiB = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

class Driver {
public:
    explicit Driver(window::qt::frmmain& form) : form_(form) {
        twin20_ = form.findChild<QAction*>(QStringLiteral("twin20"));
        twin36_ = form.findChild<QAction*>(QStringLiteral("twin36"));
        // No box is expected; one that comes anyway is recorded and closed.
        connect();
    }

    bool ready() const { return twin20_ != nullptr && twin36_ != nullptr; }
    int failures() const { return failures_; }

    void fail(const std::string& text) {
        ++failures_;
        std::printf("FAIL: %s\n", text.c_str());
    }

    void deal(int cards) {
        (cards == 20 ? twin20_ : twin36_)->trigger();
        reap();
        // The board in play and the hidden template are the only cards left.
        const auto alive = form_.findChildren<platform::qt::CardButton*>().size();
        if (alive != cards + 1) {
            fail(std::to_string(alive) + " card widgets alive after a deal of " +
                 std::to_string(cards));
        }
    }

    // Plays a whole game with perfect picks; card k and card k + N/2 carry the same number.
    void play(int cards) {
        deal(cards);
        for (int k = 1; k <= cards / 2; ++k) {
            click(k);
            click(k + cards / 2);
        }
        reap();
        const auto* message = form_.findChild<QLabel*>(QStringLiteral("lblcompletemsg"));
        const QRegularExpression completed(
            QStringLiteral("^You have completed the game in \\d+ Seconds and %1 Attempts\\.$")
                .arg(cards));
        if (message == nullptr || message->isHidden() ||
            !completed.match(message->text()).hasMatch()) {
            fail("no completion after a game of " + std::to_string(cards) + ": " +
                 (message != nullptr ? message->text().toStdString() : std::string("no label")));
        }
        if (form_.findChildren<platform::qt::CardButton*>().size() != 1) {
            fail("cards left after a completed game");
        }
    }

private:
    void connect() {
        boxes_.setInterval(50);
        QObject::connect(&boxes_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                fail("unexpected box: " + box->text().toStdString());
                box->accept();
            }
        });
        boxes_.start();
    }

    void click(int index) {
        auto* card =
            form_.findChild<platform::qt::CardButton*>(QStringLiteral("cmdnumber(%1)").arg(index));
        if (card == nullptr || card->isHidden()) {
            fail("card " + std::to_string(index) + " is not on the board");
            return;
        }
        card->click();
        // A second pick is judged once its pause is over.
        while (form_.events().busy()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    window::qt::frmmain& form_;
    QAction* twin20_ = nullptr;
    QAction* twin36_ = nullptr;
    QTimer boxes_;
    int failures_ = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--deals N] [--games G] [--every K] [--max-growth-kib L]\n",
                     argv[0]);
        return 64;
    }

    int status = 0;
    {
        window::qt::frmmain form;
        if (!form.load()) {
            return form.exitCode();
        }
        form.show();
        reap();
        Driver driver(form);
        if (!driver.ready()) {
            std::printf("FAIL: the menu commands twin20 and twin36 were not found\n");
            return 1;
        }

        for (int g = 0; g < options.games; ++g) {
            driver.play(g % 2 == 0 ? 20 : 36);
        }
        std::printf("games %d played, rss %ld KiB\n", options.games, residentKiB());

        long baseline = 0;
        long last = 0;
        for (long d = 1; d <= options.deals; ++d) {
            driver.deal((d - 1) / 2 % 2 == 0 ? 20 : 36);
            if (d % options.every == 0 || d == options.deals) {
                last = residentKiB();
                if (baseline == 0) {
                    baseline = last;
                }
                std::printf("deals %ld rss %ld KiB\n", d, last);
                std::fflush(stdout);
            }
        }
        const long growth = last - baseline;
        std::printf("growth after the first %ld deals: %ld KiB\n", options.every, growth);
        if (options.maxGrowthKiB > 0 && growth > options.maxGrowthKiB) {
            driver.fail("the resident set grew by " + std::to_string(growth) + " KiB, more than " +
                        std::to_string(options.maxGrowthKiB));
        }
        status = driver.failures() == 0 ? 0 : 1;
        form.findChild<QAction*>(QStringLiteral("exit1"))->trigger();
        reap();
    }
    std::printf("%s\n", status == 0 ? "deal driver passed" : "deal driver FAILED");
    return status;
}
