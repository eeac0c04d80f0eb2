/*
 * Reads and rewrites one group's items as a JSON file shared between processes. A change locks the
 * current file, loads and decodes it, lets the callback edit the items, then writes a temporary
 * file and renames it over the old one, all under the same exclusive lock. Because the rename puts
 * a new file under the name, a writer that waited for the lock must check that it locked the file
 * now at the path. Reads need no such check, since the file they opened is never overwritten in
 * place.
 */
#include "KeychainFile.h"

#include "platform/runtime/Descriptors.h"
#include "platform/runtime/Log.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tavrin {
namespace {

const Logger& keychainLog() {
    static const Logger log("local.tavrin-vask", "Keychain");
    return log;
}

// The file is shared with another process; anything larger is not ours. Reads stop just past it.
constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

std::string lastError() {
    return std::generic_category().message(errno);
}

bool lock(int fd, int operation) {
    // flock waits until the lock is free, and a signal can interrupt that wait; only EINTR is
    // retried. Closing the descriptor releases the lock.
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

std::optional<QByteArray> readAll(int fd) {
    struct stat info {};
    // Only regular files are read, so a folder or pipe at this path counts as a read failure.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return std::nullopt;
        }
        // The size is tested before appending, so the result can exceed the limit by up to one
        // buffer: at most 4194304 + 16384 bytes. That excess is how decode recognises a file that
        // is too large.
        if (count == 0 || bytes.size() > maximumFileSize) {
            return bytes;
        }
        bytes.append(buffer, count);
    }
}

// Creates the folder 0700, or tightens an existing one.
bool makePrivateFolder(const QString& folder) {
    const QByteArray path = native(folder);
    // mkdir makes one level only, so a missing parent fails here. An existing entry is accepted
    // for now and checked below.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    // lstat does not follow links, so a symbolic link in place of the folder is refused even when
    // it points to a folder.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    return (info.st_mode & 0777) == 0700 || ::chmod(path.constData(), 0700) == 0;
}

