// Qt implementation of the runtime services.
#include "platform/qt/qtruntime.h"

#include "platform/colour.h"
#include "platform/fault.h"
#include "platform/qt/accessibility.h"
#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "platform/twips.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <utility>

namespace platform::qt {

namespace {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

// The colour words that a widget was given, by the role they fill.
const char* wordProperty(QPalette::ColorRole role) {
    // Any role other than WindowText gets the background's name, so the two words stay apart only
    // while callers keep to Window and WindowText.
    return role == QPalette::WindowText ? "lumenTextColour" : "lumenBackColour";
}

// Empty means that no word was ever stored. The word 0 is a real colour, black, so it cannot stand
// for that.
std::optional<Colour> wordOf(const QWidget* widget, QPalette::ColorRole role) {
    const QVariant word = widget->property(wordProperty(role));
    if (!word.isValid()) {
        return std::nullopt;
    }
    return static_cast<Colour>(word.toInt());
}

} // namespace

// The two system colours named here come from `palette` and so follow the desktop; any other word
// takes its decoded red, green and blue. The word 0x000080FF gives red 255, green 128, blue 0.
QColor toQColor(Colour colour, const QPalette& palette) {
    const DecodedColour decoded = decodeColour(colour);
    if (decoded.system == SystemColour::ButtonText) {
        return palette.color(QPalette::ButtonText);
    }
    if (decoded.system == SystemColour::InactiveTitleText) {
        return palette.color(QPalette::Inactive, QPalette::WindowText);
    }
    return QColor(decoded.rgb.red, decoded.rgb.green, decoded.rgb.blue);
}

QColor toQColor(Rgb colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

// Draws the colour at once, resolved against the widget's own palette, without consulting the
// current look. A high-contrast scheme replaces it when paintColours next draws the widget.
void setPaletteColour(QWidget* widget, QPalette::ColorRole role, Colour colour) {
    widget->setProperty(wordProperty(role), static_cast<int>(colour));
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(colour, palette));
    widget->setPalette(palette);
}

// The pointers in `controls` are copied and later followed without a null check, so the controls
// must exist before this object and stay alive while its services are called.
QtRuntime::QtRuntime(const Controls& controls, QObject* parent)
    : QObject(parent), controls_(controls), ticks_(controls.timerIntervalMs) {
    cards_.setTemplate(controls.cardTemplate);
    // Single shot: after a tick nothing more fires until tickHandled starts the timer again with a
    // freshly planned delay.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &QtRuntime::tick);
    pauseTimer_.setSingleShot(true);
    pauseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pauseTimer_, &QTimer::timeout, this, &QtRuntime::pauseEnded);
    // Run once the handler that started them has returned to the event loop.
    for (QTimer* later : {&placeTimer_, &focusTimer_}) {
        later->setSingleShot(true);
        later->setInterval(0);
    }
    connect(&placeTimer_, &QTimer::timeout, this, &QtRuntime::tellPlaceOfFocus);
    connect(&focusTimer_, &QTimer::timeout, this, [this] {
        // The target is emptied before the focus moves, so each request is carried out once and a
        // request made during the move is not wiped.
        if (const std::optional<Control> target = std::exchange(focusLater_, std::nullopt)) {
            moveFocus(*target);
        }
    });
    reseed();
}

QtRuntime::~QtRuntime() = default;

// --- cards -----------------------------------------------------------------------------------

CardButton* QtRuntime::existingCard(std::int16_t index) const {
    return cards_.existing(index);
}

Control QtRuntime::card(std::int16_t index) {
    // Called only for the fault it raises. The Control returned holds a kind and an index but no
    // pointer, so widget() looks the card up again at each use.
    existingCard(index);
    return Control{ControlKind::Card, index};
}

bool QtRuntime::cardExists(std::int16_t index) const {
    return cards_.exists(index);
}

// Gives null for an empty slot where existingCard raises a fault; focusCard and tellPlaceOfFocus
// rely on that to skip missing cards.
CardButton* QtRuntime::cardWidget(std::int16_t index) const {
    return cards_.get(index).data();
}

