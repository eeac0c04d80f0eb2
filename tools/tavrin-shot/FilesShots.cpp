/*
 * Fills a temporary library with sample files, builds the Files tab over it and plays a user's
 * touches until the tab shows the wanted scene. Two kinds of waiting alternate: runUntil lets
 * loading, thumbnails and preview pages finish, while motion timed by the manual scheduler moves
 * on when that clock is advanced. The scene has to be filled in before the request is made, which
 * reads it along the way. What the shot draws from is kept in Parts, so the models object must
 * outlive the shot.
 */
#include "FilesShots.h"

#include "SampleFiles.h"
#include "ShotSurface.h"
#include "files/TavrinFileLibrary.h"
#include "files/thumbnails/ThumbnailDiskStore.h"
#include "files/thumbnails/ThumbnailProvider.h"
#include "files/thumbnails/ThumbnailRenderer.h"
#include "filestab/FilesScreen.h"
#include "lift/WorkerPreviewEncoder.h"
#include "platform/settings/AppContainer.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace tavrin::shot {

namespace {

QImage halves(QColor left, QColor right, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), QSize(size.width() / 2, size.height())), left);
    // The right half takes what the integer division leaves over: a width of 5 splits into 2 and
    // 3. A new QImage starts with undefined pixels, so a column covered by neither half would show
    // them.
    painter.fillRect(QRect(QPoint(size.width() / 2, 0), QSize(size.width() - size.width() / 2, size.height())), right);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 5, size.height() / 5);
    // The painter itself lives until the function returns, so painting is ended by hand before the
    // image is handed back.
    painter.end();
    return image;
}

void writeImage(const QString& path, QColor left, QColor right, QSize size) {
    halves(left, right, size).save(path);
}

// An MPEG-4 video of four seconds whose every frame is a picture of two halves.
void writeVideo(const QString& path, QColor left, QColor right, QSize size) {
    files::samples::writeMp4(path, halves(left, right, size), 100);
}

void writePdf(const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Quarterly plan"));
    // Declared after the writer and so destroyed before it: the painter finishes the document
    // while the writer still exists.
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(QRect(400, 400, 8000, 1200), QStringLiteral("Quarterly plan"));
    font.setPointSize(12);
    // `font` is a copy, so a new size takes effect only when it is set on the painter again.
    painter.setFont(font);
    for (int line = 0; line < 24; ++line) {
        // The last of the 24 lines starts at 2000 + 23 * 420 = 11660, and no new page is begun, so
        // the document has a single page.
        painter.drawText(QRect(400, 2000 + line * 420, 8000, 400), QStringLiteral("Item %1 — review and sign off").arg(line + 1));
    }
}

void writeText(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
    }
}

// The library's files, of every kind the thumbnailer reads and one it does not.
void writeFiles(const QString& documents, int count) {
    QDir().mkpath(documents);
    const auto at = [&documents](const char* name) { return documents + QLatin1Char('/') + QLatin1String(name); };
    struct Maker {
        std::function<void()> make;
    };
    // The order decides what a small library holds, as the makers run from the top. The scene's
    // default of 8 ends with Ferry.mp4; Budget.csv needs a count of 9 and Map.png a count of 10.
    const std::vector<Maker> makers{
        {[&] { writeImage(at("Harbour.png"), QColor(40, 110, 200), QColor(240, 180, 60), {640, 420}); }},
        {[&] { writePdf(at("Quarterly plan.pdf")); }},
        {[&] { writeText(at("Notes.txt"), QStringLiteral("Shopping\n- bread\n- coffee\n- oranges\n\nCall the plumber on Monday.\n")); }},
        {[&] { writeImage(at("Portrait.jpg"), QColor(200, 60, 90), QColor(60, 160, 120), {300, 480}); }},
        {[&] { writeText(at("Archive.zip"), QStringLiteral("PK")); }},
        {[&] { writeText(at("Recipe.md"), QStringLiteral("# Lemon cake\n\n200 g flour, 3 eggs, 2 lemons.\nBake at 180 °C for 40 minutes.\n")); }},
        {[&] { writeImage(at("Sunset.png"), QColor(250, 120, 60), QColor(120, 40, 140), {500, 500}); }},
        {[&] { writeVideo(at("Ferry.mp4"), QColor(30, 70, 140), QColor(120, 190, 230), {640, 360}); }},
        {[&] { writeText(at("Budget.csv"), QStringLiteral("month,amount\nJanuary,1200\nFebruary,1150\n")); }},
        {[&] { writeImage(at("Map.png"), QColor(90, 170, 90), QColor(220, 220, 200), {800, 360}); }},
    };
    // The second bound caps the count, so 20 still writes ten files. A count of 0 writes none and
    // leaves an empty documents folder.
    for (int i = 0; i < count && i < int(makers.size()); ++i) {
        makers[std::size_t(i)].make();
    }
}

} // namespace

