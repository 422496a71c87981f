// Keyboard play on the offscreen platform: keys go to the window as the window system
// delivers them, and the player reads cards only as a screen reader would.
#include "window_fixture.h"

#include <QPointer>
#include <QRegularExpression>
#include <map>

namespace {

using platform::qt::CardButton;

// Reads the name through Qt's accessibility interface, not from the button, so the tests see what
// assistive software is given. Without an interface the result is a null string, which toInt
// rejects as a number.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// Null covers two cases: nothing has the focus, or the focus is on a widget that is not a card.
CardButton* focusedCard() {
    return qobject_cast<CardButton*>(QApplication::focusWidget());
}

// Accepts null because failure messages are built from focusedCard(), which may find no card. The
// position is relative to the card's parent.
QString describe(const QWidget* card) {
    return card == nullptr ? QStringLiteral("no card")
                           : QStringLiteral("the card at (%1, %2)").arg(card->x()).arg(card->y());
}

// A key pressed and released on the active window.
void press(fixture::Window& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The target is the native window, not a widget, so Qt's own dispatch picks the receiver. A
    // key reaches a card only if that card really holds the focus. The window must have its native
    // handle by now.
    QTest::keyClick(window.form().windowHandle(), key, modifiers);
}

} // namespace

// Each test slot builds its own window, so no game state passes from one test or data row to the
// next. moveFocusTo stays out of the slots section because QTest would otherwise take it for a
// test.
class KeyboardPlay : public QObject {
    Q_OBJECT

private slots:
    void focusMovesInReadingOrder_data();
    void focusMovesInReadingOrder();
    void keysTurnTheFocusedCard_data();
    void keysTurnTheFocusedCard();
    void wholeGameByKeys();

private:
    // Moves the focus to `target` with Tab or Shift+Tab, one card of reading order a press.
    void moveFocusTo(fixture::Window& window, CardButton* target);
};

void KeyboardPlay::focusMovesInReadingOrder_data() {
    QTest::addColumn<QList<int>>("deals");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The expected change of index in reading order for one press: 1 forward, -1 back.
    QTest::addColumn<int>("step");

    const QList<int> board20{20};
    const QList<int> board36{36};
    // Boards are dealt from left to right and the checks apply to the last, so this row ends with
    // 20 cards on the table.
    const QList<int> board20After36{36, 20};
    QTest::newRow("20 cards, Tab") << board20 << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
    QTest::newRow("20 cards, Shift+Tab")
        << board20 << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << -1;
    // Window systems may report Shift+Tab as a Backtab key of its own, so both forms have to move
    // the focus back.
    QTest::newRow("20 cards, Backtab")
        << board20 << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("36 cards, Tab") << board36 << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
    QTest::newRow("36 cards, Shift+Tab")
        << board36 << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << -1;
    // The cards of a new board take the places of the old ones in the focus chain.
    QTest::newRow("20 cards after 36, Tab")
        << board20After36 << int(Qt::Key_Tab) << int(Qt::NoModifier) << 1;
    QTest::newRow("20 cards after 36, Shift+Tab")
        << board20After36 << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << -1;
}

void KeyboardPlay::focusMovesInReadingOrder() {
    QFETCH(QList<int>, deals);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, step);

    fixture::Window window;
    // A check that fails inside a constructor can only record the failure, so the test has to ask
    // for it and stop by itself.
    if (QTest::currentTestFailed()) {
        return;
    }
    for (int cards : deals) {
        E2E_STEP(window.deal(cards));
    }
    const int size = deals.last();
    const QList<CardButton*> order = window.cardsInReadingOrder();
    QCOMPARE(order.size(), size);
    for (int position = 0; position < size; ++position) {
        // Ties each list index to a place on the screen. The focus checks below can then treat
        // index arithmetic as movement across the board.
        QCOMPARE(order[position]->pos(), fixture::expectedCells(size)[position]);
    }

    // A deal puts the focus on the first card of the new board.
    QTRY_VERIFY2(focusedCard() == order.first(),
                 qPrintable("after the deal the focus is on " + describe(focusedCard())));

    // Once round the board and one further: the last step goes round to where it began.
    int at = 0;
    // The bound is inclusive: 20 cards get 21 presses. Going forward, press 20 returns to index 0
    // and press 21 reaches index 1.
    for (int pressed = 0; pressed <= size; ++pressed) {
        press(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Adding size keeps the dividend from going negative, as % would then give a negative
        // index. With 20 cards, a step back from 0 gives (0 - 1 + 20) % 20 = 19, and a step
        // forward from 19 gives 40 % 20 = 0.
        at = (at + step + size) % size;
        CardButton* focused = focusedCard();
        QVERIFY2(focused == order[at],
                 qPrintable(QStringLiteral("press %1 focused %2, expected %3")
                                .arg(pressed + 1)
                                .arg(describe(focused), describe(order[at]))));
        QVERIFY(focused->hasFocus());
        QCOMPARE(focused->geometry(), QRect(fixture::expectedCells(size)[at], fixture::kCardSize));
    }
}

