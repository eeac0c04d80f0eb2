/*
 * Shows a share's sheet in a window of its own. The constructor makes the sheet's model, and
 * show() loads the QML view over it, returning the load errors or an empty string once the window
 * is up. Closing the window cancels the share through the event filter.
 */
#include "ShareSheetWindow.h"

#include "ui/FlatSurface.h"

#include <QDBusConnection>
#include <QEvent>
#include <QQmlEngine>

namespace tavrin::sharetool {

ShareSheetWindow::ShareSheetWindow(std::shared_ptr<share::ShareSession> session, Scheduler& scheduler,
                                   std::optional<ui::Environment::ColorScheme> colorScheme)
    : frames_(scheduler) {
    environment_.mirror(desktop_, colorScheme);
    sheet_ = std::make_unique<share::ShareSheet>(std::move(session),
                                                 share::ShareSheet::Services{frames_, scheduler.clock(), feedback_,
                                                                             environment_});
}

// The members go after this body, and an event from the view in that time would reach
// eventFilter(), which uses sheet_.
ShareSheetWindow::~ShareSheetWindow() {
    view_.removeEventFilter(this);
}

QString ShareSheetWindow::show() {
    view_.setTitle(QStringLiteral("Tavrin"));
    view_.setResizeMode(QQuickView::SizeRootObjectToView);
    // The model has to be given before setSource(), which creates the root object with it.
    view_.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue(sheet_.get())}});
    view_.setSource(QUrl(QStringLiteral("qrc:/qt-project.org/imports/tavrin/share/ShareSheetView.qml")));
    // On failure the window stays hidden, and the filter and the two helpers below are not set up.
    if (view_.status() != QQuickView::Ready) {
        QStringList errors;
        for (const auto& error : view_.errors()) {
            errors.append(error.toString());
        }
        return errors.join(u'\n');
    }
    view_.resize(420, 410);
    view_.setMinimumSize(QSize(320, 300));
    view_.installEventFilter(this);
    ui::drawFlat(view_);
    follower_ = std::make_unique<ui::DesktopEnvironment>(desktop_, view_, QDBusConnection::sessionBus());
    frameDriver_ = std::make_unique<ui::WindowFrameDriver>(view_, frames_);
    view_.show();
    return {};
}

bool ShareSheetWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::Close) {
        sheet_->cancel();
    }
    // The close event is passed on, not swallowed, so the window still closes after the cancel.
    return QObject::eventFilter(watched, event);
}

} // namespace tavrin::sharetool
