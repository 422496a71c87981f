// The Qt runtime services: cards in the picture box, their properties, colours and the timer.
#include "platform/fault.h"
#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "platform/qt/qtruntime.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using platform::Control;
using platform::ControlKind;
using platform::Fault;
using platform::kFalse;
using platform::kTrue;
using platform::qt::CardButton;
using platform::qt::PictureBox;
using platform::qt::QtRuntime;

class RuntimeTest : public QObject {
    Q_OBJECT

    struct Window {
        QWidget top;
        QWidget* client = new QWidget(&top);
        PictureBox* picture = new PictureBox(client);
        CardButton* model = new CardButton(picture->interior());
        QLabel* complete = new QLabel(client);
        QLabel* seconds = new QLabel(client);
        QtRuntime rt{platform::qt::Controls{&top, client, picture, model, complete, seconds, 10}};

        Window() {
            picture->setGeometry(8, 33, 400, 353);
            model->setGeometry(8, 8, 57, 49);
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(16);
            font.setBold(true);
            model->setFont(font);
            model->hide();
        }
    };

private slots:
    void createdCardCopiesTheTemplateIntoThePictureBox() {
        Window w;
        w.rt.createCard(5);
        CardButton* card = w.rt.cardWidget(5);
        QVERIFY(card != nullptr);
        QCOMPARE(card->parentWidget(), w.picture->interior());
        QCOMPARE(card->font().family(), QStringLiteral("Arial"));
        QCOMPARE(card->font().pixelSize(), 16);
        QVERIFY(card->font().bold());
        QCOMPARE(w.rt.visible(w.rt.card(5)), kFalse);
        QCOMPARE(card->geometry(), w.model->geometry());
    }

    void propertiesReadBackWhatWasSet() {
        Window w;
        w.rt.createCard(3);
        const Control card = w.rt.card(3);
        w.rt.setVisible(card, kTrue);
        w.rt.setCaption(card, "7");
        w.rt.setBackColor(card, platform::Runtime::packColour(80, 138, 226));
        w.rt.setLeft(card, 600);
        w.rt.setTop(card, 1740);
        w.rt.setWidth(card, 855);
        w.rt.setHeight(card, 735);
        QCOMPARE(w.rt.visible(card), kTrue);
        QCOMPARE(w.rt.caption(card), std::string("7"));
        CardButton* widget = w.rt.cardWidget(3);
        QCOMPARE(widget->backColour(), QColor(80, 138, 226));
        QCOMPARE(widget->geometry(), QRect(40, 116, 57, 49));
        QCOMPARE(widget->accessibleName(), QStringLiteral("7"));
        w.rt.setCaption(card, "");
        QCOMPARE(widget->accessibleName(), QStringLiteral("Face-down card"));
        // Any non-zero value shows a control.
        w.rt.setVisible(card, 1);
        QCOMPARE(w.rt.visible(card), kTrue);
    }

