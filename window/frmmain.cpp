// Construction of the main window from its design, and the wiring of its events.
#include "window/frmmain.h"

#include "platform/qt/cardbutton.h"
#include "platform/qt/picturebox.h"
#include "platform/twips.h"
#include "window/design.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace window {

namespace {

using platform::twipsToPixels;

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

QFont fontOf(const design::Font& font) {
    QFont result(text(font.family));
    result.setPixelSize(platform::pointsToPixels(font.points));
    result.setBold(font.bold);
    return result;
}

QRect rectOf(const design::Box& box) {
    return QRect(twipsToPixels(box.left), twipsToPixels(box.top), twipsToPixels(box.width),
                 twipsToPixels(box.height));
}

QLabel* makeLabel(QWidget* parent, const char* name, const design::Box& box, const design::Font& font,
                  Qt::Alignment alignment, platform::Colour textColour) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rectOf(box));
    label->setFont(fontOf(font));
    label->setAlignment(alignment | Qt::AlignTop);
    label->setWordWrap(true);
    label->setAutoFillBackground(true);
    platform::qt::setPaletteColour(label, QPalette::Window, design::kInactiveTitleText);
    platform::qt::setPaletteColour(label, QPalette::WindowText, textColour);
    return label;
}

} // namespace

frmmain::frmmain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(text(design::kTitle));
    // A fixed frame with a close box and the system menu, no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildControls();
    buildMenu();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    runtime_ = std::make_unique<platform::qt::QtRuntime>(platform::qt::Controls{
        this, clientArea_, pictureofwin_, cmdnumber0_, lblcompletemsg_, lblsecond_,
        design::kTimerIntervalMs});
    game_ = std::make_unique<game::Game>(*runtime_);
    events_ = std::make_unique<EventWiring>(*game_, *runtime_);
    wireEvents();
}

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

    cmdnumber0_ = new platform::qt::CardButton(pictureofwin_->interior());
    cmdnumber0_->setObjectName(QStringLiteral("cmdnumber(0)"));
    cmdnumber0_->setGeometry(rectOf(design::kCardTemplate));
    cmdnumber0_->setFont(fontOf(design::kCardFont));
    cmdnumber0_->setBackColour(platform::qt::toQColor(design::kInactiveTitleText, palette()));
    cmdnumber0_->setVisible(false);

    lblcompletemsg_ = makeLabel(clientArea_, "lblcompletemsg", design::kCompleteLabel,
                                design::kCompleteFont, Qt::AlignHCenter, design::kBlack);
    lblcompletemsg_->setText(text(design::kCompleteCaption));
    lblsecond_ = makeLabel(clientArea_, "lblsecond", design::kSecondsLabel, design::kSecondsFont,
                           Qt::AlignLeft, design::kButtonText);

    // The labels are painted on the window itself, under the picture box where they overlap.
    lblsecond_->lower();
    lblcompletemsg_->lower();
}

void frmmain::buildMenu() {
    game1_ = menuBar()->addMenu(text(design::kGameMenu));
    game1_->setObjectName(QStringLiteral("game1"));
    newgame1_ = game1_->addMenu(text(design::kNewGameMenu));
    newgame1_->setObjectName(QStringLiteral("newgame1"));
    twin20_ = newgame1_->addAction(text(design::kTwin20));
    twin20_->setObjectName(QStringLiteral("twin20"));
    twin36_ = newgame1_->addAction(text(design::kTwin36));
    twin36_->setObjectName(QStringLiteral("twin36"));
    exit1_ = game1_->addAction(text(design::kExit));
    exit1_->setObjectName(QStringLiteral("exit1"));
}

void frmmain::wireEvents() {
    connect(twin20_, &QAction::triggered, this, [this] { dispatch(Event::Twin20); });
    connect(twin36_, &QAction::triggered, this, [this] { dispatch(Event::Twin36); });
    connect(exit1_, &QAction::triggered, this, [this] { dispatch(Event::Exit); });
    connect(runtime_.get(), &platform::qt::QtRuntime::cardClicked, this,
            [this](std::int16_t index) { dispatch(Event::CardClick, index); });
    connect(runtime_.get(), &platform::qt::QtRuntime::timerTicked, this,
            [this] { dispatch(Event::Timer); });
}

void frmmain::dispatch(Event event, std::int16_t index) {
    if (events_->ended()) {
        return;
    }
    if (!events_->raise(event, index)) {
        QCoreApplication::exit(events_->exitCode());
    }
}

bool frmmain::load() {
    dispatch(Event::Load);
    return !events_->ended();
}

void frmmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (centred_) {
        return;
    }
    // The window manager's frame is known only once the window is on the screen: centre the
    // window alone now, and again, frame and all, when it is first exposed.
    centre();
    firstPlace_ = geometry().topLeft();
    if (QWindow* handle = windowHandle()) {
        handle->installEventFilter(this);
    } else {
        centred_ = true;
    }
}

bool frmmain::eventFilter(QObject* watched, QEvent* event) {
    if (!centred_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        centred_ = true;
        watched->removeEventFilter(this);
        // Ask again only a window manager that granted the first place. One that placed the
        // window elsewhere (Weston's, for XWayland) would again keep it where it is but report
        // the asked place back, and the window would open its menus where it is not.
        if (geometry().topLeft() == firstPlace_ || pos() == firstPlace_) {
            centre();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmmain::centre() {
    if (const QScreen* current = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(current->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace window
