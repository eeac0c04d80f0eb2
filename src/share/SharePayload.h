#pragma once

#include "SharedItem.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/SerialExecutor.h"

#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavrin::share {

class ShareWorkspace;

inline constexpr int kMaxSharedItems = 12;
inline constexpr qsizetype kMaxTextBytes = 2 * 1024 * 1024;
inline constexpr qsizetype kMaxLinkBytes = 8192;

// What one share brought: 1 to 12 files staged in a private workspace, which lives as long as some
// copy of the payload does.
struct SharePayload {
    struct Text {
        QString preview; // the first 140 characters
        bool operator==(const Text&) const = default;
    };
    struct Link {
        QString host;
        bool operator==(const Link&) const = default;
    };
    struct Image {
        bool operator==(const Image&) const = default;
    };
    struct Document {
        bool operator==(const Document&) const = default;
    };
    using Kind = std::variant<Text, Link, Image, Document>;

    struct File {
        QString path;
        QString title; // "Text", the link's host, or the file's final name
        Kind kind;
        std::optional<std::int64_t> byteCount;
    };

    std::vector<File> files;
    std::shared_ptr<ShareWorkspace> workspace;

    // Turns the items into files, in their order and one at a time, copying files on `worker`. Throws
    // ShareError (ItemCount before any folder is made), or CancellationError once `token` is cancelled,
    // also in the middle of a copy. On any error nothing staged is left.
    static Task<SharePayload> receive(std::vector<SharedItem> items, QString temporaryFolder, SerialExecutor& worker,
                                      CancellationToken token);

    // "Shared Text.txt" with the text in UTF-8; Unsupported when empty or over 2 MiB.
    static File textFile(const QString& text, const ShareWorkspace& workspace);
    // A link file named after the host (".webloc", an XML property list with the key "URL");
    // Unsupported unless http or https with a host, no user or password, at most 8192 bytes.
    static File linkFile(const QString& link, const ShareWorkspace& workspace);
};

} // namespace tavrin::share
