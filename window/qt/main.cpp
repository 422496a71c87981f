// Starts the program: one window, its load handler, then the event loop.
#include "window/design.h"
#include "window/qt/designtext.h"
#include "window/qt/frmmain.h"
#include "window/qt/startup.h"

#include <QApplication>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// On a Wayland desktop the window is a native Wayland client: it draws its own title bar (the
// whole title, the close box only), has the fixed size and the application id, and is crisp at
// any scale, where an X window through XWayland gets the compositor's frame and is scaled up.
// When the Wayland platform is missing or no compositor answers, Qt falls back to X. A platform
// that the user names (QT_QPA_PLATFORM, -platform) is left alone. True when the choice was made
// here.
bool preferWayland(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "-platform" || argument == "--platform") {
            return false;
        }
    }
    return qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

// The toolkit's messages while it opens the display are held back: when no platform plugin
// starts it would abort with several lines that speak of reinstalling; the program tells what
// failed in one line and ends with status 1 instead. When the display opens, they are shown
// after all.
QStringList heldMessages;

// The one line that tells why the toolkit could not start, from what it said before it gave
// up (`fatal`, its last words, lists the plugins that are installed).
QString startFailure(const QString& fatal) {
    static const QRegularExpression notFound(
        QStringLiteral(R"re(Could not find the Qt platform plugin "([^"]*)")re"));
    static const QRegularExpression notLoaded(
        QStringLiteral(R"re(Could not load the Qt platform plugin "([^"]*)")re"));
    static const QRegularExpression noDisplay(
        QStringLiteral("could not connect to display|wl_display|cannot open display"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression installed(
        QStringLiteral(R"(Available platform plugins are: ([^\n]*?)\.?\s*$)"));
    QStringList missing;
    QStringList failed;
    QString reason;
    bool displayFailed = false;
    for (const QString& message : std::as_const(heldMessages)) {
        if (const auto match = notFound.match(message); match.hasMatch()) {
            missing.append(match.captured(1));
        } else if (const auto loaded = notLoaded.match(message); loaded.hasMatch()) {
            failed.append(loaded.captured(1));
        } else {
            reason = message.simplified();
            displayFailed = displayFailed || noDisplay.match(message).hasMatch();
        }
    }
    const auto quoted = [](const QStringList& names) {
        return QStringLiteral("\"") + names.join(QStringLiteral("\", \"")) + QStringLiteral("\"");
    };
    if (!missing.isEmpty()) {
        const auto plugins = installed.match(fatal);
        return QStringLiteral("the Qt platform plugin %1 is not installed (QT_QPA_PLATFORM or "
                              "-platform names it; installed: %2)")
            .arg(quoted(missing),
                 plugins.hasMatch() ? plugins.captured(1) : QStringLiteral("none found"));
    }
    if (displayFailed || failed.isEmpty()) {
        return QStringLiteral("no display could be opened (DISPLAY or WAYLAND_DISPLAY must name "
                              "a running desktop)");
    }
    return QStringLiteral("the Qt platform plugin %1 could not start%2")
        .arg(quoted(failed), reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

void holdStartMessage(QtMsgType type, const QMessageLogContext& /*context*/,
                      const QString& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "lumen-memory-game: %s\n", qPrintable(startFailure(message)));
        std::_Exit(1);
    }
    heldMessages.append(message);
}

} // namespace

int main(int argc, char* argv[]) {
    // Start-up steps that shorten the way to the first frame (window/qt/startup.h).
    window::qt::StartupPreparation preparation;

    const bool chosen = preferWayland(argc, argv);
    const QtMessageHandler standard = qInstallMessageHandler(holdStartMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(standard);
    for (const QString& message : std::as_const(heldMessages)) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    if (chosen) {
        qunsetenv("QT_QPA_PLATFORM");
    }
    QApplication::setApplicationName(window::qt::designText(window::design::kApplicationName));
    QApplication::setApplicationVersion(window::qt::designText(window::design::kVersion));
    QGuiApplication::setDesktopFileName(window::qt::designText(window::design::kApplicationId));
    window::qt::setApplicationIcon();
    preparation.applicationReady();

    window::qt::frmmain form;
    if (!form.load()) {
        return form.exitCode();
    }
    preparation.windowBuilt();
    form.show();
    const int status = QApplication::exec();
    return form.exitCode() != 0 ? form.exitCode() : status;
}
