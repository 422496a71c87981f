// Construction of the main window from its design, and the wiring of its events.
#include "window/qt/frmmain.h"

#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "platform/twips.h"
#include "window/design.h"
#include "window/qt/designtext.h"
#include "window/qt/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

namespace window::qt {

namespace {

using platform::twipsToPixels;

// The size is set in pixels, not points, so the text keeps its proportion to the controls' pixel
// geometry whatever resolution the screen reports.
QFont fontOf(const design::Font& font) {
    QFont result(designText(font.family));
    result.setPixelSize(platform::pointsToPixels(font.points));
    result.setBold(font.bold);
    return result;
}

// The result is relative to the parent widget, as setGeometry takes it for a child. Left, top,
// width and height are each converted on their own.
QRect rectOf(const design::Box& box) {
    return QRect(twipsToPixels(box.left), twipsToPixels(box.top), twipsToPixels(box.width),
                 twipsToPixels(box.height));
}

// The parent owns the label. The caller gives only the horizontal alignment, because the vertical
// one is always the top.
QLabel* makeLabel(QWidget* parent, const char* name, const design::Box& box,
                  const design::Font& font, Qt::Alignment alignment, platform::Colour textColour) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rectOf(box));
    label->setFont(fontOf(font));
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(true);
    // A child widget otherwise shows its parent's background, and the Window colour set next would
    // not be seen.
    label->setAutoFillBackground(true);
    platform::qt::setPaletteColour(label, QPalette::Window, design::kInactiveTitleText);
    platform::qt::setPaletteColour(label, QPalette::WindowText, textColour);
    return label;
}

// The palette of the whole window in a colour scheme: the style's own in the design's (the
// same whatever the desktop's palette), the desktop's in its high-contrast scheme, or one made
// of the design's own high-contrast colours.
QPalette paletteFor(const platform::qt::Look& look) {
    using platform::qt::toQColor;
    // The two schemes that break out of the switch get the style's standard palette at the end;
    // the others return from inside it.
    switch (look.scheme) {
    case platform::Scheme::Design:
    case platform::Scheme::MoreContrast:
        break;
    case platform::Scheme::System:
        return QGuiApplication::palette();
    case platform::Scheme::OwnHighContrast: {
        const platform::SystemPalette& own = look.palette;
        QPalette palette;
        // The roles that draw bevels and edges (Light to Shadow) all take the text colour, so that
        // outlines contrast with the window as strongly as its text does.
        const std::pair<QPalette::ColorRole, platform::Rgb> roles[] = {
            {QPalette::Window, own.window},
            {QPalette::WindowText, own.windowText},
            {QPalette::Base, own.window},
            {QPalette::Text, own.windowText},
            {QPalette::Button, own.button},
            {QPalette::ButtonText, own.buttonText},
            {QPalette::Highlight, own.highlight},
            {QPalette::HighlightedText, own.highlightText},
            {QPalette::Light, own.windowText},
            {QPalette::Midlight, own.windowText},
            {QPalette::Mid, own.windowText},
            {QPalette::Dark, own.windowText},
            {QPalette::Shadow, own.windowText},
            {QPalette::BrightText, own.windowText},
            {QPalette::PlaceholderText, own.windowText}};
        for (const auto& [role, colour] : roles) {
            // Without a colour group, setColor sets the active, inactive and disabled colours
            // alike, so disabled text is not dimmed.
            palette.setColor(role, toQColor(colour));
        }
        return palette;
    }
    }
    return QApplication::style()->standardPalette();
}

// Both the constructor and followContrast() get their look here, so two looks differ only when the
// reports lead to different colours.
platform::qt::Look lookFor(const platform::ContrastReport& report) {
    return {platform::chooseColours(report, design::kContrast), design::kContrast.revealedCard};
}

} // namespace

