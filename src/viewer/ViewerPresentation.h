#pragma once

#include "AssetVideoFile.h"
#include "Viewer.h"
#include "ViewerGeometry.h"
#include "lift/LiftController.h"
#include "lift/LiftViewer.h"
#include "platform/animation/AnimatedValue.h"
#include "platform/animation/FrameClock.h"
#include "ui/touches/PhotoTouches.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavrin::viewer {

// The Photos tab's side of the full-screen photo viewer: opens it over the grid from a tapped tile,
// keeps its selection of up to 24 photos (which a hold in the viewer lifts together), follows the
// vertical drag that shrinks and tilts the photo, and closes it by flying the photo into its tile or
// flinging it away. The lift asks it about the viewer through LiftViewer. Main thread.
class ViewerPresentation final : public QObject, public lift::LiftViewer {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    // The tile's picture zooms out into the first page.
    Q_PROPERTY(bool opening READ opening NOTIFY changed)
    Q_PROPERTY(QString viewerID READ viewerID NOTIFY changed)
    // The viewer's own controls show: no lift, no drag, neither opening nor closing.
    Q_PROPERTY(bool showsChrome READ showsChrome NOTIFY changed)
    Q_PROPERTY(bool displaysVideo READ displaysVideo NOTIFY changed)
    // The displayed photo's place in the selection from 1, 0 when it is not selected.
    Q_PROPERTY(int selectionNumber READ selectionNumber NOTIFY changed)
    Q_PROPERTY(bool reachedSelectionLimit READ reachedSelectionLimit NOTIFY changed)
    Q_PROPERTY(bool showsVideoPlayer READ showsVideoPlayer NOTIFY changed)
    // The video sheet's player (preview::VideoPlayer) while it shows.
    Q_PROPERTY(QObject* videoPlayer READ videoPlayer NOTIFY changed)
    Q_PROPERTY(bool dismissing READ dismissing NOTIFY changed)
    Q_PROPERTY(double backdropOpacity READ backdropOpacity NOTIFY frameChanged)
    // The grid shows through beneath a photo lifted out of the viewer and takes the new touches.
    Q_PROPERTY(bool passesTouchesToGrid READ passesTouchesToGrid NOTIFY changed)
    Q_PROPERTY(QString selectionLimitMessage READ selectionLimitText CONSTANT)

public:
    static constexpr std::size_t kSelectionLimit = lift::Lift::kMaxPhotos;

    struct Environment {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        lift::LiftController& lift;
        lift::LiftTiles& tiles;
        lift::LiftLibrary& library;
        // The photo list as the library has it now (a burn reopens the viewer in it).
        std::function<photos::PhotoAssets()> assets;
        // The root's fade of the app's chrome around the tab: opacity 0 hides it; duration 0 at once.
        std::function<void(double opacity, double duration)> chrome;
        std::function<bool()> reduceMotion;
        // A camera photo is being saved: the viewer stays.
        std::function<bool()> savingCapture;
        // The grid stops scrolling and keeps its insets while the viewer covers it.
        std::function<void()> freezeGrid;
        // Where videos are played from; none: nothing plays.
        VideoItemSource* videos = nullptr;
    };

    explicit ViewerPresentation(Environment environment, QObject* parent = nullptr);
    ~ViewerPresentation() override;

    // A tile was tapped: `image` its picture, `source` its window frame.
    void openViewer(photos::PhotoAssets assets, std::size_t index, photostore::AssetRef asset, QImage image,
                    QRectF source);
    // The page pose for the drag now, in a viewer `rect` whose page rounds to `cornerRadius` while dragged.
    ViewerMotion motion(const QRectF& rect, double cornerRadius) const;
    // The vertical drag of a page.
    void handleDismiss(const touches::PhotoGestureEvent& event, const QRectF& rect, double cornerRadius);
    // Selects or deselects the displayed photo.
    void togglePhoto(const photostore::AssetRef& asset);
    void dismissViewer(const QRectF& rect, double cornerRadius, QPointF releaseVelocity);
    // A completed swipe made `asset` the page shown.
    void didPage(const photostore::AssetRef& asset);
    Q_INVOKABLE void playVideo();
    Q_INVOKABLE void closeVideo();
    Q_INVOKABLE void dismissSelectionLimit();
    // The pages may take a tap or a hold.
    bool canSelect() const;
    // The pages draw no photo while a lifted one is drawn by the lift's layer.
    bool hidesPhotos() const;
    // Whether the grid shows through for a lift (the tab decides it from the lift and this viewer).
    void setGridRevealed(bool revealed);
    bool passesTouchesToGrid() const { return viewer_ && gridRevealed_; }

    const std::optional<Viewer>& viewer() const { return viewer_; }
    const photostore::AssetRef& displayedAsset() const { return displayed_; }
    bool opening() const { return opening_; }
    bool rounding() const { return rounding_; }
    QSizeF offset() const;

    // LiftViewer
    bool isOpen() const override { return viewer_.has_value(); }
    bool isMoving() const override { return opening_ || dismissing_ || !offset().isNull(); }
    bool isDismissing() const override { return dismissing_; }
    double closingSpeed() const override;
    void setChrome(double opacity, double duration) override;
    void beginDismissing() override;
    void clear() override;
    void reopenOnSelection() override;

    QString viewerID() const { return viewer_ ? viewer_->id.toString(QUuid::WithoutBraces) : QString(); }
    bool showsChrome() const;
    bool displaysVideo() const;
    int selectionNumber() const;
    bool reachedSelectionLimit() const { return reachedSelectionLimit_; }
    bool showsVideoPlayer() const { return showsVideoPlayer_; }
    QObject* videoPlayer() const { return player_.get(); }
    bool dismissing() const { return dismissing_; }
    double backdropOpacity() const;
    // The "Selection limit" alert's message.
    static QString selectionLimitText();

Q_SIGNALS:
    void changed();
    void frameChanged();

private:
    void setOffset(const QSizeF& offset, const std::optional<animation::Animation>& animation,
                   std::function<void()> completion = {});
    void snapBack();
    bool flyHome(const QRectF& rect, double cornerRadius, QPointF releaseVelocity, double speed);
    void fling(double speed);
    QImage thumbnailOf(const photostore::AssetRef& asset) const;
    bool reduceMotion() const { return env_.reduceMotion && env_.reduceMotion(); }
    double now() const { return env_.scheduler.clock().mediaTime(); }
    void publish();
    bool frame(double now);

    Environment env_;
    std::optional<Viewer> viewer_;
    photostore::AssetRef displayed_;
    bool opening_ = false;
    bool rounding_ = false;
    bool dismissing_ = false;
    bool reachedSelectionLimit_ = false;
    bool showsVideoPlayer_ = false;
    bool gridRevealed_ = false;
    animation::AnimatedValue offsetX_;
    animation::AnimatedValue offsetY_;
    animation::AnimatedValue backdrop_; // 1 once the opening shows it
    animation::AnimatedValue cover_; // 1 while the grid stays covered: 0 revealed or closing
    ScheduledWork flingEnd_;
    // Handed to the screen, so it goes on a later turn.
    std::unique_ptr<preview::VideoPlayer, void (*)(preview::VideoPlayer*)> player_{nullptr, [](preview::VideoPlayer* player) {
        player->deleteLater();
    }};
    animation::FrameClock::Subscription frameTicks_;
};

} // namespace tavrin::viewer
