#pragma once

#include "KeychainItem.h"
#include "KeychainStatus.h"

#include <QString>
#include <functional>
#include <vector>

namespace tavrin {

// The items of one access group, in one file of the keychain folder. Reads hold a shared lock, changes an
// exclusive one from reading the file to renaming its replacement into place.
class KeychainFile {
public:
    struct Contents {
        KeychainStatus status = KeychainStatus::Success;
        std::vector<KeychainItem> items;
    };
    // Adding creates a missing file and sets an unreadable one aside to start afresh; editing leaves both
    // alone and finds nothing in a missing file.
    enum class Intent { Add, Edit };
    // Edits the items in place. Success writes them back; any other status leaves the file as it was.
    using Change = std::function<KeychainStatus(std::vector<KeychainItem>& items)>;

    KeychainFile(const QString& folder, QString group);

    // The group's items; none when the file does not exist yet.
    Contents read() const;
    KeychainStatus change(Intent intent, const Change& change) const;

    // One path component for any group name, distinct for distinct names (percent-encoding), so a group from
    // configuration can never name a path outside the folder.
    static QString fileName(const QString& group);

private:
    QString folder_;
    QString group_;
    QString path_;
};

} // namespace tavrin
