#pragma once

#include "cards/CardPictures.h"
#include "cards/PreviewOverlay.h"
#include "outgoing/OutgoingLink.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/animation/FrameClock.h"
#include "ui/ScreenShooter.h"

#include <QObject>
#include <functional>
#include <memory>

namespace tavrin::shot {

// A desktop that is paired but not reachable: queued sends wait with their cards at the edge, unless
// the scene lets the link connect.
class ShotOutgoingLink final : public outgoing::OutgoingLink {
public:
    link::Status status() const override { return status_; }
    bool isTransferring() const override { return false; }
    std::optional<QString> pairedServiceName() const override { return QStringLiteral("tavrin-vask-shot"); }
    Observation observe(std::function<void()> changed) override;
    bool canPreviewFiles() const override { return false; }
    std::optional<QUuid> localFilePreviewID() const override { return std::nullopt; }
    void trackFilePreview(const QUuid&, const link::TavrinFilePreview::Pose&) override {}
    void setFilePreviewImage(const std::optional<QByteArray>&, const QUuid&) override {}
    void setFilePreviewItems(const std::vector<link::TavrinFilePreview::Item>&, const QUuid&, std::optional<bool>) override {}
    void setFilePreviewItemImage(const std::optional<QByteArray>&, const QUuid&, const QUuid&, bool) override {}
    void clearFilePreview(bool) override {}

    void connect();

private:
    link::Status status_ = link::Status::Disconnected;
    std::function<void()> changed_;
};

// Pictures decoded at once, for shots only.
class ShotPictureReader final : public cards::CardPictureReader {
public:
    void decode(QByteArray data, Wanted wanted, std::function<void(std::optional<QImage>)> done) override;
    void readFile(QString path, Wanted wanted, std::function<void(std::optional<QImage>)> done) override;
};

// The transfer cards of the desktop's edge in a named state: "queue" (three stacks waiting), "departure"
// (a stack leaving card by card), "arrival" (three photos hopping in from the edge), "landing" (the same
// half-way into their tiles) and "retraction" (a waiting stack pulled back, flying home). The scene runs
// on a clock of its own, which stops at the scene's moment.
class CardsScene final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* mac READ mac CONSTANT)
    Q_PROPERTY(QObject* phone READ phone CONSTANT)

public:
    // `tile` gives the window frame a photo of the scene (0, 1, 2 ...) lands in.
    CardsScene(QRectF bounds, double bottomInset, std::function<std::optional<QRectF>(int)> tile);
    ~CardsScene() override;

    static bool isState(const QString& state);
    void prepare(const QString& state);

    QObject* mac() { return overlay_.get(); }
    QObject* phone() { return nullptr; }

    // TransferCards alone, on the window's light ground.
    ui::ShotRequest request(QSize size, double scale);

private:
    void queueStack(int items, int firstColour, double releasedAgo);
    void arrive(double startedAgo, bool landing);
    void waitFor(double seconds);

    ManualScheduler scheduler_{1000};
    animation::FrameClock frames_{scheduler_};
    QRectF bounds_;
    double bottomInset_;
    std::function<std::optional<QRectF>(int)> tile_;
    ShotOutgoingLink link_;
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue_;
    ShotPictureReader pictures_;
    std::unique_ptr<cards::PreviewOverlay> overlay_;
    cards::PreviewOverlay::Inputs inputs_;
};

} // namespace tavrin::shot
