#include "MediaImport.h"

#include "IdentifierBox.h"
#include "ImportError.h"
#include "ScratchFolder.h"
#include "StoreAwaiters.h"
#include "platform/coding/UuidText.h"
#include "platform/photostore/ImageDecoder.h"
#include "platform/photostore/MovieReader.h"
#include "platform/uttype/UTType.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cerrno>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace tavrin::photos {
namespace {

using photostore::AccessLevel;
using photostore::AuthorizationStatus;
using photostore::PhotoError;
using photostore::ResourceType;

// A hard link to the received file, in a scratch folder of its own beside it (the same file system),
// removed with the folder on every way out; after a successful change the library has normally taken it
// already. Should the process die first, the folder is left for the next start's sweep.
class ImportLink {
public:
    ImportLink(const QString& target, const QString& extension)
        : folder_(QFileInfo(target).path()),
          path_(folder_.file(coding::uuidText(QUuid::createUuid()) + u'.' + extension)) {
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(path_).constData()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot link the received file");
        }
    }
    ImportLink(const ImportLink&) = delete;
    ImportLink& operator=(const ImportLink&) = delete;

    const QString& path() const { return path_; }

private:
    ScratchFolder folder_;
    QString path_;
};

std::optional<UTType> typeOfExtension(const QString& name, const UTType& conformingTo) {
    const QString extension = QFileInfo(name).suffix();
    return extension.isEmpty() ? std::nullopt : UTType::fromFilenameExtension(extension, conformingTo);
}

// The name's type when it is an image or movie type, without touching the file.
std::optional<UTType> mediaTypeOfName(const QString& name) {
    if (auto image = typeOfExtension(name, UTType::image())) {
        return image;
    }
    return typeOfExtension(name, UTType::movie());
}

// The image type found in the file's bytes (as the library's decoder reads them), else the name's.
std::optional<UTType> imageTypeOf(const QString& path, const QString& name) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto header = photostore::ImageDecoder::readHeader(file)) {
            if (auto type = UTType::fromIdentifier(header->typeIdentifier)) {
                return type;
            }
        }
    }
    return typeOfExtension(name, UTType::image());
}

bool hasVideoTrack(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && photostore::MovieReader::read(file).has_value();
}

// What the file is: its type, none when it is not a photo or a video that plays. Reads the file.
struct Probe {
    std::optional<UTType> type;
    bool isVideo = false;
};

Probe probe(const QString& path, const QString& name) {
    const std::optional<UTType> nameType = mediaTypeOfName(name);
    if (nameType && nameType->conforms(UTType::movie())) {
        return {hasVideoTrack(path) ? nameType : std::nullopt, true};
    }
    // A still image is typed by its bytes, not by its name.
    return {imageTypeOf(path, name), false};
}

void requireAccess(AuthorizationStatus status) {
    if (!photostore::grantsAccess(status)) {
        throw ImportFailure(ImportError::PermissionDenied);
    }
}

} // namespace

Task<QString> MediaImport::importTrialCube(photostore::PhotoStore& store, SerialExecutor& prober,
                                           QString artworkPath, QString temporaryFolder,
                                           CancellationToken token) {
    if (store.authorizationStatus(AccessLevel::ReadWrite) == AuthorizationStatus::NotDetermined) {
        auto prompt = requestAuthorization(store, AccessLevel::ReadWrite);
        co_await prompt; // the import's own checks decide
    }
    token.checkCancellation();
    const ScratchFolder folder(temporaryFolder);
    const QString name = QFileInfo(artworkPath).fileName();
    const QString copy = folder.file(name);
    auto copying = runOn(prober, [artworkPath, copy] { return QFile::copy(artworkPath, copy); });
    if (!co_await copying) {
        throw std::system_error(EIO, std::generic_category(), "cannot copy the artwork");
    }
    auto importing = importMediaIfNeeded(store, prober, copy, name, token);
    const std::optional<QString> identifier = co_await std::move(importing);
    if (!identifier) {
        throw ImportFailure(ImportError::UnsupportedFormat);
    }
    co_return *identifier;
}

Task<std::optional<QString>> MediaImport::importMediaIfNeeded(photostore::PhotoStore& store,
                                                              SerialExecutor& prober, QString path,
                                                              QString name, CancellationToken token) {
    auto probing = runOn(prober, [path, name] { return probe(path, name); });
    const Probe found = co_await probing;
    token.checkCancellation();
    const std::optional<UTType>& type = found.type;
    const bool isVideo = found.isVideo;
    if (!type) {
        co_return std::nullopt;
    }
    const std::optional<QString> extension = type->preferredFilenameExtension();
    if (!extension) {
        co_return std::nullopt;
    }

    const ImportLink importLink(path, *extension);

    requireAccess(store.authorizationStatus(AccessLevel::ReadWrite));
    if (store.authorizationStatus(AccessLevel::AddOnly) == AuthorizationStatus::NotDetermined) {
        auto prompt = requestAuthorization(store, AccessLevel::AddOnly);
        co_await prompt;
    }
    token.checkCancellation();
    requireAccess(store.authorizationStatus(AccessLevel::ReadWrite));
    requireAccess(store.authorizationStatus(AccessLevel::AddOnly));

    auto box = std::make_shared<IdentifierBox>();
    photostore::ResourceCreationOptions options;
    options.originalFilename = name;
    options.shouldMoveFile = true;
    options.contentType = type->identifier();
    const ResourceType resourceType = isVideo ? ResourceType::Video : ResourceType::Photo;
    auto change = performChanges(store, [box, options, resourceType,
                                         linkPath = importLink.path()](photostore::ChangeRequest& request) {
        box->set(request.createAssetFromFile(resourceType, linkPath, options).placeholder().localIdentifier);
    });
    const std::optional<PhotoError> error = co_await change;
    if (error == PhotoError::AccessUserDenied || error == PhotoError::AccessRestricted) {
        throw ImportFailure(ImportError::PermissionDenied);
    }
    if (error) {
        throw PhotoStoreFailure(*error);
    }
    std::optional<QString> identifier = box->get();
    if (!identifier || identifier->isEmpty()) {
        throw ImportFailure(ImportError::UnsupportedFormat);
    }
    co_return identifier;
}

} // namespace tavrin::photos