// The order of the members matters. Later ones are built on earlier ones, such as the container on
// the folder and the frame clock on the scheduler, and destruction runs backwards: the screen goes
// before the surfaces, thumbnails and libraries it refers to, and the temporary folder is removed
// last.
struct FilesModels::Parts {
    QTemporaryDir folder;
    AppContainer container = *AppContainer::open(folder.path());
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    std::unique_ptr<files::TavrinFileLibrary> library;
    std::unique_ptr<filestab::TavrinFilesLibrary> tabLibrary;
    std::unique_ptr<files::FileThumbnailRenderer> renderer;
    std::unique_ptr<files::ThumbnailProvider> thumbnails;
    std::unique_ptr<filestab::ProviderThumbnails> gridThumbnails;
    lift::WorkerPreviewEncoder encoder;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    ui::DialogDocumentChooser chooser;
    ShotLiftLink macLink;
    ShotLiftLink phoneLink;
    std::unique_ptr<ShotSurface> macSurface;
    std::unique_ptr<ShotSurface> phoneSurface;
    // Unset until the first listing arrives, which is not the same as a listing without files; the
    // request waits on that difference.
    std::optional<std::vector<files::TavrinFileEntry>> loaded;
    std::optional<QString> issue;
    std::vector<link::PreviewArrival> arrivals;
    filestab::WorkerFilePreviewReader previewReader;
    surface::PresentedFiles presenters;
    std::unique_ptr<filestab::FilesScreen> screen;
    ui::Environment environment;
};

// The constructor and destructor stand below Parts because unique_ptr can delete it only where the
// type is complete.
FilesModels::FilesModels() : parts_(std::make_unique<Parts>()) {}
FilesModels::~FilesModels() = default;

