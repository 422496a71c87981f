// Painting and keyboard handling of the cards.
#include "platform/qt/cardbutton.h"

#include "platform/contrast.h"
#include "platform/qt/accessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace platform::qt {

namespace {
const QString kFaceDownName = QStringLiteral("Face-down card");
} // namespace

CardButton::CardButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    // Needed here because a new button's text is empty: a first setCaption with an empty caption
    // returns early and would leave the name unset.
    setAccessibleName(kFaceDownName);
    installAccessibleInterfaces();
}

void CardButton::setBackColour(const QColor& colour) {
    if (colour == backColour_) {
        return;
    }
    backColour_ = colour;
    update();
}

void CardButton::setFlat(const std::optional<Flat>& flat) {
    if (flat == flat_) {
        return;
    }
    flat_ = flat;
    update();
}

void CardButton::setCaption(const QString& caption) {
    if (caption == text()) {
        return;
    }
    setText(caption);
    // The name changes together with the caption, so clearing the caption also takes the number
    // away from a screen reader.
    setAccessibleName(caption.isEmpty() ? kFaceDownName : caption);
}

void CardButton::paintFlat(QPainter& painter, const Flat& flat) {
    const QRect area = rect();
    constexpr int kEdge = kContrastEdgePixels;
    painter.fillRect(area, flat.edge);
    // Painting the smaller fill over the edge colour leaves the border: on a 60 by 50 card the
    // fill is 56 by 46, with 2 pixels of edge on each side.
    painter.fillRect(area.adjusted(kEdge, kEdge, -kEdge, -kEdge), backColour_);
    painter.setFont(font());
    painter.setPen(flat.text);
    painter.drawText(area.adjusted(kEdge, kEdge, -kEdge, -kEdge), Qt::AlignCenter, text());
    if (hasFocus()) {
        // A ring as wide as the edge, one edge's width inside it.
        const QRect outer = area.adjusted(2 * kEdge, 2 * kEdge, -2 * kEdge, -2 * kEdge);
        const QRect inner = outer.adjusted(kEdge, kEdge, -kEdge, -kEdge);
        painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), kEdge), flat.edge);
        // QRect's bottom() and right() name the last pixel inside, hence the + 1. On a 60 by 50
        // card `outer` spans x 4 to 55 and `inner` 6 to 53, so the right strip covers 54 and 55.
        painter.fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), kEdge), flat.edge);
        painter.fillRect(QRect(outer.left(), outer.top(), kEdge, outer.height()), flat.edge);
        painter.fillRect(QRect(inner.right() + 1, outer.top(), kEdge, outer.height()), flat.edge);
    }
}

void CardButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The flat drawing replaces the raised one completely; none of the 3-D edge or dotted focus
    // code below runs for it.
    if (flat_) {
        paintFlat(painter, *flat_);
        return;
    }
    const QRect area = rect();
    const bool sunken = isDown();
    const QBrush fill(backColour_);
    qDrawWinButton(&painter, area, palette(), sunken, &fill);

    QRect textArea = area.adjusted(2, 2, -2, -2);
    if (sunken) {
        // The caption moves one pixel right and down with the sunken edge, so the card looks
        // pushed in.
        textArea.translate(1, 1);
    }
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textArea, Qt::AlignCenter, text());

    if (hasFocus()) {
        QPen dotted(palette().color(QPalette::ButtonText), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
        // so 4 and -5 leave the same 4-pixel margin on all sides.
        painter.drawRect(area.adjusted(4, 4, -5, -5));
    }
}

void CardButton::focusInEvent(QFocusEvent* event) {
    // The base class handles the focus change first, so receivers of focused() run after the
    // button has processed it.
    QPushButton::focusInEvent(event);
    emit focused();
}

void CardButton::keyPressEvent(QKeyEvent* event) {
    // Enter turns a card as Space does; a held Enter turns it once, not once a repeat.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) {
            animateClick();
        }
        // Repeats return here too, so a held Enter is swallowed and never reaches the base class.
        return;
    }
    // Arrows on the numeric keypad carry KeypadModifier, so they are accepted as well; an arrow
    // with Shift, Ctrl or Alt goes to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
            // The steps are row first, then column. Returning without the base call keeps
            // QAbstractButton from moving the focus by its own arrow-key rule.
            emit arrowPressed(-1, 0);
            return;
        case Qt::Key_Down:
            emit arrowPressed(1, 0);
            return;
        case Qt::Key_Left:
            emit arrowPressed(0, -1);
            return;
        case Qt::Key_Right:
            emit arrowPressed(0, 1);
            return;
        default:
            break;
        }
    }
    // Everything not handled above ends here, including Space, which the base class turns into a
    // press.
    QPushButton::keyPressEvent(event);
}

} // namespace platform::qt