    void colourWordsResolveRedInTheLowByte_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("face down") << 0x00F8E4D8 << QColor(216, 228, 248);
        QTest::newRow("reveal") << 0x00E28A50 << QColor(80, 138, 226);
        QTest::newRow("board") << 0x00C0FFFF << QColor(255, 255, 192);
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
    }
    void colourWordsResolveRedInTheLowByte() {
        QFETCH(int, word);
        QFETCH(QColor, colour);
        QCOMPARE(platform::qt::toQColor(word, QPalette()), colour);
    }

    void systemColoursComeFromThePalette() {
        QPalette palette;
        palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
        QCOMPARE(platform::qt::toQColor(static_cast<platform::Colour>(0x80000012U), palette),
                 QColor(1, 2, 3));
        QVERIFY_THROWS_EXCEPTION(
            Fault, platform::qt::toQColor(static_cast<platform::Colour>(0x80000063U), palette));
    }

    void labelsAndWindowTakeTheirColourAndText() {
        Window w;
        w.rt.setBackColor(platform::frmmain, 0x00F8E4D8);
        w.rt.setBackColor(platform::lblsecond, 0x00F8E4D8);
        w.rt.setCaption(platform::lblsecond, "12 Seconds");
        QCOMPARE(w.client->palette().color(QPalette::Window), QColor(216, 228, 248));
        QCOMPARE(w.seconds->palette().color(QPalette::Window), QColor(216, 228, 248));
        QCOMPARE(w.seconds->text(), QStringLiteral("12 Seconds"));
        w.rt.setTop(platform::lblcompletemsg, 2000);
        w.rt.setLeft(platform::lblcompletemsg, 120);
        QCOMPARE(w.complete->pos(), QPoint(8, 133));
    }

    void destroyedCardLeavesTheArrayAndTheWidgetAtOnce() {
        Window w;
        w.rt.createCard(9);
        QPointer<CardButton> widget = w.rt.cardWidget(9);
        w.rt.destroyCard(9);
        QVERIFY(!w.rt.cardExists(9));
        QVERIFY(widget.isNull());
        w.rt.createCard(9);
        QVERIFY(w.rt.cardExists(9));
    }

    void cardDestroyedByItsOwnClickGoesWhenTheClickIsOver() {
        Window w;
        w.top.show();
        w.rt.createCard(4);
        w.rt.setVisible(w.rt.card(4), kTrue);
        QPointer<CardButton> widget = w.rt.cardWidget(4);
        bool aliveInHandler = false;
        connect(&w.rt, &QtRuntime::cardClicked, &w.rt, [&](std::int16_t index) {
            w.rt.destroyCard(index);
            aliveInHandler = !widget.isNull() && widget->isHidden();
            // The index is free again while the click is still being handled.
            w.rt.createCard(index);
        });
        QTest::mouseClick(widget, Qt::LeftButton);
        QVERIFY(aliveInHandler);
        QVERIFY(w.rt.cardWidget(4) != widget.data());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(widget.isNull());
    }

    void namingACardThatIsNotThereIsAFault_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("never created") << 4;
        QTest::newRow("template") << 0;
        QTest::newRow("below the array") << -1;
        QTest::newRow("above the array") << 37;
    }
    void namingACardThatIsNotThereIsAFault() {
        QFETCH(int, index);
        Window w;
        const auto i = static_cast<std::int16_t>(index);
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.card(i));
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.destroyCard(i));
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.setCaption(Control{ControlKind::Card, i}, "1"));
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.visible(Control{ControlKind::Card, i}));
    }

    void creatingAnExistingOrOutOfRangeCardIsAFault() {
        Window w;
        w.rt.createCard(1);
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.createCard(1));
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.createCard(0));
        QVERIFY_THROWS_EXCEPTION(Fault, w.rt.createCard(37));
    }

    void clickOnACardReportsItsIndex() {
        Window w;
        w.top.show();
        w.rt.createCard(12);
        w.rt.setVisible(w.rt.card(12), kTrue);
        QSignalSpy clicks(&w.rt, &QtRuntime::cardClicked);
        QTest::mouseClick(w.rt.cardWidget(12), Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).value<std::int16_t>(), std::int16_t{12});
    }

    void enabledTimerTicksUntilDisabled() {
        Window w;
        QSignalSpy ticks(&w.rt, &QtRuntime::timerTicked);
        w.rt.setTimerEnabled(kTrue);
        QVERIFY(ticks.wait(5000));
        w.rt.setTimerEnabled(kFalse);
        const qsizetype seen = ticks.count();
        QTest::qWait(1200);
        QCOMPARE(ticks.count(), seen);
        QVERIFY(!w.rt.timerEnabled());
    }

    void ticksAreDueJustAfterEachSecondOfTheTimeOfDay() {
        Window w;
        // Enabled in the middle of a second: ticks counted from the enable would be due half a
        // second away from the boundaries.
        QVERIFY(QTest::qWaitFor(
            [] {
                const int ms = QTime::currentTime().msec();
                return ms >= 400 && ms < 600;
            },
            5000));
        w.rt.setTimerEnabled(kTrue);
        // Each tick shows the seconds of the time of day, as the game's clock does.
        connect(&w.rt, &QtRuntime::timerTicked, w.seconds,
                [&] { w.seconds->setText(QString::number(QTime::currentTime().second())); });
        // After each tick, when by the time of day the next one is due: between the two
        // readings of the clock around the reading of the timer.
        QList<std::pair<int, int>> due;
        connect(
            &w.rt, &QtRuntime::timerTicked, &w.rt,
            [&] {
                const int before = QTime::currentTime().msecsSinceStartOfDay();
                const int remaining = w.rt.msUntilNextTick();
                const int after = QTime::currentTime().msecsSinceStartOfDay();
                due << std::pair(before + remaining, after + remaining);
            },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(due.size() >= 3, 10'000);
        w.rt.setTimerEnabled(kFalse);
        for (const auto& [earliest, latest] : due) {
            // 1 ms after a whole second, give or take a millisecond of rounding.
            bool justAfter = false;
            for (int at = earliest - 1; at <= latest + 1; ++at) {
                justAfter = justAfter || at % 1000 == 1;
            }
            QVERIFY2(justAfter, qPrintable(QStringLiteral("next tick due %1..%2 ms into a second")
                                               .arg(earliest % 1000)
                                               .arg(latest % 1000)));
        }
        QCOMPARE(w.rt.msUntilNextTick(), -1);
    }

    void randomNumbersStayInTheUnitIntervalAndReseedsDiffer() {
        Window w;
        std::vector<float> first;
        std::vector<float> second;
        w.rt.reseed();
        for (int i = 0; i < 20; ++i) {
            first.push_back(w.rt.nextRandom());
        }
        w.rt.reseed();
        for (int i = 0; i < 20; ++i) {
            second.push_back(w.rt.nextRandom());
        }
        QVERIFY(first != second);
        for (const float r : first) {
            QVERIFY(r >= 0.0F && r < 1.0F);
        }
    }

    void clockGivesTheTimeOfDay() {
        Window w;
        const QTime before = QTime::currentTime();
        const platform::DateTime now = w.rt.timeOfDay();
        QCOMPARE(now.day, 0);
        constexpr int day = platform::kSecondsPerDay * 1000;
        const int drift = (now.millisecond - before.msecsSinceStartOfDay() + day) % day;
        QVERIFY2(drift >= 0 && drift < 60'000, "time of day far from the system clock");
    }
};

QTEST_MAIN(RuntimeTest)
#include "test_runtime.moc"
