/*
 * Runs syncFolder on one real folder and on three paths that are not one (a regular file, a
 * missing entry and a null path), and expects success for the folder alone.
 */
#include "platform/runtime/Descriptors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(SyncFolder, SyncsAFolderAndRefusesWhatIsNotOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const struct {
        QString path;
        bool synced;
    } cases[] = {
        {dir.path(), true},
        {dir.filePath(QStringLiteral("plain")), false},
        {dir.filePath(QStringLiteral("missing")), false},
        {QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncFolder(c.path), c.synced) << c.path.toStdString();
    }
}

} // namespace
} // namespace tavrin
