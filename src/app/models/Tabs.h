#pragma once

#include "link/transfer/PreviewArrival.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin::app {

enum class Section { Photos, Files, Clipboard };

// The tab bar's label of a tab: its title and system symbol.
QString sectionTitle(Section section);
QString sectionSymbol(Section section);
Section sectionFor(link::Destination destination);

// What locks the tabs besides arrivals, in the order it is asked.
struct TabLockConditions {
    bool incomingPairingCube = false;
    bool incomingTavrinVisible = false;
    bool incomingPhoneTavrinVisible = false;
    bool macRemotePull = false;
    bool phoneRemotePull = false;
    // A transfer runs on the link that is not the outgoing queue's current send.
    bool macTransferNotQueued = false;
    bool phoneTransferNotQueued = false;

    bool anyHolds() const;
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// The insets a tab's screen lays its content out in: below the header (unless the photo viewer is
// open) and above the tab bar, whose clearance depends on the system version.
EdgeInsets tabContentInsets(const EdgeInsets& safeArea, double headerHeight, bool viewerOpen, int systemVersion);

// The selected tab and the arrivals handed to the tabs. Arrivals go to one tab at a time in the order
// they came, files of a batch before its photos; while any is held the user cannot switch tabs.
// Main thread only.
class Tabs {
public:
    using Arrivals = std::vector<link::PreviewArrival>;

    // `lockConditions` gives what locks the tabs besides arrivals; unset means nothing does.
    explicit Tabs(std::function<TabLockConditions()> lockConditions = {})
        : lockConditions_(std::move(lockConditions)) {}

    bool tabSelectionLocked() const;

    // The user's choice of a tab: ignored while locked; choosing the selected tab again gives Files
    // or Photos (unless its viewer is open) a fresh reselect token.
    void selectTab(Section section);
    // Routing incoming items: selects the tab without the lock and leaves the drop-ready flags.
    void selectIncomingTab(link::Destination destination);
    // Selects a tab for the app's own reasons (camera, pairing flows). Arrivals handed to the tab left
    // are given up, and the queue's next run is presented.
    void setSelection(Section section);

    // A finished transfer's batch; ignored while Photos is not usable.
    void receiveArrivals(const Arrivals& batch, bool photosUsable);
    void presentQueuedArrivals();
    // The Photos screen landed the first `count` of its arrivals.
    void photosLanded(std::size_t count);
    // The Files screen landed the arrivals with these preview ids.
    void filesLanded(const std::vector<QUuid>& ids);
    // The scene left use: arrivals and the incoming tab are dropped.
    void clearArrivals();

    // Whether the tab a retracted item came from can be brought forward; `screenCovered` is true while
    // the pairing cube, the iPhone pairing view or the camera covers the tabs.
    bool showTransferSource(Section section, bool screenCovered);

    // The photo viewer's chrome fades to `opacity` over `duration` (at most 0.16 s with reduced motion).
    // False when the opacity is already that.
    bool updatePhotoChrome(double opacity, double duration, bool reduceMotion);

    void setViewingPhoto(bool viewing);
    void setDropReady(bool mac, bool phone);
    void setVisibleSection(std::optional<Section> section);
    // Withdrawn Photos access: the Photos tab, no viewer, full chrome, no drop target, nothing visible.
    void resetForPhotosWithdrawn();

    Section selection() const { return selection_; }
    std::optional<Section> visibleSection() const { return visibleSection_; }
    // The tab incoming items were last routed to. It stays set after they landed, until the scene leaves
    // use or a new reception routes elsewhere.
    std::optional<Section> incomingSection() const { return incomingSection_; }
    bool viewingPhoto() const { return viewingPhoto_; }
    double photoChromeOpacity() const { return photoChromeOpacity_; }
    double photoChromeFadeDuration() const { return photoChromeFadeDuration_; }
    const std::optional<QUuid>& photosReselected() const { return photosReselected_; }
    const std::optional<QUuid>& filesReselected() const { return filesReselected_; }
    bool fileDropReady() const { return fileDropReady_; }
    bool phoneDropReady() const { return phoneDropReady_; }
    const Arrivals& queuedArrivals() const { return queuedArrivals_; }
    const Arrivals& fileArrivals() const { return fileArrivals_; }
    const Arrivals& photoArrivals() const { return photoArrivals_; }

    std::function<void()> onChanged;

private:
    void changed();

    std::function<TabLockConditions()> lockConditions_;
    Section selection_ = Section::Photos;
    std::optional<Section> visibleSection_;
    std::optional<Section> incomingSection_;
    bool viewingPhoto_ = false;
    double photoChromeOpacity_ = 1.0;
    double photoChromeFadeDuration_ = 0;
    std::optional<QUuid> photosReselected_;
    std::optional<QUuid> filesReselected_;
    bool fileDropReady_ = false;
    bool phoneDropReady_ = false;
    Arrivals queuedArrivals_;
    Arrivals fileArrivals_;
    Arrivals photoArrivals_;
};

} // namespace tavrin::app
