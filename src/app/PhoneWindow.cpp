#include "PhoneWindow.h"

#include "AppLog.h"
#include "link/core/TavrinLink.h"
#include "models/RootState.h"
#include "ui/FlatSurface.h"
#include "ui/services/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QQuickItem>

namespace tavrin::app {

namespace {

// How the desktop portal names a window its dialogs belong to: only X11 windows have a name it takes
// without an exported handle.
QString portalWindowHandle(const QWindow& window) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return {};
    }
    return QStringLiteral("x11:") + QString::number(window.winId(), 16);
}

} // namespace

WindowServices PhoneWindow::withFileServices(WindowServices services) {
    services.documentChooser = &chooser_;
    services.fileOpener = &fileOpener_;
    return services;
}

PhoneWindow::PhoneWindow(RootState& root, ui::PhoneProfile profile, QDBusConnection bus, WindowServices services)
    : chooser_(bus), fileOpener_(bus), device_(profile),
      models_(std::make_unique<WindowModels>(root, device_, environment_, withFileServices(services))) {
    LinkStatusModel& status = *root.macStatus();
    // What the window shows, also in the log, for whoever runs it from a terminal or a script.
    QObject::connect(&status, &LinkStatusModel::changed, &root, [&status] {
        qCInfo(lcApp).noquote() << (status.peerName().isEmpty()
                                        ? QStringLiteral("status: %1").arg(status.statusText())
                                        : QStringLiteral("status: %1, peer: %2").arg(status.statusText(), status.peerName()));
    });
    QObject::connect(qApp, &QGuiApplication::aboutToQuit, &root, [&root] { root.link().setActive(false); });

    engine_.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it
    engine_.setInitialProperties({{QStringLiteral("device"), QVariant::fromValue(&device_)},
                                  {QStringLiteral("environment"), QVariant::fromValue(&models_->themedEnvironment())},
                                  {QStringLiteral("darkEnvironment"), QVariant::fromValue(&models_->darkEnvironment())},
                                  {QStringLiteral("photoAccess"), QVariant::fromValue(&models_->photoAccess())},
                                  {QStringLiteral("tabs"), QVariant::fromValue(&models_->tabs())},
                                  {QStringLiteral("badge"), QVariant::fromValue(&models_->badge())},
                                  {QStringLiteral("footer"), QVariant::fromValue(&models_->footer())},
                                  {QStringLiteral("macSurface"), QVariant::fromValue(&models_->surfaces().macView())},
                                  {QStringLiteral("phoneSurface"), QVariant::fromValue(&models_->surfaces().phoneView())},
                                  {QStringLiteral("camera"), QVariant::fromValue(&models_->camera())},
                                  {QStringLiteral("captures"), QVariant::fromValue(&models_->captures())},
                                  {QStringLiteral("gallery"), QVariant::fromValue<QObject*>(models_->gallery())},
                                  {QStringLiteral("clipboard"), QVariant::fromValue(&models_->clipboard())},
                                  {QStringLiteral("photoLift"), QVariant::fromValue<QObject*>(models_->photoLift())},
                                  {QStringLiteral("photoViewer"), QVariant::fromValue<QObject*>(models_->photoViewer())},
                                  {QStringLiteral("viewerPager"), QVariant::fromValue<QObject*>(models_->viewerPager())},
                                  {QStringLiteral("photoCards"), QVariant::fromValue<QObject*>(models_->photoCards())},
                                  {QStringLiteral("filesScreen"), QVariant::fromValue<QObject*>(models_->filesScreen())},
                                  {QStringLiteral("pairingCube"), QVariant::fromValue<QObject*>(&models_->pairingCube())},
                                  {QStringLiteral("pixelTransferDemo"), QVariant::fromValue<QObject*>(&models_->pixelTransferDemo())},
                                  {QStringLiteral("phoneCube"), QVariant::fromValue<QObject*>(&models_->phoneCube())},
                                  {QStringLiteral("flyingCube"), QVariant::fromValue<QObject*>(&models_->flyingCube())},
                                  {QStringLiteral("photoLiftController"), QVariant::fromValue<QObject*>(models_->photoLiftController())},
                                  {QStringLiteral("deletionPrompt"), QVariant::fromValue<QObject*>(models_->deletionPrompt())}});
    engine_.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/tavrin/app/Main.qml")));
    if (!engine_.rootObjects().isEmpty()) {
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
    }
    if (window_) {
        const QString handle = portalWindowHandle(*window_);
        chooser_.setParentWindow(handle);
        fileOpener_.setParentWindow(handle);
        desktop_ = std::make_unique<ui::DesktopEnvironment>(environment_, *window_, std::move(bus));
        frameDriver_ = std::make_unique<ui::WindowFrameDriver>(*window_, models_->surfaces().frames());
        ui::drawFlat(*window_);
    }
    // The root follows the scene from its first phase on: links, discovery and the queue go with it.
    // Returning from the settings (another program) makes the scene active again, which reads the
    // photo permission afresh.
    const auto followPhase = [this, &root] {
        models_->refreshPhotoAccess();
        root.setScenePhase(environment_.scenePhase());
    };
    QObject::connect(&environment_, &ui::Environment::changed, &root, followPhase);
    followPhase();
}

PhoneWindow::~PhoneWindow() {
    // The screens go before their window: the scene graph frees the textures of their images only while
    // it still exists. The popups' overlay stays for the engine: the items in it belong to their popups
    // (the file dialog's among them, which outlives the Loader that opened it), and deleting them here
    // left each popup pointing at its freed item when the window went.
    if (window_) {
        const QList<QQuickItem*> screens = window_->contentItem()->childItems();
        for (QQuickItem* item : screens) {
            if (!item->inherits("QQuickOverlay")) {
                delete item;
            }
        }
    }
}

void PhoneWindow::raise() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->requestActivate();
    }
}

} // namespace tavrin::app
