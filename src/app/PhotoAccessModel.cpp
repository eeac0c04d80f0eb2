/*
 * Turns the photo store's read-write authorization into the state the photo access screen binds
 * to. The store is fetched through a getter at each use, so a library that is still opening gives
 * no status. After construction, each status the model takes, whether read by refresh() or handed
 * to a request's callback, goes through store(), which keeps it and signals only a difference. The
 * follower works on the store's side: it compares the authorization at each library change and
 * calls back when it differs.
 */
#include "PhotoAccessModel.h"

#include "platform/photostore/PhotoStore.h"
#include "platform/urls/UrlOpener.h"

#include <QPointer>

namespace tavrin::app {

using photostore::AuthorizationStatus;

std::optional<AuthorizationStatus> StorePhotoAuthorization::status() const {
    const photostore::PhotoStore* store = store_();
    if (!store) {
        return std::nullopt;
    }
    return store->authorizationStatus(photostore::AccessLevel::ReadWrite);
}

// Without a store the answer is dropped uncalled. requestAccess() does not get that far then,
// because its refresh() leaves no status to ask about.
void StorePhotoAuthorization::request(std::function<void(AuthorizationStatus)> answer) {
    if (photostore::PhotoStore* store = store_()) {
        store->requestAuthorization(photostore::AccessLevel::ReadWrite, std::move(answer));
    }
}

QString photoSettingsHint(const QString& folder) {
    return QStringLiteral("Photos access is off. Allow it with:\ntavrin-photos --data %1 access read-write authorized")
        .arg(folder);
}

PhotoAccessFollower::PhotoAccessFollower(photostore::PhotoStore& store, std::function<void()> changed)
    : store_(store), changed_(std::move(changed)), last_(store.authorizationStatus(photostore::AccessLevel::ReadWrite)) {
    store_.addObserver(*this);
}

PhotoAccessFollower::~PhotoAccessFollower() {
    store_.removeObserver(*this);
}

void PhotoAccessFollower::photoLibraryDidChange(const photostore::PhotoChange&) {
    const AuthorizationStatus now = store_.authorizationStatus(photostore::AccessLevel::ReadWrite);
    if (now != last_) {
        // Kept before the callback runs, so a change arriving during it is compared with the new
        // status.
        last_ = now;
        changed_();
    }
}

PhotoAccessModel::PhotoAccessModel(PhotoAuthorization& authorization, urls::UrlOpener& opener, QString settingsHint,
                                   QObject* parent)
    : QObject(parent), authorization_(authorization), opener_(opener), settingsHint_(std::move(settingsHint)) {
    status_ = authorization_.status();
}

void PhotoAccessModel::refresh() {
    store(authorization_.status());
}

void PhotoAccessModel::requestAccess() {
    // The branches below depend on the current status, which may have changed since the last read.
    refresh();
    if (status_ == AuthorizationStatus::Denied) {
        opener_.open(urls::settingsUrl());
        if (!sentToSettings_) {
            sentToSettings_ = true;
            Q_EMIT changed();
        }
        return;
    }
    if (status_ != AuthorizationStatus::NotDetermined || requesting_) {
        return;
    }
    requesting_ = true;
    Q_EMIT changed();
    // The answer may come after the model is gone, hence the QPointer.
    authorization_.request([self = QPointer(this)](AuthorizationStatus answer) {
        if (!self) {
            return;
        }
        self->requesting_ = false;
        self->store(answer);
        Q_EMIT self->changed();
    });
}

void PhotoAccessModel::store(std::optional<AuthorizationStatus> status) {
    if (status == status_) {
        return;
    }
    // usable() is worked out from status_, so the old value has to be read before the assignment.
    const bool wasUsable = usable();
    status_ = status;
    sentToSettings_ = sentToSettings_ && status_ == AuthorizationStatus::Denied;
    Q_EMIT changed();
    if (usable() != wasUsable) {
        Q_EMIT usableChanged();
    }
}

} // namespace tavrin::app
