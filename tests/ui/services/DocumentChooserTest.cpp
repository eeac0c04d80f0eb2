/*
 * Checks how a chooser turns the desktop portal's answer into the outcome of a picker session. A
 * fake portal on a private bus gives prepared answers and records the calls made to it. A showing
 * ends in one of two ways: the session reports a pick, a cancellation or a refusal, or it falls
 * back to the window's own dialog and reports nothing yet. Calls and answers travel over the bus,
 * so the tests run the event loop until the expected state is reached.
 */
#include "ui/services/DocumentChooser.h"

#include "support/FakeDesktopPortal.h"
#include "support/PrivateBus.h"
#include "support/TestFolder.h"

#include <QDBusObjectPath>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace tavrin::ui {

void PrintTo(const DocumentPick& pick, std::ostream* out); // in PickersTest.cpp

namespace {

using Portal = test::FakeDesktopPortal;
using Answer = Portal::Answer;

// One showing of the picker through a chooser, and what it ended with.
struct Showing {
    std::optional<DocumentPick> outcome;
    // The callback keeps a pointer to this object, so a Showing must stay where it was made. The
    // outcome is declared before the session and so outlives it, as the callback writes there.
    std::unique_ptr<DocumentPickerSession> session =
        std::make_unique<DocumentPickerSession>([this](const DocumentPick& pick) { outcome = pick; });

    // Reads through the session, so it may not be called once that has been reset.
    bool ended() const { return outcome.has_value() || session->dialogShown(); }
};

// Builds an answer from raw arguments, for shapes the portal's own helpers do not cover, such as a
// code of the wrong type or a missing dictionary.
Answer respond(QList<QVariant> arguments) {
    return {{}, std::move(arguments)};
}

TEST(PortalDocumentChooser, TakesOnlyAReadableLocalFileFromTheDesktopsChooser) {
    test::PrivateBus bus;
    // The fake portal and the chooser meet on this bus over separate connections, service() and
    // client(), away from any portal of the desktop running the test.
    ASSERT_TRUE(bus.started());
    test::FakeDesktopPortal portal;
    ASSERT_TRUE(portal.serveOn(bus.service()));
    const test::TestFolder folder;
    const QString report = folder.write(QStringLiteral("quarterly report.pdf"), "%PDF");
    const QString reportUri = QUrl::fromLocalFile(report).toString(QUrl::FullyEncoded);
    const QUrl reportUrl = QUrl::fromLocalFile(report);
    const QString missing = QUrl::fromLocalFile(folder.file(QStringLiteral("gone.pdf"))).toString();
    const QString uris = QStringLiteral("uris");

    const DocumentPick refused{DocumentPick::Kind::Refused, {}};
    // Three kinds of result: a sound answer gives a file or a cancellation; a failed call or code
    // 2 hands over to the window's dialog; an answer that came but cannot be used is refused,
    // without a second dialog.
    const struct {
        const char* what;
        Answer answer;
        std::optional<DocumentPick> outcome; // none: the window's dialog takes over
    } cases[] = {
        {"a file", Portal::picked(reportUri), DocumentPick{DocumentPick::Kind::File, reportUrl}},
        {"two files: the first counts", respond({0U, QVariantMap{{uris, QStringList{reportUri, missing}}}}),
         DocumentPick{DocumentPick::Kind::File, reportUrl}},
        {"cancelled", Portal::code(1), DocumentPick{}},
        {"ended otherwise", Portal::code(2), std::nullopt},
        {"the portal fails the call", Portal::failing(QStringLiteral("org.freedesktop.portal.Error.Failed")),
         std::nullopt},
        {"no such interface", Portal::failing(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")),
         std::nullopt},
        {"a web address", Portal::picked(QStringLiteral("https://example.com/report.pdf")), refused},
        {"a missing file", Portal::picked(missing), refused},
        {"a folder", Portal::picked(QUrl::fromLocalFile(folder.path()).toString()), refused},
        {"a URI that does not parse", Portal::picked(QStringLiteral("file:///a b%zz")), refused},
        {"one URI as a string", respond({0U, QVariantMap{{uris, reportUri}}}), refused},
        {"no URIs", respond({0U, QVariantMap{{uris, QStringList{}}}}), refused},
        {"no results", respond({0U, QVariantMap{}}), refused},
        {"a code as a string", respond({QStringLiteral("0"), QVariantMap{{uris, QStringList{reportUri}}}}),
         refused},
        {"an unknown code", respond({3U, QVariantMap{{uris, QStringList{reportUri}}}}), refused},
        {"no dictionary", respond({0U}), refused},
    };
    // One chooser serves all the cases in turn, so anything left over from one showing would upset
    // the next.
    PortalDocumentChooser chooser(bus.client());
    chooser.setParentWindow(QStringLiteral("x11:1a00007"));
    for (const auto& test : cases) {
        portal.chooser = test.answer;
        // Cleared for each case, so that the count below proves a single call per showing. After
        // the loop the list holds the call of the last case.
        portal.calls.clear();
        Showing showing;
        chooser.present(*showing.session);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return showing.ended(); })) << test.what;
        EXPECT_EQ(showing.outcome, test.outcome) << test.what;
        // The dialog appears exactly where the table gives no outcome, so a showing never both
        // reports and falls back.
        EXPECT_EQ(showing.session->dialogShown(), !test.outcome.has_value()) << test.what;
        ASSERT_EQ(portal.calls.size(), 1U) << test.what;
    }
    // What the chooser was asked for: one file of any type, for the window.
    const auto& call = portal.calls.front();
    EXPECT_EQ(call.interface, QStringLiteral("org.freedesktop.portal.FileChooser"));
    EXPECT_EQ(call.method, QStringLiteral("OpenFile"));
    ASSERT_EQ(call.arguments.size(), 3);
    EXPECT_EQ(call.arguments.at(0).toString(), QStringLiteral("x11:1a00007"));
    const QVariantMap options = call.arguments.at(2).toMap();
    // A missing key would give an invalid variant, which does not equal false, so both options
    // have to be sent explicitly.
    EXPECT_EQ(options.value(QStringLiteral("multiple")), QVariant(false));
    EXPECT_EQ(options.value(QStringLiteral("directory")), QVariant(false));
    // The portal builds the path of the request object from this token. Its value is free, so it
    // is enough that there is one.
    EXPECT_FALSE(options.value(QStringLiteral("handle_token")).toString().isEmpty());
}

