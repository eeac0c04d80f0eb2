/*
 * Turns file reception events into speech and a single footer notice. Successful saves are only
 * spoken, while failures and the fallback from Photos to Files go through show(), which replaces
 * the notice, restarts its expiry, notifies the listener and then speaks.
 */
#include "FileNotices.h"

namespace tavrin::app {

void FileNotices::showFileNotice(const link::FileReception& event) {
    using Kind = link::FileReception::Kind;
    switch (event.kind) {
    case Kind::Saved:
        // A batch is announced once, on its last item.
        if (event.final) {
            say((event.destination == link::Destination::Photos ? QStringLiteral("Saved to Photos. ")
                                                                : QStringLiteral("Saved to Files. ")) +
                event.name);
        }
        return;
    // Unlike a save, a failure does not wait for the last item of a batch. The item's name is only
    // spoken; the footer shows the shorter text.
    case Kind::PhotoSaveFailed: {
        const QString text = event.permissionDenied ? QStringLiteral("Allow Tavrin to add photos in Settings")
                                                    : QStringLiteral("Couldn’t save to Photos");
        show(text, QStringLiteral("exclamationmark.circle.fill"), text + QStringLiteral(". ") + event.name);
        return;
    }
    case Kind::Interrupted:
        // Only a failure of this device's own storage is the user's to hear of; the peer or the link
        // ending a reception is not.
        if (event.storageFailure) {
            const QString text =
                QStringLiteral("Couldn’t save: ") + link::description(*event.storageFailure) + u'.';
            show(text, QStringLiteral("exclamationmark.circle.fill"), text);
        }
        return;
    case Kind::Started:
        return;
    }
}

void FileNotices::showPhotoFallbackNotice(const QString& name, bool permissionDenied) {
    const QString text = permissionDenied ? QStringLiteral("Saved to Files. Allow Photos access in Settings.")
                                          : QStringLiteral("Photos couldn’t import this item. Saved to Files.");
    show(text, QStringLiteral("folder"), text + QLatin1Char(' ') + name);
}

void FileNotices::clear() {
    // Cancelled even when no notice is left, while the listener is told only if something
    // disappeared.
    expiry_.cancel();
    if (notice_) {
        notice_.reset();
        changed();
    }
}

void FileNotices::show(QString text, QString symbol, const QString& spoken) {
    notice_ = FileNotice{QUuid::createUuid(), std::move(text), std::move(symbol)};
    // The callback clears whichever notice is current and compares no id, so it relies on this
    // assignment dropping the earlier timer. A notice shown at 0 s and replaced at 3 s must make
    // way for one that lasts until 7 s, not 4 s.
    expiry_ = scheduler_.after(kLifetimeSeconds, [this] {
        notice_.reset();
        changed();
    });
    changed();
    say(spoken);
}

void FileNotices::say(const QString& text) {
    if (announce_) {
        announce_(text);
    }
}

void FileNotices::changed() {
    if (onChanged) {
        onChanged();
    }
}

} // namespace tavrin::app
