#pragma once

#include "platform/photostore/PhotoError.h"

#include <QString>
#include <exception>
#include <string>

namespace tavrin::photos {

// Why a photo or video could not be saved into the library.
enum class ImportError { PermissionDenied, UnsupportedFormat, PendingConfirmation };

// The user-visible text.
QString description(ImportError error);

// What a failing import throws.
class ImportFailure final : public std::exception {
public:
    explicit ImportFailure(ImportError error);

    ImportError error() const { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    ImportError error_;
    std::string what_;
};

// A photo store error passed on unchanged by an async operation.
class PhotoStoreFailure final : public std::exception {
public:
    explicit PhotoStoreFailure(photostore::PhotoError error);

    photostore::PhotoError error() const { return error_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    photostore::PhotoError error_;
    std::string what_;
};

} // namespace tavrin::photos