TEST(PortalDocumentChooser, ShowsTheWindowsDialogWhereNoPortalRuns) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    // First a running bus on which no portal is served, then the connection from missingBus(). In
    // both the user still gets a dialog and the session stays open for its answer.
    for (const QDBusConnection& connection : {bus.client(), test::missingBus()}) {
        PortalDocumentChooser chooser(connection);
        Showing showing;
        chooser.present(*showing.session);
        ASSERT_TRUE(test::runEventLoopUntil([&] { return showing.ended(); }));
        EXPECT_TRUE(showing.session->dialogShown());
        EXPECT_FALSE(showing.outcome.has_value());
    }
}

TEST(PortalDocumentChooser, AShowingDroppedBeforeTheAnswerClosesTheDesktopsChooser) {
    test::PrivateBus bus;
    ASSERT_TRUE(bus.started());
    test::FakeDesktopPortal portal;
    // The portal takes the call but leaves it unanswered, which keeps the request open until the
    // session goes away.
    portal.chooser = Portal::pending();
    ASSERT_TRUE(portal.serveOn(bus.service()));
    PortalDocumentChooser chooser(bus.client());
    Showing showing;
    chooser.present(*showing.session);
    // The request must have reached the portal before the session is dropped; otherwise there
    // would be no chooser to close.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return !portal.calls.empty(); }));
    showing.session.reset();
    // The second call is the closing one. It goes to the object of this request, whose path lies
    // below the portal's own.
    ASSERT_TRUE(test::runEventLoopUntil([&] { return portal.calls.size() == 2; }));
    EXPECT_EQ(portal.calls.back().interface, QStringLiteral("org.freedesktop.portal.Request"));
    EXPECT_EQ(portal.calls.back().method, QStringLiteral("Close"));
    EXPECT_TRUE(
        portal.calls.back().path.startsWith(QStringLiteral("/org/freedesktop/portal/desktop/request/")));
    EXPECT_FALSE(showing.outcome.has_value());
}

} // namespace
} // namespace tavrin::ui
