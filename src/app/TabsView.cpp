/*
 * Works out what QML shows for the header, tab bar and content insets from the tabs, the device
 * and the environment, and turns changes there into signals. Texts, looks and insets are computed
 * at each read, so they stay fresh on screen as long as `changed` is emitted. Setters store an
 * input and emit it; the handler connected in the constructor then notes the lock, sends the
 * chrome toward the new looks and emits `chromeChanged`.
 */
#include "TabsView.h"

#include "AppLog.h"
#include "ChangeChain.h"

namespace tavrin::app {

TabsView::TabsView(Tabs& tabs, const ui::DeviceProfile& device, ui::Environment& environment, Scheduler& scheduler,
                   animation::FrameClock& frames, QObject* parent)
    : QObject(parent), tabs_(tabs), device_(device), environment_(environment),
      metrics_(workspaceMetrics(device.bottomInset(), device.systemVersion())),
      announcedSelection_(tabs.selection()), lockTold_(tabs.tabSelectionLocked()),
      chrome_(scheduler, frames, bar(), header().opacity, [this] { Q_EMIT chromeChanged(); }) {
    // Every change of the looks sets the chrome moving toward them.
    connect(this, &TabsView::changed, this, [this] {
        // Connected first, so this runs before handlers connected later, and followLock() compares
        // with the lock they read.
        lockTold_ = locked();
        chrome_.follow(bar(), header().opacity, tabs_.photoChromeFadeDuration());
        Q_EMIT chromeChanged();
    });
    followChanges(tabs_.onChanged, this, [this] {
        // Stored before the signal goes out: a tab that shows or hides in answer changes the tabs
        // again, and that nested call finds the selection already announced and emits just
        // `changed`.
        if (tabs_.selection() != announcedSelection_) {
            announcedSelection_ = tabs_.selection();
            Q_EMIT selectionChanged();
        }
        Q_EMIT changed();
    });
    connect(&environment_, &ui::Environment::changed, this, &TabsView::changed);
}

void TabsView::setPhotosUsable(bool usable) {
    if (usable != photosUsable_) {
        photosUsable_ = usable;
        Q_EMIT changed();
    }
}

void TabsView::setPairingShown(bool cubePresented, bool phonePairingOpen) {
    if (cubePresented != cubePresented_ || phonePairingOpen != phonePairingOpen_) {
        cubePresented_ = cubePresented;
        phonePairingOpen_ = phonePairingOpen;
        Q_EMIT changed();
    }
}

void TabsView::setClipboardDrag(std::optional<link::ClipboardDrag> drag) {
    clipboardDrag_ = std::move(drag);
    Q_EMIT changed();
}

void TabsView::setDragUsesFooter(bool uses) {
    if (uses != dragUsesFooter_) {
        dragUsesFooter_ = uses;
        qCInfo(lcApp).noquote() << (uses ? "tab bar sinks away: a drag uses the bottom target"
                                         : "tab bar back");
        Q_EMIT changed();
    }
}

void TabsView::followLock() {
    if (locked() != lockTold_) {
        Q_EMIT changed();
    }
}

void TabsView::selectTab(int section) {
    // Checked before the cast, since QML passes a bare number: 3 or -1 returns here.
    if (section < int(Section::Photos) || section > int(Section::Clipboard)) {
        return;
    }
    // A drag over the bottom target or the open photo viewer keeps the tab.
    if (dragUsesFooter_ || (tabs_.selection() == Section::Photos && tabs_.viewingPhoto())) {
        return;
    }
    tabs_.selectTab(Section(section));
}

void TabsView::tabShown(int section) {
    if (section == selection()) {
        if (tabs_.visibleSection() != Section(section)) {
            qCInfo(lcApp).noquote() << "tab shown:" << sectionTitle(Section(section));
        }
        tabs_.setVisibleSection(Section(section));
    }
}

void TabsView::tabHidden(int section) {
    // Clears only its own mark. Going from Photos to Files, tabShown(1) may come before
    // tabHidden(0); the visible section is Files by then, so it stays.
    if (tabs_.visibleSection() == Section(section)) {
        tabs_.setVisibleSection(std::nullopt);
    }
}

bool TabsView::headerUsesBar() const {
    return headerAttachment(device_.systemVersion(), tabs_.selection()) == HeaderAttachment::SafeAreaBar;
}

bool TabsView::headerMaterial() const {
    return headerHasMaterial(device_.systemVersion(), tabs_.selection());
}

void TabsView::setHeaderHeight(double height) {
    // A height of 0 keeps the last good one, at first 96. An equal height emits nothing, so a
    // layout that answers `changed` with the same height comes to rest.
    if (height == headerHeight_ || height <= 0) {
        return;
    }
    headerHeight_ = height;
    Q_EMIT changed();
}

TabHeaderText TabsView::text() const {
    return tabHeaderText(tabs_.selection(), tabs_.fileDropReady(), tabs_.phoneDropReady(), clipboardDrag_);
}

HeaderLook TabsView::header() const {
    return headerLook(cubePresented_, tabs_.selection(), tabs_.viewingPhoto(), tabs_.photoChromeOpacity());
}

TabBarLook TabsView::bar() const {
    return tabBarLook(tabs_.selection(), tabs_.viewingPhoto(), tabs_.photoChromeOpacity(), dragUsesFooter_,
                      environment_.reduceMotion());
}

EdgeInsets TabsView::insets(bool viewerOpen) const {
    return tabContentInsets({device_.topInset(), 0, device_.bottomInset(), 0}, headerHeight_, viewerOpen,
                            device_.systemVersion());
}

} // namespace tavrin::app
