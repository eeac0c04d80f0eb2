/*
 * Holds one store's current snapshot of the catalog and turns change requests into committed new
 * snapshots. A change goes through prepare, which runs the request block, checks it and inspects
 * the media without writing, and then through commit, which stores the files and writes the
 * records in a transaction. The snapshot may be out of date by then, so commit compares revisions
 * and applies the rules again. Snapshots are replaced and not edited, so results already handed
 * out keep their content. The catalog is held by reference and must outlive the actor.
 */
#include "LibraryActor.h"

#include "MediaProbe.h"
#include "PhotoStoreLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tavrin::photostore {
namespace {

// Dates are stored to the millisecond; cutting them here keeps every store's snapshots equal.
QDateTime now() {
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
}

// Gives an open device for either kind of source. Null means the path is not a regular file or
// cannot be opened, which prepareCreation reports as MissingResource.
std::unique_ptr<QIODevice> openSource(const ResourceSource& source) {
    if (const auto* data = std::get_if<QByteArray>(&source.from)) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(*data);
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    const QString& path = std::get<QString>(source.from);
    if (!QFileInfo(path).isFile()) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    return file;
}

} // namespace

LibraryActor::LibraryActor(Catalog& catalog, std::shared_ptr<const LibraryContent> content, Client client,
                           std::function<void()> beforeCommit)
    : catalog_(catalog), content_(std::move(content)), client_(client),
      beforeCommit_(std::move(beforeCommit)) {}

// Answers from the snapshot held now, without asking the catalog. The access revision goes into
// the result to mark which access state it was made under.
FetchResultRef LibraryActor::fetch(const FetchQuery& query) const {
    return std::make_shared<const FetchResult>(query, rules::evaluate(*content_, client_, query),
                                               content_->accessRevision);
}

// Appends one record and its media source to the change, or returns an error. Nothing is copied
// here: the source is opened only to inspect it and take its size.
std::optional<PhotoError> LibraryActor::prepareCreation(const AssetCreationRequest& creation,
                                                        Prepared& change) const {
    if (creation.setsOwnerProperties() && client_ != Client::Owner) {
        return PhotoError::ChangeNotSupported;
    }
    const auto device = openSource(creation.source());
    if (!device) {
        return PhotoError::MissingResource;
    }
    const auto inspected = MediaProbe::inspect(creation.resourceType(), *device);
    if (const auto* error = std::get_if<PhotoError>(&inspected)) {
        return *error;
    }
    const auto& facts = std::get<MediaFacts>(inspected);
    // The same random key goes into the asset's resource and into the list of files to store, and
    // it is what ties the record to its file.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString& identifier = creation.placeholder().localIdentifier;
    const QDateTime time = now();

    auto asset = std::make_shared<Asset>();
    asset->localIdentifier = identifier;
    asset->mediaType = facts.mediaType;
    // One time is used throughout, so a new asset without a creation date of its own has equal
    // creation, modification and added dates.
    asset->creationDate = creation.creationDate().value_or(time);
    asset->modificationDate = time;
    asset->addedDate = time;
    asset->pixelSize = facts.pixelSize;
    asset->sourceType = creation.sourceType();
    asset->canDelete = creation.canDelete();
    const auto& options = creation.options();
    asset->resources.push_back(
        {.assetLocalIdentifier = identifier,
         .type = creation.resourceType(),
         .originalFilename = options.originalFilename,
         .typeIdentifier = options.contentType.isEmpty() ? facts.typeIdentifier : options.contentType,
         .size = device->size(),
         .storageKey = key});
    // The sequence stays 0 for now, because the right number is known only inside commit's
    // transaction.
    change.edit.insertions.push_back(
        {.asset = std::move(asset), .createdByApplication = client_ == Client::Application});
    change.resources.emplace_back(key, creation.source());
    return std::nullopt;
}

