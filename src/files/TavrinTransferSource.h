#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace tavrin::files {

// A file prepared for sending, readable for as long as the source lives: a document itself, or a copy
// of an outside file in its own staging folder, which goes with the last holder (on any thread).
class TavrinTransferSource {
public:
    TavrinTransferSource(QString path, std::optional<QString> cleanup)
        : path_(std::move(path)), cleanup_(std::move(cleanup)) {}
    TavrinTransferSource(const TavrinTransferSource&) = delete;
    TavrinTransferSource& operator=(const TavrinTransferSource&) = delete;
    ~TavrinTransferSource();

    const QString& path() const { return path_; }
    // The staging folder removed on release; none for documents.
    const std::optional<QString>& cleanup() const { return cleanup_; }

private:
    QString path_;
    std::optional<QString> cleanup_;
};

using TransferSourcePtr = std::shared_ptr<TavrinTransferSource>;

} // namespace tavrin::files
