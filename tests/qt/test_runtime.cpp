// The Qt runtime services: the runtime contract on the offscreen platform, and what only Qt's
// widgets show (widgets deleted, accessible names, the palette, the tick schedule).
#include "platform/fault.h"
#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "platform/qt/qtruntime.h"
#include "runtime_contract.h"
#include "window/design.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <memory>

namespace {

using contract::Place;
using platform::Control;
using platform::ControlKind;
using platform::Fault;
using platform::kFalse;
using platform::kTrue;
using platform::qt::CardButton;
using platform::qt::PictureBox;
using platform::qt::QtRuntime;

// The window's controls as the design places them, shown on the offscreen screen.
struct Window {
    QWidget top;
    QWidget* client = new QWidget(&top);
    PictureBox* picture = new PictureBox(client);
    CardButton* model = new CardButton(picture->interior());
    QLabel* complete = new QLabel(client);
    QLabel* seconds = new QLabel(client);
    QtRuntime rt{platform::qt::Controls{.window = &top,
                                        .clientArea = client,
                                        .picture = picture,
                                        .cardTemplate = model,
                                        .completeLabel = complete,
                                        .secondsLabel = seconds,
                                        .timerIntervalMs = 10}};

    Window() {
        // A palette whose system colours differ from each other and from black.
        QPalette palette = top.palette();
        // With distinct colours, a mix-up of the two roles, or a fall back to black, shows up in a
        // comparison.
        palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(4, 5, 6));
        top.setPalette(palette);
        picture->setGeometry(8, 33, 400, 353);
        model->setGeometry(8, 8, 57, 49);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(16);
        font.setBold(true);
        model->setFont(font);
        model->setBackColour(platform::qt::toQColor(window::design::kInactiveTitleText, palette));
        // The template itself is not part of the board; the tests make the cards they need with
        // createCard and show them with setVisible.
        model->hide();
    }
};

// Packs red into the lowest byte, then green, then blue: QColor(1, 2, 3) becomes 0x030201.
std::uint32_t rgbOf(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) |
           static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

class QtAdapter {
public:
    // The window must be up before a card's visibility or a click on it means anything.
    QtAdapter() { w_.top.show(); }

    platform::Runtime& rt() { return w_.rt; }
    platform::Services& services() { return w_.rt; }
    void settle() { QCoreApplication::processEvents(); }

    Place place(Control control) {
        // Geometry is relative to the parent: the picture's interior for a card, the client area
        // for a label.
        const QRect g = widget(control)->geometry();
        return {g.left(), g.top(), g.width(), g.height()};
    }
    Place templatePlace() {
        const QRect g = w_.model->geometry();
        return {g.left(), g.top(), g.width(), g.height()};
    }
    bool inPictureBox(std::int16_t index) {
        return w_.rt.cardWidget(index)->parentWidget() == w_.picture->interior();
    }
    // A card keeps its back colour itself, while the other controls show theirs through the Window
    // role of the palette.
    std::uint32_t shownColour(Control control) {
        if (control.kind == ControlKind::Card) {
            return rgbOf(w_.rt.cardWidget(control.index)->backColour());
        }
        return rgbOf(widget(control)->palette().color(QPalette::Window));
    }
    std::uint32_t templateColour() { return rgbOf(w_.model->backColour()); }
    // Reads the expected value from the control's own palette, so it follows the colours set up in
    // Window.
    std::uint32_t systemColour(Control control, platform::SystemColour colour) {
        const QPalette palette = widget(control)->palette();
        return rgbOf(colour == platform::SystemColour::ButtonText
                         ? palette.color(QPalette::ButtonText)
                         : palette.color(QPalette::Inactive, QPalette::WindowText));
    }

