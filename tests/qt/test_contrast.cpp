// The window's colour scheme as the desktop asks for it, measured from the window's pixels: the
// design's whole when nothing is asked for, whatever the palette; with the desktop portal's
// `contrast` the palette's colours where it is a high-contrast one, else the design's own; and
// back to the design's very pixels when the portal's setting goes back. tests/qt/with_portal.py
// gives each case its bus, portal and KDE colour scheme (tests/qt/CMakeLists.txt).
#include "platform/contrast.h"
#include "window/design.h"
#include "window_fixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QtTest>

namespace {

platform::Rgb rgbOf(QColor colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

QColor colourOf(platform::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

double ratio(QColor a, QColor b) {
    return platform::contrastRatio(rgbOf(a), rgbOf(b));
}

// The colour that most pixels of `area` have: a surface's fill.
QColor dominant(const QImage& image, QRect area) {
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    }
    return QColor(best);
}

// The pixel of `area` that stands out of its fill the most: a text's own colour.
QColor mostAgainst(const QImage& image, QRect area, QColor fill) {
    QColor best = fill;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            if (ratio(pixel, fill) > ratio(best, fill)) {
                best = pixel;
            }
        }
    }
    return best;
}

QString artifacts() {
    const QString folder = qEnvironmentVariable("LUMEN_CONTRAST_ARTIFACTS", QDir::tempPath());
    QDir().mkpath(folder);
    return folder;
}

