/*
 * Runs a whole files screen on a virtual clock, with the fixture itself acting as its library and
 * thumbnail source. A test sets the fixture's files and delays, builds a screen, in most cases
 * gives its grid a headless host to lay out in, and then refreshes, opens a file or sends pointer
 * events. Listings, thumbnails and preview reads sleep on the shared scheduler, so the states
 * between can be checked by advancing it in steps. What the screen did comes back through fixture
 * fields that its service callbacks write, such as the loaded list, the issue text and the opened
 * files.
 */
#include "../lift/LiftFixture.h"
#include "FileTestEntries.h"
#include "files/TavrinFileLibraryError.h"
#include "filestab/FileDragRules.h"
#include "filestab/FilesScreen.h"
#include "support/TestFolder.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using files::ThumbnailKey;
using files::ThumbnailPtr;

// Reads that take 0.1 s each and answer what the test set for each path ("" for a picture that does not
// decode, a PDF without pages, a file that is not text).
class FakePreviewReader final : public FilePreviewReader {
public:
    explicit FakePreviewReader(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    // Keeps the pixel limit of each read, which lets a test check how sharp a picture the preview
    // asks for. A broken path gives a null image rather than an exception.
    Task<QImage> picture(QString path, int pixelLimit) override {
        co_await sleepFor(scheduler_, 0.1);
        limits.push_back(pixelLimit);
        co_return decodes(path) ? filled(QSize(60, 40)) : QImage();
    }
    // The first page's image comes with the page count, so page 0 needs no call of page(). A
    // broken path leaves the result as default-built.
    Task<Pages> pages(QString path, int) override {
        co_await sleepFor(scheduler_, 0.1);
        Pages pages;
        if (decodes(path)) {
            pages = {pageCount, filled(QSize(30, 40))};
        }
        co_return pages;
    }
    // Notes the index once per finished drawing, so the length of `drawnPages` counts drawings and
    // not the times the preview was asked for a page.
    Task<QImage> page(QString, int index, int) override {
        co_await sleepFor(scheduler_, 0.1);
        drawnPages.push_back(index);
        co_return filled(QSize(30, 40));
    }
    Task<std::optional<QString>> text(QString path) override {
        co_await sleepFor(scheduler_, 0.1);
        std::optional<QString> text;
        if (decodes(path)) {
            text = QStringLiteral("text of ") + path;
        }
        co_return text;
    }
    Task<QImage> videoFrame(QString path, int) override {
        co_await sleepFor(scheduler_, 0.1);
        co_return decodes(path) ? filled(QSize(64, 36)) : QImage();
    }

    // Holds full paths such as /docs/broken.png, not bare names, because the reads look up the
    // path they are given.
    QSet<QString> broken;
    int pageCount = 20;
    std::vector<int> limits;
    std::vector<int> drawnPages;

private:
    bool decodes(const QString& path) const { return !broken.contains(path); }
    static QImage filled(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    ManualScheduler& scheduler_;
};

// A library of a given list whose listing takes 0.1 s; thumbnails that take `thumbnailDelay`.
class ScreenFixture : public ::testing::Test, public FilesLibrary, public FileThumbnails {
public:
    Task<std::vector<TavrinFileEntry>> files(CancellationToken token) override {
        // Counted before the sleep, so a test sees that a refresh began without advancing the
        // clock. The list itself is copied after the sleep: a change made to `listed` during the
        // 0.1 s is part of the result.
        ++listings;
        co_await sleepFor(scheduler, 0.1, token);
        // A copy: QCoro's co_return takes a named member as its own and moves it away.
        std::vector<TavrinFileEntry> copy = listed;
        co_return copy;
    }
    // Notes the URL at once and answers with the first listed file whatever was given, so `listed`
    // must not be empty here. With `registerDelay` above 0 the answer waits, which keeps the
    // screen importing for that long.
    Task<TavrinFileEntry> registerFile(QUrl url) override {
        registered.push_back(url);
        if (registerDelay > 0) {
            co_await sleepFor(scheduler, registerDelay);
        }
        TavrinFileEntry first = listed.front();
        co_return first;
    }
    // Answers without using virtual time. An id in `vanished` fails as missing even though
    // `listed` may still hold it, as with a file deleted after the listing.
    Task<files::FileAccessPtr> preparePreview(TavrinFileEntry::ID id, CancellationToken) override {
        if (vanished.contains(id)) {
            throw files::FileFailure(files::TavrinFileLibraryError::Missing);
        }
        files::FileAccessPtr access = files::TavrinFileAccess::document(id.documentPath(), {});
        opened.push_back(access);
        co_return access;
    }
    Task<files::TransferSourcePtr> prepareTransfer(TavrinFileEntry::ID, CancellationToken) override {
        co_return files::TransferSourcePtr();
    }
    // Moves every file but those whose entry no longer matches `listed` (it changed on disk meanwhile).
    Task<files::FileBurner::Result> trash(std::vector<TavrinFileEntry> entries) override {
        files::FileBurner::Result result;
        for (const TavrinFileEntry& entry : entries) {
            // Compares the whole entry, not the id: a b.pdf queued at size 100 no longer matches
            // once the test sets its listed size to 4000. It is then refused with a text that
            // names it, while other files of the same call can still go.
            if (std::find(listed.begin(), listed.end(), entry) == listed.end()) {
                result.errors << entry.name + QStringLiteral(" — This file changed before it could be moved to the trash.");
            } else {
                // The removal is reported by id only; `listed` keeps the file.
                result.removed.insert(entry.id);
            }
        }
        co_return result;
    }

    // An absent key gives a null pointer, which tells the screen that nothing has been made for it
    // yet.
    ThumbnailPtr cached(const ThumbnailKey& key) override { return made.value(key); }
    // A load given up before its thumbnail is made yields none, as the provider's does.
    Task<ThumbnailPtr> load(ThumbnailKey key, bool retrySystemIcon, CancellationToken token) override {
        // Both counters rise when a load starts, so a load that is later given up counts as well.
        retriedIcons += retrySystemIcon ? 1 : 0;
        ++loads[key.file.name];
        co_await sleepFor(scheduler, thumbnailDelay);
        // The sleep above does not take the token, so a cancelled load is noticed only after the
        // full `thumbnailDelay`. A test that expects a name in `givenUp` has to advance past that
        // delay first.
        if (token.isCancelled()) {
            givenUp.insert(key.file.name);
            co_return ThumbnailPtr();
        }
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        const bool icon = typeIcons.contains(key.file.name);
        auto thumbnail = std::make_shared<const files::TavrinFileThumbnail>(key, image, icon);
        // Kept so that cached() can answer for this key from now on. A load given up returns
        // before this line and leaves nothing behind, which is why its cell has to load again.
        made.insert(key, thumbnail);
        co_return thumbnail;
    }

    std::unique_ptr<FilesScreen> makeScreen() {
        // The callbacks capture the fixture, so the screen must not outlive it; the tests hold it
        // in a local, which is destroyed before the fixture.
        auto screen = std::make_unique<FilesScreen>(FilesScreen::Services{
            scheduler, frames, *this, *this, encoder, *outgoing,
            {&macLink, nullptr, nullptr, [this] { return macSide.controls(); }, {}},
            {&phoneLink, nullptr, nullptr, [this] { return phoneSide.controls(); }, {}}, 82,
            [this]() -> const std::optional<std::vector<TavrinFileEntry>>& { return loaded; },
            [this](std::vector<TavrinFileEntry> list) { loaded = std::move(list); }, [this] { return issue; },
            [this](std::optional<QString> text) { issue = std::move(text); },
            [this]() -> const std::vector<link::PreviewArrival>& { return arrivals; }, [](const std::vector<QUuid>&) {},
            [this](link::TavrinFilePreview::Edge) { return macSide.controls(); },
            [this](files::FileAccessPtr access, const std::function<void(bool)>& shown) {
                // Notes the path and answers within the same call, so the screen learns at once
                // whether the desktop could open the file.
                shownOnDesktop.push_back(access->path());
                shown(desktopOpens);
            },
            chooser, previewReader, presenters, {}, [this] { return reduceMotion; }});
        // A window of 393 x 852 points with 118 taken at the top and 83 at the bottom, at scale 2.
        // Positions and pixel limits expected by the tests are worked out from these numbers.
        screen->place(QRectF(0, 0, 393, 852), 118, 83, 2);
        return screen;
    }

    // Thirty files, more than a screenful, shown from the newest end; the newest (the lead) held by
    // touch 0 at `held` once holdNewestOfThirty() took it.
    struct HeldGrid {
        // The order of these two matters: members are destroyed in reverse, so the host goes
        // before the screen whose view it was given.
        std::unique_ptr<FilesScreen> screen;
        std::unique_ptr<ui::collection::HeadlessCollectionHost> host;
        TavrinFileEntry lead;
        QPointF held;
    };
    // Lists "file 0.txt" to "file 29.txt", the last being the newest, and returns with the grid
    // laid out. The 0.3 s cover the listing and the thumbnails, 0.1 s each with the default delay.
    HeldGrid showThirty() {
        listed.clear();
        for (int i = 0; i < 30; ++i) {
            listed.push_back(filetest::entry(QStringLiteral("file %1.txt").arg(i)));
        }
        HeldGrid grid{makeScreen(), nullptr, listed.back(), {}};
        grid.host = std::make_unique<ui::collection::HeadlessCollectionHost>(grid.screen->grid().view(), QSizeF(393, 852));
        grid.screen->setActive(true, true);
        grid.screen->refresh();
        scheduler.advance(0.3);
        grid.screen->grid().view().layoutIfNeeded();
        return grid;
    }
    HeldGrid holdNewestOfThirty() {
        HeldGrid grid = showThirty();
        // The frame is read without a check, which holds because the grid starts at its newest end
        // and so has the lead on screen.
        grid.held = grid.screen->grid().iconFrame(grid.lead.id)->center();
        touch(*grid.screen, gestures::PointerPhase::Pressed, grid.held, 0);
        // A press of 0.2 s without movement is long enough to lift the file. The finger stays down
        // on return, so the caller has to send the release.
        scheduler.advance(0.2);
        return grid;
    }
    // Stamps the event with the current virtual time. How long a press lasts or how fast a drag
    // moves is therefore set by the advances between calls. The tests use ids 0 and 1 for two
    // fingers and -1 for the desktop's pointer.
    void touch(FilesScreen& screen, gestures::PointerPhase phase, QPointF at, int id, Qt::KeyboardModifiers keys = {}) {
        screen.grid().view().handlePointer({phase, id, at, scheduler.now(), keys});
    }

    // Lets work that is still asleep finish while the members it refers to exist, since they are
    // destroyed only after this body. The longest delay a test gives the fakes is 5 s, so 10 s
    // cover it.
    ~ScreenFixture() override { scheduler.advance(10); }

    // Declared before the members built from it, such as the frame clock and the preview reader,
    // so it is constructed first and destroyed after them.
    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    lift::testing::FakeEncoder encoder;
    lift::testing::FakeLiftLink macLink;
    lift::testing::FakeLiftLink phoneLink;
    lift::testing::FakeSide macSide{true};
    lift::testing::FakeSide phoneSide{false};
    // Ordered from oldest to newest: the grid shows the last entry in its bottom row.
    std::vector<TavrinFileEntry> listed = filetest::entries({"a.txt", "b.pdf", "c.png", "d.zip"});
    QHash<ThumbnailKey, ThumbnailPtr> made;
    double thumbnailDelay = 0.1;
    // No value means the library was not read yet, which differs from an empty list: before the
    // read the screen shows neither files nor the text for an empty library.
    std::optional<std::vector<TavrinFileEntry>> loaded;
    std::optional<QString> issue;
    std::vector<link::PreviewArrival> arrivals;
    FakePreviewReader previewReader{scheduler};
    // Shows nothing: the test answers for the picker.
    struct : ui::DocumentChooser {
        void present(ui::DocumentPickerSession&) override { ++presented; }
        int presented = 0;
    } chooser;
    std::vector<QUrl> registered;
    double registerDelay = 0;
    surface::PresentedFiles presenters;
    // Weak, so the fixture keeps no file open itself. expired() becomes true once the last owner
    // has let the file go, which is how tests check that a closed or failed preview released it.
    std::vector<std::weak_ptr<files::TavrinFileAccess>> opened;
    std::vector<QString> shownOnDesktop;
    bool desktopOpens = true;
    bool reduceMotion = false;
    int listings = 0;
    QHash<QString, int> loads;
    QSet<QString> givenUp;
    // Names whose thumbnails are made as mere type icons, for which the screen may ask again with
    // `retrySystemIcon` set.
    QSet<QString> typeIcons;
    int retriedIcons = 0;
    // Documents removed from the folder since they were listed.
    QSet<TavrinFileEntry::ID> vanished;
};

// The listing takes 0.1 s and the thumbnails 0.1 s more. The first step therefore stops with the
// list read and the grid still held back, and the second, at 0.2 s, with the thumbnails made.
TEST_F(ScreenFixture, TheGridWaitsForItsFirstScreenfulOfThumbnails) {
    auto screen = makeScreen();
    ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
    screen->setActive(true, true);
    screen->refresh();
    EXPECT_FALSE(screen->ready());
    EXPECT_FALSE(screen->emptyShown()) << "an unread library shows no text";
    scheduler.advance(0.1);
    screen->grid().view().layoutIfNeeded();
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(screen->ready()) << "read, but its thumbnails are still coming";
    scheduler.advance(0.1);
    screen->grid().view().layoutIfNeeded();
    EXPECT_TRUE(screen->ready());
    EXPECT_FALSE(screen->loadingShown());
}

TEST_F(ScreenFixture, SlowThumbnailsHoldTheGridOnlyForAQuarterSecond) {
    thumbnailDelay = 5;
    auto screen = makeScreen();
    ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
    screen->setActive(true, true);
    screen->refresh();
    // The quarter second runs from the start, not from the list's arrival at 0.1 s: the grid still
    // waits at 0.2 s and is shown at 0.26 s. Counted from the arrival, it would be held until 0.35
    // s.
    scheduler.advance(0.2);
    screen->grid().view().layoutIfNeeded();
    EXPECT_FALSE(screen->ready());
    scheduler.advance(0.06);
    EXPECT_TRUE(screen->ready());
    // Once shown it never waits again, even for a new list.
    listed.push_back(filetest::entry("e.txt"));
    screen->refresh();
    scheduler.advance(0.1);
    EXPECT_TRUE(screen->ready());
}

// The window gives the tab its size only after the library was read: the newest row still rests on the
// footer, not under the header.
TEST_F(ScreenFixture, AShortListRestsAboveTheFooterWhateverCameFirst) {
    listed.erase(listed.begin() + 1, listed.end());
    auto screen = makeScreen();
    // Takes back the size that makeScreen() gave, so the list is read and its thumbnails made
    // while the tab has no area at all. The host and the real size follow only after that.
    screen->place(QRectF(), 0, 0, 2);
    screen->setActive(true, true);
    screen->refresh();
    scheduler.advance(0.3);
    ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
    screen->place(QRectF(0, 0, 393, 852), 118, 83, 2);
    screen->grid().view().layoutIfNeeded();
    const auto icon = screen->grid().iconFrame(listed[0].id);
    ASSERT_TRUE(icon);
    // The cell ends 145 points above the bottom (the tab bar and the footer band); its icon sits at its top.
    const double cellTop = 852 - 83 - 62 - (82 + screen->grid().layout().grid().thumbnail());
    // 852 - 83 - 62 puts the cell's lower end at 707. With a thumbnail of side t the cell starts
    // at 707 - 82 - t, and the icon's centre lies t / 2 below that, at 625 - t / 2; for t = 100
    // that is 575.
    EXPECT_NEAR(icon->center().y(), cellTop + screen->grid().layout().grid().thumbnail() / 2, 1);
}

TEST_F(ScreenFixture, AnEmptyLibraryShowsNoFilesAtOnce) {
    listed.clear();
    auto screen = makeScreen();
    screen->setActive(true, true);
    screen->refresh();
    // Just the time of the listing: with no files there are no thumbnails to wait for, so the
    // screen is ready as soon as the empty list is read.
    scheduler.advance(0.1);
    EXPECT_TRUE(screen->ready());
    EXPECT_TRUE(screen->emptyShown());
}

TEST_F(ScreenFixture, BurnedFilesLeaveTheGridAndUnburnBringsThemBack) {
    auto screen = makeScreen();
    screen->setActive(true, true);
    screen->refresh();
    scheduler.advance(0.3);
    screen->burns().queue({listed[1], listed[2]});
    // The queued files leave the shown list before any time passes. Bringing them back restores
    // their old places too, as the comparison with `listed` below checks the order.
    EXPECT_EQ(screen->entries(), (std::vector<TavrinFileEntry>{listed[0], listed[3]}));
    EXPECT_FALSE(screen->unburnShown());
    // The undo offer does not show in the moment of burning; by 0.65 s it does, with its counter
    // at 5.
    scheduler.advance(0.65);
    EXPECT_TRUE(screen->unburnShown());
    EXPECT_EQ(screen->unburnSeconds(), 5);
    screen->unburn();
    EXPECT_EQ(screen->entries(), listed);
    EXPECT_FALSE(screen->unburnShown());
}

// A file that changed during its undo window stays, and the list is read again: its cell shows it as it
// is now, and burning it once more moves it to the trash.
TEST_F(ScreenFixture, AFileThatChangedBeforeItsBurnShowsAsItIsNowAndBurnsAgain) {
    auto screen = makeScreen();
    screen->setActive(true, true);
    screen->refresh();
    scheduler.advance(0.3);
    screen->burns().queue({listed[1]});
    // Changed after queueing, so the burn still holds the entry of size 100 and trash() finds no
    // match for it. The 6 s that follow outlast the undo window and the new listing after the
    // refusal.
    listed[1].size = 4000;
    scheduler.advance(6);
    EXPECT_EQ(issue, QStringLiteral("b.pdf — This file changed before it could be moved to the trash."));
    EXPECT_EQ(screen->entries(), listed) << "the changed file shows with its new size";

    // Takes the entry from the screen, which now has the size of 4000. It equals the one in
    // `listed` again, so this time the move is accepted.
    screen->burns().queue({screen->entries()[1]});
    scheduler.advance(6);
    EXPECT_EQ(screen->entries(), (std::vector<TavrinFileEntry>{listed[0], listed[2], listed[3]}));
}

// A refresh that brings new files while the grid is on screen moves the shown cells aside over 0.3 s
// (and the landings wait for it); any other list takes its place at once.
TEST_F(ScreenFixture, NewFilesReflowTheGridOnlyWhileItIsOnScreen) {
    struct Case {
        const char* what;
        int added;
        bool tabActive;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {
        {"a new file on screen", 1, true, false, true},
        {"a removed file", -1, true, false, false},
        {"a new file off screen", 1, false, false, false},
        {"a new file under reduced motion", 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case changed this list, so it is set anew. `loaded` and the thumbnails
        // already made are not reset and carry over from case to case.
        listed = filetest::entries({"a.txt", "b.pdf", "c.png", "d.zip"});
        reduceMotion = c.reduceMotion;
        auto screen = makeScreen();
        ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
        screen->setActive(true, true);
        screen->refresh();
        scheduler.advance(0.3);
        ASSERT_TRUE(screen->ready());
        // Switched only once the grid is ready, so the case off screen also begins with a grid
        // that was shown and differs from the first in nothing else.
        screen->setActive(c.tabActive, true);
        if (c.added > 0) {
            listed.insert(listed.begin(), filetest::entry("new.txt"));
        } else {
            listed.pop_back();
        }
        screen->refresh();
        // The new list arrives after 0.1 s and starts the reflow in the same moment, so the state
        // is checked at its beginning. The 0.31 s further down are just past its 0.3 s.
        scheduler.advance(0.1);
        EXPECT_EQ(screen->reflowing(), c.animates);
        EXPECT_EQ(screen->grid().view().isAnimatingUpdate(), c.animates);
        EXPECT_EQ(screen->entries(), listed);
        scheduler.advance(0.31);
        EXPECT_FALSE(screen->reflowing());
    }
}

// A drag that pulls the grid down past its first row reads the library again once, shows it refreshing
// until the list came, and lets a type icon be tried once more; a short pull does nothing.
TEST_F(ScreenFixture, PullingTheGridDownRefreshesItAndRetriesTypeIcons) {
    listed = filetest::entries({"a.txt", "b.pdf", "c.png", "d.dat"});
    typeIcons = {QStringLiteral("d.dat")};
    auto screen = makeScreen();
    ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
    screen->setActive(true, true);
    screen->refresh();
    scheduler.advance(0.3);
    auto& view = screen->grid().view();
    view.layoutIfNeeded();
    scheduler.advance(5);
    ASSERT_EQ(retriedIcons, 1) << "one retry of the type icon";
    const int before = listings;
    // Drags in ten even moves 16 ms apart, then releases at the last point. With 500 each move
    // covers 50 points and the pointer ends at y = 800, still inside the 852 of the window; with
    // 40 each covers 4.
    const auto drag = [&](double by) {
        view.handlePointer({gestures::PointerPhase::Pressed, 0, QPointF(200, 300), scheduler.now()});
        for (int step = 1; step <= 10; ++step) {
            scheduler.advance(0.016);
            view.handlePointer({gestures::PointerPhase::Moved, 0, QPointF(200, 300 + by * step / 10), scheduler.now()});
        }
        view.handlePointer({gestures::PointerPhase::Released, 0, QPointF(200, 300 + by), scheduler.now()});
    };
    drag(40);
    EXPECT_FALSE(screen->pullRefreshing());
    EXPECT_EQ(listings, before) << "a short pull refreshes nothing";
    scheduler.advance(1);

    drag(500);
    // Read straight after the release: the listing has been started and counted but needs 0.1 s
    // more, so the screen still shows that it refreshes.
    EXPECT_TRUE(screen->pullRefreshing());
    EXPECT_EQ(listings, before + 1);
    scheduler.advance(0.1);
    EXPECT_FALSE(screen->pullRefreshing()) << "the list came";
    // The icon is not tried again as soon as the list comes; this leaves time for the one retry
    // that the refresh allows.
    scheduler.advance(2.5);
    EXPECT_EQ(retriedIcons, 2) << "the refresh allowed one more retry";
    EXPECT_EQ(listings, before + 1) << "one pull, one refresh";
}

// A cell scrolled out of view gives its thumbnail's load up; scrolled back, it loads again and shows it.
TEST_F(ScreenFixture, ACellThatLeavesTheScreenGivesItsLoadUpAndLoadsAgainWhenBack) {
    listed.clear();
    for (int i = 0; i < 60; ++i) {
        listed.push_back(filetest::entry(QStringLiteral("file %1.txt").arg(i)));
    }
    thumbnailDelay = 1;
    auto screen = makeScreen();
    ui::collection::HeadlessCollectionHost host(screen->grid().view(), QSizeF(393, 852));
    screen->setActive(true, true);
    screen->refresh();
    // The list came at 0.1 s, while the thumbnails take 1 s. The newest file's load is therefore
    // still running when the grid scrolls away from it.
    scheduler.advance(0.15);
    auto& view = screen->grid().view();
    view.layoutIfNeeded();
    const TavrinFileEntry& newest = listed.back();
    ASSERT_TRUE(screen->grid().iconFrame(newest.id)) << "the newest file is on screen";
    ASSERT_EQ(loads.value(newest.name), 1);

    screen->grid().scrollTo(listed.front().id);
    view.layoutIfNeeded();
    ASSERT_FALSE(screen->grid().iconFrame(newest.id)) << "scrolled to the oldest files";
    // Passes the 1 s delay both for the abandoned load, which sees its cancelled token only at the
    // end of its sleep, and for the loads of the cells now on screen.
    scheduler.advance(1.1);
    EXPECT_TRUE(givenUp.contains(newest.name));
    EXPECT_TRUE(screen->grid().thumbnail(listed.front())) << "the cells on screen show theirs";

    screen->grid().scrollToBottom(false);
    view.layoutIfNeeded();
    EXPECT_EQ(loads.value(newest.name), 2) << "back on screen, it loads again";
    scheduler.advance(1.1);
    EXPECT_TRUE(screen->grid().thumbnail(newest));
}

// The Files tab chosen again while selected scrolls the grid back to its newest row, over the scroll
// animation unless motion is reduced; not while a file is held up or being imported, and once a token.
TEST_F(ScreenFixture, ReselectingTheTabScrollsBackToTheNewestRow) {
    enum class During { Nothing, Hold, Import, SameToken, NoToken };
    const struct {
        const char* what;
        During during;
        bool reduceMotion;
        bool scrolls;
        bool animates;
    } cases[] = {
        {"chosen again", During::Nothing, false, true, true},
        {"under reduced motion", During::Nothing, true, true, false},
        {"while a file is held up", During::Hold, false, false, false},
        {"while a file is imported", During::Import, false, false, false},
        {"the same token again", During::SameToken, false, false, false},
        {"no token", During::NoToken, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reduceMotion = c.reduceMotion;
        // One second keeps the import running when the token is given, as no time passes between
        // the start of the import and that call.
        registerDelay = c.during == During::Import ? 1 : 0;
        HeldGrid grid = c.during == During::Hold ? holdNewestOfThirty() : showThirty();
        FilesScreen& screen = *grid.screen;
        auto& view = screen.grid().view();
        const double bottom = view.contentOffset().y();
        const QUuid first = QUuid::createUuid();
        // Given while the grid still rests at its newest row, so it cannot move it visibly. It
        // serves as the earlier token that the case with the same one repeats after the scroll up.
        screen.reselect(first);
        if (c.during == During::Import) {
            screen.registerFile(QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf")));
            ASSERT_TRUE(screen.importing());
        }
        screen.grid().scrollTo(listed.front().id);
        view.layoutIfNeeded();
        const double oldest = view.contentOffset().y();
        // The distance makes the final check meaningful: `bottom` and `oldest` must lie far apart
        // for a tolerance of 0.5 to tell them from each other.
        ASSERT_LT(oldest, bottom - 300) << "scrolled up to the oldest files";

        const std::optional<QUuid> token = c.during == During::SameToken ? first
                                           : c.during == During::NoToken ? std::optional<QUuid>()
                                                                         : QUuid::createUuid();
        screen.reselect(token);
        // Checked before any time passes: the animation has started but not arrived. Under reduced
        // motion no animation may run, yet the last check still expects the bottom.
        EXPECT_EQ(view.isScrollAnimating(), c.animates);
        if (c.animates) {
            EXPECT_LT(view.contentOffset().y(), bottom) << "on its way down";
        }
        scheduler.advance(0.05);
        // The file is let go only after the token was refused, and the import also ends within the
        // 1.05 s. The grid must stay where it was even then: a refused scroll is not made up for
        // later.
        if (c.during == During::Hold) {
            touch(screen, gestures::PointerPhase::Released, grid.held, 0);
        }
        scheduler.advance(1);
        view.layoutIfNeeded();
        EXPECT_NEAR(view.contentOffset().y(), c.scrolls ? bottom : oldest, 0.5);
        if (c.scrolls) {
            EXPECT_TRUE(screen.grid().iconFrame(grid.lead.id)) << "the newest file is on screen";
        }
    }
}

// During a hold the grid's own pan is off; another finger scrolls the grid under the stack, within its
// content, and only while the hold lasts.
TEST_F(ScreenFixture, AnotherFingerScrollsTheGridUnderAHeldStack) {
    HeldGrid grid = holdNewestOfThirty();
    ASSERT_TRUE(grid.screen->lift().lift()) << "the hold lifted the file";
    auto& view = grid.screen->grid().view();
    const double bottom = view.contentOffset().y();
    ASSERT_GT(bottom, view.minimumOffsetY() + 300) << "the grid can scroll";
    const auto pointer = [&](gestures::PointerPhase phase, QPointF at, int id) {
        touch(*grid.screen, phase, at, id);
    };
    const QPointF held = grid.held;

    pointer(gestures::PointerPhase::Pressed, QPointF(100, 300), 1);
    // The finger moves 200 points down, and the offset must fall by the same 200: nothing is lost
    // to a threshold before the scroll begins.
    for (double y = 300; y <= 500; y += 20) {
        scheduler.advance(0.016);
        pointer(gestures::PointerPhase::Moved, QPointF(100, y), 1);
    }
    EXPECT_NEAR(view.contentOffset().y(), bottom - 200, 0.5) << "the content follows the finger";
    // Moves far beyond the content in one step, to check that the offset stops at the first row
    // here and at the last row with the next move.
    pointer(gestures::PointerPhase::Moved, QPointF(100, 100000), 1);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), view.minimumOffsetY()) << "never above the first row";
    pointer(gestures::PointerPhase::Moved, QPointF(100, -100000), 1);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), view.maximumOffsetY()) << "never below the last row";

    // Releases the holding finger while the other stays down. The offset is read after this, so
    // the comparison shows whether the remaining finger's next move still has an effect.
    pointer(gestures::PointerPhase::Released, held, 0);
    const double afterHold = view.contentOffset().y();
    pointer(gestures::PointerPhase::Moved, QPointF(100, 400), 1);
    EXPECT_DOUBLE_EQ(view.contentOffset().y(), afterHold) << "the hold ended, and with it the stack's scroll";
    pointer(gestures::PointerPhase::Released, QPointF(100, 400), 1);
}

// While a file is held, each tap of another finger stacks the tapped file, between that finger's scrolls
// of the grid too, until the stack holds as many files as a lift takes.
TEST_F(ScreenFixture, TapsOfAnotherFingerStackFilesUnderTheHeldOneUpToTheLimit) {
    HeldGrid grid = holdNewestOfThirty();
    ASSERT_TRUE(grid.screen->lift().lift()) << "the hold lifted the file";
    FilesScreen* screen = grid.screen.get();
    auto& view = screen->grid().view();
    const auto pointer = [&](gestures::PointerPhase phase, QPointF at, int id) { touch(*screen, phase, at, id); };
    const TavrinFileEntry& lead = grid.lead;
    const QPointF held = grid.held;

    // Taps every file whose icon is in sight between the header and the footer, once each.
    std::vector<TavrinFileEntry::ID> tapped;
    // Skips the lead, files tapped before and icons outside 118 to 707, where the header or the
    // footer band would lie over them. A second tap is avoided so that `tapped` lists each file
    // once, in the order the stack is compared with.
    const auto tapFilesInSight = [&] {
        for (const TavrinFileEntry& file : listed) {
            const auto icon = screen->grid().iconFrame(file.id);
            const bool inSight = icon && icon->center().y() > 118 && icon->center().y() < 852 - 145;
            if (file.id == lead.id || !inSight || std::find(tapped.begin(), tapped.end(), file.id) != tapped.end()) {
                continue;
            }
            pointer(gestures::PointerPhase::Pressed, icon->center(), 1);
            // Short enough for a tap: the press ends well before the 0.2 s with which the first
            // finger lifted its file.
            scheduler.advance(0.05);
            pointer(gestures::PointerPhase::Released, icon->center(), 1);
            tapped.push_back(file.id);
        }
    };
    tapFilesInSight();
    ASSERT_GE(tapped.size(), 3u);
    ASSERT_LT(tapped.size(), 24u) << "the rest is out of sight";
    EXPECT_EQ(screen->lift().lift()->count(), tapped.size() + 1) << "every tap stacked its file";
    // Each pass scrolls up to 200 points towards the older files and taps what came into sight,
    // until 29 files were tapped or the top is reached. The first finger holds the lead all the
    // while.
    while (tapped.size() < listed.size() - 1 && view.contentOffset().y() > view.minimumOffsetY()) {
        const double before = view.contentOffset().y();
        pointer(gestures::PointerPhase::Pressed, QPointF(200, 300), 1);
        for (double y = 300; y <= 500; y += 20) {
            scheduler.advance(0.016);
            pointer(gestures::PointerPhase::Moved, QPointF(200, y), 1);
        }
        pointer(gestures::PointerPhase::Released, QPointF(200, 500), 1);
        ASSERT_LT(view.contentOffset().y(), before) << "the other finger scrolled the grid";
        view.layoutIfNeeded();
        tapFilesInSight();
    }
    ASSERT_EQ(tapped.size(), listed.size() - 1) << "every other file was tapped";
    const auto& stack = screen->lift().lift()->stack;
    // Of the 29 tapped files the first 23 were taken; with the lead that makes 24. The remaining
    // six taps must leave the stack as it is, and the loop below checks that they displaced
    // nothing.
    ASSERT_EQ(stack.size(), 23u) << "the lead and 23 stacked files";
    for (std::size_t i = 0; i < stack.size(); ++i) {
        EXPECT_EQ(stack[i].file.id, tapped[i]) << "stacked in tap order, " << i;
    }
    pointer(gestures::PointerPhase::Released, held, 0);
}

// On the desktop a Ctrl-click stands in for another finger's tap: it picks the file (again: puts it
// back) and opens nothing; the next hold stacks the picks under the held file in the order they were
// picked, one scrolled out of view too, and the wheel scrolls the grid under the held stack.
TEST_F(ScreenFixture, CtrlClickedFilesJoinTheNextHeldStack) {
    HeldGrid grid = showThirty();
    FilesScreen* screen = grid.screen.get();
    auto& view = screen->grid().view();
    // Presses and releases with Ctrl down, staying pressed for `held` seconds. The file must be on
    // screen, as its frame is read without a check.
    const auto click = [&](const TavrinFileEntry& file, double held) {
        const QPointF at = screen->grid().iconFrame(file.id)->center();
        touch(*screen, gestures::PointerPhase::Pressed, at, -1, Qt::ControlModifier);
        scheduler.advance(held);
        touch(*screen, gestures::PointerPhase::Released, at, -1, Qt::ControlModifier);
        scheduler.advance(0.01);
        view.layoutIfNeeded();
    };
    // Goes from the icon's centre in the window to the view's own coordinates, then to the index
    // path and its cell, whose mark is read. Each step is used unchecked, so this too works only
    // for a file in view.
    const auto picked = [&](const TavrinFileEntry& file) {
        return static_cast<FileCell*>(view.cellForItem(*view.indexPathForItem(
                   *view.convertFromWindow(screen->grid().iconFrame(file.id)->center()))))
            ->picked();
    };
    click(listed[28], 0.05);
    // Held for 0.3 s, longer than the 0.2 s that lift a file without Ctrl, to show that the length
    // of a picking click does not matter.
    click(listed[25], 0.3);
    click(listed[27], 0.05);
    click(listed[27], 0.05);
    EXPECT_FALSE(screen->lift().lift()) << "a picking click lifts nothing, however long";
    EXPECT_TRUE(opened.empty()) << "and opens nothing";
    EXPECT_TRUE(picked(listed[28]));
    EXPECT_FALSE(picked(listed[27])) << "clicked again: put back";
    // One more, picked after the wheel scrolled to the top, is out of view when the hold starts.
    const auto wheel = [&](double by) {
        view.scrollBy(by);
        scheduler.advance(1);
        view.layoutIfNeeded();
    };
    wheel(-100000);
    ASSERT_TRUE(screen->grid().iconFrame(listed[0].id));
    click(listed[0], 0.05);
    wheel(100000);
    ASSERT_FALSE(screen->grid().iconFrame(listed[0].id));

    // Pressed without Ctrl, so this is a hold and not another pick. The stack must be 28, 25, 0:
    // the order of picking, without 27, which was put back.
    const QPointF held = screen->grid().iconFrame(listed[29].id)->center();
    touch(*screen, gestures::PointerPhase::Pressed, held, -1);
    scheduler.advance(0.2);
    ASSERT_TRUE(screen->lift().lift()) << "the hold lifted the file";
    const auto& stack = screen->lift().lift()->stack;
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0].file.id, listed[28].id);
    EXPECT_EQ(stack[1].file.id, listed[25].id);
    EXPECT_EQ(stack[2].file.id, listed[0].id);
    EXPECT_EQ(stack[2].source, screen->lift().lift()->lead.source) << "out of view: from the held file";
    EXPECT_FALSE(picked(listed[28])) << "the stack took the picks";

