// A container with a sunken 3-D border whose children count from the inside of the border.
#pragma once

#include <QFrame>

namespace platform::qt {

class PictureBox : public QFrame {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    // The parent of the controls placed in the box.
    QWidget* interior() const { return interior_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* interior_;
};

} // namespace platform::qt
