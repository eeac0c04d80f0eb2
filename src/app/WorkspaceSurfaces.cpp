/*
 * Keeps the two edge surface models in step with the tabs, the header and the desktop clipboard. A
 * change signal from the root or the tabs' view leads to followTabs, which derives one
 * SurfaceInputs value and passes it to both models when it differs from the last one applied. In
 * the other direction, report forwards what a model signals to the root, marked with its edge
 * where the root needs that. Clipboard notices take a path of their own, with the id of the last
 * one handled deciding whether anything is played.
 */
#include "WorkspaceSurfaces.h"

#include "TabsView.h"
#include "models/RootState.h"
#include "models/WorkspaceLayout.h"
#include "link/clipboard/ClipboardExchange.h"
#include "link/core/TavrinLink.h"

namespace tavrin::app {

// A tab counts as ready when the visible section equals the selected one, so with Photos selected
// and nothing visible yet tabReady is false. The header's bottom stays empty unless both the
// pairing view and the photo viewer are out of the way.
SurfaceInputs surfaceInputs(const Tabs& tabs, bool pairingCovers, double headerBottom) {
    const std::optional<Section> visible = tabs.visibleSection();
    const std::optional<Section> incoming = tabs.incomingSection();
    SurfaceInputs inputs;
    inputs.tabReady = visible == tabs.selection();
    // With no incoming section this is true. Otherwise selection, visible and incoming must all
    // agree: if Photos receives and is selected but not yet visible, the result is false.
    inputs.incomingTabReady = !incoming || (tabs.selection() == *incoming && visible == incoming);
    const bool viewerOpen = tabs.selection() == Section::Photos && tabs.viewingPhoto();
    if (!pairingCovers && !viewerOpen) {
        inputs.headerBottom = headerBottom;
    }
    return inputs;
}

// Members are built in the header's declaration order, which matters here: phoneSurfaceLink()
// reads phoneLink_ and may return unlinkedPhone_, so both must be declared before phoneModel_. The
// models in turn must precede the views that take them.
WorkspaceSurfaces::WorkspaceSurfaces(RootState& root, TabsView& tabsView, ui::Environment& environment,
                                     haptics::HapticDevice& haptics, animation::FrameClock& frames)
    : root_(root), tabsView_(tabsView), frames_(frames), macDriver_(haptics, root.scheduler().clock()),
      phoneDriver_(haptics, root.scheduler().clock()), macHaptics_(macDriver_), phoneHaptics_(phoneDriver_),
      feedback_(haptics), macLink_(root.link()),
      phoneLink_(root.phone() != nullptr ? std::make_unique<surface::TavrinSurfaceLink>(root.phone()->link())
                                         : nullptr),
      macModel_({root.scheduler(), macLink_, root.outgoing(), root.outgoingLink(), feedback_, macHaptics_, false,
                 WorkspaceMetrics::kFileTavrinInset}),
      phoneModel_({root.scheduler(), phoneSurfaceLink(), root.outgoing(), phoneQueueLink(), feedback_,
                   phoneHaptics_, true, WorkspaceMetrics::kFileTavrinInset}),
      macView_(macModel_, frames_, root.scheduler()), phoneView_(phoneModel_, frames_, root.scheduler()) {
    macLink_.connect(macModel_);
    if (phoneLink_) {
        phoneLink_->connect(phoneModel_);
    }
    report(macModel_, false);
    report(phoneModel_, true);
    macModel_.setFooterClearance(tabsView.macFooterClearance());
    phoneModel_.setFooterClearance(0);
    macView_.setEnvironment(&environment);
    phoneView_.setEnvironment(&environment);
    // The model is the connection's context object, so Qt drops these connections when it is
    // destroyed and the lambdas cannot run on this object afterwards.
    QObject::connect(&root_, &RootState::changed, &macModel_, [this] { followTabs(); });
    QObject::connect(&tabsView_, &TabsView::changed, &macModel_, [this] { followTabs(); });
    QObject::connect(&root.link().clipboard(), &link::ClipboardExchange::noticeChanged, &macModel_,
                     [this] { feelClipboardNotice(); });
    // A notice already present at construction is recorded as felt, so only later ones play.
    feltNotice_ = root.link().clipboard().notice() ? std::optional(root.link().clipboard().notice()->id) : std::nullopt;
    // applied_ is still empty here, so this first call pushes the inputs to both models whatever
    // they are.
    followTabs();
}

WorkspaceSurfaces::~WorkspaceSurfaces() = default;

surface::SurfaceLink& WorkspaceSurfaces::phoneSurfaceLink() {
    if (phoneLink_) {
        return *phoneLink_;
    }
    return unlinkedPhone_;
}

outgoing::OutgoingLink& WorkspaceSurfaces::phoneQueueLink() {
    if (outgoing::OutgoingLink* link = root_.phoneOutgoingLink()) {
        return *link;
    }
    return unlinkedPhoneQueue_;
}

void WorkspaceSurfaces::report(surface::SurfaceModel& model, bool phoneEdge) {
    QObject::connect(&model, &surface::SurfaceModel::incomingTabRequested, &model,
                     [this](link::Destination destination) { root_.requestIncomingTab(destination); });
    QObject::connect(&model, &surface::SurfaceModel::incomingVisibilityChanged, &model,
                     [this, phoneEdge](bool visible) { root_.setIncomingTavrinVisible(phoneEdge, visible); });
}

// A notice with a new id is felt: the drop's impact while the card that brought it is let go on the
// edge, success otherwise, nothing for a failure.
void WorkspaceSurfaces::feelClipboardNotice() {
    const link::ClipboardExchange& clipboard = root_.link().clipboard();
    const auto& notice = clipboard.notice();
    const std::optional<QUuid> id = notice ? std::optional(notice->id) : std::nullopt;
    // The id is stored before feedback is chosen, so a failure that plays nothing still counts as
    // handled. A withdrawn notice stores none, which differs from the next notice's id.
    if (id == feltNotice_) {
        return;
    }
    feltNotice_ = id;
    const bool released = clipboard.drag() && clipboard.drag()->releasedAt.has_value();
    if (const auto feedback = surface::clipboardNoticeFeedback(notice ? std::optional(notice->success) : std::nullopt,
                                                               released)) {
        feedback_.play(*feedback);
    }
}

// For each edge, takes the earliest start as the receipt's beginning and the latest as its
// landing, never before now. With now at 10.0, starts at 10.2 and 10.5 give 10.2 and 10.5, while
// 9.8 and 9.9 give 9.8 and 10.0. An edge without arrivals is left alone.
void WorkspaceSurfaces::landAtOnce(const std::vector<link::PreviewArrival>& arrivals) {
    const double now = root_.scheduler().clock().mediaTime();
    for (surface::SurfaceModel* model : {&macModel_, &phoneModel_}) {
        const auto edge = model == &phoneModel_ ? link::TavrinFilePreview::Edge::Right : link::TavrinFilePreview::Edge::Left;
        std::optional<double> first;
        double last = now;
        for (const link::PreviewArrival& arrival : arrivals) {
            if (arrival.edge == edge) {
                first = std::min(first.value_or(arrival.startsAt), arrival.startsAt);
                last = std::max(last, arrival.startsAt);
            }
        }
        if (first) {
            const surface::TavrinControls controls = model->controls();
            controls.landArrival(controls.beginArrival(*first), last);
        }
    }
}

void WorkspaceSurfaces::followTabs() {
    const Tabs& tabs = root_.tabs();
    // This runs before the comparison below, because the arrival lists can empty without any
    // change in the inputs.
    if (tabs.queuedArrivals().empty() && tabs.fileArrivals().empty() && tabs.photoArrivals().empty()) {
        macModel_.landPendingArrival();
        phoneModel_.landPendingArrival();
    }
    const SurfaceInputs inputs = surfaceInputs(root_.tabs(), tabsView_.pairingCovers(),
                                               tabsView_.topInset() + tabsView_.headerHeight());
    if (inputs == applied_) {
        return;
    }
    applied_ = inputs;
    for (surface::SurfaceModel* model : {&macModel_, &phoneModel_}) {
        model->setTabReady(inputs.tabReady);
        model->setIncomingTabReady(inputs.incomingTabReady);
        model->setHeaderBottom(inputs.headerBottom);
    }
}

} // namespace tavrin::app
