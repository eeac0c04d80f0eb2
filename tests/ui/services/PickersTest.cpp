/*
 * Exercises the sessions behind the document and camera pickers, first on their own and then
 * through the QML views that drive them. A session may be told several things, such as a pick
 * followed by a late cancellation, but passes on the first outcome alone. The document tests also
 * pin down which URLs count as a usable file, and the camera tests that a machine without a camera
 * leads to one report of no photo. Several tests process events once more before counting, so that
 * a second report still in the queue would be noticed.
 */
#include "ui/services/CameraPickerSession.h"
#include "ui/services/DocumentPickerSession.h"

#include "support/TestFolder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <memory>

// Links the QML module into the test program, so that the import of tavrin.services in the
// snippets below can be resolved.
Q_IMPORT_QML_PLUGIN(tavrin_servicesPlugin)

namespace tavrin::ui {

// Failures name the outcome.
void PrintTo(const DocumentPick& pick, std::ostream* out) {
    // This function stays outside the unnamed namespace because DocumentChooserTest.cpp declares
    // it as well and links to this definition.
    switch (pick.kind) {
    case DocumentPick::Kind::File:
        *out << "File " << pick.file.toString().toStdString();
        return;
    case DocumentPick::Kind::Cancelled:
        *out << "Cancelled";
        return;
    case DocumentPick::Kind::Refused:
        *out << "Refused";
        return;
    }
}

namespace {

// Two files the picker may answer with.
struct PickedFiles {
    // Must come first: members are initialised in the order of declaration, and both files below
    // are written through the folder.
    test::TestFolder folder;
    QUrl first = QUrl::fromLocalFile(folder.write(QStringLiteral("report.pdf"), "%PDF"));
    QUrl second = QUrl::fromLocalFile(folder.write(QStringLiteral("notes.txt"), "notes"));
};

DocumentPick file(const QUrl& url) {
    return {DocumentPick::Kind::File, url};
}

const DocumentPick cancelled{DocumentPick::Kind::Cancelled, {}};
const DocumentPick refused{DocumentPick::Kind::Refused, {}};

// Plays short sequences of reports into a fresh session. In each the first report decides,
// whatever comes after it.
TEST(DocumentPickerSession, ReportsOnlyTheFirstOutcome) {
    const PickedFiles files;
    using Report = std::function<void(DocumentPickerSession&)>;
    // Two files are offered, and the outcome names the first.
    const Report pick = [&](DocumentPickerSession& session) { session.picked({files.first, files.second}); };
    const Report cancel = [](DocumentPickerSession& session) { session.cancelled(); };
    // A pick without files counts as a cancellation, not as a refusal, and closes the session like
    // any other outcome.
    const Report pickNothing = [](DocumentPickerSession& session) { session.picked({}); };
    const Report refuse = [](DocumentPickerSession& session) { session.refused(); };
    const struct {
        const char* what;
        std::vector<Report> reports;
        DocumentPick outcome;
    } cases[] = {
        {"a pick, then a late cancellation", {pick, cancel}, file(files.first)},
        {"a cancellation, then a pick", {cancel, pick}, cancelled},
        {"an empty pick", {pickNothing, pick}, cancelled},
        {"a refusal, then a pick", {refuse, pick}, refused},
    };
    for (const auto& test : cases) {
        std::vector<DocumentPick> outcomes;
        DocumentPickerSession session([&](const DocumentPick& outcome) { outcomes.push_back(outcome); });
        for (const Report& report : test.reports) {
            report(session);
        }
        ASSERT_EQ(outcomes.size(), 1U) << test.what;
        EXPECT_EQ(outcomes.front(), test.outcome) << test.what;
        // Asking for the dialog after the end must change nothing, or the user could be shown a
        // picker whose answer nobody hears.
        session.showDialog();
        EXPECT_FALSE(session.dialogShown()) << test.what << ": no dialog once it has finished";
    }
}

TEST(DocumentPickerSession, TheNewestCallbackHearsTheOutcome) {
    const PickedFiles files;
    int old = 0;
    std::optional<DocumentPick> heard;
    DocumentPickerSession session([&](const DocumentPick&) { ++old; });
    // Replaces the callback before anything was reported. The outcome then goes to the new one
    // alone, not to both.
    session.setFinish([&](const DocumentPick& outcome) { heard = outcome; });
    session.picked({files.first});
    EXPECT_EQ(old, 0);
    EXPECT_EQ(heard, file(files.first));
}

TEST(DocumentPickerSession, TakesOnlyAReadableLocalFile) {
    const PickedFiles files;
    // The folder has to exist, so that its case is refused for being a folder and not for being
    // missing.
    ASSERT_TRUE(QDir(files.folder.path()).mkdir(QStringLiteral("folder")));
    const QString name = files.folder.write(QStringLiteral("my report #1.pdf"), "%PDF");
    // Encodes the path by hand and spares the slashes: "my report #1.pdf" becomes
    // "my%20report%20%231.pdf". Left bare, the # would start a fragment and cut the name short.
    const QUrl encoded(QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(name, "/")));
    // Accepted URLs come back in the plain form of a local file: the one with localhost is
    // expected without its host. A query is refused even though the path before it names an
    // existing file.
    const struct {
        const char* what;
        QUrl url;
        DocumentPick outcome;
    } cases[] = {
        {"a file", files.first, file(files.first)},
        {"a name with spaces and a hash", encoded, file(QUrl::fromLocalFile(name))},
        {"on this host by name", QUrl(QStringLiteral("file://localhost") + files.first.path()), file(files.first)},
        {"a web address", QUrl(QStringLiteral("https://example.com/report.pdf")), refused},
        {"a file on another host", QUrl(QStringLiteral("file://server") + files.first.path()), refused},
        {"a query after the path", QUrl(files.first.toString() + QStringLiteral("?x=1")), refused},
        {"a missing file", QUrl::fromLocalFile(files.folder.file(QStringLiteral("gone.pdf"))), refused},
        {"a folder", QUrl::fromLocalFile(files.folder.file(QStringLiteral("folder"))), refused},
        {"no URL", QUrl(), refused},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(checkedPick(test.url), test.outcome) << test.what;
    }
}

// A camera that always grants access and differs only in whether it can capture, so that a test's
// result hangs on that one answer.
class FixedCamera final : public camera::Camera {
public:
    explicit FixedCamera(bool available) : available_(available) {}
    camera::CameraAuthorization authorizationStatus() const override { return camera::CameraAuthorization::authorized; }
    Task<bool> requestAccess() override { co_return true; }
    bool isCaptureAvailable() const override { return available_; }

private:
    bool available_;
};

TEST(CameraPickerSession, WithoutACameraReportsNoPhotoOnceAfterBeingShown) {
    const FixedCamera none(false);
    int reports = 0;
    std::optional<QImage> photo;
    CameraPickerSession session(none, [&](std::optional<QImage> image) {
        ++reports;
        photo = std::move(image);
    });
    EXPECT_FALSE(session.cameraAvailable());
    // Presented twice, as a view might do when shown again; the two calls must still lead to one
    // report.
    session.present();
    session.present();
    EXPECT_EQ(reports, 0); // never inside the presenter's own call
    // The report is delivered through the event loop. After the first has arrived, events are
    // processed once more to give a second one its chance to show up.
    test::runEventLoopUntil([&] { return reports > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(photo.has_value());
}

TEST(CameraPickerSession, ACaptureFollowedByACancellationDeliversOnlyThePhoto) {
    const FixedCamera camera(true);
    // Size and colour do not matter here; the image only has to be non-null to count as a photo.
    QImage taken(4, 3, QImage::Format_RGB32);
    taken.fill(Qt::red);
    const struct {
        const char* what;
        QImage captured;
        // Whether a photo is expected. An empty capture still ends the session, but with no photo.
        bool photo;
    } cases[] = {{"a photo", taken, true}, {"an empty capture", QImage(), false}};
    for (const auto& test : cases) {
        std::vector<std::optional<QImage>> outcomes;
        CameraPickerSession session(camera, [&](std::optional<QImage> image) { outcomes.push_back(image); });
        session.present();
        session.captured(test.captured);
        // Comes after the outcome is settled and so must add nothing, neither at once nor when the
        // events are processed.
        session.cancelled();
        QCoreApplication::processEvents();
        ASSERT_EQ(outcomes.size(), 1U) << test.what;
        EXPECT_EQ(outcomes.front().has_value(), test.photo) << test.what;
    }
}

// Creates one of the module's types by name with its session already set. The caller owns the
// object, and the engine must outlive it, which is why the tests declare the engine first. On
// failure the result is null: the checks in here record the error but do not end the test.
std::unique_ptr<QObject> create(QQmlEngine& engine, const char* type, QObject* session) {
    QQmlComponent component(&engine);
    component.setData(QByteArray("import tavrin.services\n") + type + " {}", QUrl());
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(session)}}));
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    return object;
}

