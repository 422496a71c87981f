// Whole games played with mouse clicks on the cards, reading each number from the button.
#include "messageboxwatch.h"
#include "platform/qt/cardbutton.h"
#include "shownform.h"
#include "window/qt/frmmain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>

using platform::qt::CardButton;
using window::qt::frmmain;

namespace {

// Keeps the last caption that a button was painted with.
class PaintWatcher : public QObject {
public:
    // The target must not be null, as the filter is installed on it at once.
    explicit PaintWatcher(QWidget* target) : target_(target) { target->installEventFilter(this); }
    ~PaintWatcher() override {
        // The judgement may destroy the button while the watcher lives; the QPointer is then null
        // and there is nothing to detach from.
        if (target_) {
            target_->removeEventFilter(this);
        }
    }
    QString lastText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The filter runs before the button handles the paint, so this is the caption about to
            // be drawn. Empty captions are skipped, or the repaint of a card turned face down
            // would wipe out the number that was shown.
            const QString text = static_cast<QPushButton*>(watched)->text();
            if (!text.isEmpty()) {
                lastText = text;
            }
        }
        // Lets the event go on to the button, which still paints itself.
        return false;
    }

private:
    QPointer<QWidget> target_;
};

// A player with a perfect memory: turns unknown cards and takes every pair it has seen.
class Player {
public:
    Player(frmmain& form, int cards) : form_(form), cards_(cards) {}

    int clicks = 0;
    int mismatches = 0;

    // Each round takes a pair already seen, or turns an unseen card and then its remembered twin,
    // or else a second unseen card. A round removes two cards or adds one mismatch, which is what
    // the click count at the end of the test relies on.
    void playToTheEnd() {
        while (!board().empty()) {
            // A known pair is left over when the second pick of a mismatch matches an older card.
            // If card 1 showed 4, and later card 3 shows 9 and card 4 shows 4, the next round
            // takes cards 1 and 4.
            if (const auto pair = knownPair()) {
                click(pair->first);
                click(pair->second);
                continue;
            }
            const int first = unseen();
            const int number = click(first);
            // The click has already recorded the first card, so it must be left out here or it
            // would be found as its own twin.
            const auto twin = seenWith(number, first);
            if (twin) {
                click(*twin);
            } else {
                // Gives a different card from the first, which is now recorded as seen. The twin
                // has not been seen, so an unseen card is still on the board.
                const int second = unseen();
                const int other = click(second);
                // click() returns 0 when it could not read a number.
                QCOMPARE_NE(other, 0);
                if (other != number) {
                    ++mismatches;
                    // After the pause both are face down again.
                    QCOMPARE(card(first)->text(), QString());
                    QCOMPARE(card(second)->text(), QString());
                    QCOMPARE(card(first)->backColour(), QColor(216, 228, 248));
                }
            }
        }
    }

private:
    CardButton* card(int index) const {
        return form_.runtime().cardWidget(static_cast<std::int16_t>(index));
    }

    std::vector<int> board() const {
        std::vector<int> visible;
        for (int i = 1; i <= cards_; ++i) {
            // A card that was taken can be hidden or already destroyed, so both cases count as off
            // the board.
            if (card(i) != nullptr && card(i)->isVisible()) {
                visible.push_back(i);
            }
        }
        return visible;
    }

    // Clicks card `index` and returns the number that the button showed when it turned up.
    // A second pick is judged once its pause is over: its number is read from the card as it
    // was painted for the pause.
    int click(int index) {
        // The last pair's cards are destroyed by the judgement.
        const QPointer<CardButton> target = card(index);
        // Set up before the click, because the paint that shows the number can come while the
        // click or the pause is still running.
        PaintWatcher watcher(target);
        QTest::mouseClick(target, Qt::LeftButton);
        ++clicks;
        // QVERIFY contains a plain return, which does not compile in a function returning int,
        // hence the lambda. A failure is recorded but does not end click().
        [&] { QVERIFY(waitUntilIdle(form_)); }();
        QCoreApplication::processEvents();
        // A first pick is still face up, so its caption is read directly. A second pick has been
        // judged by now: its caption is empty or the button is gone, and the last painted text
        // supplies the number.
        const QString shown =
            target.isNull() || target->text().isEmpty() ? watcher.lastText : target->text();
        bool isNumber = false;
        const int number = shown.toInt(&isNumber);
        if (!isNumber) {
            return 0;
        }
        // Recorded for both picks, so the cards of a mismatch are remembered too.
        seen_[index] = number;
        return number;
    }

