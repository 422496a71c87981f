// The accessible interfaces of the announcer.
#include "platform/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace platform::qt {

namespace {

class AnnouncerInterface : public QAccessibleWidget {
public:
    explicit AnnouncerInterface(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification), announcer_(announcer) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? announcer_->text() : QString();
    }

private:
    Announcer* announcer_;
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new AnnouncerInterface(static_cast<Announcer*>(object));
    }
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    installAccessibleInterfaces();
    hide();
}

void Announcer::say(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    text_ = text;
    // Shown anew for every text, the same text twice included; a screen reader reads the name
    // when the notification shows.
    hide();
    show();
}

void installAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    (void)installed;
}

} // namespace platform::qt
