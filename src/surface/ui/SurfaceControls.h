#pragma once

#include "surface/SurfaceModel.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin::surface {

// A surface's controls table as QML content calls it. Each method forwards to the table, which the
// view rebuilds when the surface moves (the table carries the drop boundary as a value). An optional
// number or identifier is `undefined` or `null` from QML when absent; points and x values are window
// coordinates; arrival and group identifiers are UUID strings. A burn release is answered exactly once:
// by `releaseBottom`'s result when it is answered at once (a refusal), else through
// `bottomReleaseAnswered` with the ticket `releaseBottom` returned. A position or pull that is not a
// number counts as the finger gone, and an arrival's time that is not a number as now. Main thread only.
class SurfaceControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("handed out by the surface's view")
    Q_PROPERTY(double sideDropBoundaryX READ sideDropBoundaryX NOTIFY tableChanged)

public:
    // What releaseBottom returns for a release answered before it returns; tickets are above 0.
    static constexpr int kRefusedAtOnce = 0;
    static constexpr int kAcceptedAtOnce = -1;

    // `clock` (media time) tells what now is; it must outlive this object.
    SurfaceControls(std::function<TavrinControls()> make, const Clock& clock, QObject* parent = nullptr);

    // Takes a fresh table from the surface.
    void rebuild();
    double sideDropBoundaryX() const { return table_.sideDropBoundaryX; }

    Q_INVOKABLE void liftFeedback() { table_.liftFeedback(); }
    Q_INVOKABLE void trialLiftFeedback() { table_.trialLiftFeedback(); }
    Q_INVOKABLE void invitationThresholdFeedback() { table_.invitationThresholdFeedback(); }
    Q_INVOKABLE double trackTrial(const QVariant& point, double cubeWidth);
    Q_INVOKABLE void endTrialDrag(bool sent) { table_.endTrialDrag(sent); }
    Q_INVOKABLE void trackInvitation(const QVariant& pull, bool receiving);
    Q_INVOKABLE void trackInvitationDrag(const QVariant& pull, bool receiving, bool ready);
    Q_INVOKABLE void endInvitationDrag(bool completed) { table_.endInvitationDrag(completed); }
    // `bottomTarget` is undefined, or the target's `bounds` (a rect) with its `footerInset`.
    Q_INVOKABLE void trackHeldFile(QPointF point, const QVariant& targetBounds, double footerInset);
    Q_INVOKABLE void endFileHold() { table_.endFileHold(); }
    Q_INVOKABLE QString beginArrival(double scheduledAt);
    Q_INVOKABLE void landArrival(const QString& id, double landingAt);
    Q_INVOKABLE double track(const QVariant& x);
    Q_INVOKABLE void trackBottom(const QVariant& pull);
    Q_INVOKABLE int releaseBottom(QPointF point, bool isFile);
    Q_INVOKABLE void setFileDropReady(bool ready) { table_.setFileDropReady(ready); }
    Q_INVOKABLE void cancel() { table_.cancel(); }
    Q_INVOKABLE bool isOutsideFileDropZone(double x) { return table_.isOutsideFileDropZone(x); }
    Q_INVOKABLE void trackRetraction(const QVariant& x, const QVariant& groupID);
    Q_INVOKABLE void commitRetraction() { table_.commitRetraction(); }
    Q_INVOKABLE double release() { return table_.release(); }
    Q_INVOKABLE void beginSending(QPointF point) { table_.beginSending(point); }
    Q_INVOKABLE void finish(bool success, const QVariant& confirmedAt);
    Q_INVOKABLE void trackClipboardPlaceholder(const QVariant& pull);
    Q_INVOKABLE void clipboardRelease(QPointF point) { table_.clipboardRelease(point); }
    // The bottom pull of a finger at `point` that started at `start`, over a target.
    Q_INVOKABLE static double bottomTargetPull(QRectF bounds, double footerInset, QPointF point, QPointF start);

Q_SIGNALS:
    void tableChanged();
    void bottomReleaseAnswered(int ticket, bool accepted);

private:
    // A time from QML, now when it is not a number.
    double timeOrNow(double time) const;

    std::function<TavrinControls()> make_;
    const Clock& clock_;
    TavrinControls table_;
    int nextTicket_ = 1;
};

// A number from QML, none for undefined, null, NaN or anything else that is not a number.
std::optional<double> optionalNumber(const QVariant& value);

} // namespace tavrin::surface
