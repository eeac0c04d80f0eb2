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

Q_IMPORT_QML_PLUGIN(tavrin_servicesPlugin)

namespace tavrin::ui {
namespace {

const QUrl first(QStringLiteral("file:///home/ana/report.pdf"));
const QUrl second(QStringLiteral("file:///home/ana/notes.txt"));

TEST(DocumentPickerSession, ReportsOnlyTheFirstOutcome) {
    using Report = std::function<void(DocumentPickerSession&)>;
    const Report pick = [](DocumentPickerSession& session) { session.picked({first, second}); };
    const Report cancel = [](DocumentPickerSession& session) { session.cancelled(); };
    const Report pickNothing = [](DocumentPickerSession& session) { session.picked({}); };
    const struct {
        const char* what;
        std::vector<Report> reports;
        std::optional<QUrl> outcome;
    } cases[] = {
        {"a pick, then a late cancellation", {pick, cancel}, first},
        {"a cancellation, then a pick", {cancel, pick}, std::nullopt},
        {"an empty pick", {pickNothing, pick}, std::nullopt},
    };
    for (const auto& test : cases) {
        std::vector<std::optional<QUrl>> outcomes;
        DocumentPickerSession session([&](std::optional<QUrl> url) { outcomes.push_back(url); });
        for (const Report& report : test.reports) {
            report(session);
        }
        ASSERT_EQ(outcomes.size(), 1U) << test.what;
        EXPECT_EQ(outcomes.front(), test.outcome) << test.what;
    }
}

TEST(DocumentPickerSession, TheNewestCallbackHearsTheOutcome) {
    int old = 0;
    std::optional<QUrl> heard;
    DocumentPickerSession session([&](std::optional<QUrl>) { ++old; });
    session.setFinish([&](std::optional<QUrl> url) { heard = url; });
    session.picked({first});
    EXPECT_EQ(old, 0);
    EXPECT_EQ(heard, first);
}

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
    session.present();
    session.present();
    EXPECT_EQ(reports, 0); // never inside the presenter's own call
    test::runEventLoopUntil([&] { return reports > 0; });
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(photo.has_value());
}

TEST(CameraPickerSession, ACaptureFollowedByACancellationDeliversOnlyThePhoto) {
    const FixedCamera camera(true);
    QImage taken(4, 3, QImage::Format_RGB32);
    taken.fill(Qt::red);
    const struct {
        const char* what;
        QImage captured;
        bool photo;
    } cases[] = {{"a photo", taken, true}, {"an empty capture", QImage(), false}};
    for (const auto& test : cases) {
        std::vector<std::optional<QImage>> outcomes;
        CameraPickerSession session(camera, [&](std::optional<QImage> image) { outcomes.push_back(image); });
        session.present();
        session.captured(test.captured);
        session.cancelled();
        QCoreApplication::processEvents();
        ASSERT_EQ(outcomes.size(), 1U) << test.what;
        EXPECT_EQ(outcomes.front().has_value(), test.photo) << test.what;
    }
}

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
    if (desktop.isCaptureAvailable()) {
        GTEST_SKIP() << "this machine has a camera";
    }
    int reports = 0;
    CameraPickerSession session(desktop, [&](std::optional<QImage> image) {
        EXPECT_FALSE(image.has_value());
        ++reports;
    });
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
    qobject_cast<QQuickItem*>(stage.get())->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QPoint at : {QPoint(100, 150), QPoint(20, 280), QPoint(100, 280)}) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(stage->property("tapsBeneath").toInt(), 0);
}

TEST(DocumentPicker, IsAFileDialogForOneFileOfAnyTypeThatReportsItsCancellation) {
    QQmlEngine engine;
    std::vector<std::optional<QUrl>> outcomes;
    DocumentPickerSession session([&](std::optional<QUrl> url) { outcomes.push_back(url); });
    const auto dialog = create(engine, "DocumentPicker", &session);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("fileMode").toInt(), 0); // FileDialog.OpenFile
    EXPECT_EQ(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("All files (*)")});

    // As the dialog does when the user closes it.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog.get(), "rejected"));
    ASSERT_EQ(outcomes.size(), 1U);
    EXPECT_FALSE(outcomes.front().has_value());
}

} // namespace
} // namespace tavrin::ui