ui::ShotRequest FilesModels::request(ui::Environment& environment, double scale) {
    Parts& parts = *parts_;
    const QSize size(393, 852);
    const double contentTop = 118;
    const double contentBottom = 83;
    parts.environment.mirror(environment, scene.dark ? std::optional(ui::Environment::ColorScheme::Dark)
                                                     : std::optional(ui::Environment::ColorScheme::Light));
    const auto locations = files::FileLibraryStore::Locations::of(parts.container);
    // The files are written before the library is opened over the folder, so the first refresh can
    // already list them.
    writeFiles(locations.documents, scene.files);
    parts.library = std::make_unique<files::TavrinFileLibrary>(locations,
                                                               files::FileServices::standard(parts.container.root()));
    parts.tabLibrary = std::make_unique<filestab::TavrinFilesLibrary>(*parts.library);
    parts.renderer = std::make_unique<files::FileThumbnailRenderer>(*parts.library);
    parts.thumbnails = std::make_unique<files::ThumbnailProvider>(
        *parts.renderer, files::ThumbnailDiskStore::directoryIn(parts.container.caches()));
    parts.gridThumbnails = std::make_unique<filestab::ProviderThumbnails>(*parts.thumbnails);
    const QRectF window(QPointF(0, 0), QSizeF(size));
    // Both surfaces share the manual clock and cover the same window. The flag gives the second
    // one the right edge, where the phone is.
    parts.macSurface = std::make_unique<ShotSurface>(parts.scheduler, parts.frames, window, false);
    parts.phoneSurface = std::make_unique<ShotSurface>(parts.scheduler, parts.frames, window, true);
    // The controls are looked up at the time of the call. The captured reference stays good
    // because Parts is on the heap and keeps its address.
    filestab::FileRoute mac{&parts.macLink, nullptr, nullptr, [&parts] { return parts.macSurface->model().controls(); }, {}};
    filestab::FileRoute phone{&parts.phoneLink, nullptr, nullptr,
                              [&parts] { return parts.phoneSurface->model().controls(); }, {}};
    // The tab's listing and issue are kept outside the screen, so the getters and setters lead
    // back to Parts. The callback that is given a file access answers false at once.
    parts.screen = std::make_unique<filestab::FilesScreen>(filestab::FilesScreen::Services{
        parts.scheduler, parts.frames, *parts.tabLibrary, *parts.gridThumbnails, parts.encoder, *parts.outgoing, mac,
        phone, 82,
        [&parts]() -> const std::optional<std::vector<files::TavrinFileEntry>>& { return parts.loaded; },
        [&parts](std::vector<files::TavrinFileEntry> entries) { parts.loaded = std::move(entries); },
        [&parts] { return parts.issue; }, [&parts](std::optional<QString> issue) { parts.issue = std::move(issue); },
        [&parts]() -> const std::vector<link::PreviewArrival>& { return parts.arrivals; },
        [](const std::vector<QUuid>&) {},
        [&parts](link::TavrinFilePreview::Edge edge) {
            return edge == link::TavrinFilePreview::Edge::Right ? parts.phoneSurface->model().controls()
                                                                : parts.macSurface->model().controls();
        },
        [](files::FileAccessPtr, const std::function<void(bool)>& shown) { shown(false); }, parts.chooser,
        parts.previewReader, parts.presenters, {}, [] { return false; }});
    filestab::FilesScreen& screen = *parts.screen;
    // The screen has its place and scale before it becomes active, and the refresh comes last.
    screen.place(window, contentTop, contentBottom, scale);
    screen.setActive(true, true);
    screen.refresh();
    // The refresh delivers through the setter passed above. An empty listing counts as loaded too,
    // so a scene without files gets past this wait.
    runUntil([&parts] { return parts.loaded.has_value(); });

    {
        // The host lets the grid be laid out and touched without a window. It lives for this
        // block, so it is gone by the time the request is returned.
        ui::collection::HeadlessCollectionHost host(screen.grid().view(), QSizeF(size));
        // Every shown cell's thumbnail is made before the shot.
        runUntil([&] {
            screen.grid().view().layoutIfNeeded();
            for (const auto& entry : screen.entries()) {
                // A file without a cell in the laid-out part has no icon frame and is not waited
                // for.
                if (screen.grid().iconFrame(entry.id) && !screen.grid().thumbnail(entry)) {
                    return false;
                }
            }
            // An empty library passes the loop above at once, and its empty state ends the wait in
            // place of ready cells.
            return screen.ready() || screen.emptyShown();
        });
        // The manual clock stands still while runUntil waits, so whatever is timed by it gets its
        // second here, before the first touch.
        parts.scheduler.advance(1);
        screen.grid().view().layoutIfNeeded();
        // A copy, so the positions used below stay the same even if a gesture changes the screen's
        // own entries.
        const auto shown = screen.entries();
        if (scene.lifted > 0 && !shown.empty()) {
            // As a user does it: one finger holds the newest file, another taps the next ones onto the
            // stack, and the held finger moves the stack up over the grid.
            const auto touch = [&](gestures::PointerPhase phase, QPointF at, int finger) {
                screen.grid().view().handlePointer({phase, finger, at, parts.scheduler.now()});
            };
            const QPointF held = screen.grid().iconFrame(shown.back().id)->center();
            touch(gestures::PointerPhase::Pressed, held, 0);
            parts.scheduler.advance(0.2);
            // Counting starts at 1 because the last entry is the one being held. With 8 files and
            // `lifted` at 2, the taps go to indexes 6 and 5. The second bound stops at index 0,
            // before the unsigned subtraction could wrap.
            for (int i = 1; i <= scene.lifted && i < int(shown.size()); ++i) {
                // A file that is not in view has no frame and its tap is skipped, so the stack can
                // be smaller than asked for.
                if (const auto icon = screen.grid().iconFrame(shown[shown.size() - 1 - std::size_t(i)].id)) {
                    touch(gestures::PointerPhase::Pressed, icon->center(), 1);
                    parts.scheduler.advance(0.05);
                    touch(gestures::PointerPhase::Released, icon->center(), 1);
                }
            }
            parts.scheduler.advance(0.5);
            // No release follows: finger 0 is still down when the scene is drawn, which keeps the
            // stack in the air.
            touch(gestures::PointerPhase::Moved, held + QPointF(-60, -260), 0);
        }
        if (scene.cubeReturning && !shown.empty()) {
            const auto cube = shown.back().id;
            std::optional<preview::PairingCubeDragSource> parked;
            parts.phoneLink.paired = false;
            // The first hook marks the newest file as the cube. The last one stands in for the
            // pairing side: it keeps the drag's source in `parked` and answers true, so that the
            // flight back can be started from here.
            screen.lift().setCubeHooks(
                {[cube](const files::TavrinFileEntry::ID& id) { return id == cube; }, {},
                 [&parked](preview::PairingCubeSide, const link::TavrinFilePreview::Pose&, double,
                           std::optional<preview::PairingCubeDragSource> source) {
                     parked = std::move(source);
                     return true;
                 }});
            const auto touch = [&](gestures::PointerPhase phase, QPointF at) {
                screen.grid().view().handlePointer({phase, 0, at, parts.scheduler.now()});
            };
            const QPointF held = screen.grid().iconFrame(cube)->center();
            // Four points inside the right side, x = 389 in a window 393 wide, and 120 above the
            // cell, so the way back is slanted.
            const QPointF edge(window.right() - 4, held.y() - 120);
            touch(gestures::PointerPhase::Pressed, held);
            parts.scheduler.advance(0.2);
            touch(gestures::PointerPhase::Moved, edge);
            parts.scheduler.advance(0.1);
            touch(gestures::PointerPhase::Released, edge);
            // Without a source, or without a way back in it, no flight is started and the cube is
            // not shown returning.
            if (parked && parked->returnToTile) {
                parked->returnToTile(edge, 160, 12);
                // Half of the flight's duration on the manual clock leaves the cube midway, where
                // it stays for the shot.
                parts.scheduler.advance(preview::PairingCubeTileReturn::duration(false) / 2);
            }
        }
        // Leaves out the newest file, as the lift does: with 8 files and `picked` at 1 the click
        // goes to index 6.
        for (int i = 1; i <= scene.picked && i < int(shown.size()); ++i) {
            if (const auto icon = screen.grid().iconFrame(shown[shown.size() - 1 - std::size_t(i)].id)) {
                for (const auto phase : {gestures::PointerPhase::Pressed, gestures::PointerPhase::Released}) {
                    // Pointer -1 keeps these clicks apart from fingers 0 and 1. Press and release
                    // carry the same time and place.
                    screen.grid().view().handlePointer({phase, -1, icon->center(), parts.scheduler.now(), Qt::ControlModifier});
                }
            }
        }
        if (scene.burned > 0 && !shown.empty()) {
            // Takes the last entries, at most all of them: 3 of 8 gives indexes 5 to 7, while 20
            // of 8 starts at the first entry.
            std::vector<files::TavrinFileEntry> burned(shown.end() - std::min<std::ptrdiff_t>(scene.burned, std::ptrdiff_t(shown.size())),
                                                       shown.end());
            screen.burns().queue(burned);
            parts.scheduler.advance(1.5);
        }
        screen.grid().view().layoutIfNeeded();
        if (!scene.previewed.isEmpty()) {
            for (const auto& entry : shown) {
                // The name has to match exactly, case included, and belong to a file that
                // `scene.files` was large enough to write. Otherwise no preview opens for the wait
                // below to see.
                if (entry.name == scene.previewed) {
                    screen.openFile(entry);
                }
            }
            // Being shown is not enough: the page count read next belongs to a preview that has
            // finished loading.
            runUntil([&screen] { return screen.filePreview().shown() && !screen.filePreview().loading(); });
            // The pages in view are drawn before the shot.
            for (int page = 0; page < std::min(3, screen.filePreview().pageCount()); ++page) {
                // Waits for up to three pages, one after another. A one-page document waits for
                // page 0 alone, and a preview without pages skips the loop.
                runUntil([&screen, page] { return !screen.filePreview().page(page).isNull(); });
            }
        }
    }
    // The objects are passed as plain pointers into Parts, with nothing here to keep them alive.
    // The surface shown is the left one; the phone's takes part through its controls.
    return {QStringLiteral("tavrin.filestab"),
            QStringLiteral("FilesTab"),
            {{QStringLiteral("environment"), QVariant::fromValue(&parts.environment)},
             {QStringLiteral("screen"), QVariant::fromValue<QObject*>(&screen)},
             {QStringLiteral("surface"), QVariant::fromValue<QObject*>(&parts.macSurface->view())},
             {QStringLiteral("contentTop"), contentTop},
             {QStringLiteral("contentBottom"), contentBottom},
             {QStringLiteral("active"), true}},
            size,
            scale};
}

// Before the first request there is no screen to ask, so the rectangle is empty.
QRectF FilesModels::returningCube() const {
    return parts_->screen ? parts_->screen->cubeReturn()->cubeRect() : QRectF();
}

} // namespace tavrin::shot