// Opens the file for a change and locks it exclusively; on failure errno tells why. A writer that replaced
// the file while we waited for the lock leaves us holding the old, unlinked one, so we retry until the locked
// file is the current one.
FileDescriptor openForChange(const QByteArray& path, int creation) {
    for (;;) {
        // With creation 0 a missing file fails with ENOENT, which change() reports as nothing
        // found for an edit. O_NOFOLLOW makes a symbolic link at the path fail too.
        FileDescriptor fd(::open(path.constData(), O_RDWR | creation | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            return fd;
        }
        if (!lock(fd.get(), LOCK_EX)) {
            return FileDescriptor();
        }
        struct stat locked {};
        struct stat current {};
        if (::fstat(fd.get(), &locked) != 0) {
            return FileDescriptor();
        }
        // Inode numbers are unique only within one device, so both must match. On a mismatch fd
        // closes at the end of this pass, which drops the lock on the old file before the next
        // open.
        if (::lstat(path.constData(), &current) == 0 && current.st_dev == locked.st_dev &&
            current.st_ino == locked.st_ino) {
            return fd;
        }
    }
}

// Writes `bytes` beside `path` and renames them over it, so readers see the old file or the new one.
bool replace(const QByteArray& path, const QByteArray& bytes) {
    // The temporary file sits in the same folder because rename is atomic only within one file
    // system. mkostemp fills in the X's in place, so this array then holds the real name.
    QByteArray temporary = path + ".tmp-XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
    if (!fd.valid()) {
        return false;
    }
    // The order matters: the bytes are synced before the rename, so after a crash the name should
    // not point to contents that never reached the disk.
    if (!writeAll(fd.get(), bytes.constData(), static_cast<std::size_t>(bytes.size())) ||
        ::fsync(fd.get()) != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

// These names are stored in the files. Changing one makes existing files that use it fail to
// decode.
QString accessibilityName(KeychainAccessibility accessible) {
    switch (accessible) {
    case KeychainAccessibility::WhenUnlocked:
        return QStringLiteral("whenUnlocked");
    case KeychainAccessibility::WhenUnlockedThisDeviceOnly:
        return QStringLiteral("whenUnlockedThisDeviceOnly");
    }
    return {};
}

std::optional<KeychainAccessibility> accessibilityNamed(const QString& name) {
    // A new enumerator must be listed here as well as in accessibilityName, or files holding it
    // can be written but not read back.
    for (const auto accessible :
         {KeychainAccessibility::WhenUnlocked, KeychainAccessibility::WhenUnlockedThisDeviceOnly}) {
        if (name == accessibilityName(accessible)) {
            return accessible;
        }
    }
    return std::nullopt;
}

// {"items": [{"service": "…", "account": "…", "accessible": "whenUnlocked", "data": "<base64>"}]}
// The group is the file's, so it is not repeated per item.
QByteArray encode(const std::vector<KeychainItem>& items) {
    QJsonArray array;
    for (const auto& item : items) {
        // The data can be any bytes, while JSON strings hold text, hence Base64.
        array.append(QJsonObject{
            {QStringLiteral("service"), item.service},
            {QStringLiteral("account"), item.account},
            {QStringLiteral("accessible"), accessibilityName(item.accessible)},
            {QStringLiteral("data"), QString::fromLatin1(item.data.toBase64())},
            {QStringLiteral("modified"), item.modificationDate},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson(QJsonDocument::Compact);
}

std::optional<KeychainItem> decodeItem(const QJsonValue& value, const QString& group) {
    const QJsonObject object = value.toObject();
    const QJsonValue service = object.value(QStringLiteral("service"));
    const QJsonValue account = object.value(QStringLiteral("account"));
    const auto accessible = accessibilityNamed(object.value(QStringLiteral("accessible")).toString());
    const QJsonValue data = object.value(QStringLiteral("data"));
    // toObject gives an empty object for any other value, and missing keys are not strings, so
    // this one test covers wrong types and absent fields alike. An unknown accessibility name is
    // refused too.
    if (!value.isObject() || !service.isString() || !account.isString() || !accessible || !data.isString()) {
        return std::nullopt;
    }
    auto decoded =
        QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    // Files written before items carried dates read as the earliest date.
    const double modified = object.value(QStringLiteral("modified")).toDouble(0);
    return KeychainItem{service.toString(), account.toString(), group, *accessible, std::move(*decoded), modified};
}

std::optional<std::vector<KeychainItem>> decode(const QByteArray& bytes, const QString& group) {
    // A file that was created for a change that never completed.
    if (bytes.isEmpty()) {
        return std::vector<KeychainItem>();
    }
    if (bytes.size() > maximumFileSize) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(bytes, &error);
    const QJsonValue array = document.object().value(QStringLiteral("items"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !array.isArray()) {
        return std::nullopt;
    }
    std::vector<KeychainItem> items;
    for (const auto& value : array.toArray()) {
        auto item = decodeItem(value, group);
        // One bad item rejects the whole file. Skipping it would let the next change write the
        // list back without it and lose it for good.
        if (!item) {
            return std::nullopt;
        }
        items.push_back(std::move(*item));
    }
    return items;
}

// Keeps two failures apart: InputOutput when the bytes could not be read, Decode when they were
// read but make no sense. Only Decode lets an add set the file aside.
KeychainFile::Contents load(int fd, const QString& group, const QString& path) {
    const auto bytes = readAll(fd);
    if (!bytes) {
        keychainLog().error("Keychain file {} could not be read", path);
        return {KeychainStatus::InputOutput, {}};
    }
    auto items = decode(*bytes, group);
    if (!items) {
        keychainLog().error("Keychain file {} is not a keychain file", path);
        return {KeychainStatus::Decode, {}};
    }
    return {KeychainStatus::Success, std::move(*items)};
}

} // namespace

// path_ is built from the member group_, as the parameter has been moved from by then. This relies
// on group_ being declared before path_.
KeychainFile::KeychainFile(const QString& folder, QString group)
    : folder_(folder), group_(std::move(group)), path_(folder + QLatin1Char('/') + fileName(group_)) {}

QString KeychainFile::fileName(const QString& group) {
    // A group "a/b" becomes "a%2Fb.keychain". Dots are not encoded, but the suffix turns ".." into
    // the ordinary name "...keychain".
    return QString::fromLatin1(group.toUtf8().toPercentEncoding()) + QStringLiteral(".keychain");
}

KeychainFile::Contents KeychainFile::read() const {
    FileDescriptor fd(::open(native(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid() && errno == ENOENT) {
        // The default Contents is Success with no items, so a group never written to reads as
        // empty, not as an error.
        return {};
    }
    if (!fd.valid() || !lock(fd.get(), LOCK_SH)) {
        keychainLog().error("Keychain file {} could not be opened: {}", path_, lastError());
        return {KeychainStatus::InputOutput, {}};
    }
    return load(fd.get(), group_, path_);
}

KeychainStatus KeychainFile::change(Intent intent, const Change& change) const {
    const QByteArray path = native(path_);
    // Only an add prepares the folder; an edit has nothing to change if the folder is missing.
    if (intent == Intent::Add && !makePrivateFolder(folder_)) {
        keychainLog().error("Keychain folder {} could not be made private: {}", folder_, lastError());
        return KeychainStatus::InputOutput;
    }
    // Held until this method returns, so the lock covers everything from loading to renaming.
    // Releasing it earlier would let another writer's change be overwritten.
    const FileDescriptor fd = openForChange(path, intent == Intent::Add ? O_CREAT : 0);
    if (!fd.valid() && errno == ENOENT && intent == Intent::Edit) {
        return KeychainStatus::ItemNotFound;
    }
    if (!fd.valid()) {
        keychainLog().error("Keychain file {} could not be locked: {}", path_, lastError());
        return KeychainStatus::InputOutput;
    }
    Contents contents = load(fd.get(), group_, path_);
    // An edit skips this branch and returns Decode below, leaving the file alone. A read error is
    // not set aside even for an add, since the contents may be intact.
    if (contents.status == KeychainStatus::Decode && intent == Intent::Add) {
        // A hard link keeps the old bytes while the name still points at the locked file until the
        // replacement lands, so no other writer can slip a fresh file in between.
        const QString aside =
            path_ + QStringLiteral(".corrupt-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
        if (::link(path.constData(), native(aside).constData()) != 0) {
            keychainLog().error("Keychain file {} could not be kept aside: {}", path_, lastError());
            return KeychainStatus::InputOutput;
        }
        keychainLog().warning("Kept the unreadable keychain file as {}; group {} starts empty", aside,
                              group_);
        // Resets the status to Success as well as the items, so the add carries on with an empty
        // group.
        contents = {};
    }
    if (contents.status != KeychainStatus::Success) {
        return contents.status;
    }
    // Calls the callback, not this method. It edits the copy in memory, so on any status but
    // Success its edits are simply dropped.
    const KeychainStatus status = change(contents.items);
    if (status != KeychainStatus::Success) {
        return status;
    }
    if (!replace(path, encode(contents.items))) {
        keychainLog().error("Keychain file {} could not be written: {}", path_, lastError());
        return KeychainStatus::InputOutput;
    }
    // The new file is already in place here, so the change counts as made whatever comes of this
    // step.
    syncFolder(folder_);
    return KeychainStatus::Success;
}

} // namespace tavrin
