#pragma once

#include "Lift.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "surface/SurfaceGeometry.h"

#include <QRectF>
#include <QSet>
#include <QString>

namespace tavrin::lift {

class LiftController;

// Burning a lift released over the bottom target: the cards fall into it while the surface plays the
// drop, then the system asks the user, and the photos go to Recently Deleted in one request. A refused
// drop, a declined confirmation or a failure returns the cards (a failure with its text). Main thread.
class LiftBurner {
public:
    explicit LiftBurner(LiftController& gallery) : gallery_(gallery) {}

    // `lift` as it stood at the release.
    void deletePhotos(const Lift& lift, const surface::TavrinBottomTarget& target);

private:
    void dropped(bool accepted, QSet<QString> ids, QUuid liftID, QRectF bounds);
    Task<> confirm(QSet<QString> ids, QUuid liftID, QRectF bounds);
    bool isCurrent(const QUuid& liftID) const;

    LiftController& gallery_;
    Lifetime lifetime_;
};

} // namespace tavrin::lift
