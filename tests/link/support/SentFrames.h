#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "link/presence/PreviewMessage.h"
#include "link/protocol/FileMessage.h"
#include "link/transfer/FileHeader.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace tavrin::link::test {

// The frames in what a link sent to a peer the test plays (one of version 11 or later).
struct SentFrames {
    std::vector<FileMessage> types; // of every frame, in order
    std::vector<std::uint8_t> snapshots;
    std::vector<FileHeader> headers;
    std::vector<qsizetype> chunkSizes; // the file chunks that follow the headers
    QByteArray content;                // and their bytes
    int batchInterruptions = 0;
    std::vector<PreviewMessage> previews;
    std::vector<ClipboardMessage> clipboards;

    std::vector<PreviewMessage> previewsOf(PreviewMessage::Kind kind) const;
};

SentFrames parseSentFrames(const QByteArray& bytes);

} // namespace tavrin::link::test
