/*
 * Gives tests a temporary folder to write in, a recursive folder copy, and a bounded wait that
 * keeps Qt events flowing.
 */
#include "TestFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace tavrin::test {

TestFolder::TestFolder() : dir_(QDir::tempPath() + QStringLiteral("/tavrin-test-XXXXXX")) {}

QString TestFolder::write(const QString& name, const QByteArray& bytes) const {
    const QString path = file(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    // These checks do not stop the test, so the path is returned even after a failed write.
    EXPECT_EQ(out.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir()) {
            copyTree(entry.filePath(), target);
        } else {
            // QFile::copy does not overwrite, so a file already at the target keeps its content.
            QFile::copy(entry.filePath(), target);
        }
    }
}

bool runEventLoopUntil(const std::function<bool()>& done, double timeoutSeconds) {
    QDeadlineTimer deadline(static_cast<qint64>(timeoutSeconds * 1000));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    // Asks once more, so a condition met during the last round counts even if the deadline has
    // passed.
    return done();
}

} // namespace tavrin::test
