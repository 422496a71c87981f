// The window under Qt's high-DPI scaling on the offscreen platform. Run with QT_SCALE_FACTOR
// set: every logical size and place stays as designed, and the device pixels scale by the
// factor, the same in both directions.
#include "window_fixture.h"

#include <QMenuBar>
#include <QPixmap>
#include <QWindow>
#include <cmath>

namespace {

using platform::qt::CardButton;

double scaleFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

// Rounds to the nearest device pixel. With the whole factors that initTestCase admits the product
// is already exact: logical 105 at factor 2 is device 210.
int device(int logical, double factor) {
    return static_cast<int>(std::lround(logical * factor));
}

QString colourName(QRgb pixel) {
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

} // namespace

// Qt Test runs initTestCase first, which sets the factor that the other slots compare against.
// Each _data slot feeds its rows to the slot of the same name, which builds a new window for each
// row.
class HighDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void logicalGeometryIsAsDesigned_data();
    void logicalGeometryIsAsDesigned();
    void clientAreaGrabsAtDevicePixels_data();
    void clientAreaGrabsAtDevicePixels();

private:
    double factor_ = 1.0;
};

void HighDpi::initTestCase() {
    factor_ = scaleFactor();
    // A factor of 1.5 is turned away here, being 0.5 from the nearest whole number: odd logical
    // edges would fall between device pixels. A failure in initTestCase keeps the other slots from
    // running.
    QVERIFY2(factor_ >= 1.0 && std::abs(factor_ - std::round(factor_)) < 1e-9,
             "QT_SCALE_FACTOR must be a whole factor for exact device pixels");
    qInfo("scale factor %g", factor_);
}

void HighDpi::logicalGeometryIsAsDesigned_data() {
    QTest::addColumn<int>("cards");
    QTest::newRow("20 cards") << 20;
    QTest::newRow("36 cards") << 36;
}

void HighDpi::logicalGeometryIsAsDesigned() {
    QFETCH(int, cards);
    fixture::Window window;
    // A failed check returns only from the function it stands in, so a failure recorded while the
    // window was being built has to be asked for here.
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(window.form().devicePixelRatio(), factor_);
    QCOMPARE(window.form().windowHandle()->devicePixelRatio(), factor_);
    QCOMPARE(window.clientArea()->size(), fixture::kClientSize);
    // The menu bar's height depends on style and font, so it is measured rather than fixed; the
    // form must be exactly that much taller than the client area.
    const int menuHeight = window.form().menuBar()->height();
    QCOMPARE(window.form().size(),
             QSize(fixture::kClientSize.width(), fixture::kClientSize.height() + menuHeight));
    QCOMPARE(window.clientArea()->pos(), QPoint(0, menuHeight));

    E2E_STEP(window.deal(cards));
    QCOMPARE(window.picture()->pos(), fixture::kPictureAt);
    QCOMPARE(window.interior()->pos(), QPoint(fixture::kPictureBorder, fixture::kPictureBorder));
    QCOMPARE(window.secondsLabel()->geometry(), QRect(312, 8, 105, 33));
    const QList<CardButton*> order = window.cardsInReadingOrder();
    const QList<QPoint> cells = fixture::expectedCells(cards);
    // Checked before the loop, which uses one index for both lists and would otherwise run past
    // the shorter.
    QCOMPARE(order.size(), cells.size());
    for (qsizetype i = 0; i < order.size(); ++i) {
        QCOMPARE(order[i]->geometry(), QRect(cells[i], fixture::kCardSize));
        QCOMPARE(order[i]->devicePixelRatio(), factor_);
    }
}

void HighDpi::clientAreaGrabsAtDevicePixels_data() {
    QTest::addColumn<int>("cards");
    QTest::newRow("20 cards") << 20;
    QTest::newRow("36 cards") << 36;
}

