// A push button in the graphical style: filled with its own colour, with a raised 3-D edge; in
// a high-contrast scheme flat, with an edge of one colour.
#pragma once

#include <QColor>
#include <QPushButton>
#include <optional>

namespace platform::qt {

class CardButton : public QPushButton {
    Q_OBJECT

public:
    explicit CardButton(QWidget* parent = nullptr);

    void setBackColour(const QColor& colour);
    QColor backColour() const { return backColour_; }
    // How a high-contrast scheme draws the card: the colour of its text, and of its edge and
    // focus indicator, each platform::kContrastEdgePixels wide.
    struct Flat {
        QColor text;
        QColor edge;
        friend bool operator==(const Flat&, const Flat&) = default;
    };
    // Flat in those colours, or (none) raised in the palette's.
    void setFlat(const std::optional<Flat>& flat);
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
    void paintFlat(QPainter& painter, const Flat& flat);

    QColor backColour_;
    std::optional<Flat> flat_;
};

} // namespace platform::qt
