// Closes every message box that opens while it lives, as a player would, and keeps its text;
// a box that the running test does not expect fails that test at once, with the box's text,
// instead of leaving it waiting on a box that nobody closes.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

class MessageBoxWatch : public QObject {
public:
    explicit MessageBoxWatch(bool expected = false) : expected_(expected) {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            texts << box->text();
            titles << box->windowTitle();
            buttons = box->standardButtons();
            box->accept();
            if (!expected_) {
                QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + texts.last()),
                             __FILE__, __LINE__);
            }
        });
        timer_.start();
    }
    // From now on boxes are part of the test: they are closed and kept, and fail nothing.
    void expectBoxes() { expected_ = true; }

    QStringList texts;
    QStringList titles;
    QMessageBox::StandardButtons buttons;

private:
    bool expected_;
    QTimer timer_;
};