// Return and the keypad's Enter are separate key codes in Qt, so each needs its own row.
void KeyboardPlay::keysTurnTheFocusedCard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
}

void KeyboardPlay::keysTurnTheFocusedCard() {
    QFETCH(int, key);
    fixture::Window window;
    if (QTest::currentTestFailed()) {
        return;
    }
    E2E_STEP(window.deal(20));
    const QList<CardButton*> order = window.cardsInReadingOrder();
    // Any card but the first will do; index 7 makes the focus travel before the key is pressed, so
    // the test cannot pass by turning the card focused by the deal.
    CardButton* target = order[7];
    E2E_STEP(moveFocusTo(window, target));

    press(window, Qt::Key(key));
    // The card may turn only after the key press has returned, so the name is polled instead of
    // read once.
    QTRY_VERIFY_WITH_TIMEOUT(accessibleName(target) != fixture::kFaceDownName, 5000);
    const QString name = accessibleName(target);
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // Twenty cards make ten pairs, hence numbers from 1 to 10.
    QVERIFY2(isNumber && number >= 1 && number <= 10, qPrintable("a turned card is named " + name));
    QCOMPARE(target->text(), name);
    QCOMPARE(target->backColour(), window.cardColour(platform::Surface::RevealedCard));
    // One key press must count as one click. A key handled both on press and on release would show
    // up here as 2.
    QCOMPARE(window.form().game().clickcount, std::int16_t{1});
    for (CardButton* other : order) {
        if (other != target) {
            QCOMPARE(accessibleName(other), fixture::kFaceDownName);
        }
    }
    QVERIFY(target->hasFocus());
}

