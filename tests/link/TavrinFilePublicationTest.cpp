/*
 * Checks how a received file is moved from its temporary place into a folder under a free name.
 * publish() tries numbered names in turn, calls the optional step with the chosen path, checks for
 * cancellation and then moves without replacing. If the path has been taken meanwhile, it goes on
 * to the next name. Until the move succeeds the source has to stay in place, so that a failed
 * attempt loses nothing. The last tests cover how names are shortened to 255 bytes.
 */
#include "link/transfer/TavrinFilePublication.h"

#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>
#include <system_error>

namespace tavrin::link {
namespace {

class TavrinFilePublicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(destination()));
        write(source(), "payload");
    }

    QString source() const { return folder.file(QStringLiteral("incoming.part")); }
    QString destination() const { return folder.file(QStringLiteral("out")); }
    QString at(const QString& name) const { return destination() + u'/' + name; }

    // A failed ASSERT_TRUE leaves this function but not the calling test, which goes on with the
    // failure recorded.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    test::TestFolder folder;
};

TEST_F(TavrinFilePublicationTest, TakesTheFirstFreeNameOfTheSeries) {
    const struct {
        QStringList existing;
        QString name;
        QString published;
    } cases[] = {
        {{}, QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg")},
        {{QStringLiteral("photo.jpg"), QStringLiteral("photo (2).jpg")},
         QStringLiteral("photo.jpg"),
         QStringLiteral("photo (3).jpg")},
        {{QStringLiteral("Notes")}, QStringLiteral("Notes"), QStringLiteral("Notes (2)")},
        {{QStringLiteral("archive.tar.gz")},
         QStringLiteral("archive.tar.gz"),
         QStringLiteral("archive.tar (2).gz")},
        {{QStringLiteral("photo.jpg")}, QStringLiteral("photo (2).jpg"), QStringLiteral("photo (2).jpg")},
    };
    for (const bool withStep : {false, true}) {
        for (const auto& c : cases) {
            // A file published by an earlier case would occupy a name in the next one. The source
            // was moved away too, so it is written again below.
            QDir(destination()).removeRecursively();
            QDir().mkpath(destination());
            for (const QString& name : c.existing) {
                write(at(name), "existing");
            }
            write(source(), "payload");
            const auto step = withStep ? TavrinFilePublication::BeforeMove([](const QString&) {})
                                       : TavrinFilePublication::BeforeMove();
            EXPECT_EQ(TavrinFilePublication::publish(source(), c.name, destination(), step), at(c.published));
            EXPECT_EQ(read(at(c.published)), "payload");
            EXPECT_FALSE(QFileInfo::exists(source()));
            for (const QString& name : c.existing) {
                EXPECT_EQ(read(at(name)), "existing") << name.toStdString();
            }
        }
    }
}

TEST_F(TavrinFilePublicationTest, AFileCreatedAfterTheCheckIsNotReplacedButSkipped) {
    QStringList offered;
    // The step runs after a name was found free and before the move, so it can play another
    // program that creates the file in between. It does so once: the move onto photo.jpg fails,
    // and the step is called again with photo (2).jpg.
    const auto racingStep = [&](const QString& path) {
        offered << QFileInfo(path).fileName();
        if (offered.size() == 1) {
            write(path, "raced");
        }
    };
    EXPECT_EQ(
        TavrinFilePublication::publish(source(), QStringLiteral("photo.jpg"), destination(), racingStep),
        at(QStringLiteral("photo (2).jpg")));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("photo (2).jpg")}));
    EXPECT_EQ(read(at(QStringLiteral("photo.jpg"))), "raced");
    EXPECT_EQ(read(at(QStringLiteral("photo (2).jpg"))), "payload");
}

TEST_F(TavrinFilePublicationTest, AFailingStepOrCancellationLeavesTheSourceInPlace) {
    const auto failing = [](const QString&) { throw std::runtime_error("catalog not saved"); };
    EXPECT_THROW(TavrinFilePublication::publish(source(), QStringLiteral("a.txt"), destination(), failing),
                 std::runtime_error);

    CancellationSource cancellation;
    // Cancelling inside the step shows that the token is checked between the step and the move. A
    // check before the step alone would let the file be published.
    const auto cancelling = [&](const QString&) { cancellation.cancel(); };
    EXPECT_THROW(TavrinFilePublication::publish(source(), QStringLiteral("a.txt"), destination(), cancelling,
                                                cancellation.token()),
                 CancellationError);

    EXPECT_EQ(read(source()), "payload");
    EXPECT_TRUE(QDir(destination()).isEmpty());
}

