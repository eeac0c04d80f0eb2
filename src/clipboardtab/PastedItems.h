#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/runtime/Cancellation.h"

#include <memory>
#include <vector>

namespace tavrin::clipboardtab {

using ItemProviders = std::vector<std::shared_ptr<const pasteboard::ItemProvider>>;

// What a paste hands the clipboard exchange: per item, the supported types it offers (in the link's
// order) and, for text offered only in another form, its text as UTF-8 plain text. At most 32 items
// and 5 MiB in all: more items, a representation past the budget (checked before reading where the
// pasteboard tells sizes) or a cancelled paste give nothing at all. Empty representations are skipped,
// and items left empty are dropped.
link::ClipboardContents loadPastedItems(const ItemProviders& providers, const CancellationToken& token = {});

} // namespace tavrin::clipboardtab