    contract::CardFont cardFont(std::int16_t index) {
        const QFont font = w_.rt.cardWidget(index)->font();
        // pixelSize is -1 for a font sized in points, so a card that lost the template's pixel
        // size would be noticed.
        return {font.family().toStdString(), font.pixelSize(), font.bold()};
    }
    void onCardClick(std::function<void(std::int16_t)> handler) {
        // Drops the earlier handler first, otherwise both would run on each click. Before the
        // first call the connection is empty and disconnecting it does nothing.
        QObject::disconnect(clicks_);
        clicks_ = QObject::connect(&w_.rt, &QtRuntime::cardClicked, &w_.rt, std::move(handler));
    }
    void click(std::int16_t index) { QTest::mouseClick(w_.rt.cardWidget(index), Qt::LeftButton); }
    void onTick(std::function<void()> handler) {
        QObject::disconnect(ticks_);
        ticks_ = QObject::connect(&w_.rt, &QtRuntime::timerTicked, &w_.rt, std::move(handler));
    }
    // Keeps the event loop running while it waits, which timers need in order to fire. Gives false
    // if the condition is still unmet after limitMs milliseconds.
    bool pumpUntil(const std::function<bool()>& done, int limitMs) {
        return QTest::qWaitFor(done, limitMs);
    }

private:
    // The widget that shows a control: the window's colour is its client area's.
    QWidget* widget(Control control) {
        switch (control.kind) {
        case ControlKind::Window:
            return w_.client;
        case ControlKind::PictureBox:
            return w_.picture;
        case ControlKind::CompleteLabel:
            return w_.complete;
        case ControlKind::SecondsLabel:
            return w_.seconds;
        case ControlKind::Card:
            break;
        }
        // Only cards get here; they are looked up by index on each call, because a card can be
        // destroyed and created anew.
        return w_.rt.cardWidget(control.index);
    }

    Window w_;
    QMetaObject::Connection clicks_;
    QMetaObject::Connection ticks_;
};

} // namespace

namespace contract {
// Typed suites have to be instantiated in the namespace that defines them, hence the block around
// these two lines.
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, RuntimeContract, QtAdapter);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, ScreenRuntimeContract, QtAdapter);
} // namespace contract

namespace {

TEST(QtRuntime, aCardsAccessibleNameIsItsCaptionOrFaceDown) {
    Window w;
    w.rt.createCard(3);
    const Control card = w.rt.card(3);
    w.rt.setVisible(card, kTrue);
    w.rt.setCaption(card, "7");
    CardButton* widget = w.rt.cardWidget(3);
    EXPECT_EQ(widget->accessibleName(), QStringLiteral("7"));
    // An empty caption is what a face-down card has. It would leave a screen reader with nothing
    // to say, so the name switches to words.
    w.rt.setCaption(card, "");
    EXPECT_EQ(widget->accessibleName(), QStringLiteral("Face-down card"));
}

TEST(QtRuntime, systemColoursComeFromThePalette) {
    QPalette palette;
    palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(4, 5, 6));
    EXPECT_EQ(platform::qt::toQColor(static_cast<platform::Colour>(0x80000012U), palette),
              QColor(1, 2, 3));
    EXPECT_EQ(platform::qt::toQColor(static_cast<platform::Colour>(0x80000013U), palette),
              QColor(4, 5, 6));
    // A system colour without a counterpart in the palette must raise a Fault instead of quietly
    // becoming some default colour.
    EXPECT_THROW(platform::qt::toQColor(static_cast<platform::Colour>(0x80000063U), palette),
                 Fault);
}

TEST(QtRuntime, labelsShowTheirText) {
    Window w;
    w.rt.setCaption(platform::lblsecond, "12 Seconds");
    EXPECT_EQ(w.seconds->text(), QStringLiteral("12 Seconds"));
    // The caption of the window goes to the title of the top widget, and the space at its end must
    // survive.
    w.rt.setCaption(platform::frmmain, "A title ");
    EXPECT_EQ(w.top.windowTitle(), QStringLiteral("A title "));
}

TEST(QtRuntime, aDestroyedCardsWidgetGoesAtOnce) {
    Window w;
    w.rt.createCard(9);
    QPointer<CardButton> widget = w.rt.cardWidget(9);
    w.rt.destroyCard(9);
    // No events are handled between the two calls, so the widget must have been deleted directly
    // and not merely scheduled for deletion.
    EXPECT_TRUE(widget.isNull());
}

TEST(QtRuntime, aCardDestroyedByItsOwnClickGoesWhenTheClickIsOver) {
    Window w;
    w.top.show();
    w.rt.createCard(4);
    w.rt.setVisible(w.rt.card(4), kTrue);
    QPointer<CardButton> widget = w.rt.cardWidget(4);
    bool aliveInHandler = false;
    // Destroys the card while its own click is still on the call stack. Deleting the widget there
    // would leave the button's code running on a dead object, so it must be hidden now and deleted
    // later.
    QObject::connect(&w.rt, &QtRuntime::cardClicked, &w.rt, [&](std::int16_t index) {
        w.rt.destroyCard(index);
        aliveInHandler = !widget.isNull() && widget->isHidden();
        // The index is free again while the click is still being handled.
        w.rt.createCard(index);
    });
    QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_TRUE(aliveInHandler);
    // The old widget is still waiting to be deleted, so the new card cannot have been given its
    // address and the comparison is meaningful.
    EXPECT_NE(w.rt.cardWidget(4), widget.data());
    // Delivers the postponed deletion, as no event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(widget.isNull());
}

