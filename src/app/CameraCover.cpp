/*
 * Mirrors a CameraRequest for the view: follow() compares the request with what was last shown,
 * opens or closes a picker session to match, and emits changed. The picker's photo goes back to
 * the request, and the view's calls are passed on to it.
 */
#include "CameraCover.h"

#include "models/CameraRequest.h"
#include "platform/urls/UrlOpener.h"
#include "ui/services/CameraPickerSession.h"

namespace tavrin::app {

CameraCover::CameraCover(CameraRequest& request, urls::UrlOpener& opener, QObject* parent)
    : QObject(parent), request_(request), opener_(opener) {
    // Picks up a request that was already presented or had an issue.
    follow();
}

CameraCover::~CameraCover() = default;

void CameraCover::follow() {
    // -1 stands for no issue, so an issue's own value must never be -1.
    const int issue = request_.issue() ? int(*request_.issue()) : -1;
    const bool presenting = request_.presented();
    if (presenting == presented_ && issue == shownIssue_) {
        return;
    }
    shownIssue_ = issue;
    if (presenting && !presented_) {
        present();
    } else if (!presenting && presented_) {
        close();
    }
    Q_EMIT changed();
}

void CameraCover::present() {
    presented_ = true;
    // close() leaves its session in place, so the previous one is released here, deferred in case
    // it is still running code.
    if (session_) {
        session_->deleteLater();
    }
    auto* session = new ui::CameraPickerSession(request_.camera(), {}, this);
    // Only the session on screen reports: one left from a closed showing has nothing to say.
    session->setFinish([this, shown = QPointer(session)](std::optional<QImage> image) {
        if (presented_ && shown == session_) {
            request_.pickerReported(std::move(image));
        }
    });
    session_ = session;
}

void CameraCover::close() {
    // Cleared at once, so a late report from the picker is ignored before coverDismissed() runs
    // from the event loop.
    presented_ = false;
    // The cover goes with this change; the photo is handed on once it has.
    QMetaObject::invokeMethod(this, [this] { request_.coverDismissed(); }, Qt::QueuedConnection);
}

void CameraCover::requestCamera() {
    request_.requestCamera();
}

void CameraCover::dismissIssue() {
    request_.dismissIssue();
}

void CameraCover::openSettings() {
    opener_.open(urls::settingsUrl());
    request_.dismissIssue();
}

bool CameraCover::alertShown() const {
    return request_.issue().has_value();
}

QString CameraCover::alertMessage() const {
    const auto issue = request_.issue();
    return issue ? cameraIssueMessage(*issue) : QString();
}

bool CameraCover::alertOffersSettings() const {
    const auto issue = request_.issue();
    return issue && cameraIssueOffersSettings(*issue);
}

} // namespace tavrin::app
