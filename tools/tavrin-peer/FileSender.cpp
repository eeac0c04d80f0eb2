/*
 * Sends a batch of files over the link one after another and reports each outcome. send() turns a
 * batch away while another runs or while photo access is missing, then detaches the coroutine
 * sendBatch(), which sorts out unreadable files first and stops at the first failure. Because the
 * coroutine runs detached, the sender may be destroyed while it is suspended; the lifetime watch
 * and the guarded callback exist for that case.
 */
#include "FileSender.h"

#include <QFileInfo>

namespace tavrin::peer {

// Returns the first reason that applies, or nothing for a usable file. The order matters for the
// wording: a folder would also fail the regular-file test, which is meant for things such as
// /dev/null. A symbolic link is judged by its target, so a dangling one is told as no such file.
std::optional<QString> unreadableReason(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("no such file");
    }
    if (info.isDir()) {
        return QStringLiteral("a folder, not a file");
    }
    if (!info.isFile()) {
        return QStringLiteral("not a regular file");
    }
    if (!info.isReadable()) {
        return QStringLiteral("not readable (permission denied)");
    }
    return std::nullopt;
}

void FileSender::send(const QStringList& paths) {
    if (sending_) {
        output_.say(QStringLiteral("send refused: a batch is being sent"));
        return;
    }
    if (!link_.hasInteractivePhotoAccess()) {
        // The link then refuses every file as if the peer were away; say what the user can change.
        output_.say(QStringLiteral("send refused: this phone has no access to its photo library, which sending "
                                   "needs (tavrin-photos --data DIR access read-write authorized)"));
        return;
    }
    detach(sendBatch(paths));
}

// The paths come by value, so the coroutine frame owns them across suspensions. The watch lives in
// the frame too and can be asked after the sender is gone.
Task<> FileSender::sendBatch(QStringList paths) {
    const auto watch = lifetime_.watch();
    QStringList ready;
    for (const QString& path : paths) {
        if (const auto reason = unreadableReason(path)) {
            output_.say(QStringLiteral("not sent: %1: %2").arg(path, *reason));
        } else {
            ready.append(path);
        }
    }
    sending_ = true;
    for (qsizetype i = 0; i < ready.size(); ++i) {
        link::FileSend request;
        request.path = ready[i];
        request.name = QFileInfo(ready[i]).fileName();
        request.allowEmpty = true;
        // Unreadable files are already out of the list, so the mark falls on a file that is really
        // tried: with three ready files the flags are false, false, true.
        request.final = i + 1 == ready.size();
        const qint64 size = QFileInfo(ready[i]).size();
        // The callback reports increments, which are summed here. The sum is shared with the
        // callback, so it lives as long as any copy of it.
        auto sent = std::make_shared<qint64>(0);
        request.onChunkProcessed = lifetime_.guard([this, sent, size, name = request.name](std::int64_t bytes) {
            *sent += bytes;
            output_.progress(name, *sent, size);
        });
        const double started = clock_.mediaTime();
        std::optional<double> confirmation;
        std::optional<QString> failure;
        try {
            auto sending = link_.sendFile(request);
            confirmation = co_await std::move(sending);
        } catch (const link::FileTransferFailure& error) {
            failure = link::description(error.error());
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        // The sender may have gone with the program's end while the file was under way.
        if (!watch.alive()) {
            co_return;
        }
        output_.endProgress();
        // If the second of three files fails, the third is told as not sent. Leaving by break, not
        // by return, still clears sending_ below.
        if (failure) {
            output_.say(QStringLiteral("send failed: %1: %2").arg(request.name, *failure));
            for (qsizetype rest = i + 1; rest < ready.size(); ++rest) {
                output_.say(QStringLiteral("not sent: %1: the batch stopped at %2")
                                .arg(QFileInfo(ready[rest]).fileName(), request.name));
            }
            break;
        }
        // Only the file that closes a batch carries the peer's confirmation time.
        output_.say(QStringLiteral("sent: %1 (%2 bytes, %3 after %4 s)")
                        .arg(request.name)
                        .arg(size)
                        .arg(confirmation ? QStringLiteral("confirmed") : QStringLiteral("saved"))
                        .arg(clock_.mediaTime() - started, 0, 'f', 2));
    }
    // Reached after success, after a failure and when no file was ready, so the next batch is
    // accepted in each case.
    sending_ = false;
}

} // namespace tavrin::peer
