#pragma once

#include "link/protocol/LinkTypes.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::link {
class TavrinLink;
}

namespace tavrin::app {

// What the plain root shows of the link: its status and the peer's name.
class LinkStatusModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString peerName READ peerName NOTIFY changed)
public:
    explicit LinkStatusModel(QObject* parent = nullptr);

    // Keeps the model in step with a link that outlives it.
    void follow(link::TavrinLink& link);
    void show(link::Status status, std::optional<QString> peerName);

    QString statusText() const { return link::statusName(status_); }
    bool connected() const { return status_ == link::Status::Connected; }
    // Empty when the link has no peer name.
    QString peerName() const { return peerName_.value_or(QString()); }

Q_SIGNALS:
    void changed();

private:
    link::Status status_ = link::Status::Unpaired;
    std::optional<QString> peerName_;
};

} // namespace tavrin::app
