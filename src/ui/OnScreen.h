#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// Whether what an item shows can be seen: the one rule for every animation that may run while nobody
// touches the window. Qt Quick redraws the whole window for any frame, so an animation left running
// where nobody sees it costs a core for nothing.
//
// `shown` is true while the item and every item above it are visible, it lies in a window that is shown
// (not hidden, not minimised), and no item above it is covered. An animation runs only while it is
// shown and its state holds:
//   BusyIndicator { running: OnScreen.shown && model.busy }
// Attached to an object that is not an item (an animation), it answers for the item it belongs to.
//
// `covered` is set on the content beneath an opaque full-window cover while the cover is up: that
// content stays visible (its own appear and disappear handlers do not run), but nothing in it is shown.
//   Item { OnScreen.covered: demo.presented }
// Main thread only.
class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(tavrin::ui::OnScreen)
    QML_UNCREATABLE("Attached to items")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)

public:
    explicit OnScreen(QObject* owner);

    static OnScreen* qmlAttachedProperties(QObject* owner);
    // What is attached to `object`; null when nothing is.
    static OnScreen* of(const QObject* object);

    bool shown() const { return shown_; }
    bool covered() const { return covered_; }
    void setCovered(bool covered);

Q_SIGNALS:
    void shownChanged();
    void coveredChanged();

private:
    void followWindow();
    void refresh();
    bool underCover() const;

    QPointer<QQuickItem> item_;
    QMetaObject::Connection windowVisibility_;
    bool covered_ = false;
    bool shown_ = false;
};

} // namespace tavrin::ui
