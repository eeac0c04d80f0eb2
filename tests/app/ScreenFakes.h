#pragma once

#include "AppFakes.h"
#include "app/BadgeView.h"
#include "platform/accessibility/Announcer.h"
#include "platform/haptics/NoHapticDevice.h"
#include "platform/notifications/NotificationCenter.h"
#include "app/PhotoAccessModel.h"
#include "link/core/PhotoAccess.h"
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::test {

// A permission the test sets; requests wait until the test answers them.
class FixedPhotoAuthorization final : public app::PhotoAuthorization {
public:
    explicit FixedPhotoAuthorization(std::optional<photostore::AuthorizationStatus> status) : status_(status) {}

    std::optional<photostore::AuthorizationStatus> status() const override { return status_; }
    void request(std::function<void(photostore::AuthorizationStatus)> answer) override {
        pending.push_back(std::move(answer));
    }

    void set(std::optional<photostore::AuthorizationStatus> status) { status_ = status; }
    // The user answers the first waiting request.
    void answer(photostore::AuthorizationStatus status) {
        status_ = status;
        auto first = std::move(pending.front());
        pending.erase(pending.begin());
        first(status);
    }

    std::vector<std::function<void(photostore::AuthorizationStatus)>> pending;

private:
    std::optional<photostore::AuthorizationStatus> status_;
};

// The permission as the links and the root read it: interactive while it grants read-write access.
class AuthorizationPhotoAccess final : public link::PhotoAccess {
public:
    explicit AuthorizationPhotoAccess(const app::PhotoAuthorization& authorization) : authorization_(authorization) {}
    bool hasInteractiveAccess() const override {
        const auto status = authorization_.status();
        return status && photostore::grantsAccess(*status);
    }

private:
    const app::PhotoAuthorization& authorization_;
};

// The services a root and its window run on in a window test: fakes that do nothing on their own, and
// Photos access granted.
struct WindowServices {
    explicit WindowServices(Scheduler& scheduler) : camera{scheduler}, center{scheduler} {}

    app::fakes::FakeIdleTimer idle;
    app::fakes::FakeCamera camera;
    app::fakes::FakeCenter center;
    notifications::NoRemoteNotifications remote;
    app::fakes::RecordingUrlOpener opener;
    accessibility::Announcer announcer;
    haptics::NoHapticDevice haptics;
    FixedPhotoAuthorization photos{photostore::AuthorizationStatus::Authorized};
    const AuthorizationPhotoAccess access{photos};
};

// Two peers the test describes.
class FakeBadgePeers final : public app::BadgePeers {
public:
    app::BadgePeer mac() const override { return macPeer; }
    app::BadgePeer phone() const override { return phonePeer; }
    std::optional<QString> macIssue() const override { return issue; }
    void clearMacIssue() override {
        issue.reset();
        changed();
    }
    void changed() {
        if (onChanged) {
            onChanged();
        }
    }

    app::BadgePeer macPeer;
    app::BadgePeer phonePeer;
    std::optional<QString> issue;
};

} // namespace tavrin::test
