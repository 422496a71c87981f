// What the Qt program tells a screen reader, read from the accessibility events that it raises
// on the real main window (offscreen): announcements, their order against the judgement
// pause, the focus after a deal, a pair and the end, the place of every card of both boards,
// arrow keys and a held Enter.
#include "window_fixture.h"

#include <vector>

using platform::qt::CardButton;

namespace {

struct Heard {
    QString text;
    // The caption that the card turned second showed when the text was announced.
    QString secondCaption;
};

std::vector<Heard>* heard = nullptr;
CardButton* watchedCard = nullptr;

// Qt raises the accessibility event ObjectShow for a widget as it shows; the offscreen
// platform has no accessibility bridge to pass it on, so the widgets' Show events stand for it.
class ShowRecorder : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (heard != nullptr && event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(watched);
            if (face != nullptr && face->role() == QAccessible::Notification) {
                heard->push_back({face->text(QAccessible::Name),
                                  watchedCard != nullptr && !watchedCard->isHidden()
                                      ? watchedCard->text()
                                      : QString()});
            }
        }
        return false;
    }
};

QStringList texts(const std::vector<Heard>& list) {
    QStringList result;
    for (const Heard& one : list) {
        result << one.text;
    }
    return result;
}

void pressKey(QWidget* target, Qt::Key key, bool autoRepeat, QEvent::Type type = QEvent::KeyPress) {
    QKeyEvent event(type, key, Qt::NoModifier,
                    key == Qt::Key_Return ? QStringLiteral("\r") : QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
}

} // namespace

class QtAccessibility : public QObject {
    Q_OBJECT

private slots:
    void init() {
        heard_.clear();
        heard = &heard_;
        watchedCard = nullptr;
        qApp->installEventFilter(&recorder_);
    }
    void cleanup() {
        qApp->removeEventFilter(&recorder_);
        heard = nullptr;
    }

    void picksAreSpokenBeforeTheirJudgement();
    void focusAfterDealPairAndEnd();
    void everyCardTellsItsPlace_data();
    void everyCardTellsItsPlace();
    void arrowKeysMoveByRowAndColumn();
    void heldEnterTurnsACardOnce();
    void aCardThatLeftOffersNoPressAndNoNumber();

private:
    static int numberOf(fixture::Window& window, CardButton* card);
    std::vector<Heard> heard_;
    ShowRecorder recorder_;
};

int QtAccessibility::numberOf(fixture::Window& window, CardButton* card) {
    for (std::int16_t index = 1; index <= 36; ++index) {
        if (window.form().runtime().cardWidget(index) == card) {
            return window.form().game().cardnumber(index);
        }
    }
    return -1;
}

void QtAccessibility::picksAreSpokenBeforeTheirJudgement() {
    fixture::Window window;
    E2E_STEP(window.deal(20));
    const QList<CardButton*> cards = window.cardsInReadingOrder();
    CardButton* first = cards[0];
    const int number = numberOf(window, first);
    CardButton* other = *std::find_if(cards.begin(), cards.end(), [&](CardButton* card) {
        return numberOf(window, card) != number;
    });
    CardButton* twin = *std::find_if(cards.begin() + 1, cards.end(), [&](CardButton* card) {
        return numberOf(window, card) == number;
    });

    // What the deal tells (the focused card's place) is said first.
    QTRY_COMPARE(window.form().runtime().lastAnnouncement(), QStringLiteral("row 1, column 1"));

    // A mismatch: the second number is told while its card still shows it, then the judgement.
    heard_.clear();
    watchedCard = other;
    first->click();
    other->click();
    E2E_STEP(window.waitUntilIdle());
    const QString a = QString::number(number), b = QString::number(numberOf(window, other));
    QCOMPARE(texts(heard_), (QStringList{a, b, QStringLiteral("No pair, %1 and %2").arg(a, b)}));
    QCOMPARE(heard_[1].secondCaption, b);
    QCOMPARE(heard_[2].secondCaption, QString());

    // The same card twice is told as such.
    heard_.clear();
    watchedCard = nullptr;
    first->click();
    first->click();
    E2E_STEP(window.waitUntilIdle());
    QCOMPARE(texts(heard_), (QStringList{a, a, QStringLiteral("No pair, the same card twice")}));

    // A pair.
    heard_.clear();
    watchedCard = twin;
    first->click();
    twin->click();
    E2E_STEP(window.waitUntilIdle());
    QCOMPARE(texts(heard_), (QStringList{a, a, QStringLiteral("Pair, %1 and %1").arg(a)}));
    QCOMPARE(heard_[1].secondCaption, a);

    // The announcer is heard, never seen.
    QAccessibleInterface* face = nullptr;
    for (auto* widget : window.form().findChildren<QWidget*>(QStringLiteral("announcer"))) {
        QCOMPARE(widget->size(), QSize(0, 0));
        face = QAccessible::queryAccessibleInterface(widget);
        QCOMPARE(face->role(), QAccessible::Notification);
    }
    QVERIFY(face != nullptr);
}

