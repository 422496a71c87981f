// What the Qt program tells a screen reader beyond its widgets: announcements of the board.
#pragma once

#include <QString>
#include <QWidget>

namespace platform::qt {

// An element that a screen reader hears and nobody sees: it has no size and paints nothing.
// Each text it is given shows it anew as a notification named by the text, the event that Orca
// speaks from a Qt program of any version; Qt 6.4 sends a name change with the wrong payload,
// which Orca 43 cannot speak.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    void say(const QString& text);
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    QString text_;
};

// Gives the announcer its notification role and name, and the cards a press that only a card
// on the board offers; installed once per process.
void installAccessibleInterfaces();

} // namespace platform::qt
