/*
 * Puts typed text or a file on a pasteboard, prints clipboard events of the link, and in the phone
 * role performs the card drag that a hand would make. copyText() and copyFile() build contents for
 * put(), which checks them and sets the pasteboard; in the phone role it also stages them and
 * sends them off with dragCard(). paste() uses the same drag in the other direction. Results come
 * back later through the signals connected in the constructor.
 */
#include "PeerClipboard.h"

#include "link/clipboard/ClipboardContents.h"

#include <QFile>
#include <QFileInfo>

namespace tavrin::peer {
namespace {

constexpr int kOfferPollMilliseconds = 1500;

} // namespace

// A preview may lack its text: a text offer then gives an empty string, a document is named
// without brackets, and a link gives "a link", as trimming removes the space left behind. A kind
// not handled here gives an empty string.
QString describeOffer(const link::ClipboardPreview& preview) {
    switch (preview.kind) {
    case link::ClipboardPreview::Kind::Text:
        return preview.text.value_or(QString());
    case link::ClipboardPreview::Kind::Link:
        return QStringLiteral("a link %1").arg(preview.text.value_or(QString())).trimmed();
    case link::ClipboardPreview::Kind::Image:
        return QStringLiteral("a picture");
    case link::ClipboardPreview::Kind::Document:
        return preview.text ? QStringLiteral("a document (%1)").arg(*preview.text) : QStringLiteral("a document");
    }
    return {};
}

// Commas separate the forms of one item and semicolons separate items, as in "public.png (10
// bytes), public.tiff (20 bytes); public.html (5 bytes)".
QString describeContents(const link::ClipboardContents& contents) {
    QStringList items;
    for (const link::ClipboardItem& item : contents) {
        QStringList representations;
        for (const auto& [type, data] : item) {
            representations.append(QStringLiteral("%1 (%2 bytes)").arg(type).arg(data.size()));
        }
        items.append(representations.join(QStringLiteral(", ")));
    }
    return items.join(QStringLiteral("; "));
}

// This class is no QObject, so the link serves as context for the connections. They end with the
// link or its clipboard and not with this object, which therefore has to live as long as those
// signals can arrive.
PeerClipboard::PeerClipboard(link::TavrinLink& link, pasteboard::MemoryPasteboard& pasteboard, Say say)
    : link_(link), pasteboard_(pasteboard), say_(std::move(say)) {
    link::ClipboardExchange& clipboard = link_.clipboard();
    QObject::connect(&clipboard, &link::ClipboardExchange::noticeChanged, &link_, [this] {
        // The signal also comes when a notice is taken away; that prints nothing.
        if (const auto& notice = link_.clipboard().notice()) {
            say_(QStringLiteral("clipboard: %1").arg(notice->text));
        }
    });
    QObject::connect(&clipboard, &link::ClipboardExchange::received, &link_,
                     [this](const link::ClipboardContents& contents) {
                         say_(QStringLiteral("clipboard received: %1").arg(describeContents(contents)));
                         for (const auto& item : contents) {
                             // The UTF-8 type is preferred and plain text is the fallback; both
                             // are decoded as UTF-8. An item with neither is covered by the types
                             // and sizes printed above.
                             auto text = item.find(QStringLiteral("public.utf8-plain-text"));
                             if (text == item.end()) {
                                 text = item.find(QStringLiteral("public.plain-text"));
                             }
                             if (text != item.end()) {
                                 say_(QStringLiteral("clipboard text: %1").arg(QString::fromUtf8(text->second)));
                             }
                         }
                     });
    if (link_.role() == link::Role::Phone) {
        QObject::connect(&clipboard, &link::ClipboardExchange::macOfferChanged, &link_, [this] {
            const auto& offer = link_.clipboard().macOffer();
            say_(offer ? QStringLiteral("clipboard offer: %1").arg(describeOffer(offer->preview))
                       : QStringLiteral("clipboard offer: none"));
        });
        clipboard.setClipboardTabVisible(true);
        // The refresh returns nothing here; a changed offer is printed by the macOfferChanged
        // handler. The first refresh comes one interval after the start.
        offerPoll_.callOnTimeout(&link_, [this] { link_.clipboard().refreshClipboardOffers(); });
        offerPoll_.start(kOfferPollMilliseconds);
    }
}

void PeerClipboard::paste() {
    if (link_.role() != link::Role::Phone || !link_.clipboard().macOffer()) {
        say_(QStringLiteral("nothing to paste"));
    } else {
        dragCard(link::ClipboardDirection::ToPhone);
    }
}

void PeerClipboard::copyText(const QString& text) {
    put({{{QStringLiteral("public.utf8-plain-text"), text.toUtf8()}}});
}

void PeerClipboard::copyFile(const QString& path) {
    // The type comes from the file name's ending alone, not from its contents, so a file without a
    // known ending is refused before it is opened.
    const auto type = UTType::fromFilenameExtension(QFileInfo(path).suffix());
    if (!type || !link::clipboard::supportedTypes().contains(type->identifier())) {
        say_(QStringLiteral("clip refused: no clipboard type for %1").arg(path));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say_(QStringLiteral("clip refused: cannot read %1: %2").arg(path, file.errorString()));
        return;
    }
    // One byte over the limit is enough to refuse it.
    put({{{type->identifier(), file.read(link::clipboard::kMaxTotalBytes + 1)}}});
}

// Nothing is changed unless the contents pass the check, so a refused clip leaves the pasteboard
// as it was.
void PeerClipboard::put(const link::ClipboardContents& contents) {
    if (!link::clipboard::isSupported(contents)) {
        say_(QStringLiteral("clip refused: the clipboard is empty or too large"));
        return;
    }
    pasteboard_.setItems(link::clipboard::pasteboardItems(contents), false);
    say_(QStringLiteral("clipboard: %1").arg(describeContents(contents)));
    if (link_.role() == link::Role::Phone) {
        // The change count is read after setItems(), so the staged contents are tied to the
        // pasteboard state that this copy made.
        link_.clipboard().stagePhoneClipboard(contents, {}, pasteboard_.changeCount());
        dragCard(link::ClipboardDirection::ToMac);
    }
}

// Runs a whole gesture in one call: begin, move, drop. When it cannot begin there is nothing to
// undo.
void PeerClipboard::dragCard(link::ClipboardDirection direction) {
    link::ClipboardExchange& clipboard = link_.clipboard();
    if (!clipboard.beginClipboardDrag(direction)) {
        say_(QStringLiteral("clipboard busy"));
        return;
    }
    clipboard.moveClipboardDrag(1.0, {0.5, 1.0, 106, 1.35, 0});
    // A drop that is not taken would leave the gesture begun above unfinished, so it is aborted.
    if (!clipboard.dropClipboardDrag()) {
        clipboard.abortClipboardGesture();
    }
}

} // namespace tavrin::peer
