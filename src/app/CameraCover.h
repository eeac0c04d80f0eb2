#pragma once

#include "ui/services/CameraPickerSession.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::urls {
class UrlOpener;
}

namespace tavrin::app {

class CameraRequest;

// The camera as the workspace shows it: the full-screen cover with a fresh picker session for each
// showing, and the "Camera" alert of a request that cannot show the camera. The picker's one report
// goes to the request, which closes the cover; once the cover is gone (the next turn) the request
// hands the photo on. Main thread only.
class CameraCover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool presented READ presented NOTIFY changed)
    // The newest showing's session; null before the first.
    Q_PROPERTY(tavrin::ui::CameraPickerSession* session READ session NOTIFY changed)
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY changed)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY changed)
    // "Open Settings" beside "OK".
    Q_PROPERTY(bool alertOffersSettings READ alertOffersSettings NOTIFY changed)
public:
    CameraCover(CameraRequest& request, urls::UrlOpener& opener, QObject* parent = nullptr);
    ~CameraCover() override;

    // The request may have changed: on every change of the root.
    void follow();

    // The Photos tab's "Take Photo".
    Q_INVOKABLE void requestCamera();
    // "OK", or a tap outside the alert.
    Q_INVOKABLE void dismissIssue();
    // "Open Settings": the application's settings page, then the alert closes as with "OK".
    Q_INVOKABLE void openSettings();

    bool presented() const { return presented_; }
    ui::CameraPickerSession* session() const { return session_; }
    bool alertShown() const;
    QString alertMessage() const;
    bool alertOffersSettings() const;

Q_SIGNALS:
    void changed();

private:
    void present();
    void close();

    CameraRequest& request_;
    urls::UrlOpener& opener_;
    bool presented_ = false;
    // Kept until the next showing replaces it, so a closing cover never sees it go.
    QPointer<ui::CameraPickerSession> session_;
    // What the alert showed when last followed: -1 for none, else the issue.
    int shownIssue_ = -1;
};

} // namespace tavrin::app
