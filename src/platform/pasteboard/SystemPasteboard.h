#pragma once

#include "platform/pasteboard/Pasteboard.h"

#include <QObject>

class QClipboard;

namespace tavrin::pasteboard {

// The desktop's clipboard through QClipboard (needs a QGuiApplication). Type identifiers map to MIME
// types through the type table; formats without a known type are not read, and representations whose
// type has no MIME type are not written. The clipboard holds one item: a write keeps the first item.
// Files copied in a file manager (a list of local file URLs) read as a phone's clipboard holds copied
// files: an item per file, of the file's own type and contents. Nothing leaves the machine through it,
// so `localOnly` needs no action.
class SystemPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT

public:
    explicit SystemPasteboard(QClipboard* clipboard, QObject* parent = nullptr);

    // Reads every representation, copied files' contents included.
    std::vector<Item> items() const override;
    // Providers over the clipboard's current data: a representation is read only when asked for, and
    // reads as none once the clipboard changed (or a copied file is gone).
    std::vector<std::shared_ptr<const ItemProvider>> itemProviders() const override;
    void setItems(std::vector<Item> items, bool localOnly) override;
    std::int64_t changeCount() const override { return changeCount_; }

private:
    QClipboard* clipboard_;
    std::int64_t changeCount_ = 0;
    bool writing_ = false;
};

} // namespace tavrin::pasteboard
