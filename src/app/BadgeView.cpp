/*
 * Gathers the state of the desktop and phone links and presents it to QML as one badge.
 * LinkBadgePeers listens to the links' signals and passes each on through onChanged, which
 * BadgeView answers by updating the orbit and then emitting changed. Nearly everything QML reads
 * is computed afresh from the peers, the environment and the last StatusControlInputs, so a change
 * in any of them must end in changed. Input flows back through press, choose and dismissAlert to
 * the given actions or to the desktop link.
 */
#include "BadgeView.h"

#include "link/core/TavrinLink.h"
#include "session/LinkProblems.h"

#include <QVariantMap>

namespace tavrin::app {

namespace {

// Gives a default BadgePeer when there is no link, which covers a phone link that was not passed
// and a link already destroyed, as the callers' QPointers are then null.
BadgePeer peerOf(const link::TavrinLink* link, const session::LinkProblems* problems) {
    if (!link) {
        return {};
    }
    BadgePeer peer = badgePeerOf(*link);
    // A connected link may still have causes on record (the discovery daemon stopped under it): none keeps
    // it from connecting until it is down.
    if (problems && peer.status != link::Status::Connected) {
        peer.problem = problems->text();
    }
    return peer;
}

QString kindName(BadgeMenuItem::Kind kind) {
    switch (kind) {
    case BadgeMenuItem::Kind::PeerMenu:
        return QStringLiteral("peerMenu");
    case BadgeMenuItem::Kind::PeerButton:
        return QStringLiteral("peerButton");
    case BadgeMenuItem::Kind::Divider:
        return QStringLiteral("divider");
    case BadgeMenuItem::Kind::SetUpNotifications:
        return QStringLiteral("notifications");
    case BadgeMenuItem::Kind::PixelTransferDemo:
        return QStringLiteral("demo");
    }
    return {};
}

// Calling an empty std::function throws, so an action that was not set is skipped.
void run(const std::function<void()>& action) {
    if (action) {
        action();
    }
}

} // namespace

// The LinkProblems are held as plain pointers, unlike the links, so they must stay alive as long
// as the getters may read them. Either may be null.
LinkBadgePeers::LinkBadgePeers(link::TavrinLink& mac, link::TavrinLink* phone, Problems problems)
    : mac_(&mac), phone_(phone), problems_(problems) {
    follow(mac);
    if (phone) {
        follow(*phone);
    }
    follow(problems.mac);
    follow(problems.phone);
}

void LinkBadgePeers::notify() {
    // Tested at each signal, since the links can report before a view has set onChanged.
    if (onChanged) {
        onChanged();
    }
}

void LinkBadgePeers::follow(const session::LinkProblems* problems) {
    if (problems) {
        QObject::connect(problems, &session::LinkProblems::changed, &following_, [this] { notify(); });
    }
}

// Connects every signal behind a value the badge shows. Using following_ as the context cuts the
// connections when this object goes, even though the links live on.
void LinkBadgePeers::follow(link::TavrinLink& link) {
    const auto notify = [this] { this->notify(); };
    QObject::connect(&link, &link::TavrinLink::statusChanged, &following_, notify);
    QObject::connect(&link, &link::TavrinLink::peerDisplayNameChanged, &following_, notify);
    QObject::connect(&link, &link::TavrinLink::isTransferringChanged, &following_, notify);
    QObject::connect(&link, &link::TavrinLink::issueChanged, &following_, notify);
}

BadgePeer LinkBadgePeers::mac() const {
    return peerOf(mac_, problems_.mac);
}

BadgePeer LinkBadgePeers::phone() const {
    return peerOf(phone_, problems_.phone);
}

std::optional<QString> LinkBadgePeers::macIssue() const {
    return mac_ ? mac_->issue() : std::nullopt;
}

void LinkBadgePeers::clearMacIssue() {
    if (mac_) {
        mac_->clearIssue();
    }
}

BadgeView::BadgeView(BadgePeers& peers, ui::Environment& environment, Scheduler& scheduler,
                     animation::FrameClock& frames, Actions actions, QObject* parent)
    : QObject(parent), peers_(peers), environment_(environment), actions_(std::move(actions)),
      orbit_(scheduler, frames, [this] { Q_EMIT orbitMoved(); }) {
    // There is room for one listener only, so a second view on the same peers would take the first
    // one's place.
    peers_.onChanged = [this] { peersChanged(); };
    connect(&environment_, &ui::Environment::changed, this, [this] {
        followGlyph();
        Q_EMIT changed();
    });
    followGlyph();
}

void BadgeView::setGlyphShown(bool shown) {
    if (glyphShown_ != shown) {
        glyphShown_ = shown;
        followGlyph();
        Q_EMIT glyphShownChanged();
    }
}

void BadgeView::followGlyph() {
    // The orbit's answer is compared before and after the update, so orbitMovesChanged is emitted
    // only when it really starts or stops asking for frames.
    const bool moved = orbit_.moves();
    orbit_.follow({peers_.mac().status, peers_.phone().status, environment_.reduceMotion(), glyphShown_});
    if (orbit_.moves() != moved) {
        Q_EMIT orbitMovesChanged();
    }
}

void BadgeView::setInputs(const StatusControlInputs& inputs) {
    // The orbit does not depend on these inputs, so followGlyph is not needed here.
    inputs_ = inputs;
    Q_EMIT changed();
}

BadgeView::Content BadgeView::content() const {
    const bool active = environment_.scenePhase() == ui::Environment::ScenePhase::Active;
    switch (badgeContent(active, look().closeAvailable, peers_.mac(), peers_.phone())) {
    case BadgeContent::GlyphOnly:
        return Content::GlyphOnly;
    case BadgeContent::CloseButton:
        return Content::CloseButton;
    case BadgeContent::Menu:
        return Content::Menu;
    case BadgeContent::PairingButton:
        break;
    }
    return Content::PairingButton;
}

QVariantList BadgeView::menu() const {
    QVariantList items;
    for (const BadgeMenuItem& item : badgeMenu(peers_.mac(), peers_.phone())) {
        items.append(QVariantMap{{QStringLiteral("kind"), kindName(item.kind)},
                                 {QStringLiteral("title"), item.title},
                                 {QStringLiteral("image"), item.image},
                                 {QStringLiteral("action"), int(item.action)},
                                 {QStringLiteral("actionTitle"), item.actionTitle},
                                 {QStringLiteral("detail"), item.detail}});
    }
    return items;
}

QVariantList BadgeView::shownMenu() const {
    switch (content()) {
    case Content::Menu:
        return menu();
    case Content::PairingButton:
        // constLast() needs a non-empty list, so badgeMenu must give at least one item with
        // nothing paired and keep the demonstration last.
        return {menu().constLast()};
    case Content::GlyphOnly:
    case Content::CloseButton:
        break;
    }
    return {};
}

void BadgeView::peersChanged() {
    if (!peers_.mac().problem) {
        answeredProblem_.reset(); // the next trouble is news again
    }
    followGlyph();
    Q_EMIT changed();
}

std::optional<QString> BadgeView::alertMessage() const {
    if (auto issue = peers_.macIssue()) {
        return issue;
    }
    auto problem = peers_.mac().problem;
    // Example: once "A" is answered, "A" stays down but a change to "B" alerts at once. If the
    // problem clears in between, peersChanged forgets the answer and "A" alerts again.
    return problem != answeredProblem_ ? problem : std::nullopt;
}

bool BadgeView::alertShown() const {
    return showsMacIssueAlert(look().closeAvailable, peers_.mac(), alertMessage().has_value());
}

void BadgeView::press() {
    // Decided from the state at the moment of the tap. A tap does nothing here for the menu or the
    // bare glyph.
    switch (content()) {
    case Content::CloseButton:
        run(actions_.closePairing);
        break;
    case Content::PairingButton:
        run(actions_.openPairing);
        break;
    case Content::GlyphOnly:
    case Content::Menu:
        break;
    }
}

void BadgeView::choose(int action) {
    // The number comes from QML, so it is checked before the cast. The check relies on None being
    // the lowest action and OpenDemo the highest; an action added after OpenDemo would be dropped.
    if (action > int(BadgeMenuItem::Action::None) && action <= int(BadgeMenuItem::Action::OpenDemo) && actions_.choose) {
        actions_.choose(BadgeMenuItem::Action(action));
    }
}

void BadgeView::dismissAlert() {
    // Only what is showing is answered. Clearing an issue does not mark the problem behind it as
    // answered, so that problem can alert next.
    if (peers_.macIssue()) {
        peers_.clearMacIssue();
    } else if (alertShown()) {
        answeredProblem_ = peers_.mac().problem;
        Q_EMIT changed();
    }
}

} // namespace tavrin::app
