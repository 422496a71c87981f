// The runtime services on Qt Widgets: the controls of one window, its timer and dialogs.
#pragma once

#include "platform/cardslots.h"
#include "platform/contrast.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/secondticks.h"
#include "platform/voice.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <optional>

class QLabel;
class QWidget;

namespace platform::qt {

class Announcer;
class CardButton;
class PictureBox;

// The design-time controls that the services act on; the window owns them.
struct Controls {
    QWidget* window = nullptr;     // the top-level window
    QWidget* clientArea = nullptr; // takes the window's BackColor
    PictureBox* picture = nullptr;
    CardButton* cardTemplate = nullptr; // element 0 of the card array, never shown
    QLabel* completeLabel = nullptr;
    QLabel* secondsLabel = nullptr;
    int timerIntervalMs = 0;
};

// Resolves a colour word: 0x00BBGGRR, or 0x800000nn for the desktop's system colour nn.
QColor toQColor(Colour colour, const QPalette& palette);
QColor toQColor(Rgb colour);
// Gives a widget's palette the colour `colour` in `role` (the window's background or its text),
// and keeps the word, from which a change of colour scheme draws the widget again.
void setPaletteColour(QWidget* widget, QPalette::ColorRole role, Colour colour);

// The colours the window is drawn in: the scheme and its palette (platform/contrast.h), and the
// colour word of a turned card, which tells it from a face-down one in a high-contrast scheme.
// Two looks of the same scheme and palette compare equal (as SchemeChoice).
struct Look : SchemeChoice {
    Colour revealedCard = 0;
};

class QtRuntime : public QObject, public Runtime, public Services, public Voice {
    Q_OBJECT

public:
    explicit QtRuntime(const Controls& controls, QObject* parent = nullptr);
    ~QtRuntime() override;

    Control card(std::int16_t index) override;
    bool cardExists(std::int16_t index) const override;
    void createCard(std::int16_t index) override;
    void destroyCard(std::int16_t index) override;

    void setVisible(Control control, Boolean visible) override;
    Boolean visible(Control control) override;
    void setCaption(Control control, const std::string& caption) override;
    std::string caption(Control control) override;
    void setBackColor(Control control, Colour colour) override;
    void setLeft(Control control, Twips left) override;
    void setTop(Control control, Twips top) override;
    void setWidth(Control control, Twips width) override;
    void setHeight(Control control, Twips height) override;

    void setTimerEnabled(Boolean enabled) override;
    void tickHandled(bool newSecond) override;
    void unloadWindow() override;
    void messageBox(const std::string& text) override;
    void startPause(std::int32_t milliseconds) override;

    float nextRandom() override;
    void reseed() override;
    DateTime now() override;
    std::int64_t steadyMilliseconds() override;

    // Draws every control in `look`, and every colour that the game gives from then on.
    void setLook(const Look& look);
    const Look& look() const { return look_; }

    // The card widget with this index, or null; for tests and accessibility tools.
    CardButton* cardWidget(std::int16_t index) const;
    bool isTimerEnabled() const override { return timerEnabled_; }
    // True while the judgement pause runs.
    bool pausing() const { return pauseTimer_.isActive(); }
    // True once the window is being unloaded: its close goes ahead at once.
    bool unloading() const { return unloading_; }
    // Milliseconds until the next tick of `Timer1` is due; -1 while none is.
    int msUntilNextTick() const { return timer_.remainingTime(); }

    void useBoard(const BoardMap& board) override { board_ = &board; }
    // Each phrase is an announcement. After a card's click the focus moves at once; after a
    // menu command once control is back in the event loop: the command runs while its menu is
    // still closing, which would take the focus back.
    void tell(const Telling& telling) override;
    // What the screen reader was last told.
    QString lastAnnouncement() const;

signals:
    void cardClicked(std::int16_t index);
    void timerTicked();
    // The judgement pause is over.
    void pauseEnded();

private:
    QWidget* widget(Control control) const;
    // Draws a control's background (and a label's text) from the colour words it was given.
    void paintColours(ControlKind kind, QWidget* target);
    // Card `index` (1..36), or a fault when it does not exist.
    CardButton* existingCard(std::int16_t index) const;
    // Sets one edge or extent of a control's geometry, keeping the others.
    void setGeometryPart(Control control, Twips twips, void (QRect::*part)(int));
    void tick();
    void say(const std::string& text);
    void focusCard(std::int16_t index);
    void moveFocus(Control control);
    // Tells the place of the card with the focus once the handler that moved it has returned.
    void tellPlaceOfFocus();

    Controls controls_;
    Look look_;
    CardSlots<QPointer<CardButton>> cards_;
    CardButton* clicked_ = nullptr; // the card whose click is being handled
    QTimer timer_;
    bool timerEnabled_ = false;
    QTimer pauseTimer_;
    SecondTicks ticks_;
    RandomGenerator random_;
    const BoardMap* board_ = nullptr;
    // A screen reader reads an announcement's text when it gets to it, which is after the
    // judgement pause for one made before it: each text has its own element for a while.
    std::array<Announcer*, 8> announcers_{};
    std::size_t lastAnnouncer_ = 0;
    QTimer placeTimer_; // tells the focused card's place once the handler has returned
    QTimer focusTimer_; // moves the focus once a menu command has returned
    std::optional<Control> focusLater_; // where a menu command moves the focus
    bool unloading_ = false;
};

} // namespace platform::qt
