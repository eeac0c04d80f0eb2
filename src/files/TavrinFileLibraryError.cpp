/*
 * Builds the failures that library operations throw, along with the text shown for each. The
 * public constructor and the factories end in one private constructor, which fixes kind, text and
 * code together. The text for a library error comes from the translated switch, while a failure
 * made from an errno takes the system's words.
 */
#include "TavrinFileLibraryError.h"

#include <QCoreApplication>
#include <utility>

namespace tavrin::files {

QString description(TavrinFileLibraryError error) {
    switch (error) {
    case TavrinFileLibraryError::UnsupportedFile:
        return QCoreApplication::translate("TavrinFileLibrary", "Tavrin couldn’t open this file.");
    case TavrinFileLibraryError::SourceUnavailable:
        return QCoreApplication::translate("TavrinFileLibrary",
                                           "This file is unavailable. Choose it again to restore access.");
    case TavrinFileLibraryError::ChangedBeforeDeletion:
        return QCoreApplication::translate("TavrinFileLibrary",
                                           "This file changed before it could be moved to the trash.");
    case TavrinFileLibraryError::Missing:
        return QCoreApplication::translate("TavrinFileLibrary",
                                           "This file is no longer there. It was moved or deleted outside Tavrin.");
    case TavrinFileLibraryError::CatalogInUse:
        return QCoreApplication::translate(
            "TavrinFileLibrary",
            "Another program is using the file list of this data folder. Try again when it has finished.");
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about an error that has no text.
    return {};
}

// what_ is built from the member because the parameter has been moved from by then, so
// description_ must stay declared before what_.
FileFailure::FileFailure(Kind kind, QString description, int code)
    : kind_(kind), description_(std::move(description)), code_(code), what_(description_.toStdString()) {}

// The qualified name is needed because the member description() hides the free function.
FileFailure::FileFailure(TavrinFileLibraryError error)
    : FileFailure(Kind::Library, files::description(error)) {
    libraryError_ = error;
}

FileFailure FileFailure::system(int code) {
    return FileFailure(Kind::System, qt_error_string(code), code);
}

// The code stays 0 here, so a caller comparing systemCode() with an errno finds no match.
FileFailure FileFailure::system(QString text) {
    return FileFailure(Kind::System, std::move(text));
}

FileFailure FileFailure::decoding(QString message, QString location) {
    FileFailure failure(Kind::Decoding, std::move(message));
    failure.location_ = std::move(location);
    return failure;
}

FileFailure FileFailure::coordinationCancelled() {
    return FileFailure(Kind::CoordinationCancelled,
                       QCoreApplication::translate("TavrinFileLibrary", "The file operation was cancelled."));
}

std::optional<TavrinFileLibraryError> FileFailure::libraryError() const {
    // libraryError_ holds UnsupportedFile by default, so without this check a System failure would
    // pass for that error.
    if (kind_ != Kind::Library) {
        return std::nullopt;
    }
    return libraryError_;
}

QString FileFailure::detail() const {
    return location_.isEmpty() ? description_ : QStringLiteral("%1 (%2)").arg(description_, location_);
}

} // namespace tavrin::files
