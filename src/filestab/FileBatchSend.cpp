/*
 * Sends file cards over a link as one batch and decides beforehand whether a release may become a
 * send. sendFileBatch runs stageThenSend, which stages the files first and then passes them to the
 * link one at a time, and it has the link drop its open batch whether that succeeds or throws.
 * SendGate::check gives a verdict from pairing and status, but the sending loop tests the link
 * again, because its state can change while the coroutine is suspended.
 */
#include "FileBatchSend.h"

#include "link/core/TavrinLink.h"
#include "link/transfer/FileTransferError.h"
#include "platform/runtime/PrintableText.h"

namespace tavrin::filestab {

using link::FileTransferError;

namespace {

// The cards and callbacks are taken by value so that they live across suspensions; `link` is only
// a reference and must outlive the task.
Task<std::optional<double>> stageThenSend(std::vector<FileCard> cards, StageFile stage, FileBatchLink& link,
                                          std::function<void(const QUuid&, std::optional<double>)> sent,
                                          CancellationToken token) {
    // Held until the last send is done, because each path is read only when its file's turn comes.
    std::vector<files::TransferSourcePtr> sources;
    for (const FileCard& card : cards) {
        token.checkCancellation();
        sources.push_back(co_await stage(card.file.id, token));
    }
    std::optional<double> confirmedAt;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        token.checkCancellation();
        // Tested before each file, since staging or an earlier send may have suspended long enough
        // for the link to drop.
        if (link.role() != link::Role::Phone || link.status() != link::Status::Connected) {
            throw link::FileTransferFailure(FileTransferError::Disconnected);
        }
        if (!link.supportsBatches()) {
            throw link::FileTransferFailure(link.phonePeer() ? FileTransferError::UpdatePhone
                                                             : FileTransferError::UpdateMac);
        }
        link::FileSend request;
        request.path = sources[i]->path();
        // Well formed: a byte of a name that was not UTF-8 goes as U+FFFD.
        request.name = wellFormedText(cards[i].file.name);
        request.allowEmpty = true;
        // With three cards this is false, false, true, so only the last request closes the batch.
        request.final = i + 1 == cards.size();
        request.itemID = cards[i].id;
        confirmedAt = co_await link.sendFile(std::move(request), token);
        if (sent) {
            sent(cards[i].id, confirmedAt);
        }
    }
    co_return confirmedAt;
}

} // namespace

Task<std::optional<double>> sendFileBatch(std::vector<FileCard> cards, StageFile stage, FileBatchLink& link,
                                          std::function<void(const QUuid&, std::optional<double>)> sent,
                                          CancellationToken token) {
    std::optional<double> confirmedAt;
    try {
        auto sending = stageThenSend(std::move(cards), std::move(stage), link, std::move(sent), token);
        confirmedAt = co_await std::move(sending);
    } catch (...) {
        // Covers a throw from staging, from the link or from `sent`, so no batch is left open for
        // a later send.
        link.abortOutgoingBatch();
        throw;
    }
    // Nothing to abort once the last file closed the batch.
    link.abortOutgoingBatch();
    co_return confirmedAt;
}

link::Role TavrinFileBatchLink::role() const {
    return link_.role();
}

link::Status TavrinFileBatchLink::status() const {
    return link_.status();
}

bool TavrinFileBatchLink::supportsBatches() const {
    return link_.capabilities().batches;
}

bool TavrinFileBatchLink::phonePeer() const {
    return link_.phonePeer();
}

Task<std::optional<double>> TavrinFileBatchLink::sendFile(link::FileSend request, CancellationToken token) {
    auto sending = link_.sendFile(std::move(request), std::move(token));
    co_return co_await std::move(sending);
}

void TavrinFileBatchLink::abortOutgoingBatch() {
    link_.abortOutgoingBatch();
}

QString updateText(bool toPhone) {
    return link::description(toPhone ? FileTransferError::UpdatePhone : FileTransferError::UpdateMac);
}

// The order of the tests matters: an unpaired link with a busy queue is refused silently before
// either setup verdict can be given.
SendGate SendGate::check(const lift::LiftLink& link, bool toPhone, bool queueIdle) {
    const bool paired = link.hasPairing();
    if (!paired && !queueIdle) {
        return {Verdict::Refused, std::nullopt};
    }
    if (toPhone && !paired) {
        return {Verdict::OpenPhoneSetup, std::nullopt};
    }
    if (!paired && !link.receivesTrustedFilesOnly() && !link.completingPairing()) {
        return {Verdict::RequestSetup, std::nullopt};
    }
    switch (link.status()) {
    case link::Status::Connected:
        if (link.supportsBatches()) {
            return {Verdict::Send, std::nullopt};
        }
        return {Verdict::Refused, updateText(toPhone)};
    case link::Status::Disconnected:
        // A paired link may be down at this point; stageThenSend demands a connection only once
        // staging is done.
        if (paired) {
            return {Verdict::Send, std::nullopt};
        }
        // Reached without pairing, when the link receives trusted files only or is completing
        // pairing; it falls through to the Disconnected text.
        break;
    case link::Status::Unpaired:
    case link::Status::Pairing:
        break;
    }
    return {Verdict::Refused, link::description(FileTransferError::Disconnected)};
}

QString sentAnnouncement(std::size_t count, bool toPhone) {
    if (count == 1) {
        return toPhone ? QStringLiteral("File sent to iPhone") : QStringLiteral("File sent to Mac");
    }
    return (toPhone ? QStringLiteral("%1 files sent to iPhone") : QStringLiteral("%1 files sent to Mac"))
        .arg(qulonglong(count));
}

} // namespace tavrin::filestab
