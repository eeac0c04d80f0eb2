#pragma once

#include "link/core/TavrinLink.h"
#include "platform/pasteboard/MemoryPasteboard.h"

#include <QTimer>
#include <functional>

namespace tavrin::peer {

// tavrin-peer's clipboard: a pasteboard of its own, the commands that put text or a file on it, and a
// line for every clipboard result and every contents that arrive.
//
// The desktop role offers its pasteboard to the phone. The phone role plays the clipboard tab: it keeps
// the tab shown, asks for the desktop's offer every 1.5 s, drags what is put on its pasteboard to the
// desktop and, on "paste", drags the desktop's offer to itself.
class PeerClipboard {
public:
    using Say = std::function<void(const QString&)>;

    PeerClipboard(link::TavrinLink& link, pasteboard::MemoryPasteboard& pasteboard, Say say);

    // Puts text, or a file of a clipboard type, on the pasteboard (the phone role drags it over).
    void copyText(const QString& text);
    void copyFile(const QString& path);
    // Phone role: copies the desktop's offered clipboard.
    void paste();

private:
    void put(const link::ClipboardContents& contents);
    void dragCard(link::ClipboardDirection direction);

    link::TavrinLink& link_;
    pasteboard::MemoryPasteboard& pasteboard_;
    Say say_;
    QTimer offerPoll_;
};

// What an offered clipboard holds: its text, or the kind of thing it is.
QString describeOffer(const link::ClipboardPreview& preview);

// A line describing contents: each item's types and sizes.
QString describeContents(const link::ClipboardContents& contents);

} // namespace tavrin::peer
