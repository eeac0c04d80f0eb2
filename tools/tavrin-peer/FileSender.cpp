#include "FileSender.h"

#include <QFileInfo>

namespace tavrin::peer {

void FileSender::send(const QStringList& paths) {
    if (sending_) {
        say_(QStringLiteral("send refused: a batch is being sent"));
        return;
    }
    detach(sendBatch(paths));
}

Task<> FileSender::sendBatch(QStringList paths) {
    const auto watch = lifetime_.watch();
    sending_ = true;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        link::FileSend request;
        request.path = paths[i];
        request.name = QFileInfo(paths[i]).fileName();
        request.final = i + 1 == paths.size();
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
        if (failure) {
            say_(QStringLiteral("send failed: %1: %2").arg(request.name, *failure));
            break;
        }
        say_(QStringLiteral("sent: %1%2")
                 .arg(request.name, confirmation ? QStringLiteral(" (confirmed)") : QString()));
    }
    sending_ = false;
}

std::optional<QStringList> sendCommandPaths(const QString& line) {
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words.first() != QLatin1String("send")) {
        return std::nullopt;
    }
    words.removeFirst();
    return words;
}

} // namespace tavrin::peer