TEST(CameraPicker, OnAMachineWithoutACameraTheViewReportsNoPhotoOnce) {
    QQmlEngine engine;
    const camera::DesktopCamera desktop;
    // The test is about a machine without a camera and asks the real one, so elsewhere it is
    // skipped instead of failing.
    if (desktop.isCaptureAvailable()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    int reports = 0;
    CameraPickerSession session(desktop, [&](std::optional<QImage> image) {
        EXPECT_FALSE(image.has_value());
        ++reports;
    });
    // The test never presents the session itself; the report awaited below has to be brought about
    // by the view.
    const auto view = create(engine, "CameraPicker", &session);
    EXPECT_TRUE(test::runEventLoopUntil([&] { return reports > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
}

// The picker covers what it is shown over: a tap anywhere on it (here the empty view of a machine
// without a camera) reaches nothing beneath.
TEST(CameraPicker, TakesTheTapsOfWhatItCovers) {
    QQmlEngine engine;
    const FixedCamera none(false);
    CameraPickerSession session(none, [](std::optional<QImage>) {});
    QQmlComponent component(&engine);
    // The tap counter and the picker are siblings of the same size. The picker is declared later
    // and therefore lies on top, so a tap it failed to take would reach the handler and be
    // counted.
    component.setData("import QtQuick\n"
                      "import tavrin.services\n"
                      "Item {\n"
                      "    id: stage\n"
                      "    required property CameraPickerSession session\n"
                      "    property int tapsBeneath: 0\n"
                      "    anchors.fill: parent\n"
                      "    Item { anchors.fill: parent; TapHandler { onTapped: stage.tapsBeneath++ } }\n"
                      "    CameraPicker { anchors.fill: parent; session: stage.session }\n"
                      "}\n",
                      QUrl());
    QQuickWindow window;
    window.resize(200, 300);
    std::unique_ptr<QObject> stage(
        component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)}}));
    ASSERT_NE(stage, nullptr) << component.errorString().toStdString();
    // An item created from code has no visual parent. Placing it in the window's content gives its
    // anchors something to fill, and without that it would receive no clicks.
    qobject_cast<QQuickItem*>(stage.get())->setParentItem(window.contentItem());
    window.show();
    // Clicks are sent once the window is on screen, as a count of 0 would prove nothing if they
    // had never arrived.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The middle and two places 20 points above the lower edge of the 200 by 300 window, so that
    // the empty margins are tried as well as the centre.
    for (const QPoint at : {QPoint(100, 150), QPoint(20, 280), QPoint(100, 280)}) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(stage->property("tapsBeneath").toInt(), 0);
}

// Reads the settings off the created object and then emits its signal directly, so no user has to
// operate a dialog.
TEST(DocumentPicker, IsAFileDialogForOneFileOfAnyTypeThatReportsItsCancellation) {
    QQmlEngine engine;
    std::vector<DocumentPick> outcomes;
    DocumentPickerSession session([&](const DocumentPick& outcome) { outcomes.push_back(outcome); });
    const auto dialog = create(engine, "DocumentPicker", &session);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("fileMode").toInt(), 0); // FileDialog.OpenFile
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("All files (*)")});

    // As the dialog does when the user closes it.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.get(), "rejected"));
    // The cancellation is reported during the emission itself, so no events need to be processed
    // first.
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_EQ(outcomes.front(), cancelled);
}

} // namespace
} // namespace tavrin::ui
