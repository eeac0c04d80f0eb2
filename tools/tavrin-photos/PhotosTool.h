#pragma once

#include "PhotosCommand.h"
#include "platform/photostore/PhotoStore.h"

#include <QTextStream>

namespace tavrin::photos_tool {

// Carries out one command on a library opened as its owner; returns the exit code (0, or 1 when
// something failed). Runs the event loop while the store works.
class PhotosTool {
public:
    PhotosTool(photostore::PhotoStore& store, QTextStream& out, QTextStream& err)
        : store_(store), out_(out), err_(err) {}

    int run(const PhotosCommand& command);

private:
    int showAccess(photostore::AccessLevel level);
    int setAccess(const PhotosCommand& command);
    int add(const QStringList& files);
    int remove(const QStringList& identifiers);
    int list(const photostore::FetchResultRef& result);
    // 0, or 1 after printing the error.
    int report(std::optional<photostore::PhotoError> error, const QString& what);

    photostore::PhotoStore& store_;
    QTextStream& out_;
    QTextStream& err_;
};

} // namespace tavrin::photos_tool