// The picture box of the dealt board, every card face down and none focused.
QImage boardOf(fixture::Window& window) {
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    return window.picture()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

const QString kDesignBoard = QStringLiteral("qt-design-board.png");

// Sets the fake portal's `contrast`; it sends SettingChanged as the portal does.
void setPortalContrast(uint contrast) {
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.example.lumengames.FakePortal"), QStringLiteral("Set"));
    set << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("contrast")
        << QVariant::fromValue(contrast);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    // No portal, or one that asks for nothing, and the palette of any colour scheme: the board
    // is the design's, pixel for pixel (the first run, with no scheme, keeps the pixels that
    // the runs with a scheme compare with).
    void designColoursWhateverThePalette() {
        fixture::Window window;
        E2E_STEP(window.deal(20));
        const QImage board = boardOf(window);
        const QList<platform::qt::CardButton*> cards = window.cardsInReadingOrder();
        const QPoint middle = cards[0]->geometry().center() + window.interior()->pos();
        QCOMPARE(QColor(board.pixel(middle)), fixture::kFaceDownColour);
        QCOMPARE(QColor(board.pixel(window.interior()->pos() + QPoint(4, 4))),
                 fixture::kBoardColour);
        const QString reference = QDir(artifacts()).filePath(kDesignBoard);
        if (qEnvironmentVariableIsSet("LUMEN_CONTRAST_KEEP")) {
            QVERIFY(board.save(reference));
            return;
        }
        const QImage kept(reference);
        QVERIFY2(!kept.isNull(), qPrintable(QStringLiteral("no board kept at ") + reference));
        if (kept.convertToFormat(QImage::Format_RGB32) != board) {
            board.save(QDir(artifacts()).filePath(QStringLiteral("qt-board-differs.png")));
            QFAIL("the board is not the design's, pixel for pixel");
        }
    }

    // The portal asks for more contrast (LUMEN_CONTRAST_SCHEME says what the palette makes of
    // it: "system", a high-contrast palette drawn from; "own", the design's own set, light on
    // dark where the palette's window is dark): every text, edge, state and the focus reaches
    // its ratio, the surfaces take the scheme's colours; when the portal's setting goes back
    // to 0, the board is the design's again, pixel for pixel.
    void highContrastAskedByThePortal() {
        const QString scheme = qEnvironmentVariable("LUMEN_CONTRAST_SCHEME");
        QVERIFY2(scheme == QLatin1String("system") || scheme == QLatin1String("own"),
                 "LUMEN_CONTRAST_SCHEME names no scheme");
        const QPalette given = QGuiApplication::palette();
        const bool darkWindow =
            platform::relativeLuminance(rgbOf(given.color(QPalette::Window))) < 0.18;
        const platform::SystemPalette drawn =
            scheme == QLatin1String("system")
                ? platform::SystemPalette{rgbOf(given.color(QPalette::Window)),
                                          rgbOf(given.color(QPalette::WindowText)),
                                          rgbOf(given.color(QPalette::Button)),
                                          rgbOf(given.color(QPalette::ButtonText)),
                                          rgbOf(given.color(QPalette::Highlight)),
                                          rgbOf(given.color(QPalette::HighlightedText))}
            : darkWindow ? window::design::kContrast.ownHighContrastDark
                         : window::design::kContrast.ownHighContrast;

        fixture::Window window;
        E2E_STEP(window.deal(20));
        const QList<platform::qt::CardButton*> cards = window.cardsInReadingOrder();
        platform::qt::CardButton* turned = cards[0];
        platform::qt::CardButton* beside = cards[1];
        const QPoint offset = window.interior()->pos();
        const auto middleOf = [&](QWidget* card) { return card->geometry().center() + offset; };
        // The portal answers after the window is shown: wait for its colours.
        QTRY_COMPARE_WITH_TIMEOUT(QColor(boardOf(window).pixel(middleOf(beside))),
                                  colourOf(drawn.button), 20000);

        QTest::mouseClick(turned, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!turned->text().isEmpty(), 20000);
        window.form().runtime().setCaption(platform::lblsecond, "88 Seconds");
        const QImage before = window.form().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint inForm = window.picture()->mapTo(&window.form(), offset);
        const QRect upArea = turned->geometry().translated(inForm);
        const QRect downArea = beside->geometry().translated(inForm);
        const int inset = 9;
        const QColor upFill = dominant(before, upArea.adjusted(inset, inset, -inset, -inset));
        const QColor downFill = dominant(before, downArea.adjusted(inset, inset, -inset, -inset));
        QCOMPARE(upFill, colourOf(drawn.highlight));
        QCOMPARE(downFill, colourOf(drawn.button));
        const QPoint edgeAt(downArea.left(), downArea.center().y());
        const QColor edge(before.pixel(edgeAt));
        const QColor board(before.pixel(edgeAt - QPoint(3, 0)));
        const QRect label = window.secondsLabel()->geometry().translated(
            window.secondsLabel()->parentWidget()->mapTo(&window.form(), QPoint()));
        const QColor labelFill = dominant(before, label);

        // The focus, moved by key from the turned card to the one beside it.
        turned->setFocus();
        QTest::keyClick(turned, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(beside->hasFocus(), 20000);
        const QImage after = window.form().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QColor ringWas = downFill;
        QColor ringNow = downFill;
        for (int y = downArea.top(); y <= downArea.bottom(); ++y) {
            for (int x = downArea.left(); x <= downArea.right(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ringWas = QColor(before.pixel(x, y));
                    ringNow = QColor(after.pixel(x, y));
                }
            }
        }

        const struct {
            const char* what;
            double measured;
            double floor;
        } measures[] = {
            {"face-down edge against the board", ratio(edge, board), platform::kContrastEdgeRatio},
            {"turned card against a face-down one", ratio(upFill, downFill),
             platform::kContrastEdgeRatio},
            {"the turned card's number",
             ratio(mostAgainst(before, upArea.adjusted(4, 4, -4, -4), upFill), upFill),
             platform::kHighContrastTextRatio},
            {"the seconds label", ratio(mostAgainst(before, label, labelFill), labelFill),
             platform::kHighContrastTextRatio},
            {"the focus indicator against the card", ratio(ringWas, ringNow),
             platform::kContrastEdgeRatio},
        };
        for (const auto& m : measures) {
            std::printf("contrast qt %s: %s %.2f\n", qPrintable(scheme), m.what, m.measured);
            QVERIFY2(m.measured >= m.floor,
                     qPrintable(QStringLiteral("%1: %2 : 1, at least %3 wanted")
                                    .arg(QLatin1String(m.what))
                                    .arg(m.measured, 0, 'f', 2)
                                    .arg(m.floor)));
        }
        after.save(QDir(artifacts())
                       .filePath(QStringLiteral("qt-contrast-%1-%2.png")
                                     .arg(scheme, darkWindow ? "dark" : "light")));

        // The portal's setting back to 0: the design's board again, at once and whole.
        E2E_STEP(setPortalContrast(0));
        QTest::mouseClick(turned, Qt::LeftButton); // the same card twice: both face down again
        const QImage kept =
            QImage(QDir(artifacts()).filePath(kDesignBoard)).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(!kept.isNull(), "no design board kept");
        for (int tries = 0; tries < 200 && boardOf(window) != kept; ++tries) {
            QTest::qWait(100);
        }
        if (boardOf(window) != kept) {
            boardOf(window).save(
                QDir(artifacts()).filePath(QStringLiteral("qt-board-differs.png")));
            QFAIL("with the portal's setting back to 0 the board is not the design's");
        }
    }
};

QTEST_MAIN(ContrastTest)
#include "test_contrast.moc"
