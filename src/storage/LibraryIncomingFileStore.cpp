/*
 * Hands received files to the photo or file library and translates those libraries' errors into
 * the ones the link understands. Each method awaits the library's task inside its own try block,
 * so that failures raised while the task runs reach the handlers. Failures without a translation
 * of their own become a plain import refusal for media, and pass through unchanged for files.
 */
#include "LibraryIncomingFileStore.h"

#include "files/TavrinFileLibraryError.h"
#include "photos/ImportError.h"
#include "photos/MediaImport.h"

#include <exception>
#include <system_error>

namespace tavrin::storage {

Task<std::optional<QString>> LibraryIncomingFileStore::importMedia(QString path, QString name,
                                                                   CancellationToken token) {
    try {
        auto importing = photos::MediaImport::importMediaIfNeeded(photos_, prober_, std::move(path),
                                                                  std::move(name), std::move(token));
        co_return co_await std::move(importing);
    } catch (const CancellationError&) {
        // Passed on as it is, so that a cancelled import is not reported as a refusal by the photo
        // library.
        throw;
    } catch (const photos::ImportFailure& failure) {
        throw link::PhotoImportFailure(failure.error() == photos::ImportError::PermissionDenied);
    } catch (const std::exception&) {
        // The library's own errors, and a link next to the file that could not be made.
        throw link::PhotoImportFailure(false);
    }
}

Task<QString> LibraryIncomingFileStore::publishToLibrary(QString path, QString name,
                                                         CancellationToken token) {
    try {
        auto publishing = files_.publishIncoming(std::move(path), std::move(name), std::move(token));
        co_return co_await std::move(publishing);
    } catch (const files::FileFailure& failure) {
        // Told apart from other failures so that the link can recognize a library that is in use.
        if (failure.is(files::TavrinFileLibraryError::CatalogInUse)) {
            throw link::LibraryInUse();
        }
        // A system failure with code 0 has no errno to pass on, so it is rethrown below like the
        // rest.
        if (failure.kind() == files::FileFailure::Kind::System && failure.systemCode() != 0) {
            // The link tells the user why the disk refused the file.
            throw std::system_error(failure.systemCode(), std::generic_category(), failure.what());
        }
        throw;
    }
}

} // namespace tavrin::storage