void QtAccessibility::focusAfterDealPairAndEnd() {
    fixture::Window window;
    E2E_STEP(window.deal(20));
    QList<CardButton*> cards = window.cardsInReadingOrder();
    QTRY_COMPARE(QApplication::focusWidget(), cards[0]);
    QTRY_COMPARE(window.form().runtime().lastAnnouncement(), QStringLiteral("row 1, column 1"));

    // Pairs taken in reading order of their first cards; after each the focus is on the card
    // after the second pick that still shows, and the screen reader hears where it is.
    while (!(cards = window.cardsInReadingOrder()).isEmpty()) {
        CardButton* first = cards[0];
        CardButton* twin = *std::find_if(cards.begin() + 1, cards.end(), [&](CardButton* card) {
            return numberOf(window, card) == numberOf(window, first);
        });
        const qsizetype after = cards.indexOf(twin) + 1;
        CardButton* expected =
            cards.size() == 2 ? nullptr : cards[after < cards.size() ? after : 1];
        if (expected == first) {
            expected = cards[1] == twin ? cards[2] : cards[1];
        }
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Space);
        twin->setFocus();
        QTest::keyClick(twin, Qt::Key_Space);
        E2E_STEP(window.waitUntilIdle());
        if (expected != nullptr) {
            QTRY_COMPARE(QApplication::focusWidget(), expected);
        }
    }
    QLabel* message = window.completeLabel();
    QVERIFY(message->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), message);
    QVERIFY(texts(heard_).contains(message->text()));
    QCOMPARE(message->focusPolicy(), Qt::NoFocus);
}

void QtAccessibility::everyCardTellsItsPlace_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("columns");
    QTest::newRow("20 cards, 4 rows of 5") << 20 << 5;
    QTest::newRow("36 cards, 6 rows of 6") << 36 << 6;
}

void QtAccessibility::everyCardTellsItsPlace() {
    QFETCH(int, size);
    QFETCH(int, columns);
    fixture::Window window;
    E2E_STEP(window.deal(size));
    const QList<CardButton*> cards = window.cardsInReadingOrder();
    QCOMPARE(cards.size(), size);
    QTRY_COMPARE(QApplication::focusWidget(), cards[0]);
    QTRY_COMPARE(window.form().runtime().lastAnnouncement(), QStringLiteral("row 1, column 1"));
    // Backwards from the last card, so that each card's place differs from the one told before.
    for (qsizetype i = cards.size() - 1; i >= 0; --i) {
        const QString place =
            QStringLiteral("row %1, column %2").arg(i / columns + 1).arg(i % columns + 1);
        cards[i]->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), cards[i]);
        QTRY_COMPARE(window.form().runtime().lastAnnouncement(), place);
    }
}

void QtAccessibility::arrowKeysMoveByRowAndColumn() {
    fixture::Window window;
    E2E_STEP(window.deal(20));
    const QList<CardButton*> cards = window.cardsInReadingOrder(); // 4 rows of 5
    QTRY_COMPARE(QApplication::focusWidget(), cards[0]);
    struct Step {
        Qt::Key key;
        int expected; // in reading order
    };
    const Step steps[] = {{Qt::Key_Left, 0},  {Qt::Key_Up, 0},     {Qt::Key_Right, 1},
                          {Qt::Key_Down, 6},  {Qt::Key_Down, 11},  {Qt::Key_Down, 16},
                          {Qt::Key_Down, 16}, {Qt::Key_Right, 17}, {Qt::Key_Up, 12},
                          {Qt::Key_Left, 11}};
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), cards[step.expected]);
    }
    QTRY_COMPARE(window.form().runtime().lastAnnouncement(), QStringLiteral("row 3, column 2"));
}

void QtAccessibility::heldEnterTurnsACardOnce() {
    fixture::Window window;
    E2E_STEP(window.deal(20));
    CardButton* card = window.cardsInReadingOrder()[0];
    card->setFocus();
    // The window system's auto-repeat: one press, then release and press pairs marked as
    // repeats, then the release; at a slow repeat rate that a user may choose, slower than a
    // button's animated click.
    pressKey(card, Qt::Key_Return, false);
    for (int repeat = 0; repeat < 6; ++repeat) {
        QTest::qWait(150);
        pressKey(card, Qt::Key_Return, true, QEvent::KeyRelease);
        pressKey(card, Qt::Key_Return, true);
    }
    pressKey(card, Qt::Key_Return, false, QEvent::KeyRelease);
    QTRY_COMPARE(window.form().game().clickcount, std::int16_t{1});
    QTest::qWait(300); // longer than the button's animated click, which ends the only turn
    QCOMPARE(window.form().game().clickcount, std::int16_t{1});
    QCOMPARE(card->text(), QString::number(numberOf(window, card)));
}

void QtAccessibility::aCardThatLeftOffersNoPressAndNoNumber() {
    fixture::Window window;
    E2E_STEP(window.deal(20));
    const QList<CardButton*> cards = window.cardsInReadingOrder();
    CardButton* first = cards[0];
    CardButton* twin = *std::find_if(cards.begin() + 1, cards.end(), [&](CardButton* card) {
        return numberOf(window, card) == numberOf(window, first);
    });
    CardButton* other = cards[1] == twin ? cards[2] : cards[1];
    first->click();
    twin->click();
    QTRY_VERIFY(first->isHidden() && twin->isHidden());
    QCOMPARE(first->text(), QString::number(numberOf(window, first))); // the caption stays
    const std::int16_t clicks = window.form().game().clickcount;
    for (CardButton* gone : {first, twin}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(gone);
        QVERIFY(face != nullptr && face->actionInterface() != nullptr);
        QCOMPARE(face->actionInterface()->actionNames(), QStringList{});
        QCOMPARE(face->text(QAccessible::Name), QString());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QTest::qWait(300); // longer than a button's animated click
    QCOMPARE(window.form().game().clickcount, clicks);
    // A card on the board offers its press and its face-down name.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(other);
    QVERIFY(shown->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    QCOMPARE(shown->text(QAccessible::Name), QStringLiteral("Face-down card"));
}

QTEST_MAIN(QtAccessibility)
#include "test_accessibility.moc"