void QtRuntime::createCard(std::int16_t index) {
    // Checked before the widget is made, so that a refused index leaves no stray button in the
    // template's container.
    cards_.checkNew(index);
    const CardButton* model = controls_.cardTemplate;
    auto* created = new CardButton(model->parentWidget());
    created->setObjectName(QStringLiteral("cmdnumber(%1)").arg(index));
    created->setFont(model->font());
    created->setGeometry(model->geometry());
    created->setBackColour(model->backColour());
    // The word is copied as well as the colour: paintColours draws from the word, and a later
    // change of look would otherwise have nothing to restore the card's colour from.
    created->setProperty(wordProperty(QPalette::Window),
                         model->property(wordProperty(QPalette::Window)));
    paintColours(ControlKind::Card, created);
    created->setCaption(model->text());
    created->setVisible(false);
    // `clicked_` is set around the signal so that destroyCard, when a handler calls it for this
    // very card, can tell that the button's own click code is still on the stack.
    connect(created, &QPushButton::clicked, this, [this, created, index] {
        clicked_ = created;
        emit cardClicked(index);
        clicked_ = nullptr;
    });
    // Starting a running timer restarts it, so several focus changes within one handler lead to a
    // single announcement, made for the card that has the focus in the end.
    connect(created, &CardButton::focused, this, [this] { placeTimer_.start(); });
    connect(created, &CardButton::arrowPressed, this, [this, index](int rowStep, int columnStep) {
        if (board_ != nullptr) {
            // A neighbour of 0 means that there is no card to go to in that direction, and the
            // focus stays where it is.
            if (const std::int16_t next = board_->neighbour(index, rowStep, columnStep);
                next != 0) {
                focusCard(next);
            }
        }
    });
    cards_.put(index, created);
}

void QtRuntime::destroyCard(std::int16_t index) {
    // The slot is emptied first, so the index can be used again at once even when the widget
    // itself lives on until the event loop.
    CardButton* doomed = cards_.take(index);
    // Cut off before hiding, since hiding a focused widget moves the focus: no signal of the
    // outgoing card may start the place timer or reach the game from here on.
    doomed->disconnect(this);
    doomed->hide();
    if (doomed == clicked_) {
        // Its click is still being handled: the widget goes once control is back in the event
        // loop, which is always before a menu command can deal anew.
        doomed->deleteLater();
    } else {
        delete doomed;
    }
}

// --- properties ------------------------------------------------------------------------------

QWidget* QtRuntime::widget(Control control) const {
    switch (control.kind) {
    case ControlKind::Window:
        return controls_.window;
    case ControlKind::PictureBox:
        return controls_.picture;
    case ControlKind::CompleteLabel:
        return controls_.completeLabel;
    case ControlKind::SecondsLabel:
        return controls_.secondsLabel;
    case ControlKind::Card:
        break;
    }
    // Only cards get this far; an index without a card raises the fault here, so callers use the
    // result without a null check.
    return existingCard(control.index);
}

void QtRuntime::setVisible(Control control, Boolean visible) {
    widget(control)->setVisible(visible != kFalse);
}

Boolean QtRuntime::visible(Control control) {
    // isHidden() reads the control's own flag. isVisible() would also be false while a parent is
    // not shown, for example before the window first opens.
    return widget(control)->isHidden() ? kFalse : kTrue;
}

void QtRuntime::setCaption(Control control, const std::string& caption) {
    QWidget* target = widget(control);
    const QString text = toQString(caption);
    if (auto* button = qobject_cast<CardButton*>(target)) {
        button->setCaption(text);
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        if (label->text() != text) {
            label->setText(text);
        }
    } else {
        // What is neither a card nor a label keeps its caption as the window title, which is also
        // where caption() reads it back.
        target->setWindowTitle(text);
    }
}

std::string QtRuntime::caption(Control control) {
    QWidget* target = widget(control);
    if (auto* button = qobject_cast<CardButton*>(target)) {
        return button->text().toStdString();
    }
    if (auto* label = qobject_cast<QLabel*>(target)) {
        return label->text().toStdString();
    }
    return target->windowTitle().toStdString();
}

void QtRuntime::setBackColor(Control control, Colour colour) {
    QWidget* target = control.kind == ControlKind::Window ? controls_.clientArea : widget(control);
    // The decoded value is not used. Should decoding raise a fault, it does so before the word is
    // stored, and the control keeps its old one.
    decodeColour(colour);
    target->setProperty(wordProperty(QPalette::Window), static_cast<int>(colour));
    paintColours(control.kind, target);
    // A plain child widget does not fill itself with its palette's Window colour unless this is
    // set.
    target->setAutoFillBackground(true);
}

