#include "../lift/LiftFixture.h"
#include "FileTestEntries.h"
#include "filestab/FilesScreen.h"
#include "ui/collection/HeadlessCollectionHost.h"

#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

using files::TavrinFileEntry;
using files::ThumbnailKey;
using files::ThumbnailPtr;

// A library of a given list whose listing takes 0.1 s; thumbnails that take `thumbnailDelay`.
class ScreenFixture : public ::testing::Test, public FilesLibrary, public FileThumbnails {
public:
    Task<std::vector<TavrinFileEntry>> files(CancellationToken token) override {
        co_await sleepFor(scheduler, 0.1, token);
        // A copy: QCoro's co_return takes a named member as its own and moves it away.
        std::vector<TavrinFileEntry> copy = listed;
        co_return copy;
    }
    Task<TavrinFileEntry> registerFile(QUrl) override {
        TavrinFileEntry first = listed.front();
        co_return first;
    }
    Task<files::FileAccessPtr> preparePreview(TavrinFileEntry::ID, CancellationToken) override {
        co_return files::FileAccessPtr();
    }
    Task<files::TransferSourcePtr> prepareTransfer(TavrinFileEntry::ID, CancellationToken) override {
        co_return files::TransferSourcePtr();
    }
    Task<files::FileBurner::Result> trash(std::vector<TavrinFileEntry>) override { co_return {}; }

    ThumbnailPtr cached(const ThumbnailKey& key) override { return made.value(key); }
    Task<ThumbnailPtr> load(ThumbnailKey key, bool) override {
        co_await sleepFor(scheduler, thumbnailDelay);
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::green);
        auto thumbnail = std::make_shared<const files::TavrinFileThumbnail>(key, image, false);
        made.insert(key, thumbnail);
        co_return thumbnail;
    }

    std::unique_ptr<FilesScreen> makeScreen() {
        auto screen = std::make_unique<FilesScreen>(FilesScreen::Services{
            scheduler, frames, *this, *this, encoder, *outgoing,
            {&macLink, nullptr, nullptr, [this] { return macSide.controls(); }, {}},
            {&phoneLink, nullptr, nullptr, [this] { return phoneSide.controls(); }, {}}, 82,
            [this]() -> const std::optional<std::vector<TavrinFileEntry>>& { return loaded; },
            [this](std::vector<TavrinFileEntry> list) { loaded = std::move(list); }, [this] { return issue; },
            [this](std::optional<QString> text) { issue = std::move(text); },
            [this]() -> const std::vector<link::PreviewArrival>& { return arrivals; }, [](const std::vector<QUuid>&) {},
            [this](link::TavrinFilePreview::Edge) { return macSide.controls(); }, {}, {}, [] { return false; }});
        screen->place(QRectF(0, 0, 393, 852), 118, 83, 2);
        return screen;
    }

    ~ScreenFixture() override { scheduler.advance(10); }

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> outgoing = outgoing::PhoneOutgoingTransfer::create(scheduler);
    lift::testing::FakeEncoder encoder;
    lift::testing::FakeLiftLink macLink;
    lift::testing::FakeLiftLink phoneLink;
    lift::testing::FakeSide macSide{true};
    lift::testing::FakeSide phoneSide{false};
    std::vector<TavrinFileEntry> listed = filetest::entries({"a.txt", "b.pdf", "c.png", "d.zip"});
    QHash<ThumbnailKey, ThumbnailPtr> made;
    double thumbnailDelay = 0.1;
    std::optional<std::vector<TavrinFileEntry>> loaded;
    std::optional<QString> issue;
    std::vector<link::PreviewArrival> arrivals;
};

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
    EXPECT_NEAR(icon->center().y(), cellTop + screen->grid().layout().grid().thumbnail() / 2, 1);
}

TEST_F(ScreenFixture, AnEmptyLibraryShowsNoFilesAtOnce) {
    listed.clear();
    auto screen = makeScreen();
    screen->setActive(true, true);
    screen->refresh();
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
    EXPECT_EQ(screen->entries(), (std::vector<TavrinFileEntry>{listed[0], listed[3]}));
    EXPECT_FALSE(screen->unburnShown());
    scheduler.advance(0.65);
    EXPECT_TRUE(screen->unburnShown());
    EXPECT_EQ(screen->unburnSeconds(), 5);
    screen->unburn();
    EXPECT_EQ(screen->entries(), listed);
    EXPECT_FALSE(screen->unburnShown());
}

} // namespace
} // namespace tavrin::filestab
