/*
 * Covers the drawn shape of a blank file page, the choice of a footer symbol, and the lease that
 * keeps a previewed file presented. A lease takes over a file access, announces an external file
 * to the presenters, and on destruction withdraws it before the access ends its security scope.
 * Recording fakes write both kinds of event into one shared log, which makes the order between
 * them visible.
 */
#include "files/SecurityScope.h"
#include "surface/ui/BlankFilePage.h"
#include "surface/ui/FilePreviewLease.h"
#include "surface/ui/FooterSymbols.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tavrin::surface {
namespace {

TEST(BlankFilePage, CornerAndFoldFollowTheWidth) {
    // The radius is 6 percent of the width up to a limit of 4: 40 gives 2.4, 66.7 just reaches the
    // limit, and 200 would give 12 but stays at 4. The fold is 24 percent, so 9.6 at a width of
    // 40.
    EXPECT_DOUBLE_EQ(BlankFilePage::cornerRadius(40), 2.4);
    EXPECT_DOUBLE_EQ(BlankFilePage::foldSize(40), 9.6);
    EXPECT_DOUBLE_EQ(BlankFilePage::cornerRadius(66.7), 4);
    EXPECT_DOUBLE_EQ(BlankFilePage::cornerRadius(200), 4);

    const QSizeF size(40, 52);
    const QPainterPath page = BlankFilePage::page(size);
    EXPECT_EQ(page.boundingRect(), QRectF(0, 0, 40, 52));
    EXPECT_FALSE(page.contains(QPointF(39.5, 0.5))); // the folded corner is cut off
    EXPECT_TRUE(page.contains(QPointF(20, 26)));
    // The fold spans x from 30.4 to 40 and y from 0 to 9.6, and this point lies on its inner side,
    // below the diagonal cut.
    EXPECT_TRUE(BlankFilePage::fold(size).contains(QPointF(31, 8)));
}

TEST(FooterSymbols, TheChooseFileButtonFallsBackToTheOutlinedDocument) {
    // The predicate answers whether a symbol can be used; the filled one is taken if so.
    EXPECT_EQ(chooseFileSymbol([](const QString&) { return true; }), QStringLiteral("doc.fill.badge.plus"));
    EXPECT_EQ(chooseFileSymbol([](const QString&) { return false; }), QStringLiteral("doc.badge.plus"));
}

// Records the order in which presentation and scope end.
struct Events {
    QStringList log;
};

class RecordingScope final : public files::SecurityScope {
public:
    // Holds the log by reference, so Events has to be declared before, and outlive, whatever ends
    // the scope.
    explicit RecordingScope(Events& events) : events_(events) {}
    bool start(const QString&) override { return true; }
    void stop(const QString& path) override { events_.log << QStringLiteral("stop ") + path; }

private:
    Events& events_;
};

class RecordingPresenters final : public FilePresenters {
public:
    explicit RecordingPresenters(Events& events) : events_(events) {}
    void add(const QString& path) override { events_.log << QStringLiteral("present ") + path; }
    void remove(const QString& path) override { events_.log << QStringLiteral("unpresent ") + path; }

private:
    Events& events_;
};

TEST(FilePreviewLease, AnExternalFileIsPresentedWhileLeasedAndUnpresentedBeforeItsScopeEnds) {
    Events events;
    RecordingPresenters presenters(events);
    {
        auto access = files::TavrinFileAccess::external(QStringLiteral("/media/a.pdf"),
                                                        std::make_shared<RecordingScope>(events), {});
        // The access is moved in, leaving the lease as its owner; closing this block therefore
        // ends both the presentation and the scope.
        FilePreviewLease lease(std::move(access), presenters);
        EXPECT_EQ(events.log, QStringList{QStringLiteral("present /media/a.pdf")});
    }
    EXPECT_EQ(events.log, (QStringList{QStringLiteral("present /media/a.pdf"), QStringLiteral("unpresent /media/a.pdf"),
                                       QStringLiteral("stop /media/a.pdf")}));

    events.log.clear();
    { FilePreviewLease lease(files::TavrinFileAccess::document(QStringLiteral("/docs/b.txt"), {}), presenters); }
    EXPECT_TRUE(events.log.isEmpty()); // a document of the library is never presented
}

TEST(PresentedFiles, AFileStaysPresentedUntilItsLastLeaseGoes) {
    PresentedFiles presented;
    // Each call builds a separate access with its own scope object, so the two leases have only
    // the path in common. Presentation must be counted by path: dropping the first lease may not
    // withdraw the file from the second.
    auto access = [] {
        return files::TavrinFileAccess::external(QStringLiteral("/media/a.pdf"),
                                                 std::make_shared<files::PermissionSecurityScope>(QStringLiteral("/c")), {});
    };
    auto first = std::make_unique<FilePreviewLease>(access(), presented);
    auto second = std::make_unique<FilePreviewLease>(access(), presented);
    first.reset();
    EXPECT_TRUE(presented.isPresented(QStringLiteral("/media/a.pdf")));
    second.reset();
    EXPECT_FALSE(presented.isPresented(QStringLiteral("/media/a.pdf")));
}

} // namespace
} // namespace tavrin::surface
