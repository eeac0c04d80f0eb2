#pragma once

#include "clipboardtab/ClipboardBoard.h"
#include "clipboardtab/ui/ClipboardTabView.h"
#include "outgoing/PhoneOutgoingTransfer.h"
#include "platform/animation/FrameClock.h"
#include "platform/pasteboard/MemoryPasteboard.h"
#include "platform/runtime/Scheduler.h"
#include "platform/runtime/SerialExecutor.h"
#include "ui/Environment.h"
#include "ui/ScreenShooter.h"

#include <memory>

namespace tavrin::shot {

// A paired and connected desktop as the Clipboard tab sees it: it takes every clipboard frame and
// answers none, so a shot stays where its state left it.
class ShotClipboardHost final : public link::ClipboardHost {
public:
    link::Role role() const override { return link::Role::Phone; }
    bool sharingOnly() const override { return false; }
    bool inShareSession() const override { return false; }
    bool receivesTrustedFilesOnly() const override { return false; }
    bool isConnected() const override { return true; }
    bool hasConnection() const override { return true; }
    bool supportsClipboardDrag() const override { return supportsDrag; }
    bool isTransferring() const override { return false; }
    std::optional<QString> pairingServiceName() const override { return QStringLiteral("tavrin-vask-shot"); }
    double toPeerTime(double local) const override { return local; }
    double toLocalTime(double peer) const override { return peer; }
    bool sendClipboardFrame(const QByteArray&) override { return true; }

    bool supportsDrag = true;
};

class ShotBoardLink final : public clipboardtab::BoardLink {
public:
    ShotBoardLink(ShotClipboardHost& host, link::ClipboardExchange& exchange) : host_(host), exchange_(exchange) {}

    link::ClipboardExchange& clipboard() override { return exchange_; }
    bool isConnected() const override { return true; }
    bool supportsClipboardDrag() const override { return host_.supportsDrag; }
    bool hasPairing() const override { return true; }
    bool completingPairing() const override { return false; }
    bool receivesTrustedFilesOnly() const override { return false; }
    bool isTransferring() const override { return false; }
    void requestSetup() override {}

private:
    ShotClipboardHost& host_;
    link::ClipboardExchange& exchange_;
};

// The Clipboard tab's models in a named state, on a clock of their own.
struct ClipboardModels {
    explicit ClipboardModels(ui::Environment& environment);
    ~ClipboardModels();

    ManualScheduler scheduler;
    animation::FrameClock frames{scheduler};
    pasteboard::MemoryPasteboard pasteboard;
    ShotClipboardHost host;
    link::ClipboardExchange exchange{host, scheduler, &pasteboard};
    ShotBoardLink link{host, exchange};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    SerialExecutor worker{"clipboard-shot"};
    clipboardtab::ClipboardBoard board;
    clipboardtab::ClipboardTabView view;
    // Cards and the status line on glass (newer systems), else on the material.
    bool glass = true;
};

struct ClipboardScenes {
    // The tab's insets under the header and above the tab bar on the mid-size phone.
    static constexpr double kContentTop = 111;
    static constexpr double kContentBottom = 101;
    static constexpr double kScreenTopInset = 59;

    // Sets the board up in `state` (its name without "-dark"): empty, text, link, image, document,
    // dragging, reveal-start, reveal, reveal-bleed (the paste reveal early, midway, in its bleed),
    // reveal-image, status, pulled (the desktop's card parked and pulled 40 points toward cancelling),
    // copying (the desktop's card held out over a greyed picture),
    // error, update; any of them ending in "-material" as an older system draws it.
    static void prepare(ClipboardModels& models, const QString& state);
    static ui::ShotRequest request(ClipboardModels& models, ui::Environment& environment, QSize size, double scale);
};

} // namespace tavrin::shot
