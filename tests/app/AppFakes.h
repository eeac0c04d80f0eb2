#pragma once

#include "link/core/TavrinLink.h"
#include "platform/camera/Camera.h"
#include "platform/idletimer/IdleTimer.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runtime/Async.h"
#include "platform/urls/UrlOpener.h"

#include <QUrl>
#include <QUuid>
#include <functional>
#include <vector>

// The platform services the application's models run on, as tests drive them on virtual time.
namespace tavrin::app::fakes {

using camera::CameraAuthorization;
using notifications::AuthorizationStatus;

// Answers the permission prompt one second after it was asked, on virtual time.
class FakeCamera final : public camera::Camera {
public:
    explicit FakeCamera(Scheduler& scheduler) : scheduler_(scheduler) {}
    CameraAuthorization authorizationStatus() const override { return status; }
    Task<bool> requestAccess() override {
        ++prompts;
        co_await sleepFor(scheduler_, 1);
        co_return grants;
    }
    bool isCaptureAvailable() const override { return available; }

    CameraAuthorization status = CameraAuthorization::notDetermined;
    bool available = true;
    bool grants = true;
    int prompts = 0;

private:
    Scheduler& scheduler_;
};

// Answers after one second of virtual time, so a test can act while the system is asked.
class FakeCenter final : public notifications::NotificationCenter {
public:
    explicit FakeCenter(Scheduler& scheduler) : scheduler_(scheduler) {}
    Task<AuthorizationStatus> authorizationStatus() override {
        co_await sleepFor(scheduler_, 1);
        co_return status;
    }
    Task<bool> requestAuthorization(notifications::AuthorizationOptions options) override {
        ++prompts;
        asked = options;
        co_await sleepFor(scheduler_, 1);
        if (fails) {
            throw notifications::AuthorizationFailure();
        }
        co_return answer;
    }
    Task<bool> add(notifications::LocalNotification) override { co_return false; }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    bool answer = true;
    bool fails = false;
    int prompts = 0;
    notifications::AuthorizationOptions asked;

private:
    Scheduler& scheduler_;
};

class FakeRemote final : public notifications::RemoteNotifications {
public:
    void registerForRemoteNotifications(std::function<void(QByteArray)> registered,
                                        std::function<void(notifications::RegistrationError)>) override {
        ++registrations;
        last = std::move(registered);
    }
    int registrations = 0;
    std::function<void(QByteArray)> last;
};

class FakeIdleTimer final : public idletimer::IdleTimer {
public:
    void setDisabled(bool value) override { disabled = value; }
    bool isDisabled() const override { return disabled; }
    bool disabled = false;
};

class RecordingUrlOpener final : public urls::UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// The peer on the other end of `sender` drags a photo toward this phone's edge at `pull` (none: lets
// go); the phone shows the pull once the drag has named where its batch lands.
inline void dragTowardThePhone(link::TavrinLink& sender, std::optional<double> pull) {
    if (pull && !sender.localFilePreview()) {
        const QUuid drag = QUuid::createUuid();
        sender.trackFilePreview(drag, {0.5, 0.5, 120, 1, 0});
        sender.setFilePreviewItems({{QUuid::createUuid(), QStringLiteral("a.jpg"), true, std::nullopt}}, drag, true);
    }
    sender.setTavrinPull(pull);
}

} // namespace tavrin::app::fakes
