#include "AccessibleTree.h"

#include "AccessibleNodes.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlInfo>
#include <QQmlProperty>
#include <QQuickWindow>

namespace tavrin::ui {
namespace {

// The accessible interfaces inside `item`, as Qt's own tree lists them: each child that takes part,
// and the insides of those that do not.
void collectChildren(QQuickItem* item, QList<QAccessibleInterface*>& into) {
    for (QQuickItem* child : item->childItems()) {
        if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(child)) {
            into.append(node);
        } else {
            collectChildren(child, into);
        }
    }
}

// The tree's node of an item with an AccessibleTree: a group without a name of its own, empty and
// invisible while hidden.
class GroupNode : public QAccessibleObject {
public:
    explicit GroupNode(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override { return item()->window(); }
    QAccessibleInterface* parent() const override { return accessibleParentOf(*item()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> nodes = children();
        return index >= 0 && index < nodes.size() ? nodes.at(index) : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Client; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = hidden() || isOutOfSight(*item());
        return state;
    }
    QRect rect() const override { return screenRectOf(*item()); }

private:
    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }
    bool hidden() const {
        const AccessibleTree* tree = AccessibleTree::of(object());
        return tree != nullptr && tree->hidden();
    }
    QList<QAccessibleInterface*> children() const {
        QList<QAccessibleInterface*> nodes;
        if (!hidden()) {
            collectChildren(item(), nodes);
        }
        return nodes;
    }
};

// Answers for items with an AccessibleTree at their most derived class, before Qt Quick's own
// factory, which answers at QQuickItem.
QAccessibleInterface* groupNodes(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item != nullptr && AccessibleTree::of(item) != nullptr ? new GroupNode(item) : nullptr;
}

} // namespace

AccessibleTree::AccessibleTree(QObject* owner) : QObject(owner), item_(qobject_cast<QQuickItem*>(owner)) {
    if (!item_) {
        qmlWarning(owner) << "AccessibleTree is attached to items only";
        return;
    }
    // Qt's tree looks inside an item only when the item takes part in it.
    QQmlProperty takesPart(item_, QStringLiteral("Accessible.ignored"), qmlContext(item_));
    if (!takesPart.write(false)) {
        qmlWarning(owner) << "AccessibleTree needs QtQuick's Accessible where it is attached";
        return;
    }
    useOwnNode(*item_, &groupNodes);
}

AccessibleTree* AccessibleTree::qmlAttachedProperties(QObject* owner) {
    return new AccessibleTree(owner);
}

AccessibleTree* AccessibleTree::of(const QObject* object) {
    return qobject_cast<AccessibleTree*>(qmlAttachedPropertiesObject<AccessibleTree>(object, false));
}

void AccessibleTree::setHidden(bool hidden) {
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    Q_EMIT hiddenChanged();
    if (item_ && QAccessible::isActive()) {
        // Screen readers drop, or fetch again, what lies inside.
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent visibility(item_, changed);
        QAccessible::updateAccessibility(&visibility);
        QAccessibleEvent reorder(item_.data(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

} // namespace tavrin::ui
