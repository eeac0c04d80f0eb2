#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// Takes an item and everything inside it out of what assistive technologies reach while `hidden` is
// set, as the part of a screen under a modal alert or a full-screen cover needs. Qt's own
// `Accessible.ignored` takes out only the item itself and hands its children to its parent.
//   Item { AccessibleTree.hidden: alert.shown }
// Attach it to a container with no accessible role of its own: the container becomes a plain group
// in the tree, which answers for what lies inside it. Main thread only.
class AccessibleTree : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavrin::ui::AccessibleTree)
    QML_UNCREATABLE("Attached to items")
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)

public:
    explicit AccessibleTree(QObject* owner);

    static AccessibleTree* qmlAttachedProperties(QObject* owner);
    // What is attached to `object`; null when nothing is.
    static AccessibleTree* of(const QObject* object);

    bool hidden() const { return hidden_; }
    void setHidden(bool hidden);

Q_SIGNALS:
    void hiddenChanged();

private:
    QPointer<QQuickItem> item_;
    bool hidden_ = false;
};

} // namespace tavrin::ui