// Draws from the stored words and never changes them, so that a control can go into a
// high-contrast scheme and come back to the colours the game gave it.
void QtRuntime::paintColours(ControlKind kind, QWidget* target) {
    const std::optional<Colour> back = wordOf(target, QPalette::Window);
    const std::optional<Colour> text = wordOf(target, QPalette::WindowText);
    // System colours are resolved against the window's palette, not the target's: the target's
    // WindowText may already hold a colour set by an earlier call.
    const QPalette& window = controls_.window->palette();
    if (isHighContrast(look_.scheme)) {
        // The word does not give the colour here. It only helps to tell which surface this is,
        // such as a turned card by comparison with `revealedCard`, and the scheme's palette
        // supplies the colours.
        const SurfaceColours colours = highContrastColours(
            surfaceOf(kind, back.value_or(0), ContrastDesign{look_.revealedCard, {}, {}, {}}),
            look_.palette);
        if (auto* button = qobject_cast<CardButton*>(target)) {
            button->setBackColour(toQColor(colours.background));
            button->setFlat(CardButton::Flat{toQColor(colours.text), toQColor(colours.edge)});
            return;
        }
        QPalette palette = target->palette();
        palette.setColor(QPalette::Window, toQColor(colours.background));
        palette.setColor(QPalette::WindowText, toQColor(colours.text));
        target->setPalette(palette);
        return;
    }
    if (auto* button = qobject_cast<CardButton*>(target)) {
        if (back) {
            button->setBackColour(toQColor(*back, window));
        }
        // Takes away the flat text and edge colours that a high-contrast look may have left on the
        // button.
        button->setFlat(std::nullopt);
        return;
    }
    QPalette palette = target->palette();
    // A role without a word is left as the palette has it.
    if (back) {
        palette.setColor(QPalette::Window, toQColor(*back, window));
    }
    if (text) {
        palette.setColor(QPalette::WindowText, toQColor(*text, window));
    }
    target->setPalette(palette);
}

void QtRuntime::setLook(const Look& look) {
    // Stored before any drawing, because paintColours reads the scheme and palette from `look_`.
    look_ = look;
    paintColours(ControlKind::Window, controls_.clientArea);
    paintColours(ControlKind::PictureBox, controls_.picture);
    paintColours(ControlKind::CompleteLabel, controls_.completeLabel);
    paintColours(ControlKind::SecondsLabel, controls_.secondsLabel);
    // Starts at 0 to take in the template, whose background colour createCard copies to new cards.
    // Empty slots give null and are passed over.
    for (std::int16_t index = 0; index <= decltype(cards_)::kLast; ++index) {
        if (CardButton* card = cards_.get(index).data()) {
            paintColours(ControlKind::Card, card);
        }
    }
}

// `part` decides what is kept: moveLeft and moveTop shift the rectangle and keep its size, whereas
// QRect::setLeft would hold the right edge and change the width. A 50 by 60 control moved from x
// 10 to x 100 is still 50 by 60.
void QtRuntime::setGeometryPart(Control control, Twips twips, void (QRect::*part)(int)) {
    QWidget* target = widget(control);
    QRect geometry = target->geometry();
    (geometry.*part)(twipsToPixels(twips));
    target->setGeometry(geometry);
}

void QtRuntime::setLeft(Control control, Twips left) {
    setGeometryPart(control, left, &QRect::moveLeft);
}

void QtRuntime::setTop(Control control, Twips top) {
    setGeometryPart(control, top, &QRect::moveTop);
}

void QtRuntime::setWidth(Control control, Twips width) {
    setGeometryPart(control, width, &QRect::setWidth);
}

void QtRuntime::setHeight(Control control, Twips height) {
    setGeometryPart(control, height, &QRect::setHeight);
}

// --- timer -----------------------------------------------------------------------------------

void QtRuntime::setTimerEnabled(Boolean enabled) {
    timerEnabled_ = enabled != kFalse;
    if (timerEnabled_) {
        // Enabling a timer that already runs plans it afresh: the pending tick is dropped and the
        // delay is counted from now.
        timer_.start(ticks_.start(steadyMilliseconds(), QTime::currentTime().msec()));
    } else {
        ticks_.stop();
        timer_.stop();
    }
}

void QtRuntime::tick() {
    // Guards against a timeout that is delivered although the timer has been disabled.
    if (!timerEnabled_) {
        return;
    }
    // One tick at a time: the next is planned once this one has been handled.
    ticks_.fired();
    emit timerTicked();
}

void QtRuntime::tickHandled(bool newSecond) {
    if (!timerEnabled_) {
        return;
    }
    // Without a delay nothing is started, and no further tick comes from this call.
    if (const auto delay = ticks_.handled(steadyMilliseconds(), newSecond)) {
        timer_.start(*delay);
    }
}

