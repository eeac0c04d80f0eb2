#pragma once

#include "platform/photostore/PhotoStore.h"
#include "platform/photostore/PhotoTypes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavrin::urls {
class UrlOpener;
}

namespace tavrin::app {

// The photo library's read-write permission as the root needs it.
class PhotoAuthorization {
public:
    virtual ~PhotoAuthorization() = default;
    // None while the library is still opening.
    virtual std::optional<photostore::AuthorizationStatus> status() const = 0;
    // Asks the user; the answer comes later, on the main thread.
    virtual void request(std::function<void(photostore::AuthorizationStatus)> answer) = 0;
};

// The permission of the photo store the application opened; none until the store is there.
class StorePhotoAuthorization final : public PhotoAuthorization {
public:
    explicit StorePhotoAuthorization(std::function<photostore::PhotoStore*()> store) : store_(std::move(store)) {}
    std::optional<photostore::AuthorizationStatus> status() const override;
    void request(std::function<void(photostore::AuthorizationStatus)> answer) override;

private:
    std::function<photostore::PhotoStore*()> store_;
};

// Tells when the photo library's read-write permission changed, whoever changed it: a permission set by
// another program (tavrin-photos, which stands in for the settings) reaches the library as an outside
// change, and the window follows it at once rather than at the next click. Main thread only.
class PhotoAccessFollower final : public photostore::ChangeObserver {
public:
    PhotoAccessFollower(photostore::PhotoStore& store, std::function<void()> changed);
    ~PhotoAccessFollower();
    PhotoAccessFollower(const PhotoAccessFollower&) = delete;
    PhotoAccessFollower& operator=(const PhotoAccessFollower&) = delete;

    void photoLibraryDidChange(const photostore::PhotoChange& change) override;

private:
    photostore::PhotoStore& store_;
    std::function<void()> changed_;
    photostore::AuthorizationStatus last_;
};

// What the desktop's stand-in for the settings says of the photo permission of the data folder `folder`.
QString photoSettingsHint(const QString& folder);

// Whether the workspace may show, and the photo access screen's one action: ask for access while it
// is undecided (once at a time), or lead to the settings once it was denied. Main thread only.
class PhotoAccessModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    // False while the library opens: the window shows neither screen yet.
    Q_PROPERTY(bool known READ known NOTIFY changed)
    // Authorized or limited: the workspace shows.
    Q_PROPERTY(bool usable READ usable NOTIFY changed)
    // The screen then only says so.
    Q_PROPERTY(bool restricted READ restricted NOTIFY changed)
    Q_PROPERTY(bool requesting READ requesting NOTIFY changed)
    // After a request while access is denied: how to allow it here, where the desktop has no settings
    // screen of the phone's to lead to; empty before, and once access is no longer denied.
    Q_PROPERTY(QString settingsHint READ settingsHint NOTIFY changed)
public:
    // `settingsHint` is what the settings would let the user do, shown once the request leads there.
    PhotoAccessModel(PhotoAuthorization& authorization, urls::UrlOpener& opener, QString settingsHint = {},
                     QObject* parent = nullptr);

    // Reads the status afresh: on every change of the scene phase and when the library has opened.
    void refresh();
    // "Allow Photo Access".
    Q_INVOKABLE void requestAccess();

    std::optional<photostore::AuthorizationStatus> status() const { return status_; }
    bool known() const { return status_.has_value(); }
    bool usable() const { return status_ && photostore::grantsAccess(*status_); }
    bool restricted() const { return status_ == photostore::AuthorizationStatus::Restricted; }
    bool requesting() const { return requesting_; }
    QString settingsHint() const { return sentToSettings_ ? settingsHint_ : QString(); }

Q_SIGNALS:
    void changed();
    // Only when usable() turns; the scene rules run again then.
    void usableChanged();

private:
    void store(std::optional<photostore::AuthorizationStatus> status);

    PhotoAuthorization& authorization_;
    urls::UrlOpener& opener_;
    std::optional<photostore::AuthorizationStatus> status_;
    bool requesting_ = false;
    QString settingsHint_;
    bool sentToSettings_ = false;
};

} // namespace tavrin::app
