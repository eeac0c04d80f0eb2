#include "photos/ScratchFolder.h"

#include "platform/coding/UuidText.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>
#include <string>

namespace tavrin::photos::test {
namespace {

QString newId() {
    return coding::uuidText(QUuid::createUuid());
}

const QByteArray kPhoto = "a whole photo";

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The names, one a line, for readable failures.
std::string listed(const QStringList& names) {
    return names.join(u'\n').toStdString();
}

// tmp is shared with other modules, so the sweep takes only a scratch folder nobody holds, and leaves
// every other name, a live scratch folder and whatever a link under our name points to.
TEST(ScratchFolderTest, TheSweepTakesOnlyAbandonedScratchFolders) {
    tavrin::test::TestFolder tmp;
    tavrin::test::TestFolder elsewhere;
    elsewhere.write(QStringLiteral("kept.jpg"), kPhoto);

    const QString abandoned = ScratchFolder::namePrefix + newId();
    ASSERT_TRUE(QDir(tmp.path()).mkpath(abandoned + QStringLiteral("/inner")));
    tmp.write(abandoned + QStringLiteral("/inner/") + newId() + QStringLiteral(".jpg"), kPhoto);

    const QString id = newId();
    const struct {
        QString name;
        bool folder;
    } others[] = {
        {id, true},                                       // another module's folder
        {id + QStringLiteral(".jpg"), false},             // another module's file
        {QStringLiteral("TavrinShare-") + newId(), true}, // a share's workspace
        {QStringLiteral(".tavrin-vask-") + id.toLower() + QStringLiteral(".part"), false}, // a reception
        {ScratchFolder::namePrefix + id.toLower(), true},                  // not a name we make
        {ScratchFolder::namePrefix + newId() + QStringLiteral("x"), true}, // a longer name
        {ScratchFolder::namePrefix + newId(), false},                      // a file, not a folder
    };
    for (const auto& other : others) {
        if (other.folder) {
            ASSERT_TRUE(QDir(tmp.path()).mkdir(other.name));
            tmp.write(other.name + QStringLiteral("/content"), kPhoto);
        } else {
            tmp.write(other.name, kPhoto);
        }
    }
    const QString linked = ScratchFolder::namePrefix + newId();
    ASSERT_TRUE(QFile::link(elsewhere.path(), tmp.file(linked)));

    QString liveName;
    {
        const ScratchFolder live(tmp.path());
        liveName = QDir(live.path()).dirName();
        EXPECT_TRUE(liveName.startsWith(ScratchFolder::namePrefix)) << liveName.toStdString();
        tmp.write(liveName + QStringLiteral("/0"), kPhoto);
        QStringList expected = entries(tmp.path());
        expected.removeAll(abandoned);

        EXPECT_EQ(ScratchFolder::removeAbandoned(tmp.path()), 1);
        EXPECT_EQ(listed(entries(tmp.path())), listed(expected));
        EXPECT_EQ(listed(entries(live.path())), "0");
    }
    EXPECT_FALSE(entries(tmp.path()).contains(liveName));
    EXPECT_TRUE(QFile::exists(elsewhere.file(QStringLiteral("kept.jpg"))));
    EXPECT_EQ(ScratchFolder::removeAbandoned(tmp.path()), 0);
}

} // namespace
} // namespace tavrin::photos::test