// --- window-wide services ----------------------------------------------------------------------

void QtRuntime::unloadWindow() {
    timer_.stop();
    pauseTimer_.stop();
    // Cleared as well as stopping the timer, so that a tickHandled still to come cannot start it
    // again.
    timerEnabled_ = false;
    // Set before close(), which runs the window's close handling before it returns; that handling
    // can then see from unloading() that the close was asked for here.
    unloading_ = true;
    controls_.window->close();
}

void QtRuntime::messageBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), toQString(text),
                    QMessageBox::Ok, controls_.window);
    // Returns once the box is closed. Its own event loop runs meanwhile, so timers still fire and
    // their handlers can be entered while the caller waits.
    box.exec();
}

void QtRuntime::startPause(std::int32_t milliseconds) {
    // Zero is allowed and ends the pause on the next pass of the event loop. A second call during
    // a pause restarts it, so pauseEnded is raised once, for the later one.
    if (milliseconds < 0) {
        throw Fault("A pause cannot be negative");
    }
    // The second number is on the screen before the pause's time starts to run.
    controls_.window->repaint();
    pauseTimer_.start(milliseconds);
}

// --- what a screen reader is told -------------------------------------------------------------

void QtRuntime::say(const std::string& text) {
    if (text.empty()) {
        return;
    }
    // Goes round the 8 slots, the first text landing in slot 1 and the eighth in slot 0. A text is
    // thus replaced only by the eighth announcement after it. Empty texts have returned above and
    // use up no slot.
    lastAnnouncer_ = (lastAnnouncer_ + 1) % announcers_.size();
    Announcer*& announcer = announcers_[lastAnnouncer_];
    if (announcer == nullptr) {
        // Made when first needed, so that starting the program costs nothing more.
        announcer = new Announcer(controls_.clientArea);
    }
    announcer->say(toQString(text));
}

QString QtRuntime::lastAnnouncement() const {
    // Before the first announcement this slot is still null, which gives an empty string.
    const Announcer* announcer = announcers_[lastAnnouncer_];
    return announcer != nullptr ? announcer->text() : QString();
}

void QtRuntime::focusCard(std::int16_t index) {
    // A hidden card is passed over because Qt would remember the request and give it the focus
    // when it is shown later.
    if (CardButton* target = cardWidget(index); target != nullptr && !target->isHidden()) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

void QtRuntime::tell(const Telling& telling) {
    // The phrases go first, so that they come before the place of a card which receives the focus
    // below.
    for (const std::string& phrase : telling.phrases) {
        say(phrase);
    }
    if (!telling.focus) {
        return;
    }
    if (telling.afterClick) {
        moveFocus(*telling.focus);
        return;
    }
    // A later telling that names a focus overwrites this one and restarts the timer, so only the
    // last target of a handler is used.
    focusLater_ = telling.focus;
    focusTimer_.start();
}

void QtRuntime::moveFocus(Control control) {
    if (control.kind == ControlKind::Card) {
        focusCard(control.index);
        return;
    }
    QLabel* message = controls_.completeLabel;
    if (control.kind == ControlKind::CompleteLabel && !message->isHidden() &&
        !message->hasFocus()) {
        // A label takes the focus only from the program, never from Tab or a click.
        message->setFocusPolicy(Qt::NoFocus);
        message->setFocus(Qt::OtherFocusReason);
    }
}

void QtRuntime::tellPlaceOfFocus() {
    // Searches for the card that has the focus now, not the one that started the timer, as the
    // focus may have moved on since. When no card has it, nothing is said.
    for (std::int16_t index = 1; index <= kMaxCards; ++index) {
        if (CardButton* card = cardWidget(index); card != nullptr && card->hasFocus()) {
            if (board_ != nullptr) {
                say(board_->placeText(index));
            }
            return;
        }
    }
}

// --- random numbers and time -------------------------------------------------------------------

float QtRuntime::nextRandom() {
    return random_.next();
}

void QtRuntime::reseed() {
    random_.reseed();
}

DateTime QtRuntime::now() {
    // Date and time are taken from one reading of the clock. Two readings on either side of
    // midnight could pair the old day with the new time and be off by a whole day.
    const QDateTime current = QDateTime::currentDateTime();
    static const QDate epoch(1970, 1, 1);
    return DateTime{static_cast<std::int32_t>(epoch.daysTo(current.date())),
                    current.time().msecsSinceStartOfDay()};
}

std::int64_t QtRuntime::steadyMilliseconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast drops fractions of a millisecond.
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

} // namespace platform::qt
