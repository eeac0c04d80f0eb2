/*
 * Maps each reason a file send can fail to its user-visible text, and builds the exception that
 * carries both the reason and that text.
 */
#include "link/transfer/FileTransferError.h"

namespace tavrin::link {

QString description(FileTransferError error) {
    switch (error) {
    case FileTransferError::Disconnected:
        return QStringLiteral("Connect both devices and try again.");
    case FileTransferError::UpdateMac:
        return QStringLiteral("Update Tavrin on your Mac to send files.");
    case FileTransferError::UpdatePhone:
        return QStringLiteral("Update Tavrin on your iPhone to receive files.");
    case FileTransferError::Busy:
        return QStringLiteral("Wait for the current transfer to finish.");
    case FileTransferError::ReadFailed:
        return QStringLiteral("Tavrin couldn’t read the file.");
    case FileTransferError::SaveFailed:
        return QStringLiteral("The receiving device couldn’t save the file.");
    }
    // Only a value outside the enumerators gets here, and it yields a null string.
    return {};
}

// The text is converted to UTF-8 once, since what() hands out a pointer into the stored string.
FileTransferFailure::FileTransferFailure(FileTransferError error)
    : error_(error), what_(description(error).toStdString()) {}

} // namespace tavrin::link
