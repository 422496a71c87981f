// The window's own title bar where nothing else draws the designed frame, and its centring on
// the screen.
#include "window/qt/frame.h"

#include "platform/twips.h"
#include "window/design.h"
#include "window/qt/designtext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace window::qt {

namespace {

using platform::twipsToPixels;

// The frame that the window draws itself where nothing else would draw the designed one: the
// whole title in one line, the close box only, and a drag on the bar moves the window.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("titleBar"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Highlight);
        setForegroundRole(QPalette::HighlightedText);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        row->setSpacing(kMargin);
        auto* title = new QLabel(designText(design::kTitle), this);
        title->setObjectName(QStringLiteral("title"));
        title->setForegroundRole(QPalette::HighlightedText);
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("closeBox"));
        close->setAccessibleName(QStringLiteral("Close"));
        close->setText(QStringLiteral("\u2715"));
        close->setFixedSize(kCloseBox, kCloseBox);
        close->setAutoRaise(true);
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QToolButton::clicked, window, &QWidget::close);
        row->addWidget(title, 1);
        row->addWidget(close);
        QPalette colours = close->palette();
        colours.setColor(QPalette::ButtonText, colours.color(QPalette::HighlightedText));
        close->setPalette(colours);

        // The largest bold font, up to the default font's height, in which the whole title fits.
        const int room = twipsToPixels(design::kClientWidth) - 3 * kMargin - kCloseBox;
        QFont font = title->font();
        font.setBold(true);
        int pixels = QFontMetrics(font).height();
        for (; pixels > kSmallestPixels; --pixels) {
            font.setPixelSize(pixels);
            if (QFontMetrics(font).horizontalAdvance(title->text()) <= room) {
                break;
            }
        }
        font.setPixelSize(pixels);
        title->setFont(font);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QWindow* handle = window()->windowHandle();
        if (event->button() == Qt::LeftButton && handle != nullptr) {
            handle->startSystemMove();
        }
    }

private:
    static constexpr int kMargin = 3;
    static constexpr int kCloseBox = 20;
    static constexpr int kSmallestPixels = 8;
};

} // namespace

// A Wayland compositor draws no frame for the window, or one that the window cannot ask for
// the close box alone; Qt's stand-in offers minimise and maximise and cuts a long title at both
// ends. There the window draws its own.
bool drawsOwnFrame() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QWidget* makeTitleBar(QWidget* window) {
    return new TitleBar(window);
}

Centring::Centring(QWidget* window) : QObject(window), window_(window) {}

void Centring::shown() {
    if (centred_) {
        return;
    }
    // The window manager's frame is known only once the window is on the screen: centre the
    // window alone now, and again, frame and all, when it is first exposed.
    centre();
    firstPlace_ = window_->geometry().topLeft();
    if (QWindow* handle = window_->windowHandle()) {
        handle->installEventFilter(this);
    } else {
        centred_ = true;
    }
}

bool Centring::eventFilter(QObject* watched, QEvent* event) {
    if (!centred_ && watched == window_->windowHandle() && event->type() == QEvent::Expose &&
        window_->windowHandle()->isExposed()) {
        centred_ = true;
        watched->removeEventFilter(this);
        if (frameKnown()) {
            centreFramed();
        } else if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // Exposed before the window manager told the frame (_NET_FRAME_EXTENTS), as on a
            // busy machine: Qt reads the frame again when that property changes, but raises
            // no event for it, so each native event of the window looks again for a while.
            awaitingFrame_ = true;
            awaitingSince_.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

void Centring::nativeEvent() {
    if (awaitingFrame_) {
        // Qt handles the event after this call (a property change marks the frame to be read
        // again): look once it has.
        QMetaObject::invokeMethod(this, &Centring::centreOnceFramed, Qt::QueuedConnection);
    }
}

void Centring::centreOnceFramed() {
    if (!awaitingFrame_) {
        return;
    }
    // A window manager frames a window as it maps it; after 10 s, or with no frame at all,
    // the window stays where it is.
    constexpr qint64 kFrameWaitMs = 10000;
    if (awaitingSince_.elapsed() > kFrameWaitMs) {
        awaitingFrame_ = false;
        return;
    }
    if (!frameKnown()) {
        return;
    }
    awaitingFrame_ = false;
    centreFramed();
}

namespace {

// The place of a frame centred on the screen's available area; one larger than that area (a
// large scale factor on a small screen) keeps its top-left corner, title bar and menu bar, on it.
QPoint placeOn(QRect frame, const QRect& available) {
    frame.moveCenter(available.center());
    return QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top()));
}

} // namespace

void Centring::centreFramed() {
    const QScreen* current = window_->screen();
    if (current == nullptr || !atFirstPlace()) {
        return;
    }
    // The native window's reading of the frame: the widget learns a frame only with the
    // window's next move or resize, which a frame told late does not bring.
    // The window's own place below its frame's top-left corner: asked for as the frame's place
    // (setFramePosition), a window taller than the screen was left where the window manager
    // had put it, its title bar off the top.
    const QPoint place =
        placeOn(window_->windowHandle()->frameGeometry(), current->availableGeometry());
    const QMargins margins = window_->windowHandle()->frameMargins();
    window_->windowHandle()->setPosition(place + QPoint(margins.left(), margins.top()));
}

bool Centring::atFirstPlace() const {
    // Ask again only a window manager that granted the first place. One that placed the window
    // elsewhere (Weston's, for XWayland) would again keep it where it is but report the asked
    // place back, and the window would open its menus where it is not.
    return window_->geometry().topLeft() == firstPlace_ || window_->pos() == firstPlace_;
}

void Centring::centre() {
    if (const QScreen* current = window_->screen()) {
        window_->move(placeOn(window_->frameGeometry(), current->availableGeometry()));
    }
}

bool Centring::frameKnown() const {
    const QWindow* handle = window_->windowHandle();
    return handle == nullptr || !handle->frameMargins().isNull();
}

} // namespace window::qt
