#pragma once

#include "ViewerPresentation.h"
#include "ZoomCanvas.h"
#include "photos/LoadedPhoto.h"
#include "ui/GestureHandler.h"
#include "ui/touches/PhotoTouches.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <memory>

namespace tavrin::viewer {

// One page of the viewer: its photo fitted and centred on the page, loaded for the fitted size while the
// tile's picture stands in, drawn by its zoom canvas. Main thread.
class ViewerPageModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the viewer's pager")
    Q_PROPERTY(QObject* canvas READ canvas CONSTANT)
    // The photo's rectangle on the page, in the page's coordinates.
    Q_PROPERTY(QRectF photoRect READ photoRect NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    ViewerPageModel(ViewerPage page, photostore::PhotoStore& store, SerialExecutor& decoder, Scheduler& scheduler,
                    animation::FrameClock& frames, std::shared_ptr<PageTable> pages, QObject* parent = nullptr);
    ~ViewerPageModel() override;

    // The page's place in the window and the display scale; lays the photo out and loads it.
    void place(const QRectF& page, double scale, double cornerRadius);
    void setOnScreen(bool onScreen);

    const ViewerPage& page() const { return page_; }
    ZoomCanvas* canvas() { return &canvas_; }
    QRectF photoRect() const { return photoRect_; }
    // The photo's rectangle in window coordinates.
    QRectF windowPhotoRect() const { return photoRect_.translated(pageOrigin_); }
    QString title() const;

Q_SIGNALS:
    void layoutChanged();

private:
    void show();

    ViewerPage page_;
    photos::LoadedPhoto photo_;
    ZoomCanvas canvas_;
    QRectF photoRect_;
    QPointF pageOrigin_;
    double cornerRadius_ = 0;
};

// The open viewer's pages as the screen draws them: the page shown and its two neighbours (no more exist,
// so a library of any size costs three pages), side by side 10 points apart and moved together by a
// horizontal swipe, which pages on by half a page or a quick flick and settles with a spring. Holds, taps
// and the vertical dismiss drag of the page shown go to the presentation (and through it to the lift).
// Main thread.
class ViewerPager final : public ui::GestureHandler {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(QObject* previousPage READ previousPage NOTIFY pagesChanged)
    Q_PROPERTY(QObject* currentPage READ currentPage NOTIFY pagesChanged)
    Q_PROPERTY(QObject* nextPage READ nextPage NOTIFY pagesChanged)
    // How far the pages are moved sideways, in points (negative toward the next page).
    Q_PROPERTY(double scroll READ scroll NOTIFY frameChanged)
    // The pose of the page shown while it is dragged, and whether the pages hide their photos.
    Q_PROPERTY(QSizeF motionOffset READ motionOffset NOTIFY frameChanged)
    Q_PROPERTY(double motionScale READ motionScale NOTIFY frameChanged)
    Q_PROPERTY(double motionRotation READ motionRotation NOTIFY frameChanged)
    Q_PROPERTY(double motionRadius READ motionRadius NOTIFY frameChanged)
    Q_PROPERTY(bool hidesPhotos READ hidesPhotos NOTIFY frameChanged)

public:
    static constexpr double kSpacing = 10;
    static constexpr double kCornerRadius = 38;

    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        ViewerPresentation& presentation;
        // The photo store, null while it opens.
        std::function<photostore::PhotoStore*()> store;
        SerialExecutor& decoder;
        // A hold on the page shown: every sample, its photo, the picture shown and the photo's window frame.
        std::function<void(const touches::PhotoGestureEvent&, const photostore::AssetRef&, const QImage&,
                           const QRectF&)>
            drag;
        // The accessibility send of a page.
        std::function<void(const photostore::AssetRef&)> send;
    };

    explicit ViewerPager(Services services, QObject* parent = nullptr);
    ~ViewerPager() override;

    // The viewer layer's rectangle in the window and the display scale.
    Q_INVOKABLE void place(QRectF window, double scale);
    // A page's default accessibility action and its "Send to Mac".
    Q_INVOKABLE void activateCurrent();
    Q_INVOKABLE void sendCurrent();
    // The viewer layer's escape (the Escape key, the screen reader's "Close"): it closes as a drag let go
    // without speed does.
    Q_INVOKABLE void dismiss();

    gestures::GestureSet& gestureSet() override { return set_; }
    Scheduler& scheduler() override { return services_.scheduler; }

    QObject* previousPage() const { return pages_[0].get(); }
    QObject* currentPage() const { return pages_[1].get(); }
    QObject* nextPage() const { return pages_[2].get(); }
    ViewerPageModel* current() const { return pages_[1].get(); }
    std::size_t currentIndex() const { return index_; }
    double scroll() const { return scroll_.value(now()); }
    QSizeF motionOffset() const { return motion().offset; }
    double motionScale() const { return motion().scale; }
    double motionRotation() const { return motion().rotation; }
    double motionRadius() const { return motion().cornerRadius; }
    bool hidesPhotos() const { return services_.presentation.hidesPhotos(); }

    // The swipe: from where it began, by how much; a release with its horizontal speed.
    void swipe(double translation);
    void endSwipe(double translation, double velocity);

Q_SIGNALS:
    void pagesChanged();
    void frameChanged();

private:
    void viewerChanged();
    void rebuild();
    std::unique_ptr<ViewerPageModel> make(std::optional<ViewerPage> page);
    void placePages();
    // The pages settled toward the neighbour they were settling toward: it becomes the page shown.
    void turnPage();
    ViewerMotion motion() const;
    double now() const { return services_.scheduler.clock().mediaTime(); }
    double pageStride() const { return window_.width() + kSpacing; }
    bool frame(double time);

    Services services_;
    QString viewerID_;
    std::size_t index_ = 0;
    std::array<std::unique_ptr<ViewerPageModel>, 3> pages_; // before, shown, after
    QRectF window_;
    double scale_ = 3;
    animation::AnimatedValue scroll_;
    bool swiping_ = false;
    // Where the pages were when the swipe began, and the neighbour (-1 before, 1 after) they are
    // settling toward once it ended, 0 for none.
    double swipeOrigin_ = 0;
    int settlingTurn_ = 0;
    // Counts the settles, so that only the latest one's completion turns a page.
    int settleNumber_ = 0;
    gestures::GestureSet set_;
    touches::PhotoTouches::Coordinator touches_;
    animation::FrameClock::Subscription frameTicks_;
};

} // namespace tavrin::viewer
