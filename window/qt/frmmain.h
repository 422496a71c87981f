// The main window: builds the design, owns the controls and the game, wires every event.
#pragma once

#include "game/game.h"
#include "platform/qt/qtcontrast.h"
#include "platform/qt/qtruntime.h"
#include "window/events.h"
#include "window/narratedruntime.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace platform::qt {
class CardButton;
class PictureBox;
} // namespace platform::qt

namespace window::qt {

class Centring;

class frmmain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmmain(QWidget* parent = nullptr);
    ~frmmain() override;

    // Raises the Load event. False when the load handler faulted; the program then ends.
    bool load();
    // 0, or 1 once a fault outside a trap has ended the program.
    int exitCode() const { return events_->exitCode(); }

    game::Game& game() { return *game_; }
    platform::qt::QtRuntime& runtime() { return *runtime_; }
    // The services as the game uses them: the runtime's, narrated.
    NarratedRuntime& narrated() { return *narrated_; }
    const EventWiring& events() const { return *events_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu(QMenuBar* bar);
    void wireEvents();
    // Draws the window in the colour scheme that the desktop's settings now ask for.
    void followContrast();
    // Runs the handler of an event; a fault outside its traps ends the event loop.
    void dispatch(Event event, std::int16_t index = 0);

    QWidget* clientArea_ = nullptr;
    platform::qt::PictureBox* pictureofwin_ = nullptr;
    platform::qt::CardButton* cmdnumber0_ = nullptr;
    QLabel* lblcompletemsg_ = nullptr;
    QLabel* lblsecond_ = nullptr;
    QMenu* game1_ = nullptr;
    QMenu* newgame1_ = nullptr;
    QAction* twin20_ = nullptr;
    QAction* twin36_ = nullptr;
    QAction* exit1_ = nullptr;
    platform::qt::ContrastWatch* contrast_ = nullptr;

    // Declared first, so that the board it keeps outlives the runtime that reads it.
    std::unique_ptr<NarratedRuntime> narrated_;
    std::unique_ptr<platform::qt::QtRuntime> runtime_;
    std::unique_ptr<game::Game> game_;
    std::unique_ptr<EventWiring> events_;
    Centring* centring_ = nullptr; // the window's place on its screen
};

} // namespace window::qt
