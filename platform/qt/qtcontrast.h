// What the Linux desktop says of high contrast, as the window's colour scheme needs it: the
// desktop portal's `contrast` setting, a style that names itself a high-contrast one, and the
// application's palette; followed while the program runs.
#pragma once

#include "platform/contrast.h"

#include <QObject>
#include <QPalette>
#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace platform::qt {

// The system colours of a Qt palette, as the scheme is chosen from them.
SystemPalette systemPaletteOf(const QPalette& palette);

class ContrastWatch : public QObject {
    Q_OBJECT

public:
    // Asks the desktop portal on the session bus for its setting, and follows it, the style and
    // the application's palette from then on.
    explicit ContrastWatch(QObject* parent = nullptr);

    ContrastReport report() const;

signals:
    // What report() gives has changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // The portal's SettingChanged(namespace, key, value).
    void settingChanged(const QDBusMessage& message);

private:
    void portalAnswered(QDBusPendingCallWatcher* call);
    void setPortalContrast(bool high);

    bool portalContrast_ = false; // the portal's org.freedesktop.appearance `contrast` is 1
};

} // namespace platform::qt
