// The picture box and its interior.
#include "platform/qt/picturebox.h"

namespace platform::qt {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent), interior_(new QWidget(this)) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setAutoFillBackground(true);
    interior_->setObjectName(QStringLiteral("interior"));
    // Follows setFrameStyle, because contentsRect leaves out the border only once the frame has
    // its width.
    interior_->setGeometry(contentsRect());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Keeps a child's (0, 0) just inside the border.
    interior_->setGeometry(contentsRect());
}

} // namespace platform::qt
