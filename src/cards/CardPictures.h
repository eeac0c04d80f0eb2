#pragma once

#include "link/transfer/FileReception.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/SerialExecutor.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin::cards {

// Reads transfer cards' pictures away from the main thread and answers on it. A request whose `wanted`
// flag has dropped by the time its turn comes is skipped (and not answered), so the work queued never
// outgrows the cards still on screen.
class CardPictureReader {
public:
    using Wanted = std::shared_ptr<const std::atomic<bool>>;

    // Preview pictures larger than this, or wider or higher than kPixelLimit, are not decoded.
    static constexpr qsizetype kByteLimit = 98'304;
    static constexpr int kPixelLimit = 640;

    virtual ~CardPictureReader() = default;
    // The decoded picture, none when the data is not a picture within the limits.
    virtual void decode(QByteArray data, Wanted wanted, std::function<void(std::optional<QImage>)> done) = 0;
    // A local artwork file; none when it cannot be read.
    virtual void readFile(QString path, Wanted wanted, std::function<void(std::optional<QImage>)> done) = 0;
};

// The reader on a worker thread of its own; answers that come after it is gone are dropped.
class WorkerCardPictureReader final : public CardPictureReader {
public:
    void decode(QByteArray data, Wanted wanted, std::function<void(std::optional<QImage>)> done) override;
    void readFile(QString path, Wanted wanted, std::function<void(std::optional<QImage>)> done) override;

private:
    Lifetime lifetime_;
    SerialExecutor worker_{"card-pictures"};
};

// The pictures one card can show: its decoded preview, its local artwork and its type icon. Loads start
// when their inputs change and their answers apply only while they still match; a picture that cannot be
// read leaves the type icon. Main thread.
class CardPictures {
public:
    struct Inputs {
        std::optional<QByteArray> data;
        std::optional<QString> localArtworkPath;
        std::optional<QString> filename;
        bool receiving = false;
        link::Destination section = link::Destination::Photos;

        bool operator==(const Inputs&) const = default;
    };

    struct Bitmap {
        QByteArray data;
        QImage image;
        double readyAt = 0;
    };

    // `now` stamps decoded pictures; `decoded` hears each picture that became available (not the local
    // artwork), `changed` every change.
    CardPictures(CardPictureReader& reader, std::function<double()> now, std::function<void(const QImage&)> decoded,
                 std::function<void(const QImage&)> artworkRead, std::function<void()> changed);
    CardPictures(const CardPictures&) = delete;
    CardPictures& operator=(const CardPictures&) = delete;
    ~CardPictures();

    void update(const Inputs& inputs);

    // The decoded picture while it is of the card's present data.
    const Bitmap* matchingBitmap() const;
    const QImage& typeIcon() const { return typeIcon_; }
    const QImage& localArtwork() const { return localArtwork_; }
    bool usesArchiveIcon() const { return usesArchiveIcon_; }
    // What the card shows, before the landing tile's picture: local artwork, an archive icon, the
    // decoded picture; the type icon is the caller's last resort after the tile.
    QImage ownPicture() const;

    // Whether the file name is of a movie or video.
    static bool isMovie(const std::optional<QString>& filename);
    // The drawn document icon of the name ("File" without one).
    static QImage documentIcon(const std::optional<QString>& filename);

private:
    void loadArtwork();
    void chooseIcon();
    void decode();

    CardPictureReader& reader_;
    std::function<double()> now_;
    std::function<void(const QImage&)> decoded_;
    std::function<void(const QImage&)> artworkRead_;
    std::function<void()> changed_;
    std::optional<Inputs> inputs_;
    std::optional<Bitmap> bitmap_;
    QImage typeIcon_;
    QImage localArtwork_;
    bool usesArchiveIcon_ = false;
    std::optional<QByteArray> decoding_;
    // Whether the running decode and artwork read are still of use; dropped when their input changes
    // or the card goes.
    std::shared_ptr<std::atomic<bool>> decodeWanted_;
    std::shared_ptr<std::atomic<bool>> artworkWanted_;
    Lifetime lifetime_;
};

} // namespace tavrin::cards