    int unseen() const {
        for (const int index : board()) {
            if (!seen_.contains(index)) {
                return index;
            }
        }
        // Reached when all cards on the board have been seen. The board must not be empty, which
        // holds while playToTheEnd is in a round.
        return board().front();
    }

    std::optional<int> seenWith(int number, int except) const {
        for (const int index : board()) {
            // contains() comes before at(), which throws for a card that has not been seen.
            if (index != except && seen_.contains(index) && seen_.at(index) == number) {
                return index;
            }
        }
        return std::nullopt;
    }

    std::optional<std::pair<int, int>> knownPair() const {
        for (const int index : board()) {
            if (seen_.contains(index)) {
                if (const auto twin = seenWith(seen_.at(index), index)) {
                    return std::make_pair(index, *twin);
                }
            }
        }
        return std::nullopt;
    }

    frmmain& form_;
    int cards_;
    std::map<int, int> seen_;
};

} // namespace

// Notes when a button was first painted showing a number, on a clock started with it.
class NumberPaintTimes : public QObject {
public:
    // Keeps a reference, so the clock must outlive this object and must have been started before
    // the first paint.
    explicit NumberPaintTimes(const QElapsedTimer& clock) : clock_(clock) {}
    std::map<QObject*, qint64> first;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            !static_cast<QPushButton*>(watched)->text().isEmpty()) {
            // try_emplace leaves an existing entry alone, so later repaints do not move the time.
            // The button is the key, which lets one filter serve several cards.
            first.try_emplace(watched, clock_.elapsed());
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

// Deals 20 cards; returns a card whose number differs from card 1's.
int dealWithMismatch(frmmain& form) {
    form.findChild<QAction*>(QStringLiteral("twin20"))->trigger();
    const game::Game& g = form.game();
    int other = 2;
    // Numbers come in pairs, so only one other card can equal card 1. The result is 2, or 3 when
    // card 2 is the twin.
    while (g.cardnumber(other) == g.cardnumber(1)) {
        ++other;
    }
    return other;
}

class PlayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageBoxWatch> boxes_;

private slots:
    // QTest calls init and cleanup around each test function and each data row, so every run gets
    // a watch of its own.
    void init() { boxes_ = std::make_unique<MessageBoxWatch>(); }
    void cleanup() { boxes_.reset(); }
    void judgementPauseShowsBothNumbersPainted() {
        frmmain form;
        QVERIFY(loadAndShow(form));
        const int second = dealWithMismatch(form);
        CardButton* cards[] = {form.runtime().cardWidget(1),
                               form.runtime().cardWidget(static_cast<std::int16_t>(second))};
        QElapsedTimer clock;
        clock.start();
        NumberPaintTimes painted(clock);
        for (CardButton* card : cards) {
            card->installEventFilter(&painted);
        }
        // Stays -1 until the pause ends, so a signal that never came can be told from an early
        // one.
        qint64 judged = -1;
        connect(&form.runtime(), &platform::qt::QtRuntime::pauseEnded, &form,
                [&] { judged = clock.elapsed(); });
        QTest::mouseClick(cards[0], Qt::LeftButton);
        QTest::mouseClick(cards[1], Qt::LeftButton);
        // The second click has returned while the pause is still running, so the pause does not
        // block the caller.
        QVERIFY(form.events().pausing());
        QVERIFY(waitUntilIdle(form));
        QVERIFY(judged >= 0);
        // A mismatch: both are face down again once the click has been handled.
        QCOMPARE(cards[0]->text(), QString());
        QCOMPARE(cards[1]->text(), QString());
        for (CardButton* card : cards) {
            // Checked before the lookups below, because operator[] would add a missing card with
            // time 0 and make the interval look longer than it was.
            QVERIFY2(painted.first.contains(card), "a pick was never painted with its number");
            card->removeEventFilter(&painted);
        }
        // Both numbers were painted before the pause began, and stayed for the whole pause.
        const qint64 bothShown = std::max(painted.first[cards[0]], painted.first[cards[1]]);
        QVERIFY2(
            judged - bothShown >= 300,
            qPrintable(QStringLiteral("both numbers showed for %1 ms").arg(judged - bothShown)));
    }

    // The pause is a state of the event loop: what arrives meanwhile (a menu command by a
    // screen reader, the window's close request) waits until the pick has been judged.
    void commandsDuringThePauseWaitForTheJudgement_data() {
        QTest::addColumn<bool>("closes");
        QTest::newRow("36 Twins") << false;
        QTest::newRow("close") << true;
    }
    void commandsDuringThePauseWaitForTheJudgement() {
        QFETCH(bool, closes);
        frmmain form;
        QVERIFY(loadAndShow(form));
        form.findChild<QAction*>(QStringLiteral("twin20"))->trigger();
        const game::Game& g = form.game();
        int twin = 2;
        // Looks for card 1's twin, so the judgement takes both cards off the board. That leaves a
        // trace which the checks after the pause can use.
        while (g.cardnumber(twin) != g.cardnumber(1)) {
            ++twin;
        }
        CardButton* first = form.runtime().cardWidget(1);
        CardButton* second = form.runtime().cardWidget(static_cast<std::int16_t>(twin));
        int cardsWhenRaised = -1;
        bool visibleWhenRaised = false;
        // Started before the clicks so that it comes due while the event loop is serving the
        // pause. The command is given from inside the callback, as a menu or the window system
        // would do it.
        QTimer::singleShot(50, &form, [&] {
            cardsWhenRaised = static_cast<int>(form.findChildren<CardButton*>().size());
            visibleWhenRaised = form.isVisible();
            if (closes) {
                form.close();
            } else {
                form.findChild<QAction*>(QStringLiteral("twin36"))->trigger();
            }
            // Checked straight after the command: the card count is unchanged and the window is
            // still open, so the command has been held back.
            QCOMPARE(static_cast<int>(form.findChildren<CardButton*>().size()), cardsWhenRaised);
            QVERIFY(form.isVisible());
        });
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(form.events().pausing());
        // Raised inside the pause: the 20 cards and the template.
        QTRY_COMPARE_WITH_TIMEOUT(cardsWhenRaised, 21, 10000);
        QVERIFY(visibleWhenRaised);
        QVERIFY(waitUntilIdle(form));
        if (closes) {
            QVERIFY(!form.isVisible());
            // isHidden() reports the card's own state, not that of the closed window around it. A
            // hidden card 1 therefore shows that the pair was judged and not dropped by the close.
            QCOMPARE(form.runtime().cardWidget(1)->isHidden(), true);
            return;
        }
        QCOMPARE(form.runtime().cardWidget(36) != nullptr, true);
        for (std::int16_t index = 1; index <= 36; ++index) {
            // Cards 1 and the twin were taken by the judgement. Finding all 36 visible shows that
            // the new deal came after it.
            QVERIFY2(!form.runtime().cardWidget(index)->isHidden(),
                     qPrintable(QString::number(index)));
            QCOMPARE(form.runtime().cardWidget(index)->text(), QString());
        }
        QVERIFY(form.isVisible());
    }

    // The window is live during the pause: the Game menu opens and its submenu too, while the
    // command chosen from it waits for the judgement.
    void aMenuOpensDuringThePauseAndItsCommandWaits() {
        frmmain form;
        QVERIFY(loadAndShow(form));
        // With a mismatch both cards stay on the board, so card 1 can be read during the pause.
        const int other = dealWithMismatch(form);
        const game::Game& g = form.game();
        auto* gameMenu = form.findChild<QMenu*>(QStringLiteral("game1"));
        auto* newGame = form.findChild<QMenu*>(QStringLiteral("newgame1"));
        QVERIFY(gameMenu != nullptr && newGame != nullptr);
        QTest::mouseClick(form.runtime().cardWidget(1), Qt::LeftButton);
        QTest::mouseClick(form.runtime().cardWidget(static_cast<std::int16_t>(other)),
                          Qt::LeftButton);
        QVERIFY(form.events().pausing());
        // popup() returns at once, whereas exec() would hold the test here until the menu closed.
        gameMenu->popup(form.mapToGlobal(QPoint(0, 0)));
        newGame->popup(gameMenu->geometry().topRight());
        QVERIFY(QTest::qWaitForWindowExposed(newGame));
        // The checks that follow mean something only if the pause outlasted the opening of both
        // menus.
        QVERIFY2(form.events().pausing(), "the menus opened only after the pause");
        newGame->actions().at(1)->trigger(); // 36 Twins
        // Still 20 cards and the template, so the command has not dealt a new board yet.
        QCOMPARE(form.findChildren<CardButton*>().size(), 21);
        QCOMPARE(form.runtime().cardWidget(1)->text(), QString::number(g.cardnumber(1)));
        QVERIFY(waitUntilIdle(form));
        QCOMPARE(form.game().clickcount, std::int16_t{0});
        for (std::int16_t index = 1; index <= 36; ++index) {
            QVERIFY2(form.runtime().cardWidget(index) != nullptr,
                     qPrintable(QString::number(index)));
            QCOMPARE(form.runtime().cardWidget(index)->text(), QString());
        }
        gameMenu->close();
        newGame->close();
    }

    void wholeGameEndsWithTheCompletionMessage_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("cards");
        QTest::newRow("20 Twins") << "twin20" << 20;
        QTest::newRow("36 Twins") << "twin36" << 36;
    }
    void wholeGameEndsWithTheCompletionMessage() {
        QFETCH(QString, item);
        QFETCH(int, cards);
        frmmain form;
        QVERIFY(loadAndShow(form));
        // Started before the deal, so the wall time covers the whole game and can serve as an
        // upper limit for the seconds in the message.
        QElapsedTimer wall;
        wall.start();
        form.findChild<QAction*>(item)->trigger();

        Player player(form, cards);
        player.playToTheEnd();
        const qint64 elapsed = wall.elapsed() / 1000;

        auto* message = form.findChild<QLabel*>(QStringLiteral("lblcompletemsg"));
        QVERIFY(message->isVisible());
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("pictureofwin"))->isHidden());
        const QRegularExpression pattern(QStringLiteral(
            "^You have completed the game in (\\d+) Seconds and (\\d+) Attempts\\.$"));
        const QRegularExpressionMatch match = pattern.match(message->text());
        QVERIFY2(match.hasMatch(), qPrintable(message->text()));
        QCOMPARE(match.captured(2).toInt(), player.clicks);
        // Each card is clicked once when its pair is taken, and each mismatch costs two more
        // clicks: 20 cards with 3 mismatches make 26.
        QCOMPARE(player.clicks, cards + 2 * player.mismatches);
        const int seconds = match.captured(1).toInt();
        // The division above drops the fraction, so 12.999 s becomes 12; the extra second still
        // admits a message that says 13.
        QVERIFY2(seconds >= 0 && seconds <= elapsed + 1, qPrintable(message->text()));
        QCOMPARE(message->pos(), QPoint(8, 133));
        QCOMPARE(message->palette().color(QPalette::Window), QColor(216, 228, 248));
        QVERIFY(!form.runtime().isTimerEnabled());
        // The cards go once control is back in the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the template button is left once the posted deletions have been carried out.
        QCOMPARE(form.findChildren<CardButton*>().size(), 1);
    }
};

QTEST_MAIN(PlayTest)
#include "test_play.moc"
