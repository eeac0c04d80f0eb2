#include "files/FileLibraryStore.h"
#include "files/FileServices.h"
#include "files/TavrinFileLibraryError.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::files;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A received file published under the name its sender gave (the input, as UTF-8), twice: each lands in
// Documents itself, never over another file or outside it, with the bytes received.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const QString name = QString::fromUtf8(input.rest());
    QTemporaryDir container;
    const QString root = container.path();
    const FileLibraryStore::Locations locations{root + QStringLiteral("/Documents"),
                                                root + QStringLiteral("/Library/TavrinFileReferences.plist"),
                                                root + QStringLiteral("/tmp/TavrinVaskTransfers"), root};
    QDir(root).mkpath(QStringLiteral("Documents"));
    QDir(root).mkpath(QStringLiteral("Library"));
    QDir(root).mkpath(QStringLiteral("tmp"));
    FileLibraryStore store(locations, FileServices::standard(root));
    const QString documents = QFileInfo(locations.documents).canonicalFilePath();
    OperationCancellation cancellation;
    QStringList published;
    for (const QByteArray& bytes : {QByteArray("first"), QByteArray("second")}) {
        const QString received = root + QStringLiteral("/tmp/incoming");
        TAVRIN_FUZZ_CHECK(write(received, bytes));
        try {
            const QString path = store.publishIncoming(received, name, cancellation);
            const QFileInfo placed(path);
            TAVRIN_FUZZ_CHECK(placed.isFile() && !placed.isSymLink());
            TAVRIN_FUZZ_CHECK(QFileInfo(placed.absolutePath()).canonicalFilePath() == documents);
            TAVRIN_FUZZ_CHECK(!published.contains(path));
            TAVRIN_FUZZ_CHECK(readAll(path) == bytes);
            published.append(path);
        } catch (const FileFailure&) {
            // A name the file system refuses even in its safe form is a failure the link reports.
        }
    }
    for (const QString& path : published) {
        TAVRIN_FUZZ_CHECK(QFileInfo::exists(path));
    }
    // Nothing lands beside Documents: the container holds its three folders alone.
    TAVRIN_FUZZ_CHECK(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() == 3);
    return 0;
}