// The order of the steps matters: the palette is set before the controls, which look up colours in
// it; the controls exist before the runtime, which is given pointers to them; and the runtime, the
// narration, the game and the event wiring are each built from the ones before. Signals that reach
// the game are connected last.
frmmain::frmmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(designText(design::kTitle));
    // Asked once, so that the window flags and the choice of menu below cannot disagree.
    const bool ownFrame = drawsOwnFrame();
    // A fixed frame with a close box and the system menu, no minimise or maximise button; or
    // none, and the window's own title bar.
    setWindowFlags(ownFrame ? Qt::Window | Qt::FramelessWindowHint
                            : Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    contrast_ = new platform::qt::ContrastWatch(this);
    const platform::qt::Look look = lookFor(contrast_->report());
    setPalette(paletteFor(look));
    buildControls();
    if (ownFrame) {
        auto* top = new QWidget(this);
        auto* column = new QVBoxLayout(top);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(makeTitleBar(this));
        auto* bar = new QMenuBar(top);
        column->addWidget(bar);
        // The column stands where the menu bar would. menuBar() must not be called in this branch:
        // it would find no QMenuBar there and put a new, empty one in the column's place.
        setMenuWidget(top);
        buildMenu(bar);
    } else {
        buildMenu(menuBar());
    }
    // The window is held at its layout's size hint, the fixed client area plus the menu, so the
    // user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // showEvent() and nativeEvent() use this without a null test, so it has to exist before the
    // window is shown.
    centring_ = new Centring(this);

    runtime_ = std::make_unique<platform::qt::QtRuntime>(
        platform::qt::Controls{.window = this,
                               .clientArea = clientArea_,
                               .picture = pictureofwin_,
                               .cardTemplate = cmdnumber0_,
                               .completeLabel = lblcompletemsg_,
                               .secondsLabel = lblsecond_,
                               .timerIntervalMs = design::kTimerIntervalMs});
    runtime_->setLook(look);
    // Connected only now because followContrast() reads runtime_.
    connect(contrast_, &platform::qt::ContrastWatch::changed, this, &frmmain::followContrast);
    narrated_ = std::make_unique<NarratedRuntime>(*runtime_, *runtime_);
    game_ = std::make_unique<game::Game>(*narrated_, *runtime_);
    events_ = std::make_unique<EventWiring>(*game_, *narrated_, [this](const Handled& handled) {
        narrated_->handlerReturned(handled.card, handled.judgement);
    });
    wireEvents();
}

// Members go in reverse order of declaration: events_, game_, runtime_, then narrated_. The child
// widgets are deleted after them by the base class, so the controls outlive the runtime that
// points to them.
frmmain::~frmmain() = default;

void frmmain::buildControls() {
    clientArea_ = new QWidget(this);
    clientArea_->setObjectName(QStringLiteral("clientArea"));
    clientArea_->setFixedSize(twipsToPixels(design::kClientWidth),
                              twipsToPixels(design::kClientHeight));
    clientArea_->setAutoFillBackground(true);
    platform::qt::setPaletteColour(clientArea_, QPalette::Window, design::kInactiveTitleText);
    setCentralWidget(clientArea_);

    // Children in their order of creation; Timer1 lives in the runtime services.
    pictureofwin_ = new platform::qt::PictureBox(clientArea_);
    pictureofwin_->setObjectName(QStringLiteral("pictureofwin"));
    pictureofwin_->setAccessibleName(QStringLiteral("Board"));
    pictureofwin_->setGeometry(rectOf(design::kPicture));
    platform::qt::setPaletteColour(pictureofwin_, QPalette::Window, design::kBoardColour);

    // The card's parent is the picture box's interior, so its position counts from there and it is
    // clipped to it.
    cmdnumber0_ = new platform::qt::CardButton(pictureofwin_->interior());
    cmdnumber0_->setObjectName(QStringLiteral("cmdnumber(0)"));
    cmdnumber0_->setGeometry(rectOf(design::kCardTemplate));
    cmdnumber0_->setFont(fontOf(design::kCardFont));
    // The colour is resolved against the window's palette as it is now.
    cmdnumber0_->setBackColour(platform::qt::toQColor(design::kInactiveTitleText, palette()));
    // A child hidden explicitly stays hidden when the window is shown.
    cmdnumber0_->setVisible(false);

    lblcompletemsg_ = makeLabel(clientArea_, "lblcompletemsg", design::kCompleteLabel,
                                design::kCompleteFont, Qt::AlignHCenter, design::kBlack);
    lblcompletemsg_->setText(designText(design::kCompleteCaption));
    lblsecond_ = makeLabel(clientArea_, "lblsecond", design::kSecondsLabel, design::kSecondsFont,
                           Qt::AlignLeft, design::kButtonText);

    // The labels are painted on the window itself, under the picture box where they overlap.
    lblsecond_->lower();
    // Created as picture, message, seconds from the bottom up, the stack is seconds, picture,
    // message after the first call and message, seconds, picture after this one.
    lblcompletemsg_->lower();
}

