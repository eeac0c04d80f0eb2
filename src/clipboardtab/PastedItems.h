#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/runtime/Cancellation.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::clipboardtab {

using ItemProviders = std::vector<std::shared_ptr<const pasteboard::ItemProvider>>;

// What a paste gives: the contents for the clipboard exchange, and the folders it left out.
struct PastedItems {
    link::ClipboardContents contents;
    // Each folder's name, or an empty name where the pasteboard tells none; in the paste's order.
    QStringList leftOutFolders;

    bool operator==(const PastedItems&) const = default;
};

// What a paste hands the clipboard exchange: per item, the supported types it offers (in the link's
// order) and, for text offered only in another form, its text as UTF-8 plain text. A folder is not
// sent: it is left out unread, and named. At most 32 items and 5 MiB in all: more items, a
// representation past the budget (checked before reading where the pasteboard tells sizes) or a
// cancelled paste give nothing at all. Empty representations are skipped, and items left empty are
// dropped.
PastedItems loadPastedItems(const ItemProviders& providers, const CancellationToken& token = {});

// The board's notice of the folders a paste left out; none when it left out none.
std::optional<QString> leftOutNotice(const QStringList& folders);

} // namespace tavrin::clipboardtab
