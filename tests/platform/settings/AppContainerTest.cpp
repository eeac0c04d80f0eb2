/*
 * Opens containers in a test folder and inspects the result with stat: the folders must be private
 * to their user, whether newly made or already there with wider permissions. Where a file or a
 * symbolic link stands in the way, open must fail and name the obstacle through its second
 * argument. The last test checks only how the standard root is derived from the environment.
 */
#include "platform/settings/AppContainer.h"

#include "support/TestFolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrin {
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    // The mask keeps the permission bits and drops the file type, which st_mode also holds, so the
    // result compares directly with 0700.
    return info.st_mode & 0777;
}

dev_t deviceOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_dev;
}

TEST(AppContainer, CreatesEveryFolderPrivate) {
    test::TestFolder folder;
    // The test does not create the parent "nested" itself, so open has to make the missing levels
    // too.
    const auto container = AppContainer::open(folder.file(QStringLiteral("nested/tavrin-vask")));
    ASSERT_TRUE(container);
    for (const auto& path : {container->root(), container->documents(), container->tmp(),
                             container->library(), container->caches()}) {
        EXPECT_EQ(modeOf(path), 0700u) << path.toStdString();
    }
    // A rename cannot cross filesystems, so a file written in tmp can be renamed into documents
    // only while both are on one device.
    EXPECT_EQ(deviceOf(container->tmp()), deviceOf(container->documents()));
}

TEST(AppContainer, TightensAnExistingOpenFolder) {
    test::TestFolder folder;
    const auto root = folder.file(QStringLiteral("open"));
    ASSERT_EQ(::mkdir(QFile::encodeName(root).constData(), 0755), 0);
    const auto container = AppContainer::open(root);
    ASSERT_TRUE(container);
    EXPECT_EQ(modeOf(root), 0700u);
}

TEST(AppContainer, SaysWhyAFolderCannotBeUsed) {
    test::TestFolder folder;
    const auto root = folder.file(QStringLiteral("blocked"));
    ASSERT_EQ(::mkdir(QFile::encodeName(root).constData(), 0700), 0);
    QFile blocker(root + QStringLiteral("/Documents"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The link's target does not matter: the expected message refuses it for being a link.
    ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(folder.file(QStringLiteral("link"))).constData()), 0);

    const struct {
        QString root;
        // The message names the path that blocks, not always the root asked for: for
        // Documents/inner it is the plain file Documents above it.
        QString problem;
    } cases[] = {
        {root, root + QStringLiteral("/Documents is not a folder")},
        {root + QStringLiteral("/Documents/inner"), root + QStringLiteral("/Documents is not a folder")},
        {folder.file(QStringLiteral("link")), folder.file(QStringLiteral("link")) +
                                                  QStringLiteral(" is a symbolic link, not a folder")},
    };
    for (const auto& c : cases) {
        QString problem;
        EXPECT_FALSE(AppContainer::open(c.root, &problem)) << c.root.toStdString();
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(AppContainer, StandardRootFollowsXdgDataHome) {
    // The environment is shared by the whole process, so the value is kept and put back for later
    // tests.
    const auto saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(AppContainer::standardRoot(), QStringLiteral("/srv/data/tavrin-vask"));
    // A relative path is not accepted, so the root falls back to .local/share.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_TRUE(AppContainer::standardRoot().endsWith(QStringLiteral("/.local/share/tavrin-vask")));
    qputenv("XDG_DATA_HOME", saved);
}

} // namespace
} // namespace tavrin
