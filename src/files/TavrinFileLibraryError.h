#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace tavrin::files {

// The library's own failures; each description is the text shown to the user.
enum class TavrinFileLibraryError {
    UnsupportedFile,       // not a regular file, a link, not a local file, or a document outside Documents
    SourceUnavailable,     // a reference or picked file that cannot be reached
    ChangedBeforeDeletion, // the file on disk is no longer the one the user chose to burn
    Missing,               // a document that was moved or deleted after it was listed
    CatalogInUse,          // another program held the catalog's lock for longer than the library waits
};

QString description(TavrinFileLibraryError error);

// What the library's operations throw, apart from CancellationError.
class FileFailure final : public std::exception {
public:
    enum class Kind {
        Library,               // one of TavrinFileLibraryError
        System,                // a file-system call failed
        Decoding,              // a catalog file is not in the expected form
        CoordinationCancelled, // a file coordinator gave up because it was cancelled
    };

    FileFailure(TavrinFileLibraryError error);
    // `code` is an errno value; the description is the system's text for it.
    static FileFailure system(int code);
    // A failure the system described itself.
    static FileFailure system(QString text);
    // `message` is the user-visible text; `location` says where in the file (for logs).
    static FileFailure decoding(QString message, QString location = {});
    static FileFailure coordinationCancelled();

    Kind kind() const { return kind_; }
    std::optional<TavrinFileLibraryError> libraryError() const;
    bool is(TavrinFileLibraryError error) const { return libraryError() == error; }
    // The errno of a System failure, 0 when none is known.
    int systemCode() const { return code_; }
    QString description() const { return description_; }
    // The description and, for decoding failures, where they happened; for logs.
    QString detail() const;

    const char* what() const noexcept override { return what_.c_str(); }

private:
    FileFailure(Kind kind, QString description, int code = 0);

    Kind kind_;
    TavrinFileLibraryError libraryError_ = TavrinFileLibraryError::UnsupportedFile;
    QString description_;
    QString location_;
    int code_ = 0;
    std::string what_;
};

} // namespace tavrin::files
