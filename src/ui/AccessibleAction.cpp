/*
 * Gives an item with an attached AccessibleAction its own node in the accessibility tree.
 * Attaching installs a factory that answers with an ActionNode, which reads the role, name and
 * actions from the item on each query. A request from a screen reader arrives at doAction() and
 * leaves as the item's own press, as triggered or as chosen. The node stores no action state
 * itself, so changed properties show at the next query.
 */
#include "AccessibleAction.h"

#include "AccessibleNodes.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlInfo>
#include <QQmlProperty>
#include <QQuickWindow>

namespace tavrin::ui {
namespace {

// The tree's node of an item with an AccessibleAction: a leaf with the item's role and name, and the
// one named action.
class ActionNode : public QAccessibleObject, public QAccessibleActionInterface {
public:
    explicit ActionNode(QQuickItem* item) : QAccessibleObject(item) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast to the action base must come before the conversion to void*: with two base
        // classes that part of the object has its own address, and the caller casts the pointer
        // straight back to it.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : QAccessibleObject::interface_cast(type);
    }
    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override { return accessibleParentOf(*item()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        // Only the name is answered; other kinds of text, such as a description or value, come
        // back empty.
        return kind == QAccessible::Name ? accessibleProperty("name").toString() : QString();
    }
    QAccessible::Role role() const override {
        const QVariant role = accessibleProperty("role");
        // An invalid value means the property could not be read, and the node then counts as
        // static text.
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = isOutOfSight(*item());
        return state;
    }
    QRect rect() const override { return screenRectOf(*item()); }

    QStringList actionNames() const override {
        QStringList names;
        // With keepsPress, the name "Cancel transfer" and more holding "Connect Mac", the list is
        // the press action, "Cancel transfer", "Connect Mac".
        if (pressable()) {
            names.append(pressAction());
        }
        if (const AccessibleAction* action = offered()) {
            names.append(action->offered());
        }
        return names;
    }
    void doAction(const QString& name) override {
        // Conditions are checked again here, as the caller may hold a list of names read before
        // the item was hidden or its actions changed. The press comes first, so it wins over a
        // named action that uses the same name.
        if (name == pressAction() && pressable()) {
            press();
            return;
        }
        AccessibleAction* action = offered();
        // A name that is not offered now is ignored.
        if (action == nullptr || !action->offered().contains(name)) {
            return;
        }
        if (name == action->name()) {
            Q_EMIT action->triggered();
        } else {
            Q_EMIT action->chosen(name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor accepts nothing but a QQuickItem.
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
    // The action, while it has a name and the item is drawn: a hidden item does nothing for a screen
    // reader that kept its element.
    AccessibleAction* offered() const {
        AccessibleAction* action = AccessibleAction::of(item());
        // An empty name withdraws the further actions too, since they are offered only through
        // this check. The press does not depend on the name.
        return action != nullptr && !action->name().isEmpty() && !isOutOfSight(*item()) ? action : nullptr;
    }
    // The item's own press (Accessible.onPressAction) before the named actions, while it is drawn.
    bool pressable() const {
        const AccessibleAction* action = AccessibleAction::of(item());
        return action != nullptr && action->keepsPress() && !isOutOfSight(*item());
    }
    void press() const {
        // The property is looked up in the item's QML context, where the attached type Accessible
        // can be resolved. Invoking the signal's method emits it on the attached object, which
        // runs the item's onPressAction handler.
        const QQmlProperty handler(item(), QStringLiteral("Accessible.onPressAction"), qmlContext(item()));
        if (handler.isSignalProperty()) {
            handler.method().invoke(handler.object());
        }
    }
    // A property of Qt Quick's `Accessible` attached to the item.
    QVariant accessibleProperty(const char* name) const {
        return QQmlProperty(item(), QStringLiteral("Accessible.") + QLatin1String(name), qmlContext(item()))
            .read();
    }
};

// Answers for items with an AccessibleAction at their most derived class, before Qt Quick's own
// factory, which answers at QQuickItem.
QAccessibleInterface* actionNodes(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // Null leaves the object to the other factories, so items without the attached action keep
    // their usual node.
    return item != nullptr && AccessibleAction::of(item) != nullptr ? new ActionNode(item) : nullptr;
}

} // namespace

AccessibleAction::AccessibleAction(QObject* owner) : QObject(owner), item_(qobject_cast<QQuickItem*>(owner)) {
    // With an owner that is not an item the object still exists and holds its properties, but no
    // node ever reads them.
    if (!item_) {
        qmlWarning(owner) << "AccessibleAction is attached to items only";
        return;
    }
    useOwnNode(*item_, &actionNodes);
}

AccessibleAction* AccessibleAction::qmlAttachedProperties(QObject* owner) {
    // The owner becomes the QObject parent, so the attached object is deleted with it.
    return new AccessibleAction(owner);
}

AccessibleAction* AccessibleAction::of(const QObject* object) {
    // Passing false only looks: a query must not attach an action to each object it asks about.
    return qobject_cast<AccessibleAction*>(qmlAttachedPropertiesObject<AccessibleAction>(object, false));
}

void AccessibleAction::setName(const QString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    Q_EMIT nameChanged();
}

void AccessibleAction::setMore(const QStringList& more) {
    if (more == more_) {
        return;
    }
    more_ = more;
    // The three properties share one signal, as each of them changes the list of actions.
    Q_EMIT nameChanged();
}

void AccessibleAction::setKeepsPress(bool keeps) {
    if (keeps == keepsPress_) {
        return;
    }
    keepsPress_ = keeps;
    Q_EMIT nameChanged();
}

QStringList AccessibleAction::offered() const {
    // The result starts with the name even when that is empty, so callers check it first. Name "A"
    // with more holding "", "B", "A", "B" gives "A", "B". Repeats are dropped because doAction()
    // tells actions apart by name alone.
    QStringList names{name_};
    for (const QString& name : more_) {
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    return names;
}

} // namespace tavrin::ui
