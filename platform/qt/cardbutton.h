// A push button in the graphical style: filled with its own colour, with a raised 3-D edge.
#pragma once

#include <QColor>
#include <QPushButton>

namespace platform::qt {

class CardButton : public QPushButton {
    Q_OBJECT

public:
    explicit CardButton(QWidget* parent = nullptr);

    void setBackColour(const QColor& colour);
    QColor backColour() const { return backColour_; }
    // Sets the caption; the accessible name never gives away a face-down card's number.
    void setCaption(const QString& caption);

signals:
    // The card took the keyboard focus.
    void focused();
    // An arrow key asks for the card one row or column away.
    void arrowPressed(int rowStep, int columnStep);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor backColour_;
};

} // namespace platform::qt
