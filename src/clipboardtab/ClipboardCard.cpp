/*
 * Turns a clipboard preview into a sized card and supplies its look. Building a card asks the
 * picture store for a bitmap, which answers at once from its cache or returns an empty image while
 * a worker decodes. The result comes back on the main thread, where a callback lets the owner
 * build the card again, now with the picture.
 */
#include "ClipboardCard.h"

#include "link/presence/TavrinFilePreview.h"
#include "platform/runtime/MainThread.h"
#include "platform/runtime/SerialExecutor.h"

#include <algorithm>

namespace tavrin::clipboardtab {

using Kind = link::ClipboardPreview::Kind;

CardPictures::CardPictures(SerialExecutor& worker, std::function<void()> decoded)
    : worker_(worker), decoded_(std::move(decoded)) {}

CardPictures::~CardPictures() {
    *alive_ = false;
}

// The sets and cache are touched without a lock, so call this on the main thread, where results
// also arrive.
QImage CardPictures::picture(const QByteArray& data) {
    if (const QImage* found = cache_.find(data)) {
        return *found;
    }
    if (decoding_.contains(data) || refused_.contains(data)) {
        return {};
    }
    decoding_.insert(data);
    // Expires together with this object, so a decode that finishes later returns before touching
    // any member.
    std::weak_ptr<bool> alive = alive_;
    worker_.post([this, alive, data] {
        const auto image = link::TavrinFilePreview::decode(data, kPixelLimit, kByteLimit);
        postToMain([this, alive, data, image] {
            if (alive.expired()) {
                return;
            }
            // The bookkeeping is settled before the callback, so a repeated request from inside it
            // finds the outcome instead of queuing another decode.
            decoding_.remove(data);
            if (image) {
                cache_.insert(data, *image, image->sizeInBytes());
            } else {
                // Not cached as a picture, but not decoded again and again either.
                if (refused_.size() >= 64) {
                    // Bounds the set at 64 entries; data forgotten here is decoded once more if
                    // asked for again.
                    refused_.clear();
                }
                refused_.insert(data);
            }
            if (decoded_) {
                decoded_();
            }
        });
    });
    return {};
}

ClipboardCard ClipboardCard::make(const link::ClipboardPreview& preview, const BoardStage& stage,
                                  const link::PhoneClipboardCard* phone, CardPictures& pictures) {
    ClipboardCard card{preview, {}, stage.textCardSize()};
    if (phone && !phone->displayImage.isNull()) {
        card.picture = phone->displayImage;
    } else if (preview.isMedia() && preview.image) {
        card.picture = pictures.picture(*preview.image);
    }
    if (card.picture.width() > 0 && card.picture.height() > 0) {
        // Dividing as double keeps the fraction: 1200 by 800 gives 1.5, not 1.
        card.size = stage.mediaSize(double(card.picture.width()) / card.picture.height());
    } else {
        card.picture = {};
    }
    return card;
}

double ClipboardCard::cornerRadius(const BoardStage& stage) const {
    if (!hasPicture()) {
        return stage.textCardRadius();
    }
    if (preview.kind == Kind::Image) {
        // A short side of 80 gives 19.2; one of 120 would give 28.8 and is capped at 26.
        return std::min(std::min(size.width(), size.height()) * 0.24, 26.0);
    }
    return 4;
}

QString ClipboardCard::kindName() const {
    switch (preview.kind) {
    case Kind::Text:
        return QStringLiteral("Text");
    case Kind::Link:
        return QStringLiteral("Link");
    case Kind::Image:
        return QStringLiteral("Image");
    case Kind::Document:
        return QStringLiteral("Document");
    }
    return {};
}

QString ClipboardCard::label() const {
    // Only absent text falls back to the kind; text that is present but empty stays empty.
    return preview.text.value_or(kindName());
}

QString ClipboardCard::symbol() const {
    switch (preview.kind) {
    case Kind::Text:
        return QStringLiteral("text.alignleft");
    case Kind::Link:
        return QStringLiteral("link");
    case Kind::Image:
        return QStringLiteral("photo");
    case Kind::Document:
        return QStringLiteral("doc");
    }
    return {};
}

} // namespace tavrin::clipboardtab
