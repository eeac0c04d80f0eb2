#pragma once

#include "BoardCardView.h"
#include "clipboardtab/CardTouchGestures.h"
#include "clipboardtab/ClipboardBoard.h"
#include "platform/animation/FrameClock.h"
#include "preview/ui/CancellationTouches.h"
#include "ui/Environment.h"
#include "ui/GestureHandler.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace tavrin::clipboardtab {

// One card's touch layer: its recognizers, reporting to the board.
class CardTouches : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a touch layer of the clipboard tab's view")

public:
    CardTouches(CardSource source, ClipboardBoard& board, Scheduler& scheduler, QObject* parent = nullptr);

    gestures::GestureSet& gestureSet() override { return gestures_.gestureSet(); }
    Scheduler& scheduler() override { return scheduler_; }

private:
    Scheduler& scheduler_;
    CardTouchGestures gestures_;
};

// The Clipboard tab as QML draws it: the board's four cards on each frame while they move, the touch
// layers, the footer's lines and the paste control. The tab tells it where the board lies and how tall
// its footer is, and when it shows. Main thread only; the board, the frame clock and the environment
// outlive it.
class ClipboardTabView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window's models")
    Q_PROPERTY(tavrin::clipboardtab::BoardCardView* previousCard READ previousCard CONSTANT)
    Q_PROPERTY(tavrin::clipboardtab::BoardCardView* phoneCard READ phoneCard CONSTANT)
    Q_PROPERTY(tavrin::clipboardtab::BoardCardView* macCard READ macCard CONSTANT)
    Q_PROPERTY(tavrin::clipboardtab::BoardCardView* fingerCard READ fingerCard CONSTANT)
    Q_PROPERTY(tavrin::ui::GestureHandler* phoneTouches READ phoneTouches CONSTANT)
    Q_PROPERTY(tavrin::ui::GestureHandler* placeholderTouches READ placeholderTouches CONSTANT)
    Q_PROPERTY(tavrin::ui::GestureHandler* macTouches READ macTouches CONSTANT)
    // The parked card's and the status line's touches: pulled away to the right, they cancel.
    Q_PROPERTY(tavrin::ui::GestureHandler* parkedTouches READ parkedTouches CONSTANT)
    Q_PROPERTY(tavrin::ui::GestureHandler* statusTouches READ statusTouches CONSTANT)
    // How far right the status line is pulled.
    Q_PROPERTY(double statusOffset READ statusOffset NOTIFY statusMoved)
    Q_PROPERTY(QString activityText READ activityText NOTIFY footerChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY footerChanged)
    Q_PROPERTY(bool showsStatusLine READ showsStatusLine NOTIFY footerChanged)
    Q_PROPERTY(bool showsUpdateHint READ showsUpdateHint NOTIFY footerChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY footerChanged)
    Q_PROPERTY(bool pasteEnabled READ pasteEnabled NOTIFY footerChanged)
    Q_PROPERTY(bool bottomPrompt READ bottomPrompt NOTIFY footerChanged)
    Q_PROPERTY(bool bottomPromptHeld READ bottomPromptHeld NOTIFY footerChanged)

public:
    ClipboardTabView(ClipboardBoard& board, animation::FrameClock& frames, Scheduler& scheduler,
                     ui::Environment& environment, QObject* parent = nullptr);

    BoardCardView* previousCard() { return &previous_; }
    BoardCardView* phoneCard() { return &current_; }
    BoardCardView* macCard() { return &mac_; }
    BoardCardView* fingerCard() { return &finger_; }
    ui::GestureHandler* phoneTouches() { return &phoneTouches_; }
    ui::GestureHandler* placeholderTouches() { return &placeholderTouches_; }
    ui::GestureHandler* macTouches() { return &macTouches_; }
    ui::GestureHandler* parkedTouches() { return &parkedTouches_; }
    ui::GestureHandler* statusTouches() { return &statusTouches_; }
    double statusOffset() const { return statusOffset_; }

    QString activityText() const;
    QString errorText() const { return board_.footerError().value_or(QString()); }
    bool showsStatusLine() const { return board_.showsStatusLine(); }
    bool showsUpdateHint() const { return board_.showsUpdateHint(); }
    // The status line can be pulled away to cancel (not while the parked card offers it).
    bool canCancel() const;
    bool pasteEnabled() const { return !board_.finger(); }
    bool bottomPrompt() const { return scene_.bottomPrompt; }
    bool bottomPromptHeld() const { return scene_.bottomPromptHeld; }

    // The board's frame in window coordinates, the tab's insets and the footer's measured height.
    Q_INVOKABLE void setGeometry(QRectF bounds, double top, double bottom, double footerHeight);
    Q_INVOKABLE void appear() { board_.appear(); }
    Q_INVOKABLE void disappear() { board_.disappear(); }
    Q_INVOKABLE void paste() { board_.paste(); }
    Q_INVOKABLE void tapPlaceholder() { board_.tapPlaceholder(); }
    Q_INVOKABLE void cancelPendingTransfer() { board_.cancelPendingTransfer(); }
    Q_INVOKABLE void sendToMac() { board_.accessibleDrop(link::ClipboardDirection::ToMac); }
    Q_INVOKABLE void copyFromMac() { board_.accessibleDrop(link::ClipboardDirection::ToPhone); }

Q_SIGNALS:
    void footerChanged();
    void statusMoved();

private:
    void boardChanged();
    // Draws the board and the footer now, and keeps drawing while anything moves.
    void redraw();
    bool isAnimating(double now) const;
    void followEnvironment();
    void draw(double now);

    ClipboardBoard& board_;
    Scheduler& scheduler_;
    ui::Environment& environment_;
    BoardCardView previous_;
    BoardCardView current_;
    BoardCardView mac_;
    BoardCardView finger_;
    CardTouches phoneTouches_;
    CardTouches placeholderTouches_;
    CardTouches macTouches_;
    preview::CancellationTouches parkedTouches_;
    preview::CancellationPull statusPull_;
    preview::CancellationTouches statusTouches_;
    double statusOffset_ = 0;
    BoardScene scene_;
    animation::FrameClock::Subscription subscription_;
};

} // namespace tavrin::clipboardtab
