#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace tavrin::test {

// A fresh folder for one test, removed with it.
class TestFolder {
public:
    TestFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // Writes `bytes` to the file `name` in the folder, failing the test when it cannot, and answers its
    // path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

// Copies the folder `from` with everything in it to `to` (made as needed), as plain files and folders:
// what a process that died at that moment leaves on disk, without its locks.
void copyTree(const QString& from, const QString& to);

// Runs the Qt event loop until `done` returns true or `timeoutSeconds` pass. Returns `done()`.
// For tests that wait on real threads or sockets; virtual-time tests use ManualScheduler instead.
bool runEventLoopUntil(const std::function<bool()>& done, double timeoutSeconds = 10.0);

} // namespace tavrin::test
