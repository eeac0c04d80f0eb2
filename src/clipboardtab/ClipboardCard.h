#pragma once

#include "BoardStage.h"
#include "link/clipboard/ClipboardExchange.h"
#include "platform/runtime/CostLimitedCache.h"

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace tavrin {
class SerialExecutor;
}

namespace tavrin::clipboardtab {

// Decoded card pictures keyed by the preview's image data: the 8 most recently used. A miss starts a
// decode on the worker and answers null until it is done; `decoded` then runs on the main thread.
// Pictures larger than 1440 pixels on a side or 768 KiB of data are refused, not downsampled. Main
// thread only.
class CardPictures {
public:
    static constexpr int kCapacity = 8;
    static constexpr int kPixelLimit = 1440;
    static constexpr qsizetype kByteLimit = 0xC0000;

    CardPictures(SerialExecutor& worker, std::function<void()> decoded);
    ~CardPictures();
    CardPictures(const CardPictures&) = delete;
    CardPictures& operator=(const CardPictures&) = delete;

    // The picture of `data`, null while it decodes or when it cannot be shown.
    QImage picture(const QByteArray& data);
    int cachedCount() const { return cache_.count(); }

private:
    SerialExecutor& worker_;
    std::function<void()> decoded_;
    CostLimitedCache<QByteArray, QImage> cache_{kCapacity, std::numeric_limits<qint64>::max()};
    QSet<QByteArray> decoding_;
    QSet<QByteArray> refused_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A card as the board carries it: the clipboard preview, the picture it shows (none for a label card)
// and its size on the stage.
struct ClipboardCard {
    link::ClipboardPreview preview;
    QImage picture;
    QSizeF size;

    // The phone card's display image wins over the preview's picture; only image and document previews
    // show their picture.
    static ClipboardCard make(const link::ClipboardPreview& preview, const BoardStage& stage,
                              const link::PhoneClipboardCard* phone, CardPictures& pictures);

    bool hasPicture() const { return !picture.isNull(); }
    double cornerRadius(const BoardStage& stage) const;
    // The kind's name: "Text", "Link", "Image", "Document".
    QString kindName() const;
    // The preview's text, else the kind's name.
    QString label() const;
    // The symbol of the face: a label card's glyph or a file thumbnail's.
    QString symbol() const;
};

} // namespace tavrin::clipboardtab
