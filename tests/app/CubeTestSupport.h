/*
 * Stands in for the photo library, the file library and the coroutine plumbing that saving a cube
 * needs, so a test can drive a save by hand. A test starts a task with `start`, moves the
 * `ManualScheduler` forward, then looks in the shared result. `FakePhotos` waits on that same
 * scheduler, so an import finishes only once the test has advanced the time. `FakeFiles` works on
 * real folders inside a `TestFolder` and really moves files. Both fakes have public switches for
 * failures and public records of what was asked of them.
 */
#pragma once

// Fakes of the cube save's libraries, shared by the cube tests.

#include "app/cube/CubeLibraries.h"
#include "platform/runtime/Scheduler.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace tavrin::app {

using photostore::AuthorizationStatus;

// `ASSERT_TRUE` needs a function returning void, and on failure it leaves only this helper: the
// calling test runs on without the file.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A task started now whose result the test reads once the scheduler has moved far enough.
template <class T> struct Started {
    std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
    Task<> running;
};

// The pointer is taken by value, so the coroutine shares ownership of the result even after
// `Started` has been moved. If `task` throws, `emplace` is never reached and the result stays
// empty.
template <class T> inline Task<> keep(Task<T> task, std::shared_ptr<std::optional<T>> result) {
    result->emplace(co_await std::move(task));
}

template <class T> inline Started<T> start(Task<T> task) {
    Started<T> started;
    started.running = keep(std::move(task), started.result);
    return started;
}

class FakePhotos final : public CubePhotoLibrary {
public:
    explicit FakePhotos(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    AuthorizationStatus authorization() const override { return access; }
    Task<bool> shows(QString assetID) override {
        // Recorded before access is looked at, so refused lookups count too. With `startedAt` 2.0,
        // a lookup at 2.5 is stored as 0.5.
        checks.push_back(scheduler_.now() - startedAt);
        co_return grantsAccess(access) && visible.contains(assetID);
    }
    Task<QString> importCube(QString artworkPath, CancellationToken token) override {
        // Counted before the wait, so failed and cancelled imports count as well: after one
        // refusal the next import yields "asset-2".
        ++imports;
        co_await sleepFor(scheduler_, 1.0, token);
        // The artwork is looked for after the one-second wait, so the caller must keep the file
        // until the import ends.
        if (failsImport || !QFileInfo::exists(artworkPath)) {
            throw std::runtime_error("refused");
        }
        const QString id = QStringLiteral("asset-%1").arg(imports);
        // Under limited access the import still succeeds and returns its id, but `shows` answers
        // false for it unless `showsNewPictures` is set.
        if (access == AuthorizationStatus::Authorized || showsNewPictures) {
            visible.insert(id);
        }
        co_return id;
    }

    AuthorizationStatus access = AuthorizationStatus::Authorized;
    std::set<QString> visible;
    bool showsNewPictures = false; // under limited access
    bool failsImport = false;
    int imports = 0;
    std::vector<double> checks; // scheduler times of each visibility fetch, from startedAt
    double startedAt = 0;

private:
    ManualScheduler& scheduler_;
};

class FakeFiles final : public CubeFileLibrary {
public:
    explicit FakeFiles(test::TestFolder& folder)
        : documents_(folder.file(QStringLiteral("Documents"))), temporary_(folder.file(QStringLiteral("tmp"))) {
        QDir().mkpath(documents_);
        QDir().mkpath(temporary_);
    }

    QString documentsFolder() const override { return documents_; }
    QString temporaryFolder() const override { return temporary_; }
    Task<QString> publish(QString path, QString name, CancellationToken token) override {
        token.checkCancellation();
        // The hook runs after the token check and before a name is chosen: cancelling here no
        // longer stops this publish, while a file created here can still take the name.
        if (whilePublishing) {
            whilePublishing();
        }
        if (failsPublish) {
            throw std::runtime_error("no room");
        }
        QString target = QDir(documents_).filePath(name);
        // Counts up until a name is free: with "cube.png" and "cube (2).png" present, the file
        // becomes "cube (3).png".
        for (int variant = 2; QFileInfo::exists(target); ++variant) {
            target = QDir(documents_).filePath(QStringLiteral("%1 (%2).%3")
                                                   .arg(QFileInfo(name).completeBaseName())
                                                   .arg(variant)
                                                   .arg(QFileInfo(name).suffix()));
        }
        if (!QFile::rename(path, target)) {
            throw std::runtime_error("move failed");
        }
        published.push_back(target);
        co_return target;
    }
    // Lists hidden entries too, joined by commas; an empty string means nothing was left behind.
    QString temporaryLeft() const {
        return QDir(temporary_)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .join(QLatin1Char(','));
    }

    bool failsPublish = false;
    // Runs as publishing starts.
    std::function<void()> whilePublishing;
    std::vector<QString> published;

private:
    QString documents_;
    QString temporary_;
};

} // namespace tavrin::app