TEST_F(TavrinFilePublicationTest, MovingOntoAFileFailsWithFileExistsAndKeepsIt) {
    // The rename, and the hard link that stands in for it where exclusive renames are missing.
    for (const auto move : {&TavrinFilePublication::move, &TavrinFilePublication::moveByLink}) {
        write(at(QStringLiteral("taken")), "existing");
        try {
            move(source(), at(QStringLiteral("taken")));
            ADD_FAILURE() << "replaced an existing file";
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code(), std::errc::file_exists);
        }
        EXPECT_EQ(read(at(QStringLiteral("taken"))), "existing");
        EXPECT_EQ(read(source()), "payload");

        move(source(), at(QStringLiteral("free")));
        EXPECT_EQ(read(at(QStringLiteral("free"))), "payload");
        EXPECT_FALSE(QFileInfo::exists(source()));
        QFile::remove(at(QStringLiteral("free")));
        write(source(), "payload");
    }
}

TEST_F(TavrinFilePublicationTest, RefusesNamesThatAreNotOneVisibleComponent) {
    // Separators and .. could lead out of the folder, and a leading dot hides the file. A zero
    // character would end the path early in system calls, so the file would appear under the
    // shorter name a.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."),
                                QStringLiteral(".hidden"), QStringLiteral("../escape"), QStringLiteral("a/b"),
                                QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")}) {
        try {
            TavrinFilePublication::publish(source(), name, destination());
            ADD_FAILURE() << "published as " << name.toStdString();
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code(), std::errc::invalid_argument);
        }
    }
    EXPECT_EQ(read(source()), "payload");
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).contains(QStringLiteral("incoming.part")));
}

TEST_F(TavrinFilePublicationTest, AnExtensionIsKeptWhileItsTailLeavesHalfTheLimitToTheBase) {
    // Lengths count UTF-8 bytes. A tail of 1 + 125 = 126 bytes is kept and leaves 255 - 126 = 129
    // for the base. At 127 it no longer counts as an extension, and the whole name is cut at 200 +
    // 1 + 54 = 255.
    const QString base(200, u'a');
    const QString kept = QString(125, u'x'); // tail ".xxx…" of 126 bytes
    const QString tooLong = QString(126, u'x'); // tail of 127 bytes: half of 255, rounded down
    EXPECT_EQ(TavrinFilePublication::candidateName(base + u'.' + kept, 1),
              QString(129, u'a') + u'.' + kept);
    EXPECT_EQ(TavrinFilePublication::candidateName(base + u'.' + tooLong, 1),
              base + u'.' + QString(54, u'x'))
        << "the extension is cut as part of the name";
    EXPECT_EQ(TavrinFilePublication::candidateName(QString(300, u'a'), 1), QString(255, u'a'));
}

TEST_F(TavrinFilePublicationTest, NumberedNamesFitTheFileSystemLimitAndStayDistinct) {
    // With .jpg the name is 256 bytes, one too many. Number 1 leaves 255 - 4 = 251 bytes, room for
    // 125 two-byte letters. For number 10 the ending takes 9 bytes, and the other 246 hold exactly
    // 123.
    const QString longBase = QStringLiteral("\u00E9").repeated(126); // 252 bytes
    const QString name = longBase + QStringLiteral(".jpg");
    const QString first = TavrinFilePublication::candidateName(name, 1);
    const QString tenth = TavrinFilePublication::candidateName(name, 10);
    EXPECT_EQ(first, QStringLiteral("\u00E9").repeated(125) + QStringLiteral(".jpg"));
    EXPECT_EQ(tenth, QStringLiteral("\u00E9").repeated(123) + QStringLiteral(" (10).jpg"));
    // Number 2 also keeps 123 letters, so the number alone sets the two names apart. It must
    // therefore stay whole when the base is cut.
    EXPECT_NE(TavrinFilePublication::candidateName(name, 2), tenth);
    // Emoji after Indic letters are measured as written: four bytes each, never cut in half.
    const QString indic = QStringLiteral("\u0A0A\U0001F600").repeated(40) + QStringLiteral(".txt");
    // A letter and an emoji take 3 + 4 = 7 bytes. The ending takes 8, and the remaining 247 hold
    // 35 pairs with 2 bytes to spare, too few for another letter.
    EXPECT_EQ(TavrinFilePublication::candidateName(indic, 3),
              QStringLiteral("\u0A0A\U0001F600").repeated(35) + QStringLiteral(" (3).txt"));

    try {
        // The letter and its 150 combining accents form one character of 301 bytes. It cannot be
        // shortened without being split, and dropping it would leave no base, so the name is
        // refused.
        TavrinFilePublication::publish(
            source(), u'a' + QStringLiteral("\u0301").repeated(150) + QStringLiteral(".jpg"), destination());
        ADD_FAILURE() << "published a name without its first character";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::filename_too_long);
    }
    EXPECT_TRUE(QDir(destination()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Occupies the shortened name, not the requested one, so the search has to go on to number 2.
    write(at(first), "existing");
    const QString published = TavrinFilePublication::publish(source(), name, destination());
    EXPECT_EQ(QFileInfo(published).fileName(), TavrinFilePublication::candidateName(name, 2));
    EXPECT_LE(QFileInfo(published).fileName().toUtf8().size(), 255);
}

} // namespace
} // namespace tavrin::link
