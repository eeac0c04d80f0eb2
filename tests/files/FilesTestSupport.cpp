/*
 * Builds the library under test on a container folder of its own and replaces the file
 * coordinators, access scope and clock with ones the tests control. The library is created on the
 * first call to library() and replaced by reopen(), while the container, controls and files on
 * disk carry over. Coordinators read their behaviour from one shared CoordinatorControl, so a test
 * can change it while a library is open. XDG_DATA_HOME is redirected for the life of a fixture and
 * put back at its end.
 */
#include "FilesTestSupport.h"

#include "files/FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tavrin::files::test {

// Two locks are in play: the control's mutex guards the settings shared by its coordinators, and
// the coordinator's own mutex guards its cancelled flag. It holds a reference to the control,
// which must therefore outlive it.
class CoordinatorControl::Coordinator final : public FileCoordinator {
public:
    explicit Coordinator(CoordinatorControl& control) : control_(control) {}

    std::optional<FileFailure>
    coordinateReading(const QString& path, ReadingOptions,
                      const std::function<void(const QString&)>& accessor) override {
        Behaviour behaviour;
        std::optional<FileFailure> failure;
        {
            // The settings are copied out so that the lock is free while the accessor runs or the
            // read blocks; otherwise set() would have to wait for them.
            std::lock_guard lock(control_.mutex_);
            behaviour = control_.behaviour_;
            failure = control_.failure_;
        }
        switch (behaviour) {
        case Behaviour::Run:
            accessor(path);
            return std::nullopt;
        case Behaviour::BlockUntilCancelled: {
            std::unique_lock lock(mutex_);
            // The count rises while mutex_ is held, and the wait releases that mutex only once it
            // is in place. A test that sees the count and then cancels cannot slip in between.
            ++control_.waiting_;
            // The condition also covers a cancel() that came before the read, and wake-ups without
            // a cause.
            cancelledChanged_.wait(lock, [this] { return cancelled_; });
            --control_.waiting_;
            return FileFailure::coordinationCancelled();
        }
        case Behaviour::Fail:
            return failure;
        // Reports no failure although the accessor was not called, a case that callers must tell
        // apart from a completed read.
        case Behaviour::NeverRun:
            return std::nullopt;
        }
        return std::nullopt;
    }

    void cancel() override {
        std::lock_guard lock(mutex_);
        // The flag is not reset, so a later blocking read on the same coordinator returns at once
        // as cancelled.
        cancelled_ = true;
        cancelledChanged_.notify_all();
    }

private:
    CoordinatorControl& control_;
    std::mutex mutex_;
    std::condition_variable cancelledChanged_;
    bool cancelled_ = false;
};

void CoordinatorControl::set(Behaviour behaviour, std::optional<FileFailure> failure) {
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
    failure_ = std::move(failure);
}

FileCoordinatorFactory CoordinatorControl::factory() {
    // Each call makes a new coordinator, so cancelling one leaves the others running. The factory
    // captures this control and must not be used after it is gone.
    return [this] { return std::make_unique<Coordinator>(*this); };
}

bool CountingScope::start(const QString&) {
    if (!grants) {
        return false;
    }
    ++starts;
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves this function alone; the calling test goes on unless it checks for
    // fatal failures.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // ASSERT needs a function that returns void, so a failed open is recorded here and an empty
    // array is returned.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

bool exists(const QString& path) {
    // QFileInfo::exists() follows links and is false for a link whose target is gone, so links are
    // checked separately.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

LibraryFixture::LibraryFixture()
    : container_(AppContainer::open(folder_.file(QStringLiteral("container")))),
      savedDataHome_(qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME"))
                                                                : std::nullopt) {
    QDir().mkpath(outsidePath());
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder_.file(QStringLiteral("xdg"))));
}

LibraryFixture::~LibraryFixture() {
    // The library goes first, so it does not outlive the redirected environment it was built in.
    library_.reset();
    if (savedDataHome_) {
        qputenv("XDG_DATA_HOME", *savedDataHome_);
    } else {
        qunsetenv("XDG_DATA_HOME");
    }
}

TavrinFileLibrary& LibraryFixture::library() {
    return library_ ? *library_ : reopen();
}

TavrinFileLibrary& LibraryFixture::reopen() {
    // The old library is destroyed before the new one is built, so two of them do not work on the
    // same files at once.
    library_.reset();
    FileServices services = FileServices::standard(container_->root());
    services.scope = scope_;
    services.coordinators = coordinators_->factory();
    services.clock = clock_;
    // Without a trash set by the test, the standard one stays in place.
    if (trash_) {
        services.trash = trash_;
    }
    library_ = std::make_unique<TavrinFileLibrary>(FileLibraryStore::Locations::of(*container_), services);
    return *library_;
}

QString LibraryFixture::document(const QString& name, const QByteArray& bytes) {
    const QString path = documentsPath() + u'/' + name;
    writeFile(path, bytes);
    return path;
}

QString LibraryFixture::outside(const QString& name, const QByteArray& bytes) {
    const QString path = outsidePath() + u'/' + name;
    writeFile(path, bytes);
    return path;
}

QString LibraryFixture::referencesFile() const {
    return FileLibraryStore::Locations::of(*container_).referenceStore;
}

QString LibraryFixture::orderFile() const {
    // The path is spelled out here and not taken from Locations, so the tests also hold the
    // library to this name on disk.
    return container_->library() + QStringLiteral("/Application Support/TavrinFileReferences.order.plist");
}

QStringList LibraryFixture::orderRows() const {
    QStringList rows;
    // Decodes the saved file and not the library's memory, so the rows show what a reopened
    // library would read.
    for (const CatalogRow& row : decodeOrder(readFile(orderFile()))) {
        rows.append(row.isDocument() ? QStringLiteral("document:") + row.documentName()
                                     : QStringLiteral("reference:") +
                                           row.referenceId().toString(QUuid::WithoutBraces).toUpper());
    }
    return rows;
}

TavrinFileEntry LibraryFixture::registerPath(const QString& path) {
    return wait(library().registerFile(QUrl::fromLocalFile(path)));
}

QStringList namesOf(const std::vector<TavrinFileEntry>& entries) {
    QStringList names;
    for (const TavrinFileEntry& entry : entries) {
        names.append(entry.name);
    }
    return names;
}

} // namespace tavrin::files::test
