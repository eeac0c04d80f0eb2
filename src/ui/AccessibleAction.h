#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// Makes an item one element for assistive technologies that offers one action under a name of its
// own, where Qt Quick's `Accessible` offers only its standard actions (press, toggle, ...):
//   Item {
//       Accessible.role: Accessible.StaticText
//       Accessible.name: "Waiting for Mac"
//       AccessibleAction.name: "Cancel transfer"
//       AccessibleAction.onTriggered: send.cancel()
//   }
// Further actions follow it in `more` (AccessibleAction.more: ["Connect Mac"]), each reported by
// `chosen` with its name. The element keeps the item's `Accessible.role` and `Accessible.name`, and with
// `keepsPress` its press action (`Accessible.onPressAction`) before the named ones; what lies inside the
// item is not reached on its own. While the item is not drawn it offers no action. Main thread only.
class AccessibleAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavrin::ui::AccessibleAction)
    QML_UNCREATABLE("Attached to items")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QStringList more READ more WRITE setMore NOTIFY nameChanged)
    Q_PROPERTY(bool keepsPress READ keepsPress WRITE setKeepsPress NOTIFY nameChanged)

public:
    explicit AccessibleAction(QObject* owner);

    static AccessibleAction* qmlAttachedProperties(QObject* owner);
    // What is attached to `object`; null when nothing is.
    static AccessibleAction* of(const QObject* object);

    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QStringList& more() const { return more_; }
    void setMore(const QStringList& more);
    bool keepsPress() const { return keepsPress_; }
    void setKeepsPress(bool keeps);
    // Every offered action in order: the named one, then the further ones.
    QStringList offered() const;

Q_SIGNALS:
    void nameChanged();
    // An assistive technology asked for the action.
    void triggered();
    // An assistive technology asked for one of the further actions.
    void chosen(const QString& name);

private:
    QPointer<QQuickItem> item_;
    QString name_;
    QStringList more_;
    bool keepsPress_ = false;
};

} // namespace tavrin::ui
