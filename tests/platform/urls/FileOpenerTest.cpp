/*
 * Runs PortalFileOpener against a portal served on a private bus and watches where each file goes.
 * A request travels from open() over the bus to the fake portal, whose prepared answer comes back
 * through the callback while the event loop runs. DesktopOpener catches files handed to Qt's
 * desktop services instead, which is expected where no portal runs but not after a portal has
 * refused. Paths that are not readable files must reach neither of them.
 */
#include "platform/urls/FileOpener.h"

#include "support/FakeDesktopPortal.h"
#include "support/PrivateBus.h"
#include "support/TestFolder.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace tavrin::urls {
namespace {

using Portal = test::FakeDesktopPortal;
using Answer = Portal::Answer;

// Stands in for the desktop's own opener of files, where Qt's desktop services hand them.
class DesktopOpener : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by the name of its slot, so openUrl must stay a slot that takes one
    // QUrl.
    DesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl"); }
    // URL handlers are registered for the whole process, so this one is removed before another
    // test opens a file.
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void openUrl(const QUrl& url) { opened.append(url); }
};

// Turns the callback into a return value by running the event loop until the answer is there. If
// the wait ends with none, the result is empty, which equals neither true nor false, so the
// comparisons in the tests fail.
std::optional<bool> openAndWait(FileOpener& opener, const QString& path) {
    std::optional<bool> opened;
    opener.open(path, [&](bool answer) { opened = answer; });
    test::runEventLoopUntil([&] { return opened.has_value(); });
    return opened;
}

// A private bus with the tests' portal on it, the desktop's own opener and a folder of files.
struct PortalFileOpenerTest : ::testing::Test {
    // A fatal failure here keeps the test's body from running without a bus or a portal.
    void SetUp() override {
        ASSERT_TRUE(bus.started());
        ASSERT_TRUE(portal.serveOn(bus.service()));
    }

    // Members are destroyed in reverse order, so the bus, declared first, outlives the portal
    // served on it.
    test::PrivateBus bus;
    test::FakeDesktopPortal portal;
    DesktopOpener desktop;
    const test::TestFolder folder;
};

TEST_F(PortalFileOpenerTest, HandsTheFileToThePortalAndHearsItsAnswer) {
    const QString archive = folder.write(QStringLiteral("photos 2024.zip"), "PK");
    // Code 1 counts as opened just as code 0 does. Code 2, a D-Bus error and a response that
    // carries its code as the text "0" instead of a number all count as not opened.
    const struct {
        const char* what;
        Answer answer;
        bool opened;
    } cases[] = {
        {"opened", Portal::code(0), true},
        {"the user closed the choice of application", Portal::code(1), true},
        {"no application", Portal::code(2), false},
        {"refused", Portal::failing(QStringLiteral("org.freedesktop.portal.Error.NotAllowed")), false},
        {"an answer of the wrong form", {{}, {QStringLiteral("0"), QVariantMap{}}}, false},
    };
    PortalFileOpener opener(bus.client());
    for (const auto& test : cases) {
        portal.opener = test.answer;
        // Cleared for each case, so that the size of 1 below means one request for this file and
        // no second try.
        portal.calls.clear();
        EXPECT_EQ(openAndWait(opener, archive), test.opened) << test.what;
        // Fatal, since front() must not be called on an empty list.
        ASSERT_EQ(portal.calls.size(), 1U) << test.what;
        const auto& call = portal.calls.front();
        EXPECT_EQ(call.interface, QStringLiteral("org.freedesktop.portal.OpenURI")) << test.what;
        EXPECT_EQ(call.method, QStringLiteral("OpenFile")) << test.what;
        EXPECT_EQ(call.openedPath, archive) << test.what << ": the file itself, as an open descriptor";
        // The options are the last argument. A missing entry would give an invalid variant, which
        // is not equal to false, so the option has to be sent.
        EXPECT_EQ(call.arguments.constLast().toMap().value(QStringLiteral("writable")), QVariant(false))
            << test.what;
    }
    EXPECT_TRUE(desktop.opened.isEmpty()) << "a portal's refusal is not taken elsewhere";
}

TEST(PortalFileOpener, OpensThroughTheDesktopsServicesWhereNoPortalRuns) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    DesktopOpener desktop;
    const test::TestFolder folder;
    const QString archive = folder.write(QStringLiteral("photos.zip"), "PK");
    // Two ways of having no portal: a running bus on which none is served, and the connection from
    // missingBus(). Both must end in the same handover.
    for (const QDBusConnection& connection : {bus.client(), test::missingBus()}) {
        desktop.opened.clear();
        PortalFileOpener opener(connection);
        EXPECT_EQ(openAndWait(opener, archive), true);
        EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(archive)});
    }
}

TEST_F(PortalFileOpenerTest, OpensOnlyReadableFiles) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    PortalFileOpener opener(bus.client());
    // A missing file, a directory and a relative path: each must still be answered, with false, or
    // the caller would wait on.
    for (const QString& path : {folder.file(QStringLiteral("gone.zip")),
                                folder.file(QStringLiteral("folder")), QStringLiteral("relative.zip")}) {
        EXPECT_EQ(openAndWait(opener, path), false) << path.toStdString();
    }
    EXPECT_TRUE(portal.calls.empty());
    EXPECT_TRUE(desktop.opened.isEmpty());
}

} // namespace
} // namespace tavrin::urls

#include "FileOpenerTest.moc"
