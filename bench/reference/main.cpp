// The yardstick of the benchmark: a top-level window with the game's window flags, a title of
// the same length, the same menu and a fixed client area of the same size (421 x 396 px) filled
// with the same colour, and nothing else. Its menu commands do nothing but close the menu.
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <string_view>

namespace {

constexpr std::string_view kTitle =
    "Lumen Bench Reference - an empty window of the game's own size.";
static_assert(kTitle.size() == 63, "the title is as long as the game's");

constexpr int kClientWidth = 421;
constexpr int kClientHeight = 396;

class ReferenceWindow : public QMainWindow {
public:
    ReferenceWindow() {
        setWindowTitle(QString::fromUtf8(kTitle.data(), static_cast<qsizetype>(kTitle.size())));
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

        auto* client = new QWidget(this);
        client->setFixedSize(kClientWidth, kClientHeight);
        client->setAutoFillBackground(true);
        QPalette palette = client->palette();
        palette.setColor(QPalette::Window, QColor(216, 228, 248));
        client->setPalette(palette);
        setCentralWidget(client);

        QMenu* game = menuBar()->addMenu(QStringLiteral("Game"));
        QMenu* newGame = game->addMenu(QStringLiteral("New Game"));
        newGame->addAction(QStringLiteral("20 Twins"));
        newGame->addAction(QStringLiteral("36 Twins"));
        connect(game->addAction(QStringLiteral("Exit")), &QAction::triggered, this,
                &QWidget::close);

        layout()->setSizeConstraint(QLayout::SetFixedSize);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (centred_) {
            return;
        }
        centred_ = true;
        if (const QScreen* current = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(current->availableGeometry().center());
            move(frame.topLeft());
        }
    }

private:
    bool centred_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ReferenceWindow window;
    window.show();
    return QApplication::exec();
}
