// The desktop's high-contrast setting on Qt (see qtcontrast.h).
#include "platform/qt/qtcontrast.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QStyle>

namespace platform::qt {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kContrast = QStringLiteral("contrast");

Rgb rgbOf(const QColor& colour) {
    return {static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
            static_cast<std::uint8_t>(colour.blue())};
}

// The portal's Read wraps the value in one variant more than its SettingChanged does.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// 1 asks for more contrast; 0 (no preference) and anything else do not.
bool asksHighContrast(const QVariant& value) {
    bool ok = false;
    const uint contrast = unwrapped(value).toUInt(&ok);
    return ok && contrast == 1;
}

} // namespace

SystemPalette systemPaletteOf(const QPalette& palette) {
    return {rgbOf(palette.color(QPalette::Active, QPalette::Window)),
            rgbOf(palette.color(QPalette::Active, QPalette::WindowText)),
            rgbOf(palette.color(QPalette::Active, QPalette::Button)),
            rgbOf(palette.color(QPalette::Active, QPalette::ButtonText)),
            rgbOf(palette.color(QPalette::Active, QPalette::Highlight)),
            rgbOf(palette.color(QPalette::Active, QPalette::HighlightedText))};
}

ContrastWatch::ContrastWatch(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // The whole message: a slot with a QDBusVariant argument connects only once that type is
    // known to the meta-type system, which nothing in the program guarantees.
    bus.connect(kPortalService, kPortalPath, kSettings, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QDBusMessage)));
    // Asked without waiting: a desktop whose portal is started on demand answers later, and the
    // window repaints then.
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettings,
                                                       QStringLiteral("Read"));
    read << kAppearance << kContrast;
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &ContrastWatch::portalAnswered);
}

ContrastReport ContrastWatch::report() const {
    const QStyle* style = QApplication::style();
    const bool styleAsks = style != nullptr && namesHighContrast(style->name().toStdString());
    return {portalContrast_ || styleAsks, false, systemPaletteOf(QGuiApplication::palette())};
}

bool ContrastWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

void ContrastWatch::portalAnswered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    call->deleteLater();
    if (!reply.isError()) {
        setPortalContrast(asksHighContrast(QVariant::fromValue(reply.value())));
    }
}

void ContrastWatch::settingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == kAppearance &&
        arguments[1].toString() == kContrast) {
        setPortalContrast(asksHighContrast(arguments[2]));
    }
}

void ContrastWatch::setPortalContrast(bool high) {
    if (high != portalContrast_) {
        portalContrast_ = high;
        emit changed();
    }
}

} // namespace platform::qt
