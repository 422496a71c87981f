// The main window as designed: frame, menu, controls at start, the boards on screen, faults.
#include "messageboxwatch.h"
#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "shownform.h"
#include "window/qt/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <memory>

using platform::qt::CardButton;
using platform::qt::PictureBox;
using window::qt::frmmain;

namespace {

// Expected both of the empty client area and of a face-down card, in the card's backColour() and
// in its drawn pixels.
const QColor kFaceDown(216, 228, 248);

// The name must be that of an existing action: findChild() gives null for an unknown name, and
// callers trigger the result without a check.
QAction* action(frmmain& form, const char* name) {
    return form.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the private slots as test functions, with init() before and cleanup() after each
// run. A test function builds its own frmmain on the stack, so no board or click count carries
// over to the next.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageBoxWatch> boxes_;

private slots:
    // Set once, before any form exists; the fault box's title is later compared with this same
    // text.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Lumen Memory Game")); }
    // A new watch for each test function, and for each data row, so texts recorded in one run are
    // not counted in the next.
    void init() { boxes_ = std::make_unique<MessageBoxWatch>(); }
    // The test's form is a local and has been destroyed by now, so the watch outlives it.
    void cleanup() { boxes_.reset(); }

    void frameIsFixedWithACloseBoxOnly() {
        frmmain form;
        QVERIFY(loadAndShow(form));
        const QWidget* client = form.centralWidget();
        QCOMPARE(client->size(), QSize(421, 396));
        QCOMPARE(client->y(), form.menuBar()->height());
        // Equal minimum and maximum sizes are what keep the user from resizing the frame.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // The menu bar's height depends on style and font, so it is read from the form; just the
        // client area's 396 is fixed.
        QCOMPARE(form.size(), QSize(421, 396 + form.menuBar()->height()));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Lumen Memory Game - Game created by www.LumenGames.example.org "));
    }

    void menuTreeHasItsNamesAndCaptionsAndNoShortcuts() {
        frmmain form;
        // The form is neither loaded nor shown here, so the constructor alone must have built the
        // menu tree.
        const QList<QAction*> bar = form.menuBar()->actions();
        QCOMPARE(bar.size(), 1);
        QMenu* game1 = bar[0]->menu();
        QCOMPARE(game1->objectName(), QStringLiteral("game1"));
        QCOMPARE(game1->title(), QStringLiteral("Game"));
        const QList<QAction*> items = game1->actions();
        QCOMPARE(items.size(), 2);
        QMenu* newgame1 = items[0]->menu();
        // menu() is null for a plain item, so this proves that the first entry opens a submenu
        // before its name is read.
        QVERIFY(newgame1 != nullptr);
        QCOMPARE(newgame1->objectName(), QStringLiteral("newgame1"));
        QCOMPARE(newgame1->title(), QStringLiteral("New Game"));
        QCOMPARE(items[1]->objectName(), QStringLiteral("exit1"));
        QCOMPARE(items[1]->text(), QStringLiteral("Exit"));
        const QList<QAction*> leaves = newgame1->actions();
        QCOMPARE(leaves.size(), 2);
        QCOMPARE(leaves[0]->objectName(), QStringLiteral("twin20"));
        QCOMPARE(leaves[0]->text(), QStringLiteral("20 Twins"));
        QCOMPARE(leaves[1]->objectName(), QStringLiteral("twin36"));
        QCOMPARE(leaves[1]->text(), QStringLiteral("36 Twins"));
        // bar[0] and items[0] are the actions that stand for the two menus, so the menus' own
        // captions are checked along with the commands.
        for (QAction* item : {bar[0], items[0], items[1], leaves[0], leaves[1]}) {
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(!item->isCheckable());
            QVERIFY(!item->isSeparator());
            // An ampersand in an action's text marks a mnemonic, which shortcut() does not report.
            QVERIFY(!item->text().contains(QLatin1Char('&')));
            QVERIFY(item->isEnabled() && item->isVisible());
        }
    }

    void atStartOnlyTheEmptyClientAreaShows() {
        frmmain form;
        // The Load event sets the click count and the card index, whatever they held.
        form.game().clickcount = 7;
        form.game().cardindex = 12;
        QVERIFY(loadAndShow(form));
        QVERIFY(form.findChild<PictureBox*>(QStringLiteral("pictureofwin"))->isHidden());
        QVERIFY(form.findChild<QLabel*>(QStringLiteral("lblcompletemsg"))->isHidden());
        // isHidden() asks about the widget's own state. isVisible() would also be false merely
        // because a parent is hidden, and would prove nothing about this card.
        QVERIFY(form.findChild<CardButton*>(QStringLiteral("cmdnumber(0)"))->isHidden());
        auto* seconds = form.findChild<QLabel*>(QStringLiteral("lblsecond"));
        QVERIFY(seconds->text().isEmpty());
        // The one card is cmdnumber(0), found above; the cards of a board are created by a deal.
        QCOMPARE(form.findChildren<CardButton*>().size(), 1);
        const QImage image = form.centralWidget()->grab().toImage();
        // Samples every third row and column: 132 rows by 141 columns for a 421 by 396 image. The
        // seconds label is not required to be hidden, so its area must show the same colour while
        // its text is empty.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                if (image.pixelColor(x, y) != kFaceDown) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(image.pixelColor(x, y).name())));
                }
            }
        }
        QCOMPARE(form.game().clickcount, std::int16_t{0});
        QCOMPARE(form.game().cardindex, std::int16_t{0});
        QVERIFY(!form.runtime().isTimerEnabled());
    }

    // Qt Test pairs this with the function of the same name without _data and runs that once per
    // row. The column names and types must match the QFETCH lines there.
    void dealPutsTheCardsAtTheirPixelsInsideThePictureBox_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("20 Twins") << "twin20" << 20 << 5 << QPoint(40, 60);
        QTest::newRow("36 Twins") << "twin36" << 36 << 6 << QPoint(8, 8);
    }
    void dealPutsTheCardsAtTheirPixelsInsideThePictureBox() {
        QFETCH(QString, item);
        QFETCH(int, cards);
        QFETCH(int, columns);
        QFETCH(QPoint, origin);
        frmmain form;
        QVERIFY(loadAndShow(form));
        // No event loop runs between the trigger and the checks below, so the deal must be
        // complete when trigger() returns.
        action(form, qPrintable(item))->trigger();

        auto* picture = form.findChild<PictureBox*>(QStringLiteral("pictureofwin"));
        QVERIFY(!picture->isHidden());
        QCOMPARE(picture->geometry(), QRect(8, 33, 400, 353));
        // Relative to the picture box: a border of 2 pixels on each side leaves 400 - 4 = 396 by
        // 353 - 4 = 349.
        QCOMPARE(picture->interior()->geometry(), QRect(2, 2, 396, 349));
        for (int p = 1; p <= cards; ++p) {
            // Positions count from 1 in reading order, and cardorder gives the index of the card
            // dealt there, so the check holds for whatever order was dealt.
            const std::int16_t index = form.game().cardorder(p);
            CardButton* card = form.runtime().cardWidget(index);
            QVERIFY(card != nullptr);
            QCOMPARE(card->parentWidget(), picture->interior());
            const int column = (p - 1) % columns;
            const int row = (p - 1) / columns;
            // The pitch of 64 by 56 is the card's 57 by 49 plus a gap of 7. With 5 columns,
            // position 7 is column 1, row 1, at (40 + 64, 60 + 56) = (104, 116). The last of 36
            // cards ends at (385, 337), still inside the 396 by 349 interior.
            QCOMPARE(card->geometry(),
                     QRect(origin + QPoint(64 * column, 56 * row), QSize(57, 49)));
            // Unlike isHidden(), this also needs the picture box and the window to be shown.
            QVERIFY(card->isVisible());
            QCOMPARE(card->text(), QString());
            QCOMPARE(card->backColour(), kFaceDown);
            QCOMPARE(card->font().family(), QStringLiteral("Arial"));
            QCOMPARE(card->font().pixelSize(), 16); // 12 pt at 96 dpi
            QVERIFY(card->font().bold());
            // The card is filled with its own colour.
            const QImage face = card->grab().toImage();
            // The centre is clear of the edges, and with no caption no digit covers it, so the
            // pixel is the fill.
            QCOMPARE(face.pixelColor(face.width() / 2, face.height() / 2), kFaceDown);
        }
        QVERIFY(form.findChild<CardButton*>(QStringLiteral("cmdnumber(0)"))->isHidden());
        QVERIFY(form.runtime().isTimerEnabled());
    }

    void labelsKeepTheirDesign() {
        frmmain form;
        // Checked on a form that was never loaded, so these are the values the constructor gives.
        auto* complete = form.findChild<QLabel*>(QStringLiteral("lblcompletemsg"));
        auto* seconds = form.findChild<QLabel*>(QStringLiteral("lblsecond"));
        QCOMPARE(complete->geometry(), QRect(8, 8, 401, 73));
        QCOMPARE(complete->text(), QStringLiteral("Label1"));
        QCOMPARE(complete->font().family(), QStringLiteral("Arial"));
        // Points become pixels at 96 dpi: 15.75 * 96 / 72 = 21, and likewise 9.75 gives 13 for the
        // seconds label.
        QCOMPARE(complete->font().pixelSize(), 21); // 15.75 pt
        QVERIFY(complete->wordWrap());
        QVERIFY(complete->alignment().testFlag(Qt::AlignHCenter));
        QCOMPARE(complete->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(seconds->geometry(), QRect(312, 8, 105, 33));
        QCOMPARE(seconds->font().family(), QStringLiteral("Verdana"));
        QCOMPARE(seconds->font().pixelSize(), 13); // 9.75 pt
        QVERIFY(seconds->alignment().testFlag(Qt::AlignLeft));
        // Both labels lie under the picture box.
        const QObjectList order = form.centralWidget()->children();
        // Qt draws sibling widgets in the order of the parent's child list, so a lower position
        // means lying underneath.
        const auto at = [&](const char* name) {
            return order.indexOf(form.findChild<QWidget*>(QString::fromLatin1(name)));
        };
        QVERIFY(at("lblsecond") < at("pictureofwin"));
        QVERIFY(at("lblcompletemsg") < at("pictureofwin"));
    }

    // With no high contrast asked for, the design's colours whole: a palette whose system colours
    // near the button text all differ (as a desktop's colour scheme gives) reaches neither the
    // seconds label's text nor its background, nor a card's number and edges.
    void aPaletteOfTheDesktopLeavesTheDesignsColoursAlone() {
        const QColor buttonText(10, 60, 110);
        const QColor inactiveTitleText(190, 40, 40);
        const QColor windowText(40, 150, 40);
        const QColor light(250, 200, 250);
        // The palette belongs to the whole application and a failed QVERIFY returns early, so a
        // destructor puts it back on every way out. Declared before the form, the guard is
        // destroyed after it.
        struct PaletteGuard {
            QPalette saved = QApplication::palette();
            ~PaletteGuard() { QApplication::setPalette(saved); }
        } guard;
        QPalette distinct = guard.saved;
        distinct.setColor(QPalette::ButtonText, buttonText);
        distinct.setColor(QPalette::Inactive, QPalette::WindowText, inactiveTitleText);
        distinct.setColor(QPalette::Active, QPalette::WindowText, windowText);
        distinct.setColor(QPalette::Light, light);
        // Must come before the form is built, so that construction, load and deal all run under
        // the changed palette.
        QApplication::setPalette(distinct);

        frmmain form;
        QVERIFY(loadAndShow(form));
        action(form, "twin20")->trigger();
        // The label and the card both need a caption, or there would be no text pixels to examine.
        form.runtime().setCaption(platform::lblsecond, "88 Seconds");
        auto* seconds = form.findChild<QLabel*>(QStringLiteral("lblsecond"));
        auto* card = form.findChild<platform::qt::CardButton*>(QStringLiteral("cmdnumber(1)"));
        QVERIFY(card != nullptr);
        form.runtime().setCaption(platform::Control{platform::ControlKind::Card, 1}, "7");
        // Taken from the style's standard palette, which QApplication::setPalette() does not
        // change; the application's own ButtonText is now the changed colour.
        const QColor designText =
            QApplication::style()->standardPalette().color(QPalette::ButtonText);
        QCOMPARE(seconds->palette().color(QPalette::WindowText), designText);
        int inText = 0;
        for (QWidget* shown : {static_cast<QWidget*>(seconds), static_cast<QWidget*>(card)}) {
            const QImage image = shown->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    QVERIFY2(pixel != inactiveTitleText && pixel != windowText &&
                                 pixel != buttonText && pixel != light,
                             qPrintable(QStringLiteral("%1: pixel %2,%3 is %4")
                                            .arg(shown->objectName())
                                            .arg(x)
                                            .arg(y)
                                            .arg(pixel.name())));
                    // Counts exact matches; smoothed glyph edges blend with the background and are
                    // passed over.
                    inText += pixel == designText ? 1 : 0;
                }
            }
        }
        // Without this the loop would also pass if neither widget drew any text.
        QVERIFY2(inText > 0, "no pixel of the label or the card has the design's text colour");
    }

    void trappedFaultShowsOneOkBoxAndTheGameGoesOn() {
        frmmain form;
        QVERIFY(form.load());
        form.show();
        action(form, "twin20")->trigger();
        // A first pick said to be pending on a card that a 20-card board does not have.
        game::Game& g = form.game();
        // With the count at 1 the next click is a second pick. Card 1 carries the number 1, as its
        // caption shows below, so firstnumber 1 makes the numbers equal while firstindex names the
        // card that does not exist.
        g.clickcount = 1;
        g.firstindex = 30;
        g.firstnumber = 1;
        MessageBoxWatch& closer = *boxes_;
        // Has to precede the click, since a box that was not announced counts as a failure.
        closer.expectBoxes();
        QTest::mouseClick(form.runtime().cardWidget(1), Qt::LeftButton);
        // Retries while running the event loop, so the box may be recorded after mouseClick() has
        // returned.
        QTRY_COMPARE(closer.texts.size(), 1);
        QCOMPARE(closer.texts[0], QStringLiteral("Card 30 does not exist"));
        QCOMPARE(closer.titles[0], QStringLiteral("Lumen Memory Game"));
        QCOMPARE(closer.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(form.exitCode(), 0);
        // The clicked card keeps its number, and the next click is a first pick again.
        QCOMPARE(form.runtime().cardWidget(1)->text(), QStringLiteral("1"));
        QTest::mouseClick(form.runtime().cardWidget(2), Qt::LeftButton);
        // Two clicks took the count from 1 to 3, so the click that faulted was counted too. An odd
        // count is a first pick, which replaces the stale firstindex 30 with 2.
        QCOMPARE(g.clickcount, std::int16_t{3});
        QCOMPARE(g.firstindex, std::int16_t{2});
        QCOMPARE(closer.texts.size(), 1);
        // Exit after a trapped fault ends the program normally.
        action(form, "exit1")->trigger();
        // Waits with the event loop running, so the window need not be closed the moment the
        // command returns.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.exitCode(), 0);
        QCOMPARE(closer.texts.size(), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The class with Q_OBJECT is defined in a
// source file, so its moc output has to be included after it.
QTEST_MAIN(WindowTest)
#include "test_window.moc"