std::variant<LibraryActor::Prepared, PhotoError>
LibraryActor::prepare(const std::function<void(ChangeRequest&)>& block) const {
    ChangeRequest request;
    block(request);
    Prepared change;
    change.edit.deletions = request.deletions();
    // Access first: without it no media is read.
    if (!request.creations().empty()) {
        if (const auto error = rules::addAccessError(*content_, client_)) {
            return *error;
        }
    }
    // The edit holds only deletions at this point, since insertions are made further down. Adding
    // has therefore been checked separately above.
    if (const auto error = rules::check(*content_, client_, change.edit)) {
        return *error;
    }
    for (const auto& creation : request.creations()) {
        if (const auto error = prepareCreation(creation, change)) {
            return *error;
        }
    }
    for (const auto& identifier : std::as_const(change.edit.deletions)) {
        // The check above has found a record for each of these identifiers, so find cannot return
        // null here.
        change.deletedAssets.push_back(content_->find(identifier)->asset);
    }
    return change;
}

// Takes the change by value because it fills in the sequences of its records. The snapshot held by
// the actor is replaced only after the catalog has committed, so an error leaves it as it was.
std::variant<LibraryActor::Committed, PhotoError> LibraryActor::commit(Prepared change) {
    const auto fail = [this](PhotoError error) {
        catalog_.rollback();
        return error;
    };
    // Copied and made durable before the write lock: the locked part is the records alone.
    for (const auto& [key, source] : change.resources) {
        if (const auto error = catalog_.storeResource(key, source)) {
            return fail(*error);
        }
    }
    if (const auto error = catalog_.begin()) {
        return fail(*error);
    }
    // Another store may have committed since our content was read.
    auto current = content_;
    const auto revision = catalog_.revision();
    if (!revision) {
        return fail(PhotoError::Storage);
    }
    // Our snapshot serves as the base when the revisions agree, which spares a full read of the
    // catalog.
    if (*revision != current->revision) {
        auto fresh = catalog_.read();
        if (!fresh) {
            return fail(PhotoError::Storage);
        }
        current = std::make_shared<const LibraryContent>(std::move(*fresh));
    }
    // What prepare allowed may no longer hold: if another store has deleted the same asset since,
    // this ends in IdentifierNotFound.
    if (const auto error = rules::check(*current, client_, change.edit)) {
        return fail(*error);
    }
    // Numbered from the content read under the transaction, so numbers taken by another store are
    // not used twice. With 41 as the highest so far, two new assets get 42 and 43.
    qint64 sequence = current->nextSequence();
    for (auto& record : change.edit.insertions) {
        record.sequence = sequence++;
    }
    auto after = std::make_shared<const LibraryContent>(rules::applied(*current, change.edit, now()));
    if (const auto error = catalog_.write(change.edit, *after)) {
        return fail(*error);
    }
    // An optional hook that runs with the records written but not yet committed.
    if (beforeCommit_) {
        beforeCommit_();
    }
    if (const auto error = catalog_.commit()) {
        return *error;
    }
    for (const auto& [key, source] : change.resources) {
        // The original is removed only after the commit, so a change that fails earlier does not
        // cost the user the file. A failure here is only logged, as the change already stands.
        // Such a source must hold a path, or std::get throws.
        if (source.moveFile && !QFile::remove(std::get<QString>(source.from))) {
            photoStoreLog().warning("A moved file stayed at its place after the commit");
        }
    }
    // Pairs the new content with the snapshot this actor held and not with the fresh one, so the
    // difference also covers commits by other stores picked up on the way.
    Committed committed{content_, after};
    content_ = std::move(after);
    return committed;
}

// None also stands for a catalog that could not be read. The old snapshot is then kept, so a later
// call sees the difference in revision again and retries.
std::optional<LibraryActor::Committed> LibraryActor::reload() {
    const auto revision = catalog_.revision();
    if (!revision || *revision == content_->revision) {
        return std::nullopt;
    }
    auto fresh = catalog_.read();
    if (!fresh) {
        return std::nullopt;
    }
    Committed committed{content_, std::make_shared<const LibraryContent>(std::move(*fresh))};
    content_ = committed.after;
    return committed;
}

} // namespace tavrin::photostore
