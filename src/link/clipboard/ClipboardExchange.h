#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "link/protocol/LinkTypes.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/runtime/Scheduler.h"

#include <QImage>
#include <QObject>
#include <QUuid>
#include <cstdint>
#include <limits>
#include <optional>

namespace tavrin::link {

// The last result of a clipboard request; one at a time, a new one replaces the old.
struct ClipboardNotice {
    QUuid id;
    QString text;
    bool success = false;

    bool operator==(const ClipboardNotice&) const = default;
};

// The single clipboard request with the desktop.
enum class ClipboardActivity {
    Waiting,        // contents queued for the desktop, not yet sent
    CopyingFromMac, // the desktop's card was dropped here; waiting for its contents
    WritingToMac,   // contents were sent to the desktop; waiting for its receipt
};

// The phone's staged clipboard card.
struct PhoneClipboardCard {
    QUuid id; // new for every staging
    ClipboardPreview preview;
    QImage displayImage; // null when there is none
    std::int64_t pasteboardChangeCount = 0;

    bool operator==(const PhoneClipboardCard&) const = default;
};

// What the clipboard exchange needs of its link.
class ClipboardHost {
public:
    virtual ~ClipboardHost() = default;

    virtual Role role() const = 0;
    virtual bool sharingOnly() const = 0;
    virtual bool inShareSession() const = 0;
    virtual bool receivesTrustedFilesOnly() const = 0;
    // The link's status is connected.
    virtual bool isConnected() const = 0;
    virtual bool hasConnection() const = 0;
    virtual bool supportsClipboardDrag() const = 0;
    virtual bool isTransferring() const = 0;
    // The pairing's service name; nothing without a pairing.
    virtual std::optional<QString> pairingServiceName() const = 0;
    // Times on the wire are on the clock of the side that answers clock probes.
    virtual double toPeerTime(double local) const = 0;
    // A peer time on the local clock, or now when that lies more than 5 s away.
    virtual double toLocalTime(double peer) const = 0;
    // Sends one clipboard frame on the current connection; false without one.
    virtual bool sendClipboardFrame(const QByteArray& payload) = 0;
};

// The clipboard exchange of a link with the desktop: the phone's clipboard staged as a card and dragged
// or queued to the desktop, the desktop's clipboard offered as a card and dragged to the phone, the one
// request with its 25 s receipt timer, and the result notices. On a mac-role link it is the desktop's
// half: it offers its pasteboard, answers drops and writes what it receives. Main thread only.
class ClipboardExchange final : public QObject {
    Q_OBJECT

public:
    static constexpr double kReceiptTimeout = 25.0;
    static constexpr qsizetype kMaxPayloadBytes = 0x700000;
    // Pull of a dropped card, and the least pull that drops it.
    static constexpr double kDroppedPull = 0.84;
    static constexpr double kDropPull = 0.75;
    static constexpr double kMotionInterval = 1.0 / 30.0;
    // A copy counts as confirmed this long after it was saved; the card stays 0.6 s past that.
    static constexpr double kConfirmationLead = 0.12;
    static constexpr double kConfirmedCardHold = 0.6;
    static constexpr int kPresentationVersion = 2;

    // `pasteboard` may be null: then nothing can be written or cleared.
    ClipboardExchange(ClipboardHost& host, Scheduler& scheduler, pasteboard::Pasteboard* pasteboard);
    ~ClipboardExchange() override;

    // Published state.
    const std::optional<ClipboardNotice>& notice() const { return notice_; }
    const std::optional<ClipboardActivity>& activity() const { return activity_; }
    const std::optional<PhoneClipboardCard>& phoneCard() const { return phoneCard_; }
    const std::optional<ClipboardOffer>& macOffer() const { return macOffer_; }
    const std::optional<ClipboardDrag>& drag() const { return drag_; }
    bool tabVisible() const { return tabVisible_; }

    // The clipboard tab's operations (phone role).
    // `leftOut`, when given, says what the paste left out: it is the notice then, also where nothing
    // else was pasted (in place of the empty clipboard's).
    void stagePhoneClipboard(const ClipboardContents& contents, const QImage& bitmap,
                             std::int64_t pasteboardChangeCount, const std::optional<QString>& leftOut = std::nullopt);
    bool clearPhoneClipboard(const QUuid& cardID);
    bool beginClipboardDrag(ClipboardDirection direction);
    void moveClipboardDrag(double pull, const TavrinFilePreview::Pose& pose);
    bool dropClipboardDrag();
    // Aborts the current drag unless it was dropped.
    void abortClipboardGesture();
    // Ends the drag `id`: a desktop that takes drags is told when `tellTheMac` and a connection exists;
    // the drag and its sample are dropped, and so is its request, without a notice. `id` is taken by
    // value: callers pass the id held by the drag that this call ends.
    void abortClipboardGesture(QUuid id, bool tellTheMac = true);
    void cancelClipboardRequest();
    void dismissClipboardNotice(const QUuid& id);
    void setClipboardTabVisible(bool visible);
    void refreshClipboardOffers();

