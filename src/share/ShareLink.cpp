/*
 * Merges the link's two change signals into one callback that carries the current status and name
 * together.
 */
#include "ShareLink.h"

namespace tavrin::share {

// context_ is the receiver of both connections, so they end when it is destroyed with this object,
// while the link lives on.
TavrinShareLink::TavrinShareLink(link::TavrinLink& link) : link_(link) {
    QObject::connect(&link_, &link::TavrinLink::statusChanged, &context_, [this] { notify(); });
    QObject::connect(&link_, &link::TavrinLink::shareDestinationNameChanged, &context_, [this] { notify(); });
}

TavrinShareLink::~TavrinShareLink() = default;

void TavrinShareLink::observe(std::function<void(link::Status, std::optional<QString>)> observer) {
    observer_ = std::move(observer);
}

void TavrinShareLink::notify() {
    if (observer_) {
        // A copy: the observer may replace itself.
        auto observer = observer_;
        observer(link_.status(), link_.shareDestinationName());
    }
}

} // namespace tavrin::share
