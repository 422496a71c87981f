// The window's frame: the title bar that the window draws itself where nothing else draws the
// designed one, and the window's place, centred on its screen.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>

class QEvent;
class QWidget;

namespace window::qt {

// Whether the window draws its own frame: a Wayland compositor draws none for it, or one that it
// cannot ask for the close box alone.
bool drawsOwnFrame();
// The title bar of the window's own frame: the whole title in one line, the close box only, and
// a drag on the bar moves the window.
QWidget* makeTitleBar(QWidget* window);

// Centres a window on its screen as it is first shown, and once more, frame and all, when the
// window manager has told the frame; a window larger than the screen keeps its title bar and
// menu bar on it.
class Centring : public QObject {
public:
    explicit Centring(QWidget* window);

    // From the window's showEvent: the window alone is centred, the frame comes later.
    void shown();
    // From the window's nativeEvent: a frame told late is looked for after each native event.
    void nativeEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the window, with the frame that the widget knows, to the middle of its screen
    // (before it is shown: the window alone).
    void centre();
    // Whether the window still stands where the first centring put it (the player has not
    // moved it, and the window manager kept the place).
    bool atFirstPlace() const;
    // Once the window is on the screen and its frame known: centres it again, frame and all,
    // while it stands at its first place.
    void centreFramed();
    // centreFramed() once the frame is known, for a window exposed before it was.
    void centreOnceFramed();
    // Whether the window manager has told the window's frame (a window with no native window
    // yet counts as known).
    bool frameKnown() const;

    QWidget* window_;
    bool centred_ = false;
    // Where the first centring put the window, before the window manager framed it.
    QPoint firstPlace_;
    // On X, set when the window was first exposed before its frame was known: the next events
    // of the window each look again (a busy machine's window manager may tell the frame later).
    bool awaitingFrame_ = false;
    QElapsedTimer awaitingSince_;
};

} // namespace window::qt
