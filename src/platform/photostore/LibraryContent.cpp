/*
 * Orders and indexes the records of a catalog snapshot, and decides what each client may see and
 * change in it. The rules are plain functions of a snapshot, a client and a query or edit, and
 * they touch no storage. An edit is meant to pass check before applied builds the next snapshot
 * from it, since applied itself does not ask about permission. Lookups by identifier go through an
 * index of positions, so arrange must run again whenever records are added or reordered.
 */
#include "LibraryContent.h"

#include <algorithm>

namespace tavrin::photostore {
namespace {

// Assets without a creation date come first, then older before newer. The sequence settles equal
// dates, which std::sort needs for a definite order because it does not keep equal elements in
// place.
bool comesBefore(const AssetRecord& left, const AssetRecord& right) {
    const auto& a = left.asset->creationDate;
    const auto& b = right.asset->creationDate;
    if (a.has_value() != b.has_value()) {
        return !a.has_value();
    }
    if (a && *a != *b) {
        return *a < *b;
    }
    return left.sequence < right.sequence;
}

// A status that grants no access and is not Restricted is reported as denied by the user.
std::optional<PhotoError> errorOf(AuthorizationStatus status) {
    if (grantsAccess(status)) {
        return std::nullopt;
    }
    return status == AuthorizationStatus::Restricted ? PhotoError::AccessRestricted
                                                     : PhotoError::AccessUserDenied;
}

std::optional<PhotoError> deletionError(const LibraryContent& content, Client client,
                                        const QString& identifier) {
    const AssetRecord* record = content.find(identifier);
    // An asset the client may not see gives the same error as one that does not exist, so the
    // answer does not reveal it. One already in Recently Deleted cannot be deleted again.
    if (record == nullptr || record->deletionDate || !rules::isVisible(content, client, *record)) {
        return PhotoError::IdentifierNotFound;
    }
    // Only applications are held to canDelete; the owner may delete regardless.
    if (client == Client::Application && !record->asset->canDelete) {
        return PhotoError::ChangeNotSupported;
    }
    return std::nullopt;
}

} // namespace

AuthorizationStatus LibraryContent::status(AccessLevel level) const {
    return level == AccessLevel::ReadWrite ? readWrite : addOnly;
}

// The pointer leads into the records and holds only until they are changed. Records added since
// the last arrange are not found.
const AssetRecord* LibraryContent::find(const QString& localIdentifier) const {
    const auto found = indexByIdentifier_.constFind(localIdentifier);
    return found == indexByIdentifier_.constEnd() ? nullptr : &records[*found];
}

// Looks through all records because they are sorted by date and not by sequence. Deleted ones
// count as well, and an empty library starts at 1.
qint64 LibraryContent::nextSequence() const {
    qint64 highest = 0;
    for (const auto& record : records) {
        highest = std::max(highest, record.sequence);
    }
    return highest + 1;
}

void LibraryContent::arrange() {
    // Sorting has to come first, since the index stores positions in the sorted list.
    std::sort(records.begin(), records.end(), comesBefore);
    indexByIdentifier_.clear();
    indexByIdentifier_.reserve(qsizetype(records.size()));
    for (std::size_t index = 0; index < records.size(); ++index) {
        indexByIdentifier_.insert(records[index].asset->localIdentifier, index);
    }
}

namespace rules {

// Does not look at the deletion date; callers that care test it themselves. Under limited access
// an application sees what applications created plus what was selected.
bool isVisible(const LibraryContent& content, Client client, const AssetRecord& record) {
    if (client == Client::Owner || content.readWrite == AuthorizationStatus::Authorized) {
        return true;
    }
    if (content.readWrite == AuthorizationStatus::Limited) {
        return record.createdByApplication ||
               content.limitedSelection.contains(record.asset->localIdentifier);
    }
    return false;
}

std::optional<PhotoError> readAccessError(const LibraryContent& content, Client client) {
    return client == Client::Owner ? std::nullopt : errorOf(content.readWrite);
}

std::optional<PhotoError> addAccessError(const LibraryContent& content, Client client) {
    // Either level lets an application add; restricted wins over denied when neither does.
    const auto readWrite = errorOf(content.readWrite);
    const auto addOnly = errorOf(content.addOnly);
    if (client == Client::Owner || !readWrite || !addOnly) {
        return std::nullopt;
    }
    // Reached only when both levels refuse. With read-write denied and add-only restricted the
    // second error is returned, which is the restricted one; the other way round it is the first.
    return readWrite == PhotoError::AccessRestricted ? readWrite : addOnly;
}

std::vector<AssetRef> evaluate(const LibraryContent& content, Client client, const FetchQuery& query) {
    std::vector<AssetRef> assets;
    // Missing access gives an empty list and not an error; a caller that needs the reason asks
    // readAccessError.
    if (readAccessError(content, client)) {
        return assets;
    }
    const auto* identifierQuery = std::get_if<IdentifierQuery>(&query);
    // A set makes each lookup quick. It also means that repeated identifiers yield an asset once
    // and that results follow library order, not the order asked for.
    const QSet<QString> wanted = identifierQuery ? QSet<QString>(identifierQuery->localIdentifiers.begin(),
                                                                 identifierQuery->localIdentifiers.end())
                                                 : QSet<QString>();
    const auto matches = [&](const AssetRecord& record) {
        if (const auto* options = std::get_if<FetchOptions>(&query)) {
            // An empty list of media types means no filter, so it matches each asset that is not
            // deleted.
            return !record.deletionDate && (options->mediaTypes.empty() ||
                                            std::find(options->mediaTypes.begin(), options->mediaTypes.end(),
                                                      record.asset->mediaType) != options->mediaTypes.end());
        }
        if (identifierQuery) {
            return !record.deletionDate && wanted.contains(record.asset->localIdentifier);
        }
        // The remaining kind of query asks for deleted assets, and those are given to the owner
        // alone.
        return client == Client::Owner && record.deletionDate.has_value();
    };
    for (const auto& record : content.records) {
        if (matches(record) && isVisible(content, client, record)) {
            assets.push_back(record.asset);
        }
    }
    return assets;
}

std::optional<PhotoError> check(const LibraryContent& content, Client client, const CatalogEdit& edit) {
    // The owner is not bound by authorization, so only the deletions themselves are checked.
    if (client == Client::Owner) {
        for (const auto& identifier : edit.deletions) {
            if (const auto error = deletionError(content, client, identifier)) {
                return error;
            }
        }
        return std::nullopt;
    }
    if (!edit.insertions.empty()) {
        if (const auto error = addAccessError(content, client)) {
            return error;
        }
    }
    if (!edit.deletions.isEmpty()) {
        // Deleting needs read-write access, and being allowed to add is not enough. Testing it
        // first gives the access error in place of IdentifierNotFound.
        if (const auto error = errorOf(content.readWrite)) {
            return error;
        }
        for (const auto& identifier : edit.deletions) {
            if (const auto error = deletionError(content, client, identifier)) {
                return error;
            }
        }
    }
    return std::nullopt;
}

// Works on a copy, so the given content and the results based on it stay as they are. The revision
// grows by exactly one, whatever the edit holds.
LibraryContent applied(const LibraryContent& content, const CatalogEdit& edit, const QDateTime& now) {
    LibraryContent next = content;
    ++next.revision;
    for (const auto& identifier : edit.deletions) {
        if (const AssetRecord* record = content.find(identifier)) {
            // The record is looked up in the old content, and its offset is used in the copy. Both
            // have the same order until the insertions below, so this must come before them.
            next.records[std::size_t(record - content.records.data())].deletionDate = now;
        }
    }
    next.records.insert(next.records.end(), edit.insertions.begin(), edit.insertions.end());
    bool accessChanged = false;
    if (edit.access) {
        auto& status = edit.access->first == AccessLevel::ReadWrite ? next.readWrite : next.addOnly;
        // Setting a status to the value it already has is no change and leaves the access revision
        // alone. A new status and a new selection in one edit raise it by one, not two.
        accessChanged = status != edit.access->second;
        status = edit.access->second;
    }
    if (edit.limitedSelection && *edit.limitedSelection != next.limitedSelection) {
        accessChanged = true;
        next.limitedSelection = *edit.limitedSelection;
    }
    if (accessChanged) {
        ++next.accessRevision;
    }
    // Must come last: the new records stand unsorted at the end and are not yet in the index.
    next.arrange();
    return next;
}

} // namespace rules

} // namespace tavrin::photostore
