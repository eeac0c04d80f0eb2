#pragma once

#include "FileBatchSend.h"
#include "files/TavrinFileEntry.h"
#include "lift/LiftLink.h"
#include "lift/LiftServices.h"
#include "link/presence/TavrinFilePreview.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"
#include "preview/PairingCubeFlights.h"
#include "surface/SurfaceModel.h"
#include "ui/touches/PhotoTouches.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tavrin::filestab {

// One file of a lift: the pressed one (the lead) or one a tap added to its stack.
struct DraggedFile {
    QUuid id; // also the preview item's id and the item id the file is sent with
    double startedAt = 0;
    files::TavrinFileEntry file;
    QImage image; // the cell's picture at the time
    QRectF source; // its icon in the window
    bool joined = false; // its card has flown into the stack
    std::optional<QRectF> destination; // the icon it returns to
};

// A held file or stack, from the press until it is sent, burned or put back. Window coordinates,
// media-clock seconds.
struct FileLiftState {
    DraggedFile lead;
    QPointF start;
    double startedAt = 0;
    QPointF center;
    bool expanded = false;
    bool returning = false;
    bool landed = false;
    bool consuming = false;
    std::optional<QRectF> destination;
    std::vector<DraggedFile> stack;

    std::vector<const DraggedFile*> cards() const;
    std::size_t count() const { return 1 + stack.size(); }
};

// One side a lift can go to: the desktop at the left edge, the other phone at the right.
struct FileRoute {
    lift::LiftLink* link = nullptr;
    FileBatchLink* batchLink = nullptr;
    outgoing::OutgoingLink* queueLink = nullptr;
    std::function<surface::TavrinControls()> controls;
    // The phone's pairing setup; the desktop asks through its link.
    std::function<void()> openSetup;

    // The edge's controls; an empty table for a route without an edge (no other phone).
    surface::TavrinControls edgeControls() const { return controls ? controls() : surface::TavrinControls{}; }
};

// The saved pairing cube among the files, and the root's cube flow that takes a lifted cube, instead of
// a send, while the side it goes to is not paired yet.
struct FileCubeHooks {
    std::function<bool(const files::TavrinFileEntry::ID&)> isPairingCube;
    // The held cube's side, pull and pose, mirrored to the device on that side; no side ends it.
    std::function<void(std::optional<preview::PairingCubeSide>, double pull,
                       std::optional<link::TavrinFilePreview::Pose>)>
        trackPairingPreview;
    // Starts pairing with the dropped cube; whether the cube flow took it.
    std::function<bool(preview::PairingCubeSide, const link::TavrinFilePreview::Pose&, double pull,
                       std::optional<preview::PairingCubeDragSource>)>
        connectWithCube;
};

// The lift of the Files tab: a hold lifts a file as a card that follows the finger, taps stack more
// files behind it, a sideways drag opens the edge it aims at and keeps that peer's live preview current,
// a release into a ready edge queues one batch send, a release over the bottom target burns the files,
// and anything else flies the cards back. Main thread.
class FileLift {
public:
    static constexpr double kTilt = -8; // degrees, of the held lead card
    static constexpr double kReturnDuration = 0.24;
    static constexpr double kReducedReturnDuration = 0.13;
    static constexpr double kLandDuration = 0.12;
    static constexpr int kPreviewPixels = 320;
    static constexpr int kHighResolutionPreviewPixels = 640;

    struct Services {
        Scheduler& scheduler;
        outgoing::PhoneOutgoingTransfer& outgoing;
        FileRoute mac;
        FileRoute phone;
        lift::PreviewEncoder& encoder;
        StageFile stage;
        // The drawn icon of a shown file, in the window.
        std::function<std::optional<QRectF>(const files::TavrinFileEntry::ID&)> iconFrame;
        // The picture sent for a file without a thumbnail: its type symbol.
        std::function<QImage(const files::TavrinFileEntry&)> symbolImage;
        // The tab's own blocks on a new lift: cards flying home, files being trashed, an import.
        std::function<bool()> tabAllowsLift;
        // The files a burn drops; the tab puts them in the undo window.
        std::function<void(std::vector<files::TavrinFileEntry>)> burn;
        std::function<void(const QString&)> announce;
        std::function<bool()> reduceMotion;
        std::function<bool()> tabActive;
        std::function<double()> bottomSafeArea;
        // Told after every change of what the lift draws or hides.
        std::function<void()> changed;
    };

    explicit FileLift(Services services);
    FileLift(const FileLift&) = delete;
    FileLift& operator=(const FileLift&) = delete;

    // The cube flow a lifted pairing cube goes to; without one the cube file is sent as any other.
    void setCubeHooks(FileCubeHooks hooks) { cube_ = std::move(hooks); }

