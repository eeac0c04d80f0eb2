#pragma once

#include "ChromeMotion.h"
#include "models/HeaderChrome.h"
#include "models/Tabs.h"
#include "models/WorkspaceLayout.h"
#include "ui/DeviceProfile.h"
#include "ui/Environment.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin::app {

// The workspace's tabs as the screens show them: the selected tab, the header's texts and look, the
// tab bar's look, the tabs' content insets and the workspace's lengths for the phone it stands in
// for. Main thread only.
class TabsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    // Section: 0 Photos, 1 Files, 2 Clipboard. It has its own signal because the tabs' visibility
    // follows it and a tab that shows or hides changes the tabs again: under `changed` that change
    // would notify the visibility being updated.
    Q_PROPERTY(int selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Empty while there is none.
    Q_PROPERTY(QString releaseHint READ releaseHint NOTIFY changed)
    // The chrome's opacities and the bar's offset as they move, at this moment.
    Q_PROPERTY(double headerOpacity READ headerOpacity NOTIFY chromeChanged)
    Q_PROPERTY(bool headerInteractive READ headerInteractive NOTIFY changed)
    Q_PROPERTY(bool headerAccessible READ headerAccessible NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool headerUsesBar READ headerUsesBar NOTIFY changed)
    Q_PROPERTY(bool headerMaterial READ headerMaterial NOTIFY changed)
    // From system 26 the tab bar floats above the home indicator and the badge is glass.
    Q_PROPERTY(bool floatingTabBar READ floatingTabBar CONSTANT)
    // The header's measured height, which the tabs' content starts below.
    Q_PROPERTY(double headerHeight READ headerHeight WRITE setHeaderHeight NOTIFY changed)
    Q_PROPERTY(double tabBarOpacity READ tabBarOpacity NOTIFY chromeChanged)
    Q_PROPERTY(double tabBarOffset READ tabBarOffset NOTIFY chromeChanged)
    Q_PROPERTY(bool tabBarInteractive READ tabBarInteractive NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool pairingCovers READ pairingCovers NOTIFY changed)
    Q_PROPERTY(bool cubePresented READ cubePresented NOTIFY changed)
    // Content insets of the tabs; the Photos tab's top is the bare safe inset while its viewer is open.
    Q_PROPERTY(double contentTop READ contentTop NOTIFY changed)
    Q_PROPERTY(double photosContentTop READ photosContentTop NOTIFY changed)
    Q_PROPERTY(double contentBottom READ contentBottom CONSTANT)
    Q_PROPERTY(double topInset READ topInset CONSTANT)
    Q_PROPERTY(double bottomInset READ bottomInset CONSTANT)
    Q_PROPERTY(double tabBarClearance READ tabBarClearance CONSTANT)
    Q_PROPERTY(double bottomLift READ bottomLift CONSTANT)
    Q_PROPERTY(double macFooterClearance READ macFooterClearance CONSTANT)
    Q_PROPERTY(double fileTavrinInset READ fileTavrinInset CONSTANT)
public:
    // The chrome moves on `frames`, over the scheduler's media time.
    TabsView(Tabs& tabs, const ui::DeviceProfile& device, ui::Environment& environment, Scheduler& scheduler,
             animation::FrameClock& frames, QObject* parent = nullptr);

    // What the header and the tab bar follow besides the tabs.
    void setPhotosUsable(bool usable);
    void setPairingShown(bool cubePresented, bool phonePairingOpen);
    void setClipboardDrag(std::optional<link::ClipboardDrag> drag);
    void setDragUsesFooter(bool uses);
    // The root changed: the lock may have ended or begun with something outside the tabs (an incoming
    // light, a transfer, a pull, the cube), which the tabs' own changes do not tell.
    void followLock();

    // A tap on a tab in the tab bar.
    Q_INVOKABLE void selectTab(int section);
    // A tab's content came on screen, or went.
    Q_INVOKABLE void tabShown(int section);
    Q_INVOKABLE void tabHidden(int section);

    int selection() const { return int(tabs_.selection()); }
    QString title() const { return text().title; }
    QString subtitle() const { return text().subtitle; }
    QString releaseHint() const { return text().releaseHint.value_or(QString()); }
    double headerOpacity() const { return chrome_.headerOpacity(); }
    bool headerInteractive() const { return header().interactive; }
    bool headerAccessible() const { return header().accessible; }
    bool dark() const { return headerForcesDark(photosUsable_, tabs_.selection()); }
    bool headerUsesBar() const;
    bool headerMaterial() const;
    bool floatingTabBar() const { return device_.systemAtLeast(26); }
    double headerHeight() const { return headerHeight_; }
    void setHeaderHeight(double height);
    double tabBarOpacity() const { return chrome_.tabBarOpacity(); }
    double tabBarOffset() const { return chrome_.tabBarOffset(); }
    bool tabBarInteractive() const { return bar().interactive; }
    bool locked() const { return tabs_.tabSelectionLocked(); }
    bool pairingCovers() const { return cubePresented_ || phonePairingOpen_; }
    bool cubePresented() const { return cubePresented_; }
    double contentTop() const { return insets(false).top; }
    double photosContentTop() const { return insets(tabs_.viewingPhoto()).top; }
    double contentBottom() const { return insets(false).bottom; }
    double topInset() const { return device_.topInset(); }
    double bottomInset() const { return device_.bottomInset(); }
    double tabBarClearance() const { return metrics_.tabBarClearance; }
    double bottomLift() const { return metrics_.bottomLift; }
    double macFooterClearance() const { return metrics_.macFooterClearance; }
    double fileTavrinInset() const { return WorkspaceMetrics::kFileTavrinInset; }

Q_SIGNALS:
    void selectionChanged();
    void changed();
    void chromeChanged();

private:
    TabHeaderText text() const;
    HeaderLook header() const;
    TabBarLook bar() const;
    EdgeInsets insets(bool viewerOpen) const;

    Tabs& tabs_;
    const ui::DeviceProfile& device_;
    ui::Environment& environment_;
    WorkspaceMetrics metrics_;
    // The selection last announced by selectionChanged.
    Section announcedSelection_;
    bool photosUsable_ = true;
    bool cubePresented_ = false;
    bool phonePairingOpen_ = false;
    bool dragUsesFooter_ = false;
    // The lock as QML last read it, with the last `changed`.
    bool lockTold_ = false;
    std::optional<link::ClipboardDrag> clipboardDrag_;
    // Until the header has been laid out once.
    double headerHeight_ = 96;
    // Last: it reads the looks above when it is made.
    ChromeMotion chrome_;
};

} // namespace tavrin::app
