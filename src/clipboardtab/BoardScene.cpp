/*
 * Turns the board's state at one moment into plain card descriptions: what a card shows, where it
 * stands, and how it is tilted, faded and reachable. flagsOf() first boils the finger's direction
 * and phase down to switches, face() fills in content and size, and boardScene() adds place and
 * motion for the phone layers, the desktop's card and the card under the finger. Nothing is kept
 * here between calls: the board is read through a const reference, and `time` picks the point in
 * its running animations.
 */
#include "BoardScene.h"

#include "surface/SurfaceGeometry.h"

#include <cmath>

namespace tavrin::clipboardtab {
namespace {

using Direction = link::ClipboardDirection;

// What the finger's state says of the board.
struct Flags {
    bool toPhone = false;
    bool toMac = false;
    bool returning = false;
    bool confirmed = false;
    bool discarding = false;
    bool held = false;
    bool burning = false;
    bool isLifted = false;
    bool dimPhone = false;
    bool hidePhone = false;
    bool dimMac = false;
};

Flags flagsOf(const ClipboardBoard& board) {
    Flags flags;
    const auto& finger = board.finger();
    // Without a finger every flag stays false, so the resting cards are neither dimmed nor hidden.
    if (!finger) {
        return flags;
    }
    flags.toPhone = finger->direction == Direction::ToPhone;
    flags.toMac = finger->direction == Direction::ToMac;
    flags.returning = finger->phase == DragPhase::Returning;
    flags.confirmed = finger->phase == DragPhase::Confirmed;
    flags.discarding = finger->phase == DragPhase::Discarding;
    flags.held = finger->phase == DragPhase::Held;
    flags.burning = surface::isEngagedWide(finger->bottomPull);
    // A card parked in Loading or Waiting still counts as lifted; it loses its lift on the way
    // back, on landing or when discarded.
    flags.isLifted = board.liftedID() == finger->id && !flags.returning && !flags.confirmed && !flags.discarding;
    flags.dimPhone = (flags.toMac && !flags.confirmed) || (flags.toPhone && !flags.returning);
    // Once a desktop card is confirmed, the finger's card lands where the phone card stands, so
    // the layer beneath is hidden to avoid showing two.
    flags.hidePhone = (flags.toPhone && flags.confirmed) || flags.discarding;
    const bool sourcePicture = finger->source && finger->source->hasPicture();
    // The desktop's card is dimmed while a card is held or parked, except over the bottom target.
    // A text card going back to the desktop, or a landing without a picture, keeps it dimmed to
    // the end of the motion; a picture in the same place undims it at once.
    if (flags.toPhone && flags.returning && !sourcePicture) {
        flags.dimMac = true;
    } else if (finger->macLanding && !finger->macLanding->hasPicture()) {
        flags.dimMac = true;
    } else {
        flags.dimMac = !(flags.returning || flags.confirmed || flags.burning || flags.discarding);
    }
    return flags;
}

// The face of a card (or of the empty card when `card` is none).
BoardCardState face(const ClipboardBoard& board, const std::optional<ClipboardCard>& card) {
    BoardCardState state;
    state.visible = true;
    const BoardStage stage = board.stage().value_or(BoardStage{});
    // The empty card takes the text card's size and returns early, so the code below can rely on
    // `card` being set.
    if (!card) {
        state.placeholder = true;
        state.spinner = board.showsLoadingIndicator();
        state.symbol = QStringLiteral("clipboard");
        state.width = stage.textCardSize().width();
        state.height = stage.textCardSize().height();
        state.cornerRadius = stage.textCardRadius();
        state.accessibleValue = board.showsLoadingIndicator() ? QStringLiteral("Loading") : QStringLiteral("No preview");
        return state;
    }
    state.label = card->label();
    state.symbol = card->symbol();
    state.picture = card->picture;
    state.photo = card->hasPicture() && card->preview.kind == link::ClipboardPreview::Kind::Image;
    state.width = card->size.width();
    state.height = card->size.height();
    state.cornerRadius = card->cornerRadius(stage);
    state.accessibleValue = card->label();
    return state;
}

// Reduced motion straightens only pictures; a text card keeps its tilt of -7 degrees.
double phoneTilt(const ClipboardCard& card, bool reduceMotion) {
    if (!card.hasPicture()) {
        return -7;
    }
    return reduceMotion ? 0 : -8;
}

// NaN is unequal to itself, so a plain comparison would report a card that does not float as
// changed each time it is compared.
bool sameTime(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

double orNaN(std::optional<double> time) {
    return time.value_or(std::numeric_limits<double>::quiet_NaN());
}

} // namespace

// A field added to the struct has to be added here too, or a change in it alone would pass as no
// change.
bool BoardCardState::operator==(const BoardCardState& other) const {
    return visible == other.visible && placeholder == other.placeholder && spinner == other.spinner &&
           label == other.label && symbol == other.symbol && picture == other.picture && photo == other.photo &&
           width == other.width && height == other.height && centerX == other.centerX &&
           centerY == other.centerY && rotation == other.rotation && scale == other.scale &&
           opacity == other.opacity && cornerRadius == other.cornerRadius && dimmed == other.dimmed &&
           lifted == other.lifted && held == other.held && touchable == other.touchable && accessible == other.accessible &&
           accessibleValue == other.accessibleValue && mask == other.mask &&
           retirementOpacity == other.retirementOpacity && floatIndex == other.floatIndex &&
           sameTime(floatStart, other.floatStart) && sameTime(frozenAt, other.frozenAt);
}

// Before the board has a stage the scene is returned as built, with each card's `visible` still
// false.
BoardScene boardScene(const ClipboardBoard& board, double time) {
    BoardScene scene;
    if (!board.stage()) {
        return scene;
    }
    const BoardStage stage = *board.stage();
    const Flags flags = flagsOf(board);
    const bool reduceMotion = board.reduceMotion();
    const auto& finger = board.finger();
    const auto& reveal = board.pasteReveal();
    const double restingStart = orNaN(board.floatStart());
    // While a finger exists the resting cards stand still at the moment it was created.
    // ClipboardBoard::clearFinger() later adds that span to the pause, so they float on from the
    // same point.
    const double restingFrozen = finger ? finger->boardFrozenAt : std::numeric_limits<double>::quiet_NaN();

    // The phone layers.
    const auto& phoneCard = board.shownPhoneCard();
    // The layer's id wraps an optional, so the empty card has an identity of its own and can be
    // the target of a reveal, as it is after a discard.
    const PhoneLayerID currentID{phoneCard ? std::optional(phoneCard->id) : std::nullopt};
    const bool revealed = reveal && reveal->target == currentID;
    // Builds both the current layer and the retiring one, so the two share tilt, dimming and float
    // and differ only in their card and in what the reveal adds.
    const auto phoneLayer = [&](const std::optional<link::PhoneClipboardCard>& layerCard) {
        std::optional<ClipboardCard> card;
        if (layerCard) {
            card = board.cardOf(layerCard->preview, &*layerCard);
        }
        BoardCardState state = face(board, card);
        state.dimmed = flags.dimPhone;
        state.opacity = flags.hidePhone ? 0 : 1;
        state.floatStart = restingStart;
        state.frozenAt = restingFrozen;
        if (card) {
            state.rotation = phoneTilt(*card, reduceMotion);
            const QPointF at = stage.position(card->size, card->hasPicture(), false);
            state.centerX = at.x();
            state.centerY = at.y();
        } else {
            state.rotation = -7;
            state.centerX = stage.centre().x();
            state.centerY = stage.centre().y();
        }
        return state;
    };
    scene.current = phoneLayer(phoneCard);
    scene.current.touchable = !flags.toPhone;
    scene.current.accessible = !finger;
    // A reveal is drawn only while its target is still the shown layer and no finger is on the
    // board.
    if (revealed && !finger) {
        const double progress = board.revealProgress(time);
        scene.current.mask = PasteMask::at(progress, QSizeF(scene.current.width, scene.current.height),
                                           scene.current.cornerRadius, PasteMask::kBoardBleed);
        // `previous` is an optional of an optional. Outer none means that no layer retires; an
        // outer value holding none means that the empty card retires.
        if (reveal->previous) {
            scene.previous = phoneLayer(*reveal->previous);
            scene.previous.retirementOpacity = pasteRetirementOpacity(progress);
        }
    }

    // The desktop's card.
    if (const auto offer = board.shownMacOffer()) {
        const ClipboardCard card = board.cardOf(offer->preview, nullptr);
        scene.mac = face(board, card);
        scene.mac.dimmed = flags.dimMac;
        scene.mac.rotation = card.hasPicture() && reduceMotion ? 0 : 9;
        const QPointF at = stage.position(card.size, card.hasPicture(), true);
        scene.mac.centerX = at.x();
        scene.mac.centerY = at.y();
        // A landing with a picture is drawn by the finger's card on its way to this place, so the
        // offer beneath is made transparent until the finger is cleared.
        scene.mac.opacity = finger && finger->macLanding && finger->macLanding->hasPicture() ? 0 : 1;
        scene.mac.touchable = true;
        scene.mac.floatIndex = 1;
        scene.mac.floatStart = restingStart;
        scene.mac.frozenAt = restingFrozen;
        scene.mac.accessible = !finger;
    }

    // The card under the finger.
    if (finger) {
        BoardCardState& state = scene.finger;
        state = face(board, finger->source);
        QSizeF size = finger->source ? finger->source->size : stage.textCardSize();
        if (finger->macLanding) {
            size = finger->macLanding->size;
        } else if (flags.toPhone && flags.confirmed && finger->source && finger->source->hasPicture()) {
            if (const auto& staged = board.shownPhoneCard(); staged && !staged->displayImage.isNull()) {
                size = board.cardOf(staged->preview, &*staged).size;
            }
        }
        state.width = size.width();
        state.height = size.height();
        state.lifted = flags.isLifted;
        state.held = flags.held;
        // The tilt follows the side the card belongs to: the phone's tilt for a phone card on its
        // way out and for a desktop card once confirmed, the desktop's 9 degrees before that and
        // for a phone card that turns into the desktop's.
        if (!finger->source) {
            state.rotation = -7;
        } else if ((flags.confirmed || !flags.toPhone) && !finger->macLanding) {
            state.rotation = phoneTilt(*finger->source, reduceMotion);
        } else {
            state.rotation = finger->source->hasPicture() && reduceMotion ? 0 : 9;
        }
        const double lift = reduceMotion ? 0 : board.liftAmount(time);
        // A full lift turns the card 3 degrees further left and enlarges it to 1.15: a picture at
        // -8 goes to -11, and at half lift it stands at -9.5 and 1.075.
        if (flags.isLifted && !reduceMotion) {
            state.rotation -= 3 * lift;
        }
        state.scale = reduceMotion ? 1 : flags.discarding ? 0.06 : flags.isLifted ? 1 + 0.15 * lift : 1;
        // With reduced motion returnCard() leaves the card where it was let go instead of moving
        // it home, so it is hidden at once. A card confirmed towards the desktop without a landing
        // also disappears.
        const bool gone = flags.discarding || (flags.toMac && flags.confirmed && !finger->macLanding) ||
                          (reduceMotion && flags.returning);
        state.opacity = gone ? 0 : 1;
        const QPointF at = board.fingerCardCenter(time);
        state.centerX = at.x();
        state.centerY = at.y();
        // Only a parked card takes touches, and only while the link's request can still be
        // cancelled.
        state.touchable = finger->phase == DragPhase::Waiting && board.canCancelPendingTransfer();
        // The card keeps the float place of the side it came from: 1 is the desktop card's, 0 the
        // phone card's.
        state.floatIndex = flags.toPhone ? 1 : 0;
        // A returning card takes the same start and freeze as the resting cards, so it matches the
        // one that replaces it. A lifted card leaves out the pause and is not frozen, so it floats
        // on while the others stand still.
        if (!reduceMotion && flags.returning) {
            state.floatStart = board.artworkStartedAt() + board.boardPauseDuration();
            state.frozenAt = finger->boardFrozenAt;
        } else if (!reduceMotion && flags.isLifted) {
            state.floatStart = board.artworkStartedAt();
        }
        state.accessible = state.touchable;
    }

    scene.bottomPrompt = board.showsBottomPrompt();
    scene.bottomPromptHeld = flags.held;
    return scene;
}

} // namespace tavrin::clipboardtab
