/*
 * Joins the file list, the grid, the burns, the landings, the lift and the preview into one
 * screen. The loaded list lives in the services. A change to it passes through showEntries, which
 * leaves out the files being burned and feeds the grid, and then through markCells, which works
 * out the hidden and dimmed cells and emits changed(). That signal in turn rebuilds the lift
 * cards. Slow work runs in detached coroutines, which check after an await that the screen still
 * exists before they touch it.
 */
#include "FilesScreen.h"

#include "FileDragRules.h"
#include "TaskOutcome.h"
#include "files/TavrinFileLibraryError.h"
#include "files/thumbnails/TypeIcons.h"

#include <algorithm>
#include <cmath>

namespace tavrin::filestab {

using files::TavrinFileEntry;

namespace {

// The requested size is 110 times the scale, cut to a whole number: 220 at scale 2, 137 at scale
// 1.25.
QImage symbolImage(const TavrinFileEntry& entry, double scale) {
    return files::typeIcon(entry.name, entry.type, int(110 * scale));
}

} // namespace

// The grid starts at scale 2 until place() passes the real one. The grid's handlers are set in the
// body, when all the members they call exist, and the closing showEntries() shows a list that was
// loaded before this screen was made.
FilesScreen::FilesScreen(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      grid_(services_.scheduler, services_.frames, services_.thumbnails, services_.captionHeight, 2),
      refresh_({[this](CancellationToken token) { return services_.library.files(std::move(token)); },
                [this](std::vector<TavrinFileEntry> list) { apply(std::move(list)); },
                [this]() -> const std::optional<std::vector<TavrinFileEntry>>& { return services_.loadedEntries(); },
                [this](const QString& text) { services_.setIssue(text); }}),
      burns_({services_.scheduler,
              [this](std::vector<TavrinFileEntry> files) { return services_.library.trash(std::move(files)); },
              services_.reduceMotion,
              [this](const QSet<TavrinFileEntry::ID>& removed) {
                  // The loaded list is changed by storing a filtered copy. Without a loaded list
                  // there is nothing to take the files out of.
                  if (const auto& loaded = services_.loadedEntries()) {
                      std::vector<TavrinFileEntry> kept = *loaded;
                      std::erase_if(kept, [&removed](const TavrinFileEntry& e) { return removed.contains(e.id); });
                      services_.setLoadedEntries(std::move(kept));
                  }
              },
              [this](const QString& text) {
                  services_.setIssue(text);
                  // A file that stayed may have changed on disk: shown as it is now, it can be burned again.
                  refresh();
              }}),
      landings_({services_.scheduler,
                 {[this]() -> const std::vector<TavrinFileEntry>& { return grid_.entries(); },
                  [this](const TavrinFileEntry::ID& id) { return grid_.iconFrame(id); },
                  [this](const TavrinFileEntry& entry) -> std::optional<QImage> {
                      const auto thumbnail = grid_.thumbnail(entry);
                      return thumbnail ? std::optional(thumbnail->image()) : std::nullopt;
                  },
                  [this](const TavrinFileEntry& entry) { return symbolImage(entry, grid_.displayScale()); },
                  [this] { return reflowing(); }},
                 [this] { return grid_.layout().grid(); },
                 services_.arrivals, services_.controls,
                 [this](CancellationToken token) { return refreshFiles(std::move(token)); },
                 [this] { grid_.scrollToBottom(false); }, services_.reduceMotion, services_.landed}),
      lift_({services_.scheduler, services_.outgoing, services_.mac, services_.phone, services_.encoder,
             [this](TavrinFileEntry::ID id, CancellationToken token) { return stageFile(std::move(id), std::move(token)); },
             [this](const TavrinFileEntry::ID& id) { return grid_.iconFrame(id); },
             [this](const TavrinFileEntry& entry) { return symbolImage(entry, grid_.displayScale()); },
             [this] { return !importing_ && !returningCards_ && burns_.trashing().isEmpty(); },
             [this](std::vector<TavrinFileEntry> files) { burns_.queue(std::move(files)); }, services_.announce,
             services_.reduceMotion, [this] { return tabActive_ && sceneActive_; },
             [this] { return contentBottom_; },
             [this] {
                 // The cube's return is updated first, so that listeners to the changed() sent by
                 // markCells already find it current.
                 cubeReturn_.show(lift_.pairingCubeReturn());
                 markCells();
             }}),
      preview_(services_.previewReader, [this](const QString& text) {
          services_.setIssue(text);
          Q_EMIT changed();
      }),
      cubeReturn_(
          services_.frames, [this] { return services_.scheduler.clock().mediaTime(); },
          [this] { return services_.reduceMotion && services_.reduceMotion(); }) {
    // The cards follow every change of the screen, as the lift, the bounds and the motion setting do.
    connect(this, &FilesScreen::changed, this, [this] { liftCards_.show(currentLiftCards()); });
    burns_.onChanged = [this] {
        showEntries();
        if (burns_.pending()) {
            countdownFrames_.wake();
        }
    };
    landings_.onChanged = [this] { markCells(); };
    grid_.setHandlers({[this](QPointF window) { return lift_.canLift() && grid_.entryAt(window).has_value(); },
                       [this](const touches::PhotoGestureEvent& event) {
                           // Only the first sample of a hold looks up a file and its picture.
                           // Later samples pass none, since the finger may by then be over another
                           // cell.
                           const auto file = event.state == gestures::GestureState::Began
                                                 ? grid_.entryAt(event.location)
                                                 : std::nullopt;
                           QImage image;
                           if (file) {
                               if (const auto thumbnail = grid_.thumbnail(*file)) {
                                   image = thumbnail->image();
                               }
                           }
                           return lift_.handleHold(event, file, image, bounds_);
                       },
                       [this](const TavrinFileEntry& file, const QImage& image) {
                           // The lift gets the tap first; the file opens only if the lift did not
                           // take it.
                           if (!lift_.activate(file, image)) {
                               openFile(file);
                           }
                       },
                       [this](const TavrinFileEntry& file, const QImage& image) { lift_.sendToMac(file, image, bounds_); },
                       [this] {
                           // A layout can bring new thumbnails and move icons, so both the first
                           // showing and the newest file's place are looked at again.
                           checkFirstLoad();
                           reportNewest();
                       },
                       [this] { detach(refreshFromPull()); }, [this] { Q_EMIT pullChanged(); },
                       [this](const TavrinFileEntry& file, const QImage& image) { lift_.addPicked(file, image); }});
    countdownFrames_ = services_.frames.subscribe(0, [this](double now) { return onFrame(now); });
    showEntries();
}

FilesScreen::~FilesScreen() {
    // The handlers capture this. They are dropped before the members are destroyed, so a grid that
    // lays out or ends a touch while going away cannot call into a half-destroyed screen.
    grid_.setHandlers({});
}

// The footer band is added to the bottom inset, so the last row can rest above the footer. The
// entries stay the same, so markCells is enough: it checks the first screenful against the new
// bounds and has the lift cards laid out again.
void FilesScreen::place(QRectF windowRect, double contentTop, double contentBottom, double scale) {
    bounds_ = windowRect;
    contentTop_ = contentTop;
    contentBottom_ = contentBottom;
    grid_.view().setViewportSize(windowRect.size());
    grid_.setInsets(contentTop, contentBottom + kFooterBand);
    grid_.setDisplayScale(scale);
    markCells();
}

void FilesScreen::setActive(bool tabActive, bool sceneActive) {
    const bool becameActiveScene = sceneActive && !sceneActive_;
    // Only a step from active to inactive cancels the lift; a repeated call with the same values
    // leaves it alone.
    if ((!tabActive && tabActive_) || (!sceneActive && sceneActive_)) {
        lift_.cancel(false);
    }
    // Leaving the tab lets a file go on being prepared for preview; only an inactive scene gives
    // that up.
    if (!sceneActive && preparing_) {
        preparing_->cancel();
    }
    tabActive_ = tabActive;
    sceneActive_ = sceneActive;
    if (becameActiveScene) {
        refresh();
    }
    // The wait is started once and keeps running if the tab is left. If it runs out before the
    // list is loaded, the expired flag stays set, and the grid then shows as soon as the list
    // arrives, with or without its thumbnails.
    if (tabActive && !ready() && !initialWaitExpired_ && !firstLoadWait_.isScheduled()) {
        firstLoadWait_ = services_.scheduler.after(kFirstLoadWait, [this] {
            if (!initialGridShown_) {
                initialWaitExpired_ = true;
                checkFirstLoad();
            }
        });
    }
    follow();
}

void FilesScreen::enterBackground() {
    if (preparing_) {
        preparing_->cancel();
    }
    preview_.close();
}

// The landings go first, because showEntries ends in markCells, which reads the files they
// conceal.
void FilesScreen::follow() {
    landings_.follow(tabActive_);
    showEntries();
    reportNewest();
}

void FilesScreen::fileReceived(bool landingInserts) {
    // A landing that inserts the file has refreshFiles to read the list with, so a second read
    // here would be redundant.
    if (!landingInserts) {
        refresh();
    }
}

// The latest call wins: it cancels the read started by the one before and takes a fresh source, so
// the new read does not begin cancelled. Reads for a pull or an import are started without this
// token and are not cut short here.
void FilesScreen::refresh() {
    if (refreshing_) {
        refreshing_->cancel();
    }
    refreshing_.emplace();
    detach(refreshFiles(refreshing_->token()));
}

void FilesScreen::reselect(const std::optional<QUuid>& token) {
    if (token == reselectToken_) {
        return;
    }
    // The token is remembered even when the scroll is then refused, so a reselect made during a
    // lift or an import is not carried out later.
    reselectToken_ = token;
    if (!token || lift_.lift() || importing_) {
        return;
    }
    const bool reduce = services_.reduceMotion && services_.reduceMotion();
    grid_.scrollToBottom(!reduce);
}

Task<> FilesScreen::refreshFiles(CancellationToken token) {
    auto refreshing = refresh_.refresh(std::move(token));
    co_await std::move(refreshing);
}

// A pulled refresh reads the list, then lets the grid try its type icons once more.
Task<> FilesScreen::refreshFromPull() {
    const auto alive = lifetime_.watch();
    auto refreshing = refresh_.refresh();
    co_await std::move(refreshing);
    if (alive.alive()) {
        grid_.finishRefresh();
    }
}

// New files move the shown ones aside over the grid's update animation while the tab is on screen;
// removals, renames, the first list and lists applied off screen or under reduced motion take their
// places at once.
void FilesScreen::apply(std::vector<TavrinFileEntry> entries) {
    // This refers to the services' own list, so the sizes must be compared before setLoadedEntries
    // replaces it. Going from 5 to 6 files animates; going from 5 to 5, with one removed and one
    // added, does not.
    const auto& before = services_.loadedEntries();
    const bool reduce = services_.reduceMotion && services_.reduceMotion();
    const bool grows = before && entries.size() > before->size();
    const bool animated = tabActive_ && initialGridShown_ && !reduce && !grid_.entries().empty() && grows;
    services_.setLoadedEntries(std::move(entries));
    if (animated) {
        // Set before showEntries, which reads the id when it animates.
        reflow_ = QUuid::createUuid();
    }
    showEntries(animated);
}

// Files being burned are left out here but stay in the loaded list, so restoring a batch brings
// them back at their old places without another read.
std::vector<TavrinFileEntry> FilesScreen::entries() const {
    std::vector<TavrinFileEntry> shown;
    if (const auto& loaded = services_.loadedEntries()) {
        for (const TavrinFileEntry& entry : *loaded) {
            if (!burns_.hides(entry.id)) {
                shown.push_back(entry);
            }
        }
    }
    return shown;
}

// The list the grid shows changed, or may have: the root's list, or the burns it hides.
void FilesScreen::showEntries(bool animated) {
    const bool wasEmpty = grid_.entries().empty();
    std::function<void()> moved;
    if (animated) {
        // The id tells overlapping moves apart. If a second animated list arrives before the first
        // has settled, the first one's completion finds a different id and leaves the reflow to
        // the second.
        moved = lifetime_.guard([this, token = *reflow_] {
            if (reflow_ == token) {
                reflow_.reset();
                Q_EMIT changed();
            }
        });
    }
    grid_.setEntries(entries(), animated, std::move(moved));
    // Only the step from empty to filled jumps to the newest row; later lists leave the user's
    // scroll position to the grid.
    if (wasEmpty && !grid_.entries().empty()) {
        grid_.scrollToBottom(false);
    }
    markCells();
}

// What the cells show of the burns, the landings and the lift; each move of a drag comes here, so it
// reads no list.
void FilesScreen::markCells() {
    FilesGrid::Marks marks;
    marks.hidden = burns_.trashing();
    marks.hidden.unite(landings_.concealed());
    marks.hidden.unite(lift_.consumedFiles());
    marks.dimmed = lift_.liftedFiles();
    marks.sceneActive = sceneActive_;
    grid_.setMarks(std::move(marks));
    checkFirstLoad();
    // Sent even when the marks are unchanged: a drag moves the lift without altering any of these
    // sets, and the cards are rebuilt from this signal.
    Q_EMIT changed();
}

// The grid first shows once the thumbnails of its first screenful are at hand, or once the wait ran out.
void FilesScreen::checkFirstLoad() {
    if (initialGridShown_ || !services_.loadedEntries()) {
        return;
    }
    // With no keys to check this stays true, so an empty screenful counts as ready without
    // waiting.
    bool allThere = true;
    const double height = bounds_.height() - contentTop_ - contentBottom_ - kFooterBand;
    for (const auto& key : FileGridLayout{bounds_.width(), services_.captionHeight}.initialKeys(
             grid_.entries(), height, grid_.displayScale())) {
        if (!grid_.thumbnail(key.file)) {
            allThere = false;
            break;
        }
    }
    if (allThere || initialWaitExpired_) {
        initialGridShown_ = true;
        Q_EMIT changed();
    }
}

// The log tells where the newest file's icon is on screen, for whoever drives the window.
void FilesScreen::reportNewest() {
    const auto& shown = grid_.entries();
    if (!tabActive_ || !ready() || shown.empty()) {
        return;
    }
    const auto frame = grid_.iconFrame(shown.back().id);
    if (!frame || !bounds_.contains(frame->center())) {
        // Scrolled away, it is told again once back in view.
        reportedNewest_.reset();
        return;
    }
    // Rounding keeps tiny moves out of the log: an 80 wide icon going from x 100.1 to 100.3 gives
    // the same rectangle and is not reported again.
    const QRect icon = frame->toRect();
    if (reportedNewest_ != icon) {
        reportedNewest_ = icon;
        log_.info("newest file {} at {} {} {} {}", shown.back().name, icon.x(), icon.y(), icon.width(), icon.height());
    }
}

bool FilesScreen::ready() const {
    return services_.loadedEntries().has_value() && initialGridShown_;
}

// This asks the grid, not the loaded list, so a list whose files are all being burned counts as
// empty too.
bool FilesScreen::emptyShown() const {
    return services_.loadedEntries().has_value() && grid_.entries().empty();
}

void FilesScreen::setCardOverlays(QObject* mac, QObject* phone) {
    macCards_ = mac;
    phoneCards_ = phone;
    Q_EMIT cardsChanged();
}

void FilesScreen::setReturningCards(bool returning) {
    if (returning == returningCards_) {
        return;
    }
    // The lift's permission check and chooseEnabled() read this flag as well, so neither a new
    // lift nor the file chooser starts while cards return.
    returningCards_ = returning;
    grid_.setScrollable(!returning);
    Q_EMIT changed();
}

bool FilesScreen::chooseEnabled() const {
    return !importing_ && !returningCards_ && services_.outgoing.phase() == outgoing::PhoneOutgoingTransfer::Phase::Idle &&
           burns_.trashing().isEmpty() && !lift_.lift();
}

bool FilesScreen::footerHidden() const {
    const auto& lift = lift_.lift();
    return lift && (lift->consuming || drag::isBurning(lift_.trashPull()));
}

bool FilesScreen::burnHeld() const {
    const auto& lift = lift_.lift();
    return lift && !lift->consuming;
}

// Progress, seconds and tappability are worked out from the clock at the moment of asking;
// countdownChanged tells the view to ask again.
double FilesScreen::unburnProgress() const {
    return burns_.countdown(services_.scheduler.clock().mediaTime()).progress;
}

int FilesScreen::unburnSeconds() const {
    return burns_.countdown(services_.scheduler.clock().mediaTime()).seconds;
}

bool FilesScreen::unburnTappable() const {
    return burns_.countdown(services_.scheduler.clock().mediaTime()).tappable && !lift_.lift();
}

bool FilesScreen::onFrame(double) {
    Q_EMIT countdownChanged();
    // False once no batch is pending, which ends the frames until a change in the burns wakes them
    // again.
    return burns_.pending().has_value();
}

void FilesScreen::unburn() {
    if (const auto& batch = burns_.pending(); batch && !lift_.lift()) {
        burns_.restore(batch->id);
    }
}

QString FilesScreen::issue() const {
    return services_.issue().value_or(QString());
}

void FilesScreen::dismissIssue() {
    services_.setIssue(std::nullopt);
    Q_EMIT changed();
}

void FilesScreen::chooseFile() {
    if (!chooseEnabled() || showingImporter_) {
        return;
    }
    // The session is a member because the chooser works with it after this call returns. The old
    // one can be replaced here, since showingImporter_ is false only when no pick is outstanding.
    picker_ = std::make_unique<ui::DocumentPickerSession>(lifetime_.guard([this](const ui::DocumentPick& pick) {
        // Cleared for every kind of answer, a cancel included; otherwise the chooser could not be
        // opened again.
        showingImporter_ = false;
        Q_EMIT changed();
        switch (pick.kind) {
        case ui::DocumentPick::Kind::File:
            registerFile(pick.file);
            break;
        case ui::DocumentPick::Kind::Refused:
            services_.setIssue(files::description(files::TavrinFileLibraryError::UnsupportedFile));
            Q_EMIT changed();
            break;
        case ui::DocumentPick::Kind::Cancelled:
            break;
        }
    }));
    showingImporter_ = true;
    Q_EMIT changed();
    services_.chooser.present(*picker_);
}

void FilesScreen::registerFile(const QUrl& url) {
    if (importing_) {
        return;
    }
    // Set before the coroutine starts, because importFile clears it at its end, which could come
    // before detach returns.
    importing_ = true;
    Q_EMIT changed();
    detach(importFile(url));
}

// The address is taken by value: the reference given to registerFile may be gone by the time the
// coroutine resumes.
Task<> FilesScreen::importFile(QUrl url) {
    const auto alive = lifetime_.watch();
    auto registering = outcomeOf(services_.library.registerFile(std::move(url)));
    TaskOutcome<TavrinFileEntry> outcome = co_await std::move(registering);
    if (!alive.alive()) {
        co_return;
    }
    const std::optional<TavrinFileEntry>& entry = outcome.value;
    const std::optional<QString>& failure = outcome.failure;
    if (entry) {
        // The new list must be in the grid before it can scroll to the file. Choosing c, last of
        // a, b, c, goes to the bottom; choosing a, already listed at the front, scrolls to a's
        // cell.
        auto refreshing = refresh_.refresh();
        co_await std::move(refreshing);
        if (!alive.alive()) {
            co_return;
        }
        const auto shown = entries();
        if (!shown.empty() && shown.back().id == entry->id) {
            grid_.scrollToBottom(false);
        } else {
            grid_.scrollTo(entry->id);
        }
    }
    if (failure) {
        services_.setIssue(*failure);
    }
    importing_ = false;
    Q_EMIT changed();
}

void FilesScreen::openFile(const TavrinFileEntry& file) {
    if (!file.isAvailable) {
        services_.setIssue(QStringLiteral("This file is unavailable. Choose it again to restore access."));
        Q_EMIT changed();
        return;
    }
    // Tapping a second file gives up the first, so the file tapped last is the one that opens.
    if (preparing_) {
        preparing_->cancel();
    }
    preparing_.emplace();
    detach(prepareFile(file, preparing_->token()));
}

Task<> FilesScreen::prepareFile(TavrinFileEntry file, CancellationToken token) {
    const auto alive = lifetime_.watch();
    auto preparing = outcomeOf(services_.library.preparePreview(file.id, token));
    TaskOutcome<files::FileAccessPtr> outcome = co_await std::move(preparing);
    // The token is checked besides the outcome, because a cancel can arrive after the preparation
    // has finished; its result is then dropped.
    if (outcome.cancelled || !alive.alive() || token.isCancelled()) {
        co_return;
    }
    if (outcome.failure) {
        services_.setIssue(*outcome.failure);
        if (outcome.libraryError) {
            followUnreachable(file.id, *outcome.libraryError);
        }
        Q_EMIT changed();
        co_return;
    }
    if (FilePreview::canShow(file.type)) {
        preview_.show(file, std::make_unique<surface::FilePreviewLease>(std::move(*outcome.value), services_.presenters),
                      previewPixels());
    } else {
        // The access is handed over with the call, and the answer may come after the screen is
        // gone, so the callback is guarded.
        services_.showFile(std::move(*outcome.value), lifetime_.guard([this](bool shown) {
            if (!shown) {
                services_.setIssue(FilePreview::cannotPreviewText());
                Q_EMIT changed();
            }
        }));
    }
}

// A file refused for sending is refused as a whole batch: the queue shows the failure.
Task<files::TransferSourcePtr> FilesScreen::stageFile(TavrinFileEntry::ID id, CancellationToken token) {
    const auto alive = lifetime_.watch();
    try {
        // The id is copied, not moved, because the handler below still needs it.
        auto staging = services_.library.prepareTransfer(id, std::move(token));
        co_return co_await std::move(staging);
    } catch (const files::FileFailure& failure) {
        if (alive.alive() && failure.libraryError()) {
            followUnreachable(id, *failure.libraryError());
        }
        // Thrown on after the grid has been brought up to date, so that the caller still learns of
        // the failure.
        throw;
    }
}

// A document found gone leaves the grid at once; a reference that can no longer be reached is listed
// again, as "Choose again".
void FilesScreen::followUnreachable(const TavrinFileEntry::ID& id, files::TavrinFileLibraryError error) {
    if (error == files::TavrinFileLibraryError::Missing) {
        if (const auto& loaded = services_.loadedEntries()) {
            std::vector<TavrinFileEntry> kept = *loaded;
            std::erase_if(kept, [&id](const TavrinFileEntry& entry) { return entry.id == id; });
            services_.setLoadedEntries(std::move(kept));
            showEntries();
        }
    } else if (error == files::TavrinFileLibraryError::SourceUnavailable) {
        refresh();
    }
}

// Pictures and pages as sharp as the window's longer side, and never larger than a big screen.
int FilesScreen::previewPixels() const {
    constexpr int kLargest = 4096;
    const double side = std::max(bounds_.width(), bounds_.height()) * grid_.displayScale();
    // A 1200 by 800 window at scale 2 gives 2400, one 2560 wide gives 5120 and is held to 4096,
    // and a window not yet placed gives 1 instead of 0.
    return std::clamp(int(std::ceil(side)), 1, kLargest);
}

std::vector<FileLiftCard> FilesScreen::currentLiftCards() const {
    std::vector<FileLiftCard> cards;
    const auto& lift = lift_.lift();
    if (!lift) {
        return cards;
    }
    const bool reduce = services_.reduceMotion && services_.reduceMotion();
    const QSizeF held = FileLift::previewSize(*lift, bounds_);
    const double baseAngle = reduce ? 0 : FileLift::kTilt;
    const auto card = [&](const DraggedFile& file, QRectF rect, double angle, double opacity, bool isHeld) {
        FileLiftCard shown;
        shown.rect = rect;
        shown.angle = angle;
        // Landed cards stay in the list but turn fully transparent, whatever opacity was worked
        // out for them.
        shown.opacity = lift->landed ? 0.0 : opacity;
        // A file without a thumbnail is drawn with its type's icon.
        shown.image = file.image.isNull() ? symbolImage(file.file, grid_.displayScale()) : file.image;
        shown.symbol = file.file.symbol();
        shown.held = isHeld;
        cards.push_back(std::move(shown));
    };
    const QRectF leadRect(lift->center - QPointF(held.width() / 2, held.height() / 2), held);
    // Runs from the deepest card to the first, then the lead is added last, so drawing in list
    // order puts the lead on top. For three stacked files i is 2, 1, 0, and the slots are 3, 2, 1,
    // as slot 0 would be the lead's.
    for (std::size_t i = lift->stack.size(); i-- > 0;) {
        const DraggedFile& stacked = lift->stack[i];
        const auto slot = link::TavrinFilePreview::stackLayout(int(i) + 1, {leadRect, baseAngle});
        const bool arriving = stacked.joined && !stacked.destination;
        // A destination comes first, for a card on its way back. Without one, a joined card takes
        // its slot under the lead, and a card that has not joined yet stays at its source.
        const QRectF rect = stacked.destination ? *stacked.destination : arriving ? slot.rect : stacked.source;
        // A returning card with no destination has no place to fly to, so it is hidden instead.
        const double opacity = lift->consuming || (lift->returning && !stacked.destination) ? 0 : 1;
        card(stacked, rect, arriving && !reduce ? slot.angle : 0, opacity, false);
    }
    const bool heldLead = lift->expanded && !lift->returning && !lift->consuming;
    // The lead has the held size while expanded. Otherwise it takes its destination's size, or its
    // source's if it has none, and in each case it is centered on the lift: a 100 by 120 card at
    // (300, 400) starts at (250, 340).
    const QSizeF size = lift->expanded ? held : lift->destination ? lift->destination->size() : lift->lead.source.size();
    const QRectF rect(lift->center - QPointF(size.width() / 2, size.height() / 2), size);
    const double opacity = lift->consuming || (lift->returning && !lift->destination) ? 0 : 1;
    card(lift->lead, rect, lift->expanded && !reduce ? FileLift::kTilt : 0, opacity, heldLead);
    return cards;
}

double FilesScreen::liftShadowStrength() const {
    const auto& lift = lift_.lift();
    return lift && lift->expanded && !lift->consuming ? 1 : 0;
}

} // namespace tavrin::filestab