    const double before = view.contentOffset().y();
    wheel(-300);
    EXPECT_NEAR(view.contentOffset().y(), before - 300, 0.5) << "the wheel scrolls under the held stack";
    touch(*screen, gestures::PointerPhase::Released, held, -1);
    // No time has passed since the release, and the lift is still there with its three files:
    // letting go does not empty the stack in the same moment.
    EXPECT_EQ(screen->lift().lift()->stack.size(), 3u);
}

// A stack holds the held file and 23 more: once 23 are picked, a Ctrl-click on another leaves it
// unmarked, where its mark promised a file the next stack would not take; one put back makes room,
// and the next hold takes every pick.
TEST_F(ScreenFixture, NoMoreFilesArePickedThanAStackCanAdd) {
    HeldGrid grid = showThirty();
    FilesScreen* screen = grid.screen.get();
    auto& view = screen->grid().view();
    // Scrolls towards the older files only, until the icon comes into view, so it must not be
    // asked for a file below the view, which it would never reach. The clicks therefore run from
    // newer to older, and the grid returns to its end before the lead is looked up.
    const auto shownAt = [&](const TavrinFileEntry& file) {
        while (!screen->grid().iconFrame(file.id)) {
            view.scrollBy(-300);
            scheduler.advance(1);
            view.layoutIfNeeded();
        }
        return screen->grid().iconFrame(file.id)->center();
    };
    const auto click = [&](const TavrinFileEntry& file) {
        const QPointF at = shownAt(file);
        touch(*screen, gestures::PointerPhase::Pressed, at, -1, Qt::ControlModifier);
        touch(*screen, gestures::PointerPhase::Released, at, -1, Qt::ControlModifier);
        scheduler.advance(0.01);
        view.layoutIfNeeded();
    };
    const auto picked = [&](const TavrinFileEntry& file) {
        return static_cast<FileCell*>(view.cellForItem(*view.indexPathForItem(*view.convertFromWindow(shownAt(file)))))
            ->picked();
    };
    const std::size_t room = drag::kMaxFiles - 1;
    // With room for 23 this picks files 28 down to 6. `another` is then file 5, which finds no
    // room until file 6, next to it, is put back.
    for (std::size_t i = 0; i < room; ++i) {
        click(listed[28 - i]);
    }
    const TavrinFileEntry& another = listed[28 - room];
    click(another);
    EXPECT_FALSE(picked(another)) << "no room for it in a stack";
    click(listed[28 - room + 1]);
    click(another);
    EXPECT_TRUE(picked(another)) << "one put back made room";

    view.scrollBy(100000);
    scheduler.advance(1);
    view.layoutIfNeeded();
    const QPointF held = shownAt(grid.lead);
    touch(*screen, gestures::PointerPhase::Pressed, held, -1);
    scheduler.advance(0.2);
    ASSERT_TRUE(screen->lift().lift());
    // The lead, the 22 picks that were left and file 5 make 24, so a full set of picks fills the
    // stack exactly.
    EXPECT_EQ(screen->lift().lift()->count(), drag::kMaxFiles);
    touch(*screen, gestures::PointerPhase::Released, held, -1);
}

