#pragma once

#include "FileBurnQueue.h"
#include "FilePreview.h"
#include "FileLandings.h"
#include "FileLift.h"
#include "FileLiftCards.h"
#include "FileListRefresh.h"
#include "FilesGrid.h"
#include "FilesLibrary.h"
#include "files/TavrinFileLibraryError.h"
#include "platform/animation/FrameClock.h"
#include "platform/runtime/Log.h"
#include "preview/TileReturnDrawing.h"
#include "ui/services/DocumentChooser.h"
#include "ui/services/DocumentPickerSession.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <memory>
#include <optional>

namespace tavrin::filestab {

// The Files tab's model: the grid over the file library (first shown once the first screenful's
// thumbnails are at hand, or 0.25 s after), the empty state, refreshes, the lift and its sends, the
// burn with Unburn, the landing of received files, the import through the file chooser and the opening
// of a tapped file. QML only draws what it says. Main thread.
class FilesScreen final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* gridView READ gridView CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool loadingShown READ loadingShown NOTIFY changed)
    Q_PROPERTY(bool emptyShown READ emptyShown NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(bool chooseEnabled READ chooseEnabled NOTIFY changed)
    Q_PROPERTY(bool footerHidden READ footerHidden NOTIFY changed)
    Q_PROPERTY(bool showingImporter READ showingImporter NOTIFY changed)
    Q_PROPERTY(QObject* pickerSession READ pickerSession NOTIFY changed)
    Q_PROPERTY(QString burnPrompt READ burnPrompt NOTIFY changed)
    Q_PROPERTY(bool burnHeld READ burnHeld NOTIFY changed)
    Q_PROPERTY(bool unburnShown READ unburnShown NOTIFY changed)
    Q_PROPERTY(double unburnProgress READ unburnProgress NOTIFY countdownChanged)
    Q_PROPERTY(int unburnSeconds READ unburnSeconds NOTIFY countdownChanged)
    Q_PROPERTY(bool unburnTappable READ unburnTappable NOTIFY countdownChanged)
    Q_PROPERTY(QString issue READ issue NOTIFY changed)
    // The lifted cards, back to front (a FileLiftCards).
    Q_PROPERTY(QObject* liftCards READ liftCardsModel CONSTANT)
    // The drag shadow under the lifted cards: 1 while they are held up, 0 as they return or burn.
    Q_PROPERTY(double liftShadowStrength READ liftShadowStrength NOTIFY changed)
    // The pairing cube flying back into its cell (preview::TileReturnDrawing), window coordinates.
    Q_PROPERTY(QObject* cubeReturn READ cubeReturn CONSTANT)
    // The transfer cards over the desktop's edge and the other phone's; none until the window made them.
    Q_PROPERTY(QObject* macCards READ macCards NOTIFY cardsChanged)
    Q_PROPERTY(QObject* phoneCards READ phoneCards NOTIFY cardsChanged)
    // Pull-to-refresh: how far the grid is pulled toward a refresh (0 to 1), and a pulled refresh running.
    Q_PROPERTY(double pullProgress READ pullProgress NOTIFY pullChanged)
    Q_PROPERTY(bool pullRefreshing READ pullRefreshing NOTIFY pullChanged)
    // The in-app preview of a tapped file.
    Q_PROPERTY(QObject* preview READ preview CONSTANT)

public:
    static constexpr double kFooterBand = 62;
    static constexpr double kFirstLoadWait = 0.25;

    struct Services {
        Scheduler& scheduler;
        animation::FrameClock& frames;
        FilesLibrary& library;
        FileThumbnails& thumbnails;
        lift::PreviewEncoder& encoder;
        outgoing::PhoneOutgoingTransfer& outgoing;
        FileRoute mac;
        FileRoute phone;
        double captionHeight = 82;
        // The root's file list (none until read) and its issue.
        std::function<const std::optional<std::vector<files::TavrinFileEntry>>&()> loadedEntries;
        std::function<void(std::vector<files::TavrinFileEntry>)> setLoadedEntries;
        std::function<std::optional<QString>()> issue;
        std::function<void(std::optional<QString>)> setIssue;
        // The root's arrivals for the tab, and what landed.
        std::function<const std::vector<link::PreviewArrival>&()> arrivals;
        std::function<void(const std::vector<QUuid>&)> landed;
        std::function<surface::TavrinControls(link::TavrinFilePreview::Edge)> controls;
        // Shows an opened file the in-app preview cannot show; the access must stay alive while it is
        // shown. The answer (now or later) is false when nothing could show it.
        std::function<void(files::FileAccessPtr, std::function<void(bool shown)>)> showFile;
        // Brings up the picker that Choose File shows.
        ui::DocumentChooser& chooser;
        FilePreviewReader& previewReader;
        surface::FilePresenters& presenters;
        std::function<void(const QString&)> announce;
        std::function<bool()> reduceMotion;
    };

    explicit FilesScreen(Services services, QObject* parent = nullptr);
    ~FilesScreen() override;

    // The tab's place: its rectangle in the window, the insets of its content and the display scale.
    Q_INVOKABLE void place(QRectF windowRect, double contentTop, double contentBottom, double scale);
    // The tab is the visible one and the scene is active.
    void setActive(bool tabActive, bool sceneActive);
    // The scene went into the background: a file being opened is not shown, a shown one closes.
    void enterBackground();
    // The root's list, arrivals or link states changed.
    void follow();
    // A file was saved into the library by a reception on either link: the list is read again, unless
    // the landing brings it in.
    void fileReceived(bool landingInserts);
    // Reads the library again (the scene became active, a pull to refresh).
    Q_INVOKABLE void refresh();
    // The root's token for the Files tab chosen again while selected. Each new one scrolls the grid to
    // its newest row, unless a lift or an import is under way; the root's first token is none.
    void reselect(const std::optional<QUuid>& token);

    Q_INVOKABLE void chooseFile();
    void setCardOverlays(QObject* mac, QObject* phone);
    // Pulled-back cards fly home: the grid holds still, nothing is lifted or chosen meanwhile.
    void setReturningCards(bool returning);
    QObject* macCards() const { return macCards_; }
    QObject* phoneCards() const { return phoneCards_; }
    const QRectF& windowBounds() const { return bounds_; }
    double contentBottom() const { return contentBottom_; }
    Q_INVOKABLE void unburn();
    Q_INVOKABLE void dismissIssue();

    QObject* gridView() { return &grid_.view(); }
    double pullProgress() const { return grid_.pull().progress(); }
    bool pullRefreshing() const { return grid_.pull().refreshing(); }
    // An animated insertion of new files into the grid is running.
    bool reflowing() const { return reflow_.has_value(); }
    FilePreview& filePreview() { return preview_; }
    QObject* preview() { return &preview_; }
    bool ready() const;
    bool loadingShown() const { return !ready() && initialWaitExpired_; }
    bool emptyShown() const;
    bool importing() const { return importing_; }
    bool chooseEnabled() const;
    bool footerHidden() const;
    bool showingImporter() const { return showingImporter_; }
    QObject* pickerSession() { return picker_.get(); }
    QString burnPrompt() const { return lift_.burnPrompt(); }
    bool burnHeld() const;
    bool unburnShown() const { return tabActive_ && burns_.unburnShown(); }
    double unburnProgress() const;
    int unburnSeconds() const;
    bool unburnTappable() const;
    QString issue() const;
    QObject* liftCardsModel() { return &liftCards_; }
    double liftShadowStrength() const;
    preview::TileReturnDrawing* cubeReturn() { return &cubeReturn_; }

    // The entries the grid shows: the root's list without waiting and trashing burns.
    std::vector<files::TavrinFileEntry> entries() const;
    FilesGrid& grid() { return grid_; }
    FileLift& lift() { return lift_; }
    FileBurnQueue& burns() { return burns_; }
    FileLandings& landings() { return landings_; }
    // Imports a picked file; ignored while an import runs.
    void registerFile(const QUrl& url);
    void openFile(const files::TavrinFileEntry& file);

Q_SIGNALS:
    void changed();
    void countdownChanged();
    void pullChanged();
    void cardsChanged();

private:
    void showEntries(bool animated = false);
    void markCells();
    void apply(std::vector<files::TavrinFileEntry> entries);
    Task<> refreshFiles(CancellationToken token);
    Task<> refreshFromPull();
    Task<> importFile(QUrl url);
    Task<> prepareFile(files::TavrinFileEntry file, CancellationToken token);
    Task<files::TransferSourcePtr> stageFile(files::TavrinFileEntry::ID id, CancellationToken token);
    void followUnreachable(const files::TavrinFileEntry::ID& id, files::TavrinFileLibraryError error);
    int previewPixels() const;
    void checkFirstLoad();
    bool onFrame(double now);
    void reportNewest();
    QRectF bounds() const { return bounds_; }
    // The cards of the lift as it stands now.
    std::vector<FileLiftCard> currentLiftCards() const;

    Services services_;
    FilesGrid grid_;
    FileListRefresh refresh_;
    FileBurnQueue burns_;
    FileLandings landings_;
    FileLift lift_;
    FilePreview preview_;
    FileLiftCards liftCards_;
    preview::TileReturnDrawing cubeReturn_;
    // One session per showing of the chooser.
    std::unique_ptr<ui::DocumentPickerSession> picker_;
    QRectF bounds_;
    double contentTop_ = 0;
    double contentBottom_ = 0;
    bool tabActive_ = false;
    bool sceneActive_ = true;
    bool importing_ = false;
    bool returningCards_ = false;
    QPointer<QObject> macCards_;
    QPointer<QObject> phoneCards_;
    bool showingImporter_ = false;
    bool initialGridShown_ = false;
    bool initialWaitExpired_ = false;
    std::optional<files::TavrinFileEntry::ID> selectedFile_;
    std::optional<QUuid> reselectToken_;
    // The running animated insertion; a later one takes over.
    std::optional<QUuid> reflow_;
    std::optional<CancellationSource> refreshing_;
    std::optional<CancellationSource> preparing_;
    ScheduledWork firstLoadWait_;
    ScheduledWork warming_;
    animation::FrameClock::Subscription countdownFrames_;
    Logger log_{"local.tavrin-vask", "Files"};
    // Where the newest file's icon was last said to be.
    std::optional<QRect> reportedNewest_;
    Lifetime lifetime_;
};

} // namespace tavrin::filestab
