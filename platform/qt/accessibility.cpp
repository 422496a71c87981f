// The accessible interfaces of the announcer and the cards.
#include "platform/qt/accessibility.h"

#include "platform/qt/cardbutton.h"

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

// A card as a push button whose press is offered only while the card is on the board: a card
// that has left it has no action, a screen reader's press on it fails, and it tells no number
// (its caption stays).
class CardInterface : public QAccessibleWidget {
public:
    explicit CardInterface(CardButton* card) : QAccessibleWidget(card, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = card()->isDown();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && card()->isHidden()) {
            return {};
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        if (!takesPress()) {
            return {};
        }
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override {
        if (!takesPress()) {
            return;
        }
        if (actionName == pressAction()) {
            card()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

    QStringList keyBindingsForAction(const QString& actionName) const override {
        return actionName == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

private:
    CardButton* card() const { return static_cast<CardButton*>(widget()); }
    bool takesPress() const { return !card()->isHidden() && card()->isEnabled(); }
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    if (className == QLatin1String(Announcer::staticMetaObject.className())) {
        return new AnnouncerInterface(static_cast<Announcer*>(object));
    }
    if (className == QLatin1String(CardButton::staticMetaObject.className())) {
        return new CardInterface(static_cast<CardButton*>(object));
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
