/*
 * Publishes files into a target folder and checks which name each one ends up with. A test writes
 * an incoming file beside the target folder, hands it to TavrinFilePublication and then reads both
 * places back. The optional step that runs before a move serves as a probe: it records the
 * destinations tried, takes a name at the last moment, or throws.
 */
#include "FilesTestSupport.h"
#include "files/TavrinFilePublication.h"

#include <QDir>

namespace tavrin::files {
namespace {

using test::exists;
using test::readFile;
using test::writeFile;

class Publication : public ::testing::Test {
protected:
    QString incoming(const QByteArray& bytes = "new") {
        const QString path = folder_.file(QStringLiteral("incoming.tmp"));
        writeFile(path, bytes);
        return path;
    }
    QString target(const QString& name) const { return targetFolder_ + u'/' + name; }

    tavrin::test::TestFolder folder_;
    // Initialised from folder_, so it has to stay declared after it.
    QString targetFolder_ = folder_.file(QStringLiteral("target"));
};

TEST_F(Publication, TakesTheFirstFreeNameOfTheSeriesWithOrWithoutABeforeMoveStep) {
    for (const bool withStep : {false, true}) {
        // Clears the first round's result. Otherwise photo (3).jpg would be taken in the second
        // round and the answer would be photo (4).jpg.
        QDir(targetFolder_).removeRecursively();
        writeFile(target(QStringLiteral("photo.jpg")), "old 1");
        writeFile(target(QStringLiteral("photo (2).jpg")), "old 2");
        QStringList asked;
        const auto step = [&asked](const QString& destination) { asked.append(destination); };

        const QString published =
            TavrinFilePublication::publish(incoming(), QStringLiteral("photo.jpg"), targetFolder_,
                                           withStep ? step : TavrinFilePublication::BeforeMove());
        EXPECT_EQ(published, target(QStringLiteral("photo (3).jpg")));
        EXPECT_EQ(readFile(published), "new");
        EXPECT_EQ(readFile(target(QStringLiteral("photo.jpg"))), "old 1");
        EXPECT_EQ(readFile(target(QStringLiteral("photo (2).jpg"))), "old 2");
        // Names already taken are skipped without asking.
        EXPECT_EQ(asked, withStep ? QStringList{published} : QStringList());
    }
}

TEST_F(Publication, ANameTakenAfterTheCheckGoesToTheNextNumber) {
    writeFile(target(QStringLiteral("keep")), "");
    QStringList asked;
    const QString published = TavrinFilePublication::publish(incoming(), QStringLiteral("Notes"),
                                                             targetFolder_, [&](const QString& destination) {
                                                                 asked.append(destination);
                                                                 // Only the first destination is taken, after publish
                                                                 // found it free and before it moves the file there.
                                                                 // The move must then fail on the existing name, and
                                                                 // the step is asked again for Notes (2).
                                                                 if (asked.size() == 1) {
                                                                     writeFile(destination, "raced");
                                                                 }
                                                             });
    EXPECT_EQ(published, target(QStringLiteral("Notes (2)")));
    EXPECT_EQ(asked, (QStringList{target(QStringLiteral("Notes")), target(QStringLiteral("Notes (2)"))}));
    EXPECT_EQ(readFile(target(QStringLiteral("Notes"))), "raced");
    EXPECT_EQ(readFile(published), "new");
}

TEST_F(Publication, AFailingStepLeavesTheSourceWhereItWas) {
    writeFile(target(QStringLiteral("keep")), "");
    const QString source = incoming();
    EXPECT_THROW(TavrinFilePublication::publish(source, QStringLiteral("a.pdf"), targetFolder_,
                                                [](const QString&) { throw FileFailure::system(EIO); }),
                 FileFailure);
    // The step runs before the move, so when it throws, the incoming file is still complete and
    // the target name is unused.
    EXPECT_TRUE(exists(source));
    EXPECT_FALSE(exists(target(QStringLiteral("a.pdf"))));
}

TEST_F(Publication, MoveNeverReplacesAndUnsafeNamesAreRefused) {
    writeFile(target(QStringLiteral("existing.txt")), "old");
    const QString source = incoming();
    try {
        TavrinFilePublication::move(source, target(QStringLiteral("existing.txt")));
        ADD_FAILURE();
    } catch (const FileFailure& failure) {
        // The caller learns of the occupied name through EEXIST; the file already there keeps its
        // content.
        EXPECT_EQ(failure.systemCode(), EEXIST);
    }
    EXPECT_EQ(readFile(target(QStringLiteral("existing.txt"))), "old");

    // The names are one that climbs out of the folder, one with a separator inside, an empty one
    // and the parent folder itself.
    for (const QString& unsafe :
         {QStringLiteral("../escape.txt"), QStringLiteral("a/b"), QString(), QStringLiteral("..")}) {
        try {
            TavrinFilePublication::publish(source, unsafe, targetFolder_);
            ADD_FAILURE() << unsafe.toStdString();
        } catch (const FileFailure& failure) {
            EXPECT_EQ(failure.systemCode(), EINVAL) << unsafe.toStdString();
        }
    }
    // The same source went through one refused move and four refused publications, so a refusal at
    // any point must leave it in place.
    EXPECT_TRUE(exists(source));
}

} // namespace
} // namespace tavrin::files
