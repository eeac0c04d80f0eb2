/*
 * Translates loosely typed QML arguments into the optionals, points and UUIDs that the controls
 * table takes, then forwards each call to the current table. Absent or unusable values become
 * empty optionals, while arrival times fall back to the media clock. The table is a value made by
 * make_, and rebuild() swaps it when the surface's geometry changes. The only call with state of
 * its own is releaseBottom, which pairs answers with tickets.
 */
#include "surface/ui/SurfaceControls.h"

#include <QPointer>
#include <cmath>
#include <QUuid>
#include <memory>

namespace tavrin::surface {

std::optional<double> optionalNumber(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Only NaN is turned away here; an infinite number passes through to the table.
    return ok && !std::isnan(number) ? std::optional<double>(number) : std::nullopt;
}

namespace {

std::optional<QPointF> optionalPoint(const QVariant& value) {
    if (!value.isValid() || value.isNull() || !value.canConvert<QPointF>()) {
        return std::nullopt;
    }
    const QPointF point = value.toPointF();
    // One NaN coordinate discards the whole point, since half a position is of no use.
    if (std::isnan(point.x()) || std::isnan(point.y())) {
        return std::nullopt;
    }
    return point;
}

} // namespace

// table_ is made by calling the member make_, which is declared before it and so is already set;
// the moved-from parameter must not be used here.
SurfaceControls::SurfaceControls(std::function<TavrinControls()> make, const Clock& clock, QObject* parent)
    : QObject(parent), make_(std::move(make)), clock_(clock), table_(make_()) {}

double SurfaceControls::timeOrNow(double time) const {
    // QML passes undefined as NaN to a double parameter, so leaving the time out means now.
    return std::isnan(time) ? clock_.mediaTime() : time;
}

void SurfaceControls::rebuild() {
    table_ = make_();
    // Sent after the swap, so bindings that read sideDropBoundaryX again get the new table's
    // value.
    Q_EMIT tableChanged();
}

double SurfaceControls::trackTrial(const QVariant& point, double cubeWidth) {
    return table_.trackTrial(optionalPoint(point), cubeWidth);
}

void SurfaceControls::trackInvitation(const QVariant& pull, bool receiving) {
    table_.trackInvitation(optionalNumber(pull), receiving);
}

void SurfaceControls::trackInvitationDrag(const QVariant& pull, bool receiving, bool ready) {
    table_.trackInvitationDrag(optionalNumber(pull), receiving, ready);
}

void SurfaceControls::trackHeldFile(QPointF point, const QVariant& targetBounds, double footerInset) {
    std::optional<TavrinBottomTarget> target;
    // Without a rectangle there is no target at all, and footerInset is ignored.
    if (targetBounds.isValid() && !targetBounds.isNull() && targetBounds.canConvert<QRectF>()) {
        target = TavrinBottomTarget{targetBounds.toRectF(), footerInset};
    }
    table_.trackHeldFile(point, target);
}

QString SurfaceControls::beginArrival(double scheduledAt) {
    return table_.beginArrival(timeOrNow(scheduledAt)).toString(QUuid::WithoutBraces);
}

void SurfaceControls::landArrival(const QString& id, double landingAt) {
    // Malformed text parses to the null UUID, and the landing is then dropped without reaching the
    // table.
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull()) {
        table_.landArrival(uuid, timeOrNow(landingAt));
    }
}

double SurfaceControls::track(const QVariant& x) {
    return table_.track(optionalNumber(x));
}

void SurfaceControls::trackBottom(const QVariant& pull) {
    table_.trackBottom(optionalNumber(pull));
}

int SurfaceControls::releaseBottom(QPointF point, bool isFile) {
    // The number is used up even when the answer comes at once, so a later release never reuses
    // it: if the first is refused immediately it returns 0, and the next one gets ticket 2.
    const int ticket = nextTicket_++;
    // A refusal comes at once, before the caller knows its ticket: it is answered by the return value.
    auto answeredAtOnce = std::make_shared<std::optional<bool>>();
    // Both flags are shared with the callback because it may run after this function has returned
    // and its locals are gone.
    auto returned = std::make_shared<bool>(false);
    table_.releaseBottom(point, isFile,
                         [self = QPointer<SurfaceControls>(this), ticket, answeredAtOnce, returned](bool accepted) {
                             // Before the return the answer is only stored, as a signal would name
                             // a ticket the caller does not have yet. Afterwards it is signalled,
                             // unless this object has been destroyed meanwhile.
                             if (!*returned) {
                                 *answeredAtOnce = accepted;
                             } else if (self) {
                                 Q_EMIT self->bottomReleaseAnswered(ticket, accepted);
                             }
                         });
    *returned = true;
    // The outer optional tells whether an answer came, the inner value what it was, so a stored
    // refusal still enters this branch.
    if (*answeredAtOnce) {
        return **answeredAtOnce ? kAcceptedAtOnce : kRefusedAtOnce;
    }
    return ticket;
}

void SurfaceControls::trackRetraction(const QVariant& x, const QVariant& groupID) {
    std::optional<QUuid> group;
    if (groupID.isValid() && !groupID.isNull()) {
        // An identifier that does not parse counts as no group; the retraction itself is still
        // forwarded.
        if (const QUuid uuid = QUuid::fromString(groupID.toString()); !uuid.isNull()) {
            group = uuid;
        }
    }
    table_.trackRetraction(optionalNumber(x), group);
}

void SurfaceControls::finish(bool success, const QVariant& confirmedAt) {
    // A missing confirmation time stays absent here and is not replaced by now, unlike an
    // arrival's times.
    table_.finish(success, optionalNumber(confirmedAt));
}

void SurfaceControls::trackClipboardPlaceholder(const QVariant& pull) {
    table_.trackClipboardPlaceholder(optionalNumber(pull));
}

double SurfaceControls::bottomTargetPull(QRectF bounds, double footerInset, QPointF point, QPointF start) {
    // Works from its arguments alone and leaves the table untouched.
    return TavrinBottomTarget{bounds, footerInset}.pull(point, start);
}

} // namespace tavrin::surface
