// The real main window, loaded and shown as the program does it, for tests on the offscreen
// platform; with functions that find its controls by their object names.
#pragma once

#include "platform/qt/cardbutton.h"
#include "tests/qt/messageboxwatch.h"
#include "window/qt/frmmain.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QtTest>
#include <algorithm>
#include <memory>

// Runs a step that checks with QVERIFY/QCOMPARE and ends the test function when it failed.
#define E2E_STEP(...)                                                                              \
    do {                                                                                           \
        __VA_ARGS__;                                                                               \
        if (QTest::currentTestFailed()) {                                                          \
            return;                                                                                \
        }                                                                                          \
    } while (false)

namespace fixture {

inline constexpr QSize kClientSize{421, 396};
inline constexpr QSize kCardSize{57, 49};
inline constexpr QPoint kPictureAt{8, 33};
inline constexpr int kPictureBorder = 2;
inline const QColor kFaceDownColour(216, 228, 248);
inline const QColor kRevealColour(80, 138, 226);
inline const QColor kBoardColour(255, 255, 192);
inline const QString kFaceDownName = QStringLiteral("Face-down card");

struct Layout {
    int cards;
    int columns;
    QPoint origin;
    QPoint pitch;
};
inline constexpr Layout kLayout20{20, 5, {40, 60}, {64, 56}};
inline constexpr Layout kLayout36{36, 6, {8, 8}, {64, 56}};

inline const Layout& layoutFor(int cards) {
    return cards == 36 ? kLayout36 : kLayout20;
}

// Corners of the cards inside the picture box's interior, in reading order.
inline QList<QPoint> expectedCells(int cards) {
    const Layout& layout = layoutFor(cards);
    QList<QPoint> cells;
    for (int position = 0; position < layout.cards; ++position) {
        cells.append(layout.origin + QPoint(layout.pitch.x() * (position % layout.columns),
                                            layout.pitch.y() * (position / layout.columns)));
    }
    return cells;
}

class Window {
public:
    Window() : form_(std::make_unique<window::qt::frmmain>()) {
        QVERIFY2(form_->load(), "the load handler faulted");
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        // A run in high contrast (tests/qt/with_portal.py's portal) starts once the window
        // draws in it.
        if (qEnvironmentVariableIsSet("LUMEN_EXPECT_HIGH_CONTRAST")) {
            QTRY_VERIFY_WITH_TIMEOUT(platform::isHighContrast(form_->runtime().look().scheme),
                                     20000);
        }
    }

    // The colour that a face-down or a turned card is drawn in, in the window's scheme.
    QColor cardColour(platform::Surface surface) const {
        const platform::qt::Look& look = form_->runtime().look();
        if (platform::isHighContrast(look.scheme)) {
            const platform::Rgb fill =
                platform::highContrastColours(surface, look.palette).background;
            return QColor(fill.red, fill.green, fill.blue);
        }
        return surface == platform::Surface::RevealedCard ? kRevealColour : kFaceDownColour;
    }

    window::qt::frmmain& form() { return *form_; }

    // Waits until a second pick has been judged and what waited behind it has run.
    void waitUntilIdle() {
        QVERIFY2(QTest::qWaitFor([this] { return !form_->events().busy(); }, 10000),
                 "the judgement did not come");
    }

    template <typename T> T* child(const char* name) const {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* clientArea() const { return child<QWidget>("clientArea"); }
    QWidget* picture() const { return child<QWidget>("pictureofwin"); }
    QWidget* interior() const { return child<QWidget>("interior"); }
    QLabel* secondsLabel() const { return child<QLabel>("lblsecond"); }
    QLabel* completeLabel() const { return child<QLabel>("lblcompletemsg"); }

    // Deals through the menu's command, as a click on "20 Twins" or "36 Twins" does.
    void deal(int cards) {
        auto* command = child<QAction>(cards == 36 ? "twin36" : "twin20");
        QVERIFY(command != nullptr);
        command->trigger();
        const QList<platform::qt::CardButton*> dealt = cardsInReadingOrder();
        QCOMPARE(dealt.size(), cards);
        for (auto* card : dealt) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card);
            QVERIFY(face != nullptr);
            QCOMPARE(face->role(), QAccessible::Button);
            QCOMPARE(face->text(QAccessible::Name), kFaceDownName);
            QVERIFY(card->text().isEmpty());
        }
    }

    // The cards on the board, sorted by row and then by column of their places.
    QList<platform::qt::CardButton*> cardsInReadingOrder() const {
        QList<platform::qt::CardButton*> cards;
        const auto found =
            interior()->findChildren<platform::qt::CardButton*>(Qt::FindDirectChildrenOnly);
        for (auto* card : found) {
            if (card->isVisibleTo(form_.get()) &&
                card->objectName() != QLatin1String("cmdnumber(0)")) {
                cards.append(card);
            }
        }
        std::sort(cards.begin(), cards.end(), [](const QWidget* a, const QWidget* b) {
            return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
        });
        return cards;
    }

private:
    // Watches from before the window loads; a fault in a deal or a click fails the test at once.
    MessageBoxWatch boxes_;
    std::unique_ptr<window::qt::frmmain> form_;
};

} // namespace fixture
