/*
 * Builds the Files tab's models over a container's file library, loads a small QML scene that
 * shows them and puts its root item into the phone-sized window. Thumbnails come from a provider
 * that asks the counting renderer, which passes each request on to the library's own renderer. The
 * screen keeps its loaded entries and its issue in fields of this object and reaches them through
 * callbacks, so the object must outlive the screen.
 */
#include "FilesTabScreen.h"

#include "WindowBench.h"
#include "files/FileLibraryStore.h"
#include "files/FileServices.h"

#include <QQmlComponent>
#include <cstdio>
#include <cstdlib>

namespace tavrin::bench {

namespace {

const char* const kScene = R"(
import QtQuick
import tavrin.filestab
import tavrin.ui
Item {
    width: 393; height: 852
    property Environment environment: null
    property QtObject screen: null
    FilesTab {
        anchors.fill: parent
        environment: parent.environment
        screen: parent.screen
        contentTop: 118
        contentBottom: 83
        active: true
    }
}
)";

} // namespace

Task<files::ThumbnailPtr> CountedRenderer::render(files::ThumbnailKey key) {
    auto rendering = renderer_.render(std::move(key));
    files::ThumbnailPtr thumbnail = co_await std::move(rendering);
    // Counted only once the inner render has finished, so one still in flight does not show in
    // made().
    ++made_;
    co_return thumbnail;
}

FilesTabScreen::FilesTabScreen(ScreenRuntime& runtime, const AppContainer& container, const QString& thumbnailFolder,
                               link::TavrinLink& desk)
    : driver_(window_, runtime.frames),
      library_(files::FileLibraryStore::Locations::of(container), files::FileServices::standard(container.root())),
      tabLibrary_(library_), renderer_(library_), counted_(renderer_), thumbnails_(counted_, thumbnailFolder),
      gridThumbnails_(thumbnails_), desk_(runtime.scheduler, desk, QSizeF(kPhonePoints)), deskLift_(desk),
      deskBatch_(desk) {
    window_.resize(kPhonePoints);
    environment_.setDisplayScale(kPhoneScale);
    environment_.setColorScheme(ui::Environment::ColorScheme::Light);
    filestab::FileRoute mac{&deskLift_, &deskBatch_, &desk_.queueLink, [this] { return desk_.edge.controls(); }, {}};
    // The screen reads and writes its entries and its issue through these callbacks. The preview
    // arrivals stay an empty list, and a request to present a file is answered at once with false.
    screen_ = std::make_unique<filestab::FilesScreen>(filestab::FilesScreen::Services{
        runtime.scheduler, runtime.frames, tabLibrary_, gridThumbnails_, encoder_, *desk_.queue, mac, {}, 82,
        [this]() -> const std::optional<std::vector<files::TavrinFileEntry>>& { return loaded_; },
        [this](std::vector<files::TavrinFileEntry> entries) { loaded_ = std::move(entries); },
        [this] { return issue_; }, [this](std::optional<QString> issue) { issue_ = std::move(issue); },
        [this]() -> const std::vector<link::PreviewArrival>& { return arrivals_; }, [](const std::vector<QUuid>&) {},
        [this](link::TavrinFilePreview::Edge) { return desk_.edge.controls(); },
        [](files::FileAccessPtr, const std::function<void(bool)>& shown) { shown(false); }, chooser_, previewReader_,
        presenters_, {}, [] { return false; }});
    screen_->setActive(true, true);
    QQmlComponent component(&runtime.engine);
    component.setData(kScene, QUrl());
    // As initial properties the models are set before the scene's creation completes, so
    // FilesTab's bindings find them in place.
    root_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("environment"), QVariant::fromValue<QObject*>(&environment_)},
         {QStringLiteral("screen"), QVariant::fromValue<QObject*>(screen_.get())}})));
    if (!root_) {
        std::fprintf(stderr, "the Files tab: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    // This sets the visual parent only; root_ still owns the item.
    root_->setParentItem(window_.contentItem());
    screen_->refresh();
}

// The scene holds plain pointers to the screen, so it goes first; the screen then goes while the
// services it was given still exist.
FilesTabScreen::~FilesTabScreen() {
    root_.reset();
    screen_.reset();
}

} // namespace tavrin::bench
