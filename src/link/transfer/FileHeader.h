#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace tavrin::link {

// The encoded header's length bounds; the frame carries the length in 16 bits.
inline constexpr qsizetype kMinFileHeaderBytes = 1;
inline constexpr qsizetype kMaxFileHeaderBytes = 4096;

// The JSON object that announces one file: {"name", "size", "previewID"?, "final"?, "itemID"?}.
struct FileHeader {
    QString name; // the sender's name, not yet made safe
    std::int64_t size = 0;
    std::optional<QUuid> previewID; // the sender's live preview the file belongs to
    std::optional<bool> final;      // absent from peers without batches
    std::optional<QUuid> itemID;    // the item inside that preview

    // A header without "final" is a single file.
    bool isFinal() const { return final.value_or(true); }

    bool operator==(const FileHeader&) const = default;
};

// Nothing when the JSON would be longer than kMaxFileHeaderBytes.
std::optional<QByteArray> encodeFileHeader(const FileHeader& header);
// Nothing for a length outside the bounds, JSON that is no object, or a missing or mistyped field.
std::optional<FileHeader> decodeFileHeader(const QByteArray& json);

} // namespace tavrin::link