// Serves either menu bar, the main window's own or the one under the drawn title bar. The bar must
// already have a parent, as nothing here takes ownership of it.
void frmmain::buildMenu(QMenuBar* bar) {
    game1_ = bar->addMenu(designText(design::kGameMenu));
    game1_->setObjectName(QStringLiteral("game1"));
    newgame1_ = game1_->addMenu(designText(design::kNewGameMenu));
    newgame1_->setObjectName(QStringLiteral("newgame1"));
    twin20_ = newgame1_->addAction(designText(design::kTwin20));
    twin20_->setObjectName(QStringLiteral("twin20"));
    twin36_ = newgame1_->addAction(designText(design::kTwin36));
    twin36_->setObjectName(QStringLiteral("twin36"));
    exit1_ = game1_->addAction(designText(design::kExit));
    exit1_->setObjectName(QStringLiteral("exit1"));
}

// Menu choices, card clicks, timer ticks and pause ends all go through dispatch(). Load and Close
// are raised elsewhere, by load() and closeEvent().
void frmmain::wireEvents() {
    connect(twin20_, &QAction::triggered, this, [this] { dispatch(Event::Twin20); });
    connect(twin36_, &QAction::triggered, this, [this] { dispatch(Event::Twin36); });
    connect(exit1_, &QAction::triggered, this, [this] { dispatch(Event::Exit); });
    connect(runtime_.get(), &platform::qt::QtRuntime::cardClicked, this,
            [this](std::int16_t index) { dispatch(Event::CardClick, index); });
    connect(runtime_.get(), &platform::qt::QtRuntime::timerTicked, this,
            [this] { dispatch(Event::Timer); });
    connect(runtime_.get(), &platform::qt::QtRuntime::pauseEnded, this,
            [this] { dispatch(Event::PauseEnd); });
}

void frmmain::followContrast() {
    const platform::qt::Look look = lookFor(contrast_->report());
    // A change in the desktop's settings that leads to the same look needs no new palette.
    if (look == runtime_->look()) {
        return;
    }
    setPalette(paletteFor(look));
    runtime_->setLook(look);
}

void frmmain::dispatch(Event event, std::int16_t index) {
    // Events can still arrive after the end, such as a timer tick before the loop has stopped;
    // they are dropped.
    if (events_->ended()) {
        return;
    }
    if (!events_->raise(event, index)) {
        // This has an effect only while the event loop runs. During load() it has not started, so
        // load() reports the end through its result instead.
        QCoreApplication::exit(events_->exitCode());
    }
}

bool frmmain::load() {
    dispatch(Event::Load);
    return !events_->ended();
}

void frmmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    centring_->shown();
}

bool frmmain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    centring_->nativeEvent();
    return QMainWindow::nativeEvent(eventType, message, result);
}

void frmmain::closeEvent(QCloseEvent* event) {
    // A close asked for while a handler runs or a judgement is pending (the close box during the
    // pause) waits for them, ahead of any other input, and then unloads the window.
    if (events_ != nullptr && events_->busy() && !runtime_->unloading()) {
        // Ignoring the event keeps the window open for now. Once the runtime is unloading, a
        // further close event skips this branch and is handled by the base class.
        event->ignore();
        events_->raise(Event::Close);
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace window::qt
