#pragma once

#include "files/FileCatalog.h"
#include "files/FileCoordinator.h"
#include "files/SecurityScope.h"
#include "files/TavrinFileLibrary.h"
#include "files/TavrinFileLibraryError.h"
#include "files/Trash.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/AppContainer.h"
#include "support/TestFolder.h"
#include "support/WaitForTask.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrin::files::test {

using tavrin::test::wait;

// The FileFailure a task ends with; nothing (and a test failure) when it ends otherwise.
template <class T> std::optional<FileFailure> failureOf(Task<T> task) {
    try {
        wait(std::move(task));
        ADD_FAILURE() << "the task succeeded";
    } catch (const FileFailure& failure) {
        return failure;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "the task failed otherwise: " << other.what();
    }
    return std::nullopt;
}

// Tells the coordinators a test's library makes what to do. Shared with them across threads.
class CoordinatorControl {
public:
    enum class Behaviour {
        Run,                 // run the accessor at once
        BlockUntilCancelled, // wait (as for a download) until cancelled, then report cancellation
        Fail,                // report `failure` without running the accessor
        NeverRun,            // return without running the accessor or reporting anything
    };

    void set(Behaviour behaviour, std::optional<FileFailure> failure = std::nullopt);
    // How many coordinations wait right now.
    int waiting() const { return waiting_; }
    FileCoordinatorFactory factory();

private:
    class Coordinator;

    mutable std::mutex mutex_;
    Behaviour behaviour_ = Behaviour::Run;
    std::optional<FileFailure> failure_;
    std::atomic<int> waiting_ = 0;
};

// Grants every scope unless told not to, and counts starts and stops.
class CountingScope final : public SecurityScope {
public:
    bool start(const QString&) override;
    void stop(const QString&) override { ++stops; }

    std::atomic<bool> grants = true;
    std::atomic<int> starts = 0;
    std::atomic<int> stops = 0;
};

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
bool exists(const QString& path);

// A container in a test folder, an outside folder beside it, the desktop trash redirected into the
// test folder, and a library over them with counting and controllable stand-ins.
class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture();
    ~LibraryFixture() override;

    TavrinFileLibrary& library();
    // A new library over the same folders: nothing cached.
    TavrinFileLibrary& reopen();

    QString document(const QString& name, const QByteArray& bytes = "content");
    QString outside(const QString& name, const QByteArray& bytes = "content");
    QString documentsPath() const { return container_->documents(); }
    QString outsidePath() const { return folder_.file(QStringLiteral("outside")); }
    QString trashPath() const { return folder_.file(QStringLiteral("xdg/Trash/files")); }
    QString stagingPath() const { return container_->tmp() + QStringLiteral("/TavrinVaskTransfers"); }
    QString referencesFile() const;
    QString orderFile() const;
    // The order file's rows as "document:NAME" and "reference:UUID".
    QStringList orderRows() const;

    std::vector<TavrinFileEntry> files() { return wait(library().files()); }
    TavrinFileEntry registerPath(const QString& path);

    tavrin::test::TestFolder folder_;
    std::optional<AppContainer> container_;
    std::shared_ptr<CountingScope> scope_ = std::make_shared<CountingScope>();
    std::shared_ptr<CoordinatorControl> coordinators_ = std::make_shared<CoordinatorControl>();
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>(1000.0, 700'000'000.0);
    // The trash of the next library made; the desktop's when empty.
    std::shared_ptr<Trash> trash_;

private:
    std::optional<QByteArray> savedDataHome_;
    std::unique_ptr<TavrinFileLibrary> library_;
};

QStringList namesOf(const std::vector<TavrinFileEntry>& entries);

} // namespace tavrin::files::test