TEST(QtRuntime, ticksAreDueJustAfterEachSecondOfTheTimeOfDay) {
    Window w;
    // Enabled in the middle of a second: ticks counted from the enable would be due half a
    // second away from the boundaries.
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const int ms = QTime::currentTime().msec();
            return ms >= 400 && ms < 600;
        },
        5000));
    w.rt.setTimerEnabled(kTrue);
    // Each tick shows the seconds of the time of day, as the game's clock does, and tells the
    // timer whether that was a new second, as the event wiring does.
    QObject::connect(&w.rt, &QtRuntime::timerTicked, w.seconds, [&] {
        const QString before = w.seconds->text();
        w.seconds->setText(QString::number(QTime::currentTime().second()));
        w.rt.tickHandled(w.seconds->text() != before);
    });
    // After each tick, when by the time of day the next one is due: between the two
    // readings of the clock around the reading of the timer.
    QList<std::pair<int, int>> due;
    QObject::connect(
        &w.rt, &QtRuntime::timerTicked, &w.rt,
        [&] {
            const int before = QTime::currentTime().msecsSinceStartOfDay();
            const int remaining = w.rt.msUntilNextTick();
            const int after = QTime::currentTime().msecsSinceStartOfDay();
            due << std::pair(before + remaining, after + remaining);
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return due.size() >= 3; }, 10'000));
    w.rt.setTimerEnabled(kFalse);
    for (const auto& [earliest, latest] : due) {
        // 1 ms after a whole second, give or take a millisecond of rounding.
        bool justAfter = false;
        for (int at = earliest - 1; at <= latest + 1; ++at) {
            justAfter = justAfter || at % 1000 == 1;
        }
        EXPECT_TRUE(justAfter) << "next tick due " << earliest % 1000 << ".." << latest % 1000
                               << " ms into a second";
    }
    EXPECT_EQ(w.rt.msUntilNextTick(), -1);
}

// Timer1 raises one tick at a time: the next is planned only once the last has been handled,
// and a tick raised before the timer was enabled anew plans nothing.
TEST(QtRuntime, aTickWaitsToBeHandledBeforeTheNextIsPlanned) {
    Window w;
    int ticks = 0;
    QObject::connect(&w.rt, &QtRuntime::timerTicked, &w.rt, [&] { ++ticks; });
    w.rt.setTimerEnabled(kTrue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
    EXPECT_EQ(w.rt.msUntilNextTick(), -1) << "a tick was planned before the last was handled";
    QTest::qWait(1100);
    EXPECT_EQ(ticks, 1);
    w.rt.tickHandled(true);
    EXPECT_GE(w.rt.msUntilNextTick(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 5000));
    w.rt.setTimerEnabled(kTrue);
    const int fresh = w.rt.msUntilNextTick();
    w.rt.tickHandled(true); // of the tick raised before the enable
    EXPECT_LE(w.rt.msUntilNextTick(), fresh) << "a stale tick moved the fresh timer";
    w.rt.setTimerEnabled(kFalse);
    w.rt.tickHandled(true);
    EXPECT_EQ(w.rt.msUntilNextTick(), -1);
}

// The pause returns at once and ends with one signal from the event loop, which runs
// meanwhile.
TEST(QtRuntime, thePauseIsATimerNotAWait) {
    Window w;
    int ended = 0;
    bool loopRan = false;
    QObject::connect(&w.rt, &QtRuntime::pauseEnded, &w.rt, [&] {
        ++ended;
        EXPECT_TRUE(loopRan) << "the pause ended before the event loop ran";
    });
    QTimer::singleShot(0, &w.rt, [&] { loopRan = true; });
    w.rt.startPause(300);
    EXPECT_TRUE(w.rt.pausing());
    EXPECT_FALSE(loopRan) << "the pause ran the event loop itself";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 5000));
    EXPECT_FALSE(w.rt.pausing());
    QTest::qWait(400);
    EXPECT_EQ(ended, 1);
    EXPECT_THROW(w.rt.startPause(-1), platform::Fault);
}

} // namespace

int main(int argc, char** argv) {
    // Widgets need a QApplication, so it is created before any test runs and lives until all have
    // finished.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