// Walks by index and never round the ends: from index 3 to 7 it presses Tab four times, from 7 to
// 3 Shift+Tab four times. A failed check only returns from here, so callers have to look for the
// failure before they go on.
void KeyboardPlay::moveFocusTo(fixture::Window& window, CardButton* target) {
    const QList<CardButton*> order = window.cardsInReadingOrder();
    if (focusedCard() == nullptr) {
        press(window, Qt::Key_Tab);
        QVERIFY2(focusedCard() == order.first(),
                 qPrintable("the first Tab focused " + describe(focusedCard())));
    }
    // For a card off the board indexOf would give -1, and the walk would run back past the first
    // card.
    QVERIFY(order.contains(target));
    while (focusedCard() != target) {
        const qsizetype here = order.indexOf(focusedCard());
        // The index is used for order[here + 1] or order[here - 1] below, so it has to be a real
        // one.
        QVERIFY2(here >= 0,
                 qPrintable(describe(focusedCard()) + " has the focus but is not on the board"));
        const qsizetype there = order.indexOf(target);
        const bool forward = there > here;
        press(window, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        // Stays within the list: going forward, here + 1 is at most there; going back, here - 1 is
        // at least there.
        CardButton* expected = order[here + (forward ? 1 : -1)];
        QVERIFY2(focusedCard() == expected,
                 qPrintable(QStringLiteral("%1 moved the focus from %2 to %3, expected %4")
                                .arg(forward ? "Tab" : "Shift+Tab", describe(order[here]),
                                     describe(focusedCard()), describe(expected))));
        QVERIFY(expected->hasFocus());
    }
}

void KeyboardPlay::wholeGameByKeys() {
    fixture::Window window;
    if (QTest::currentTestFailed()) {
        return;
    }
    E2E_STEP(window.deal(20));

    // Entries of cards that have left the board stay in the map. They do no harm, because lookups
    // start from the cards still on the board.
    std::map<CardButton*, int> known; // what the player has read
    int turns = 0;
    int pairs = 0;

    // Turns the focused card with Space or Enter, by turns; returns once the game took it.
    auto turn = [&](CardButton* card) {
        E2E_STEP(moveFocusTo(window, card));
        // Taken before the key press, so that a rise of exactly one can be put down to this press.
        const std::int16_t before = window.form().game().clickcount;
        // A move is two turns, so the first pick of a move gets Space and the second gets Return.
        press(window, turns % 2 == 0 ? Qt::Key_Space : Qt::Key_Return);
        ++turns;
        QTRY_COMPARE_WITH_TIMEOUT(window.form().game().clickcount, std::int16_t(before + 1), 5000);
    };

    while (true) {
        const QList<CardButton*> order = window.cardsInReadingOrder();
        if (order.isEmpty()) {
            break;
        }
        CardButton* first = nullptr;
        // The first pick is a card not read before and is then recorded, so each round adds one
        // card to the map and 20 cards need at most 20 rounds.
        for (CardButton* card : order) {
            if (known.count(card) == 0) {
                first = card;
                break;
            }
        }
        QVERIFY2(first != nullptr, "every card left on the board is known, yet no pair was taken");

        E2E_STEP(turn(first));
        const QString name = accessibleName(first);
        bool isNumber = false;
        const int number = name.toInt(&isNumber);
        QVERIFY2(isNumber, qPrintable("a turned card is named " + name));
        known[first] = number;

        CardButton* second = nullptr;
        // Searches only the cards on the board for one read earlier with the same number; the card
        // just turned is left out, since it would match itself.
        for (CardButton* card : order) {
            if (card != first && known.count(card) != 0 && known[card] == number) {
                second = card;
            }
        }
        const bool partnerKnown = second != nullptr;
        // Runs only when no partner is known. It takes the first other unread card, which may
        // still turn out to be the partner.
        for (qsizetype i = 0; second == nullptr && i < order.size(); ++i) {
            if (order[i] != first && known.count(order[i]) == 0) {
                second = order[i];
            }
        }
        QVERIFY2(second != nullptr,
                 qPrintable(QStringLiteral("card %1 has no partner left").arg(number)));

        // Kept from before the judgement, because the place of the second card is needed later to
        // work out where the focus goes, and by then the pair has left the list.
        const QList<CardButton*> before = window.cardsInReadingOrder();
        // The last pair of a game destroys its cards.
        const QPointer<CardButton> firstAlive(first);
        const QPointer<CardButton> secondAlive(second);
        E2E_STEP(turn(second));
        // Space returns after the judgement; Enter clicks a moment later. Either way the first
        // card ends face down or off the board.
        QTRY_VERIFY_WITH_TIMEOUT(
            firstAlive.isNull() || !first->isVisible() || accessibleName(first) != name, 5000);
        // isNull() comes first so that the raw pointer is not followed once the card has been
        // destroyed.
        const bool paired = firstAlive.isNull() || !first->isVisible();
        if (!paired) {
            QCOMPARE(accessibleName(first), fixture::kFaceDownName);
        }
        // Both cards must share one fate: the second is visible exactly when the two were no pair.
        QCOMPARE(!secondAlive.isNull() && second->isVisible(), !paired);
        if (partnerKnown) {
            QVERIFY2(paired,
                     qPrintable(QStringLiteral("two cards reading %1 were no pair").arg(number)));
        }
        if (!paired) {
            QCOMPARE(accessibleName(second), fixture::kFaceDownName);
            QCOMPARE(first->backColour(), window.cardColour(platform::Surface::FaceDownCard));
            QCOMPARE(second->backColour(), window.cardColour(platform::Surface::FaceDownCard));
            QVERIFY(second->hasFocus());
            // The second card's number is not recorded after a mismatch, so that card can still be
            // chosen as a first pick later.
            continue;
        }
        ++pairs;
        known[second] = number;
        const QList<CardButton*> after = window.cardsInReadingOrder();
        if (after.isEmpty()) {
            break;
        }
        // The focus goes on to the card that followed the second one, skipping the pair.
        CardButton* focused = focusedCard();
        QVERIFY2(focused != nullptr && after.contains(focused),
                 qPrintable("after a pair left, " + describe(focused) + " has the focus"));
        QVERIFY(focused->hasFocus());
        // Steps on from the second card, going round at the end, until it meets a card still on
        // the board. With six cards, the second at index 5 and the first at 0, it tries 0, finds
        // it gone and settles on 1. The loop ends because after is not empty here.
        qsizetype next = before.indexOf(second);
        do {
            next = (next + 1) % before.size();
        } while (!after.contains(before[next]));
        QVERIFY2(focused == before[next],
                 qPrintable("after a pair left, " + describe(focused) +
                            " has the focus, expected " + describe(before[next])));
    }

    QCOMPARE(pairs, 10);
    QVERIFY(window.completeLabel()->isVisible());
    QVERIFY(!window.picture()->isVisible());
    const QRegularExpression message(
        QStringLiteral("^You have completed the game in (\\d+) Seconds and (\\d+) Attempts\\.$"));
    const QRegularExpressionMatch match = message.match(window.completeLabel()->text());
    QVERIFY2(match.hasMatch(), qPrintable(window.completeLabel()->text()));
    // Attempts are single turns, not pairs of turns, so the number in the message must equal the
    // key presses that turned cards.
    QCOMPARE(match.captured(2).toInt(), turns);
    // The result must reach a screen reader with the same words as are on the screen.
    QCOMPARE(accessibleName(window.completeLabel()), window.completeLabel()->text());
}

QTEST_MAIN(KeyboardPlay)
#include "test_keyboard_play.moc"
