#pragma once

#include "Viewer.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <memory>

namespace tavrin::viewer {

// The photo of one viewer page: a clip (`cropRect`, in the photo rectangle's own coordinates) with the
// picture inside it (`photoRect`, in the clip's). At rest the clip is the whole photo rectangle. On the
// page of the tapped tile it first shows the picture cropped as the tile showed it and, once it is in a
// window, zooms the clip and the picture out to the photo rectangle. A picture that arrives meanwhile
// shows when the zoom ends; a new picture dissolves in over 0.15 s (one of high dynamic range at
// once). Main thread.
class ZoomCanvas final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the viewer's pages")
    Q_PROPERTY(QRectF cropRect READ cropRect NOTIFY frameChanged)
    Q_PROPERTY(QRectF photoRect READ photoRect NOTIFY frameChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY frameChanged)
    // The picture shown, and the one it dissolves from while `dissolve` goes from 0 to 1.
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    Q_PROPERTY(QImage previousImage READ previousImage NOTIFY imageChanged)
    Q_PROPERTY(double dissolve READ dissolve NOTIFY frameChanged)

public:
    static constexpr double kDissolve = 0.15;
    static constexpr double kCornerChange = 0.12;

    ZoomCanvas(Scheduler& scheduler, animation::FrameClock& frames, QObject* parent = nullptr);

    // The picture to show once no zoom runs, the photo's rectangle in window coordinates, its corner
    // radius and the opening it may perform.
    void configure(const QImage& image, const QRectF& rect, double cornerRadius,
                   const std::shared_ptr<ViewerOpening>& opening);
    // The page came on screen (or left it): an armed opening starts zooming on the next turn.
    void setInWindow(bool inWindow);

    bool zooming() const { return zooming_; }
    QRectF cropRect() const { return rectAt(0); }
    QRectF photoRect() const { return rectAt(4); }
    double cornerRadius() const { return radius_.value(now()); }
    double dissolve() const { return dissolve_.value(now()); }
    const QImage& image() const { return shown_; }
    const QImage& previousImage() const { return previous_; }

Q_SIGNALS:
    void frameChanged();
    void imageChanged();

private:
    void startZoomIfVisible();
    void zoom();
    void endZoom();
    void place(const QRectF& crop, const QRectF& photo, const std::optional<animation::Animation>& animation);
    void swapImage(const QImage& image);
    QRectF rectAt(std::size_t first) const;
    double now() const { return scheduler_.clock().mediaTime(); }
    bool frame(double now);

    Scheduler& scheduler_;
    std::array<std::unique_ptr<animation::AnimatedValue>, 8> frames_; // crop x y w h, photo x y w h
    animation::AnimatedValue radius_;
    animation::AnimatedValue dissolve_;
    double appliedRadius_ = 0;
    QImage pending_;
    QImage shown_;
    QImage previous_;
    std::shared_ptr<ViewerOpening> opening_;
    QRectF destination_;
    bool zooming_ = false;
    bool inWindow_ = false;
    ScheduledWork zoomStart_;
    ScheduledWork zoomEnd_;
    animation::FrameClock::Subscription frameTicks_;
};

} // namespace tavrin::viewer