void HighDpi::clientAreaGrabsAtDevicePixels() {
    QFETCH(int, cards);
    fixture::Window window;
    if (QTest::currentTestFailed()) {
        return;
    }
    E2E_STEP(window.deal(cards));
    QWidget* client = window.clientArea();
    const QPixmap grabbed = client->grab();
    QCOMPARE(grabbed.devicePixelRatio(), factor_);
    // A pixmap's size counts device pixels, not logical ones, so it must be the client size times
    // the factor.
    QCOMPARE(grabbed.size(), QSize(device(fixture::kClientSize.width(), factor_),
                                   device(fixture::kClientSize.height(), factor_)));
    const QImage image = grabbed.toImage();

    // Reads the device pixel at logical point p plus `offset` device pixels.
    auto at = [&](QPoint logical, QPoint offset = {}) {
        // The offset is added after scaling, so {-1, 0} means one device pixel to the left at any
        // factor.
        return image.pixel(device(logical.x(), factor_) + offset.x(),
                           device(logical.y(), factor_) + offset.y());
    };
    // Compares whole QRgb values, alpha included, though the message names only red, green and
    // blue. A mismatch leaves just this lambda.
    auto expectColour = [&](QRgb pixel, const QColor& wanted, const QString& where) {
        QVERIFY2(pixel == wanted.rgb(), qPrintable(where + " is " + colourName(pixel) +
                                                   ", expected " + colourName(wanted.rgb())));
    };

    // The picture box's sunken border begins exactly at its logical corner, scaled.
    const QPoint picture = fixture::kPictureAt;
    // This check and the next pin the border between two neighbouring device pixels: with the
    // picture at logical x = p and factor 2, column 2p - 1 is still background and column 2p is
    // not.
    expectColour(at(picture + QPoint(0, 40), {-1, 0}), fixture::kFaceDownColour,
                 "left of the board");
    QVERIFY2(at(picture + QPoint(0, 40)) != fixture::kFaceDownColour.rgb(),
             "the board's left border is missing");
    expectColour(at(picture + QPoint(fixture::kPictureBorder, 2), {0, 0}), fixture::kBoardColour,
                 "inside the board's border");

    const QPoint interior = picture + QPoint(fixture::kPictureBorder, fixture::kPictureBorder);
    auto pixel = [&](int x, int y) { return image.pixel(x, y); };
    const QRgb board = fixture::kBoardColour.rgb();
    for (CardButton* card : window.cardsInReadingOrder()) {
        // A card's position is relative to the interior, so the interior's corner is added to get
        // client area coordinates, which the grabbed image uses.
        const QRect place(interior + card->pos(), fixture::kCardSize);
        const QString name = QStringLiteral("card at (%1, %2)").arg(card->x()).arg(card->y());
        // Device pixels of the card's first and one-past-last columns and rows, and its middle.
        const int left = device(place.left(), factor_),
                  right = device(place.left() + place.width(), factor_);
        // Top plus height is used because QRect::bottom() is one less. For a top of 10 and a
        // height of 40 at factor 2, the card covers device rows 20 to 99 and bottom is 100;
        // bottom() would give 49, hence 98.
        const int top = device(place.top(), factor_),
                  bottom = device(place.top() + place.height(), factor_);
        const int middleX = device(place.center().x(), factor_),
                  middleY = device(place.center().y(), factor_);
        // Each edge lies on exactly the device pixel where the scaled logical edge falls.
        QVERIFY2(pixel(left - 1, middleY) == board && pixel(left, middleY) != board,
                 qPrintable("the left edge of the " + name + " is not at device x " +
                            QString::number(left)));
        // The one-past-last column must already show the board, so this also needs a gap between
        // neighbouring cards.
        QVERIFY2(pixel(right - 1, middleY) != board && pixel(right, middleY) == board,
                 qPrintable("the right edge of the " + name + " is not at device x " +
                            QString::number(right)));
        QVERIFY2(pixel(middleX, top - 1) == board && pixel(middleX, top) != board,
                 qPrintable("the top edge of the " + name + " is not at device y " +
                            QString::number(top)));
        QVERIFY2(pixel(middleX, bottom - 1) != board && pixel(middleX, bottom) == board,
                 qPrintable("the bottom edge of the " + name + " is not at device y " +
                            QString::number(bottom)));
        // Inside the raised edge: the face-down fill.
        E2E_STEP(expectColour(at(place.topLeft() + QPoint(6, 6)), fixture::kFaceDownColour,
                              "inside the " + name));
        // bottomRight() is the last logical pixel inside the card, so stepping back 6 mirrors the
        // check at the top left.
        E2E_STEP(expectColour(at(place.bottomRight() - QPoint(6, 6)), fixture::kFaceDownColour,
                              "inside the " + name));
    }

    // The whole window, menu bar included, scales by the same factor.
    const QPixmap whole = window.form().grab();
    QCOMPARE(whole.size(), QSize(device(window.form().width(), factor_),
                                 device(window.form().height(), factor_)));
    // Below the menu bar it shows the client area's own pixels, at the scaled offset.
    const QImage clientInWhole =
        whole.toImage()
            .copy(QRect(QPoint(0, device(client->y(), factor_)), grabbed.size()))
            .convertToFormat(QImage::Format_RGB32);
    // Both images are brought to one format first, because QImage's comparison also takes the
    // format into account.
    QVERIFY(clientInWhole == image.convertToFormat(QImage::Format_RGB32));
}

// Creates the QApplication before any slot runs; Qt reads QT_SCALE_FACTOR as it starts, so the
// variable must be in the environment beforehand.
QTEST_MAIN(HighDpi)
#include "test_high_dpi.moc"