// Images, PDFs, texts and videos open in the tab's own preview (a video in the shared player, playing the
// file where it lies); other kinds go to the desktop's application, and a file nothing could open or
// that does not decode says so.
TEST_F(ScreenFixture, ATappedFileOpensInThePreviewThatCanShowIt) {
    struct Case {
        const char* name;
        bool broken;
        bool desktopOpens;
        const char* kind;
        bool onDesktop;
        bool failed;
    };
    // An empty kind means that no preview opens. The archive comes twice: the desktop is asked
    // both times, and only its refusal in the second case leads to the issue text.
    const Case cases[] = {
        {"photo.png", false, true, "image", false, false},  {"plan.pdf", false, true, "pdf", false, false},
        {"notes.txt", false, true, "text", false, false},   {"archive.zip", false, true, "", true, false},
        {"archive.zip", false, false, "", true, true},      {"broken.png", true, true, "", false, true},
        {"empty.pdf", true, true, "", false, true},         {"binary.txt", true, true, "", false, true},
        {"clip.mp4", false, true, "video", false, false},   {"broken.mov", true, true, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeScreen();
        const TavrinFileEntry file = filetest::entry(c.name);
        // One fixture serves all cases, so what the last one set or noted is cleared first.
        // `opened` keeps growing instead, which is why the checks look at its last element.
        previewReader.broken = {};
        if (c.broken) {
            previewReader.broken.insert(QStringLiteral("/docs/") + QString::fromUtf8(c.name));
        }
        desktopOpens = c.desktopOpens;
        shownOnDesktop.clear();
        issue.reset();
        screen->openFile(file);
        scheduler.advance(0.3);
        EXPECT_EQ(screen->filePreview().kind(), QString::fromUtf8(c.kind));
        EXPECT_EQ(screen->filePreview().shown(), *c.kind != 0);
        EXPECT_EQ(screen->filePreview().loading(), false);
        EXPECT_EQ(shownOnDesktop.size(), c.onDesktop ? 1u : 0u);
        EXPECT_EQ(issue, c.failed ? std::optional(FilePreview::cannotPreviewText()) : std::nullopt);
        if (c.failed) {
            EXPECT_TRUE(opened.back().expired()) << "a failed preview lets the file go";
        }
        auto* player = qobject_cast<preview::VideoPlayer*>(screen->filePreview().videoPlayer());
        ASSERT_EQ(player != nullptr, QString::fromUtf8(c.kind) == QLatin1String("video"));
        if (player) {
            EXPECT_EQ(screen->filePreview().pictureSize(), QSizeF(64, 36)) << "the first frame is the poster";
            // The player has no part in the earlier checks beyond its existence; after this call
            // it must be playing the file from its own path.
            player->appear();
            EXPECT_EQ(player->source(), QUrl::fromLocalFile(QStringLiteral("/docs/") + QString::fromUtf8(c.name)));
            EXPECT_TRUE(player->playing());
            screen->filePreview().close();
            EXPECT_FALSE(screen->filePreview().videoPlayer()) << "closing ends the player";
            EXPECT_TRUE(opened.back().expired());
        }
    }
}

TEST_F(ScreenFixture, ChooseFileImportsWhatWasPickedAndSaysWhenThePickWasRefused) {
    const test::TestFolder folder;
    // Written to disk for real, because a picked file has to exist to be registered: "gone.pdf" is
    // never written, and picking it ends in the same text as a refusal.
    const QUrl report = QUrl::fromLocalFile(folder.write(QStringLiteral("report.pdf"), "%PDF"));
    using Answer = std::function<void(ui::DocumentPickerSession&)>;
    const struct {
        const char* what;
        Answer answer;
        std::vector<QUrl> registered;
        std::optional<QString> issue;
    } cases[] = {
        {"a file", [&](ui::DocumentPickerSession& session) { session.picked({report}); }, {report}, std::nullopt},
        {"cancelled", [](ui::DocumentPickerSession& session) { session.cancelled(); }, {}, std::nullopt},
        {"refused", [](ui::DocumentPickerSession& session) { session.refused(); }, {},
         QStringLiteral("Tavrin couldn’t open this file.")},
        {"a file gone since", [&](ui::DocumentPickerSession& session) {
             session.picked({QUrl::fromLocalFile(folder.file(QStringLiteral("gone.pdf")))});
         }, {}, QStringLiteral("Tavrin couldn’t open this file.")},
    };
    for (const auto& test : cases) {
        auto screen = makeScreen();
        scheduler.advance(0.3);
        registered.clear();
        issue.reset();
        chooser.presented = 0;
        // Called twice on purpose: while the first chooser is open the second call must not
        // present another.
        screen->chooseFile();
        screen->chooseFile();
        EXPECT_EQ(chooser.presented, 1) << test.what << ": one chooser at a time";
        EXPECT_TRUE(screen->showingImporter()) << test.what;
        auto* session = qobject_cast<ui::DocumentPickerSession*>(screen->pickerSession());
        ASSERT_NE(session, nullptr) << test.what;
        // Answers in place of a user. The session is given back to the screen's handling in the
        // 0.3 s that follow, after which the importer must be closed whatever the answer was.
        test.answer(*session);
        scheduler.advance(0.3);
        EXPECT_FALSE(screen->showingImporter()) << test.what;
        EXPECT_EQ(registered, test.registered) << test.what;
        EXPECT_EQ(issue, test.issue) << test.what;
        EXPECT_FALSE(screen->importing()) << test.what;
    }
}

// A tapped file that was deleted since it was listed is said to be gone, and its cell goes.
TEST_F(ScreenFixture, ATappedFileThatVanishedSaysSoAndLeavesTheGrid) {
    auto screen = makeScreen();
    screen->setActive(true, true);
    screen->refresh();
    scheduler.advance(0.3);
    // `listed` still has the file, so the cell goes because the opening failed as missing, and not
    // because a new listing came without it.
    vanished.insert(listed[2].id);
    screen->openFile(listed[2]);
    scheduler.advance(0.3);
    EXPECT_EQ(issue, QStringLiteral("This file is no longer there. It was moved or deleted outside Tavrin."));
    EXPECT_FALSE(screen->filePreview().shown());
    EXPECT_EQ(screen->entries(), (std::vector<TavrinFileEntry>{listed[0], listed[1], listed[3]}));
}

TEST_F(ScreenFixture, TheLastTappedFileIsTheOneShownAndClosingLetsItGo) {
    auto screen = makeScreen();
    screen->openFile(filetest::entry("first.txt"));
    // Half of the first file's read of 0.1 s, so the second is opened while the first is still
    // being read. The late text of the first must not replace the second's.
    scheduler.advance(0.05);
    screen->openFile(filetest::entry("second.txt"));
    scheduler.advance(0.3);
    FilePreview& preview = screen->filePreview();
    EXPECT_EQ(preview.name(), QStringLiteral("second.txt"));
    EXPECT_EQ(preview.text(), QStringLiteral("text of /docs/second.txt"));
    // The preview of a 393 x 852 window at scale 2 is as sharp as its longer side.
    screen->openFile(filetest::entry("photo.png"));
    scheduler.advance(0.3);
    EXPECT_EQ(preview.name(), QStringLiteral("photo.png"));
    // The longer side of 852 points times the scale of 2 gives 1704. There is one value because
    // the two text files before it never asked for a picture.
    EXPECT_EQ(previewReader.limits, std::vector<int>{1704});
    EXPECT_FALSE(preview.picture().isNull());
    ASSERT_FALSE(opened.empty());
    EXPECT_FALSE(opened.back().expired()) << "the shown file stays readable";
    EXPECT_TRUE(opened.front().expired()) << "a replaced file is let go";
    preview.close();
    EXPECT_FALSE(preview.shown());
    EXPECT_TRUE(opened.back().expired());
}

// The preview bar's title is the name as the grid's captions show it: a direction override in it cannot
// reorder it, nor the bar around it.
TEST_F(ScreenFixture, ThePreviewsTitleIsTheNameIsolatedWithoutItsDirectionMarks) {
    auto screen = makeScreen();
    screen->openFile(filetest::entry(QStringLiteral("rtl\u202etxt.exe.txt")));
    scheduler.advance(0.3);
    ASSERT_TRUE(screen->filePreview().shown());
    // U+202E, the right-to-left override, is taken out, as it would show the letters after it in
    // reverse. U+2068 and U+2069 open and close an isolate around the rest, which keeps the name's
    // direction from affecting the text beside it.
    EXPECT_EQ(screen->filePreview().title(), QStringLiteral("\u2068rtltxt.exe.txt\u2069"));
}

TEST_F(ScreenFixture, GoingIntoTheBackgroundClosesThePreviewAndDropsOneBeingOpened) {
    auto screen = makeScreen();
    screen->openFile(filetest::entry("notes.txt"));
    scheduler.advance(0.3);
    ASSERT_TRUE(screen->filePreview().shown());
    screen->enterBackground();
    EXPECT_FALSE(screen->filePreview().shown());
    EXPECT_TRUE(opened.back().expired());
    screen->openFile(filetest::entry("plan.pdf"));
    // Comes before the file's read could finish, so there is no open preview to close, only one on
    // its way. The 0.3 s below would be enough for it to appear if it were not dropped.
    screen->enterBackground();
    scheduler.advance(0.3);
    EXPECT_FALSE(screen->filePreview().shown()) << "a file being opened as the scene left is not shown";
}

TEST_F(ScreenFixture, APdfDrawsThePagesAskedForAndKeepsOnlyTheNearest) {
    auto screen = makeScreen();
    screen->openFile(filetest::entry("plan.pdf"));
    scheduler.advance(0.3);
    FilePreview& preview = screen->filePreview();
    ASSERT_EQ(preview.pageCount(), 20);
    EXPECT_FALSE(preview.page(0).isNull()) << "the first page comes with the document";
    // With 20 pages the valid indexes are 0 to 19; one beyond either end gives a null image.
    EXPECT_TRUE(preview.page(20).isNull());
    EXPECT_TRUE(preview.page(-1).isNull());
    for (int index = 1; index < 12; ++index) {
        // A page not drawn yet is null, and asking for it starts its drawing. The second request
        // finds that drawing under way and must not start another, so pages 1 to 11 make 11
        // drawings.
        EXPECT_TRUE(preview.page(index).isNull());
        EXPECT_TRUE(preview.page(index).isNull()) << "asked twice, drawn once";
    }
    // Enough even if the pages are drawn one after another: 11 pages of 0.1 s take 1.1 s.
    scheduler.advance(2);
    EXPECT_EQ(previewReader.drawnPages.size(), 11u);
    // Page 11 was asked for last: the eight pages nearest to it stay drawn.
    for (int index = 0; index < 12; ++index) {
        // Pages 4 to 11 are the eight that stay. Page 0 goes with 1 to 3, although it came with
        // the document and was never drawn separately.
        EXPECT_EQ(preview.page(index).isNull(), index < 4) << index;
    }
}

} // namespace
} // namespace tavrin::filestab
