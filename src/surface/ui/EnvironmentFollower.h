#pragma once

#include "ui/Environment.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

namespace tavrin::surface {

// Follows one window environment at a time for an item or view: calls `changed` on each of its
// changes, and once whenever another environment (or none) is followed.
class EnvironmentFollower {
public:
    explicit EnvironmentFollower(std::function<void()> changed) : changed_(std::move(changed)) {}
    EnvironmentFollower(const EnvironmentFollower&) = delete;
    EnvironmentFollower& operator=(const EnvironmentFollower&) = delete;
    ~EnvironmentFollower() { QObject::disconnect(connection_); }

    ui::Environment* get() const { return environment_; }

    // Answers whether the environment followed changed.
    bool follow(ui::Environment* environment) {
        if (environment == environment_) {
            return false;
        }
        QObject::disconnect(connection_);
        environment_ = environment;
        if (environment_) {
            connection_ = QObject::connect(environment_, &ui::Environment::changed, [this] { changed_(); });
        }
        changed_();
        return true;
    }

private:
    std::function<void()> changed_;
    QPointer<ui::Environment> environment_;
    QMetaObject::Connection connection_;
};

} // namespace tavrin::surface
