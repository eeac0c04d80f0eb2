/*
 * Plays a Clipboard tab into a named state and leaves it there for a picture. An offer comes in as
 * a message to the exchange, a paste starts from the in-memory pasteboard, and cards are moved by
 * touches. Two kinds of time are at work: the models' clock is stepped by hand to the wanted
 * moment, while a paste is staged on a real worker and has to be waited for with the event loop.
 * Preparation comes before the request, because the request copies the glass choice made while
 * preparing.
 */
#include "ClipboardShots.h"

#include "link/clipboard/ClipboardContents.h"
#include "platform/images/ImageBytes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>

namespace tavrin::shot {
namespace {

using clipboardtab::CardSource;
using gestures::GestureState;

const QString kUtf8 = QStringLiteral("public.utf8-plain-text");
const QRectF kBoard(0, 0, 393, 852);

QByteArray pngPicture() {
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(240, 190, 120));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(40, 90, 60));
    painter.setPen(Qt::NoPen);
    // The centre at y 720 lies below the 600 high picture. With a vertical radius of 330 the
    // ellipse reaches up to y 390, so only its top shows, as a hill over the lowest 210 rows.
    painter.drawEllipse(QPointF(250, 720), 500, 330);
    painter.setBrush(QColor(255, 240, 200));
    painter.drawEllipse(QPointF(680, 170), 60, 60);
    // Painting ends before the image is read for encoding.
    painter.end();
    return images::encodedImage(image, "PNG");
}

QByteArray pdfDocument() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Set before the painter begins, so that the first page already has this size.
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(300, 300, 2600, 400), QStringLiteral("Quarterly plan"));
    font.setPointSize(10);
    font.setBold(false);
    painter.setFont(font);
    for (int line = 0; line < 14; ++line) {
        // Bars stand in for lines of text: their widths cycle through 2200, 1900 and 1600, and
        // their tops run from 900 to 3240 in steps of 180.
        painter.fillRect(QRectF(300, 900 + line * 180, 2200 - (line % 3) * 300, 60), QColor(120, 120, 130));
    }
    // Ending the painter finishes the PDF and writes its last parts into the buffer; bytes
    // returned before this would be an incomplete document.
    painter.end();
    return bytes;
}

