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
// The element keeps the item's `Accessible.role` and `Accessible.name`; what lies inside the item is
// not reached on its own. While the item is not drawn it offers no action. Main thread only.
class AccessibleAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavrin::ui::AccessibleAction)
    QML_UNCREATABLE("Attached to items")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)

public:
    explicit AccessibleAction(QObject* owner);

    static AccessibleAction* qmlAttachedProperties(QObject* owner);
    // What is attached to `object`; null when nothing is.
    static AccessibleAction* of(const QObject* object);

    const QString& name() const { return name_; }
    void setName(const QString& name);

Q_SIGNALS:
    void nameChanged();
    // An assistive technology asked for the action.
    void triggered();

private:
    QPointer<QQuickItem> item_;
    QString name_;
};

} // namespace tavrin::ui
