#pragma once

#include "models/Tabs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin::outgoing {
class PhoneOutgoingTransfer;
}

namespace tavrin::app {

class FileNotices;
class NotificationSetup;

// What the workspace shows above the tab bar and over it: the status chip of a send that waits or runs
// while its cards are not in sight, the footer notice or the "Notifications are on" toast (the photo
// viewer hides both, a pairing view the toast; the toast wins), the alert of a send that failed and the
// notification setup's alert. Main thread only.
class FooterView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY changed)
    Q_PROPERTY(QString chipText READ chipText NOTIFY changed)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
    Q_PROPERTY(QString noticeSymbol READ noticeSymbol NOTIFY changed)
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY changed)
    // Empty while no send failed.
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY changed)
    // The "iPhone Notifications" alert shows while this is not empty.
    Q_PROPERTY(QString setupMessage READ setupMessage NOTIFY changed)
public:
    FooterView(Tabs& tabs, FileNotices& notices, NotificationSetup& notificationSetup,
               outgoing::PhoneOutgoingTransfer& outgoing, QObject* parent = nullptr);

    // The pairing cube or the phone pairing view covers the workspace.
    void setPairingShown(bool shown);

    // Pulling the chip away cancels the send, whichever peer it goes to.
    Q_INVOKABLE void cancelSend();
    Q_INVOKABLE void dismissFailure();
    Q_INVOKABLE void dismissSetupMessage();

    bool chipShown() const;
    QString chipText() const;
    bool noticeShown() const;
    QString noticeText() const;
    QString noticeSymbol() const;
    bool toastShown() const;
    QString failureTitle() const;
    QString failureMessage() const;
    QString setupMessage() const;

Q_SIGNALS:
    void changed();

private:
    bool viewerOpen() const;

    Tabs& tabs_;
    FileNotices& notices_;
    NotificationSetup& notificationSetup_;
    QPointer<outgoing::PhoneOutgoingTransfer> outgoing_;
    bool pairingShown_ = false;
};

} // namespace tavrin::app