// Runs the event loop until the board's paste has been staged (its card bitmap is drawn on a worker).
void waitForPaste(ClipboardModels& models) {
    // Measured in real time, since the worker does not follow the models' clock. After 5 s the
    // wait ends without an error and the caller goes on with whatever the board has by then.
    QElapsedTimer timer;
    timer.start();
    while (models.board.isLoading() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Pastes one item and leaves its card at rest. The clock is advanced only after the wait, so the
// full second counts from a staged card and not from one still loading.
void paste(ClipboardModels& models, pasteboard::Item item) {
    models.pasteboard.simulateOutsideChange({std::move(item)});
    models.board.paste();
    waitForPaste(models);
    models.scheduler.advance(1); // past the reveal
}

// Feeds a text offer in as if the desktop had sent it. The text has to be one that yields a
// preview, because the result is used unchecked; the new id makes each call a separate offer.
void offer(ClipboardModels& models, const QString& text) {
    const auto preview = link::clipboard::textPreview(text, std::nullopt);
    models.exchange.handle(link::ClipboardMessage::offerOf(link::ClipboardOffer{QUuid::createUuid(), *preview}));
}

// A touch on the phone card at its resting centre, moved by `move` and held for 0.3 s.
void hold(ClipboardModels& models, QPointF move) {
    const QPointF centre = models.board.stage()->centre();
    // The touch begins without movement and then jumps to its target in one step. It is left open,
    // so a state that needs a release sends Ended itself.
    models.board.touch(CardSource::Phone, GestureState::Began, {}, centre);
    models.board.touch(CardSource::Phone, GestureState::Changed, move, centre + move);
    models.scheduler.advance(0.3);
}

// An edge that shows nothing: the shots draw the tab alone.
surface::TavrinControls quietEdge() {
    surface::TavrinControls controls;
    controls.liftFeedback = [] {};
    controls.trackClipboardPlaceholder = [](std::optional<double>) {};
    controls.trackBottom = [](std::optional<double>) {};
    controls.clipboardRelease = [](QPointF) {};
    // Completes within the call, with false, so nothing is left waiting for an edge that isn't
    // there.
    controls.releaseBottom = [](QPointF, bool, std::function<void(bool)> completion) { completion(false); };
    return controls;
}

} // namespace

// The board and the view are declared after the scheduler, link, queue, pasteboard and worker they
// are built from. Those therefore exist first and are destroyed later; keep that order when adding
// members.
ClipboardModels::ClipboardModels(ui::Environment& environment)
    : board({scheduler, link, *queue, quietEdge, pasteboard, worker}),
      view(board, frames, scheduler, environment) {
    exchange.setClipboardTabVisible(true);
}

ClipboardModels::~ClipboardModels() {
    // Runs while all members are still alive, before any of them is destroyed.
    board.disappear();
}

// Works in two passes: the first chain puts content on the board, the later blocks move cards that
// the first has put there. A name without a branch, such as "empty", keeps just the desktop's
// offer.
void ClipboardScenes::prepare(ClipboardModels& models, const QString& named) {
    QString state = named;
    if (state.endsWith(QLatin1String("-material"))) {
        models.glass = false;
        // Cuts the suffix so the rest matches as usual: "image-material" turns glass off and goes
        // on as "image".
        state.chop(int(qstrlen("-material")));
    }
    models.view.setGeometry(kBoard, kContentTop, kContentBottom, 54);
    models.view.appear();
    if (state != QLatin1String("update")) {
        offer(models, QStringLiteral("Dinner at 8? I booked the table by the window."));
    } else {
        // This state alone gets no offer. The link and the host both read the flag at each call,
        // so changing it after construction still takes effect.
        models.host.supportsDrag = false;
    }
    if (state == QLatin1String("text") || state == QLatin1String("dragging") || state == QLatin1String("status")) {
        paste(models, {{kUtf8, QStringLiteral("The keys are in the blue bowl by the door.")}});
    } else if (state == QLatin1String("link")) {
        paste(models, {{kUtf8, QStringLiteral("https://example.com/tavrin/field-notes")}});
    } else if (state == QLatin1String("image") || state == QLatin1String("copying")) {
        paste(models, {{QStringLiteral("public.png"), pngPicture()}});
    } else if (state == QLatin1String("document")) {
        paste(models, {{QStringLiteral("com.adobe.pdf"), pdfDocument()}});
    } else if (state == QLatin1String("reveal-image")) {
        // Repeats the steps of paste() without its final second, which would carry the clock past
        // the reveal; here it stops 0.17 s in.
        models.pasteboard.simulateOutsideChange({{{QStringLiteral("public.png"), pngPicture()}}});
        models.board.paste();
        waitForPaste(models);
        models.scheduler.advance(0.17);
    } else if (state.startsWith(QLatin1String("reveal"))) {
        // Takes every remaining name that starts with "reveal", which is why "reveal-image" has to
        // be tested before it. The clock then stops at 0.05 s for "reveal-start", 0.17 s for
        // "reveal" and 0.36 s for others such as "reveal-bleed".
        models.pasteboard.simulateOutsideChange({{{kUtf8, QStringLiteral("Fresh from the clipboard")}}});
        models.board.paste();
        waitForPaste(models);
        models.scheduler.advance(state == QLatin1String("reveal-start") ? 0.05
                                 : state == QLatin1String("reveal")     ? 0.17
                                                                        : 0.36);
    } else if (state == QLatin1String("error")) {
        // The paste finds a pasteboard without items. The clock is not advanced afterwards.
        models.pasteboard.simulateOutsideChange({});
        models.board.paste();
        waitForPaste(models);
    }
    if (state == QLatin1String("dragging")) {
        hold(models, {-150, -20});
    } else if (state == QLatin1String("status")) {
        hold(models, {-190, 0});
        const QPointF centre = models.board.stage()->centre();
        // Released exactly where the hold left the finger, so letting go adds no movement of its
        // own.
        models.board.touch(CardSource::Phone, GestureState::Ended, {-190, 0}, centre + QPointF(-190, 0));
        models.scheduler.advance(0.3);
    }
    if (state == QLatin1String("copying")) {
        // The desktop's card held out of the tavrin over the pasted picture, which greys out.
        const auto offer = models.board.shownMacOffer();
        // Relies on the offer made at the top, which this state gets. The card is built first
        // because its size and picture decide the slot where the touch has to start.
        const clipboardtab::ClipboardCard card = models.board.cardOf(offer->preview, nullptr);
        const QPointF slot = models.board.stage()->position(card.size, card.hasPicture(), true);
        models.board.touch(CardSource::Mac, GestureState::Began, {}, slot);
        models.board.touch(CardSource::Mac, GestureState::Changed, {90, 60}, slot + QPointF(90, 60));
        models.scheduler.advance(0.3);
    }
    if (state == QLatin1String("pulled")) {
        // The desktop's card pulled out and parked while its clipboard is copied; then taken by a finger
        // and pulled 40 points right, not yet let go.
        const auto offer = models.board.shownMacOffer();
        const clipboardtab::ClipboardCard card = models.board.cardOf(offer->preview, nullptr);
        const QPointF slot = models.board.stage()->position(card.size, card.hasPicture(), true);
        models.board.touch(CardSource::Mac, GestureState::Began, {}, slot);
        models.board.touch(CardSource::Mac, GestureState::Changed, {140, 0}, slot + QPointF(140, 0));
        models.board.touch(CardSource::Mac, GestureState::Ended, {140, 0}, slot + QPointF(140, 0));
        models.scheduler.advance(0.3);
        auto& touches = models.view.parkedTouches()->gestureSet();
        // The card's centre is asked for at the present moment of the clock, after the 0.3 s since
        // its release, so that the press lands on the card where it is now.
        const QPointF at = models.board.fingerCardCenter(models.scheduler.now());
        touches.handle({gestures::PointerPhase::Pressed, 0, at, models.scheduler.now()});
        // No release follows, so the pull stays open in the picture.
        touches.handle({gestures::PointerPhase::Moved, 0, at + QPointF(40, 4), models.scheduler.now()});
    }
}

ui::ShotRequest ClipboardScenes::request(ClipboardModels& models, ui::Environment& environment, QSize size,
                                         double scale) {
    // Hands over pointers to the environment and the view, so both have to outlive the shot. The
    // glass value is copied here, hence the call after prepare().
    return {QStringLiteral("tavrin.clipboardtab"),
            QStringLiteral("ClipboardTab"),
            {{QStringLiteral("environment"), QVariant::fromValue(&environment)},
             {QStringLiteral("view"), QVariant::fromValue(&models.view)},
             {QStringLiteral("contentTop"), kContentTop},
             {QStringLiteral("contentBottom"), kContentBottom},
             {QStringLiteral("screenTopInset"), kScreenTopInset},
             {QStringLiteral("active"), true},
             {QStringLiteral("glass"), models.glass}},
            size,
            scale};
}

} // namespace tavrin::shot
