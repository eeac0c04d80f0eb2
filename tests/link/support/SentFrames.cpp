/*
 * Splits a recorded byte stream back into frames. A cursor moves from one type byte to the next,
 * and each case steps over exactly its own frame, so a wrong step would misread everything after
 * it. The input must hold whole frames from its first byte on, because the fields are read without
 * checking that they are there.
 */
#include "SentFrames.h"

#include "link/protocol/FileMessage.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tavrin::link::test {

std::vector<PreviewMessage> SentFrames::previewsOf(PreviewMessage::Kind kind) const {
    std::vector<PreviewMessage> found;
    std::copy_if(previews.begin(), previews.end(), std::back_inserter(found),
                 [kind](const PreviewMessage& message) { return message.kind == kind; });
    return found;
}

SentFrames parseSentFrames(const QByteArray& bytes) {
    SentFrames sent;
    // Bytes of the current file still to come; it outlives a single frame because chunks rely on
    // the header before them.
    std::int64_t remaining = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto type = static_cast<FileMessage>(bytes[i]);
        sent.types.push_back(type);
        switch (type) {
        case FileMessage::Snapshot:
            sent.snapshots.push_back(static_cast<std::uint8_t>(bytes[i + 1]));
            i += 2;
            break;
        case FileMessage::FileHeader: {
            const auto length = readBigEndian(bytes.mid(i + 1, 2));
            auto header = decodeFileHeader(bytes.mid(i + 3, length));
            EXPECT_TRUE(header);
            // An undecodable header fails the test but parsing goes on, with a file of size zero
            // and a default header in the list.
            remaining = header ? header->size : 0;
            sent.headers.push_back(header.value_or(FileHeader{}));
            i += 3 + length;
            break;
        }
        case FileMessage::FileChunk: {
            // A chunk carries no length, so it is taken as full unless less of the file is left:
            // 150,000 bytes read as 65,536, 65,536 and 18,928.
            const auto size = static_cast<qsizetype>(std::min<std::int64_t>(remaining, kFileChunkBytes));
            sent.chunkSizes.push_back(size);
            sent.content += bytes.mid(i + 1, size);
            remaining -= size;
            i += 1 + size;
            break;
        }
        case FileMessage::FileSaved:
            i += 9; // with the confirmation time
            break;
        case FileMessage::BatchInterrupted:
            ++sent.batchInterruptions;
            i += 1;
            break;
        case FileMessage::FileSaveFailed:
            i += 1;
            break;
        case FileMessage::SharePort:
            i += 3;
            break;
        default: {
            // The remaining types share one shape, a type byte, a three-byte length and a body, so
            // a body of 10 bytes moves the cursor by 14. Types not decoded here are still stepped
            // over and listed.
            const auto length = readBigEndian(bytes.mid(i + 1, 3));
            if (type == FileMessage::Preview) {
                const auto message = decodePreviewMessage(bytes.mid(i + 4, length));
                EXPECT_TRUE(message);
                if (message) {
                    sent.previews.push_back(*message);
                }
            } else if (type == FileMessage::Clipboard) {
                const auto message = decodeClipboardMessage(bytes.mid(i + 4, length));
                EXPECT_TRUE(message);
                if (message) {
                    sent.clipboards.push_back(*message);
                }
            }
            i += 4 + length;
        }
        }
    }
    return sent;
}

} // namespace tavrin::link::test