    // The link's events.
    void linkConnected();
    void linkDisconnected();
    void handle(const ClipboardMessage& message);

Q_SIGNALS:
    void noticeChanged();
    void activityChanged();
    void phoneCardChanged();
    void macOfferChanged();
    void dragChanged();
    void tabVisibleChanged();
    // Throttled samples of the card drag.
    void motion(const tavrin::link::ClipboardDrag& sample);
    // Contents received and written to the pasteboard.
    void received(const tavrin::link::ClipboardContents& contents);

private:
    struct PendingClipboard {
        QString peer; // the pairing's service name when queued
        ClipboardContents contents;
    };
    // The desktop's current offer and what is behind it.
    struct DeskOffer {
        ClipboardOffer offer;
        ClipboardContents contents;
        std::int64_t changeCount = 0;
    };
    struct DeskDrag {
        QUuid id;
        ClipboardDirection direction = ClipboardDirection::ToMac;
        std::optional<QUuid> offerID;
    };

    double now() const { return scheduler_.clock().mediaTime(); }
    // Publishes a drag sample and sends it toward the desktop, restarting the motion interval.
    void sendMotion(const ClipboardDrag& sample, double time);
    bool dragsReachTheMac() const;
    bool send(const ClipboardMessage& message);

    void setNotice(std::optional<ClipboardNotice> notice);
    void setActivity(std::optional<ClipboardActivity> activity);
    void setPhoneCard(std::optional<PhoneClipboardCard> card);
    void setMacOffer(std::optional<ClipboardOffer> offer);
    void setDrag(std::optional<ClipboardDrag> drag);
    void fail(const QString& text);

    void finishClipboard(bool success, std::optional<QString> message);
    void resetClipboardRequest();
    void beginReceiptTimeout(const QUuid& id);
    void finishLostReceipt();
    void rememberPhoneClipboard(const ClipboardContents& contents, const QImage& bitmap,
                                std::int64_t changeCount);
    bool queueDropToMac(const ClipboardContents& contents);
    void resumeClipboardRequest();

    void handleOnPhone(const ClipboardMessage& message);
    void takeOffer(const std::optional<ClipboardOffer>& offer);
    void takeDragCancel(const QUuid& id);
    void takeDragReceipt(const QUuid& id, bool saved, std::optional<double> confirmedAt);
    void saveClipboardDrag(const ClipboardContents& contents, const QUuid& id);
    void completeClipboardDrag(bool saved, std::optional<double> confirmedAt);
    bool writeReceivedClipboard(const ClipboardContents& contents);

    void handleOnDesk(const ClipboardMessage& message);
    std::optional<ClipboardOffer> currentDeskOffer();
    void answerDrop(const QUuid& id, const std::optional<ClipboardContents>& contents);

    ClipboardHost& host_;
    Scheduler& scheduler_;
    pasteboard::Pasteboard* pasteboard_;

    // Published.
    std::optional<ClipboardNotice> notice_;
    std::optional<ClipboardActivity> activity_;
    std::optional<PhoneClipboardCard> phoneCard_;
    std::optional<ClipboardOffer> macOffer_;
    std::optional<ClipboardDrag> drag_;
    bool tabVisible_ = false;

    // The request: set only while writing to or copying from the desktop; a drop's equals its drag's id.
    std::optional<QUuid> request_;
    ScheduledWork receiptTimeout_;
    std::optional<PendingClipboard> pending_; // only while waiting
    std::optional<ClipboardContents> phoneContents_;
    std::optional<ClipboardDrag> phoneDragSample_;
    ScheduledWork trailingMotion_;
    double lastMotionAt_ = -std::numeric_limits<double>::infinity();
    ScheduledWork confirmedCardHold_;

    // Desktop role.
    std::optional<DeskOffer> deskOffer_;
    std::optional<DeskDrag> deskDrag_;
};

} // namespace tavrin::link
