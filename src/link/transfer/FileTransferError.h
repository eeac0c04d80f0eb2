#pragma once

#include <QString>
#include <exception>
#include <string>

namespace tavrin::link {

// Why a file send ended without the receiver's confirmation.
enum class FileTransferError { Disconnected, UpdateMac, UpdatePhone, Busy, ReadFailed, SaveFailed };

// The user-visible text.
QString description(FileTransferError error);

// What a failing send throws.
class FileTransferFailure final : public std::exception {
public:
    explicit FileTransferFailure(FileTransferError error);

    FileTransferError error() const { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    FileTransferError error_;
    std::string what_;
};

} // namespace tavrin::link