    const std::optional<FileLiftState>& lift() const { return lift_; }
    bool dragToPhone() const { return dragToPhone_; }
    double trashPull() const { return trashPull_; }
    const std::map<QUuid, files::TavrinFileEntry::ID>& releasedTiles() const { return releasedTiles_; }
    // The cube file flying back into its cell, the other phone not having taken it; none otherwise.
    const std::optional<preview::PairingCubeTileReturn>& pairingCubeReturn() const { return pairingCubeReturn_; }
    // The lifted files (none once landed) and those away with a send: their cells are dimmed.
    QSet<files::TavrinFileEntry::ID> liftedFiles() const;
    // The files a burn is consuming: their cells are hidden.
    QSet<files::TavrinFileEntry::ID> consumedFiles() const;
    bool canLift() const;
    // "Drop to Burn File" or "Drop to Burn N Files".
    QString burnPrompt() const;

    // Every sample of the grid's hold on `file` (for the first, the file under the finger, none
    // elsewhere). True only for a first sample that lifted it.
    bool handleHold(const touches::PhotoGestureEvent& event, const std::optional<files::TavrinFileEntry>& file,
                    const QImage& image, const QRectF& bounds);
    // A tap on a cell: stacks the file while a lift is held; false when no lift took it.
    bool activate(const files::TavrinFileEntry& file, const QImage& image);
    // A file picked by a Ctrl-click for this lift: stacked as a tap on its cell would, from the lead's
    // cell when its own is out of view.
    void addPicked(const files::TavrinFileEntry& file, const QImage& image);
    // The accessibility "Send to Mac" of one file.
    void sendToMac(const files::TavrinFileEntry& file, const QImage& image, const QRectF& bounds);
    // Ends the lift: the cards fly back when `returning`, else they go at once.
    void cancel(bool returning, bool restoringBurn = false);
    void revealReleasedTiles(const std::set<QUuid>& ids);

    // The live preview's pose of a lift toward an edge, and the held card's size.
    link::TavrinFilePreview::Pose previewPose(const FileLiftState& lift, const QRectF& bounds, bool toPhone) const;
    static QSizeF previewSize(const FileLiftState& lift, const QRectF& bounds);

private:
    FileRoute& route(bool toPhone) { return toPhone ? services_.phone : services_.mac; }
    void begin(const touches::PhotoGestureEvent& event, const files::TavrinFileEntry& file, const QImage& image);
    void move(const touches::PhotoGestureEvent& event, const QRectF& bounds);
    void endFileHolds();
    void updateDragEdge(bool towardPhone);
    void trackPreview(const FileLiftState& lift, const link::TavrinFilePreview::Pose& pose, FileRoute& route);
    // Adds a file to the held stack, its card flying in from `source`.
    void stack(const files::TavrinFileEntry& file, const QImage& image, const QRectF& source);
    link::TavrinFilePreview releasePreview(const FileLiftState& lift, const QRectF& bounds, FileRoute& route,
                                           bool toPhone) const;
    bool maySend(FileRoute& route, bool toPhone);
    bool send(const FileLiftState& lift, QPointF point, const QRectF& bounds, bool toPhone);
    void trash(const FileLiftState& lift, QPointF point, const surface::TavrinBottomTarget& target);
    QImage cardImage(const DraggedFile& card) const;
    bool isCube(const files::TavrinFileEntry::ID& file) const { return cube_.isPairingCube && cube_.isPairingCube(file); }
    // A lone cube toward a side not paired yet goes to the cube flow rather than being sent.
    bool isCubeHandOver(const FileLiftState& lift, const FileRoute& aimed) const;
    void trackCube(std::optional<preview::PairingCubeSide> side, double pull,
                   std::optional<link::TavrinFilePreview::Pose> pose) const;
    // A lifted cube that is no hand-over (any more) mirrors nothing.
    void endCubePreview(const FileLiftState& lift) const;
    bool handOverCube(const FileLiftState& lift, bool toPhone, const link::TavrinFilePreview::Pose& pose, double pull,
                      const QRectF& bounds);
    // The source the phone side parks with a cube it took: it can fly the cube back into its cell.
    preview::PairingCubeDragSource cubeSource(const FileLiftState& lift, const QRectF& bounds);
    void finishCubeReturn();
    bool sendsCubeToMac(const files::TavrinFileEntry& file, const QRectF& frame, const QRectF& bounds);
    bool reduceMotion() const { return services_.reduceMotion && services_.reduceMotion(); }
    double now() const { return services_.scheduler.clock().mediaTime(); }
    void changed() const {
        if (services_.changed) {
            services_.changed();
        }
    }

    Services services_;
    FileCubeHooks cube_;
    std::optional<FileLiftState> lift_;
    bool dragToPhone_ = false;
    double trashPull_ = 0;
    std::map<QUuid, files::TavrinFileEntry::ID> releasedTiles_;
    std::optional<preview::PairingCubeTileReturn> pairingCubeReturn_;
    // Shows the returning cube's cell as it lands and ends the return after its fade, whether or not a
    // view draws the flight.
    preview::TileReturnTimeline cubeReturnTimeline_;
    ScheduledWork settle_;
    Lifetime lifetime_;
};

} // namespace tavrin::filestab
