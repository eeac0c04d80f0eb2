#include "PhoneWindow.h"

#include "link/TavrinLink.h"
#include "ui/services/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QLoggingCategory>

namespace tavrin::app {

namespace {

Q_LOGGING_CATEGORY(lcApp, "local.tavrin-vask.App")

} // namespace

PhoneWindow::PhoneWindow(link::TavrinLink& link, ui::PhoneProfile profile, QDBusConnection bus)
    : device_(profile) {
    status_.follow(link);
    // What the window shows, also in the log, for whoever runs it from a terminal or a script.
    QObject::connect(&status_, &LinkStatusModel::changed, &status_, [this] {
        qCInfo(lcApp).noquote() << (status_.peerName().isEmpty()
                                        ? QStringLiteral("status: %1").arg(status_.statusText())
                                        : QStringLiteral("status: %1, peer: %2").arg(status_.statusText(), status_.peerName()));
    });
    QObject::connect(qApp, &QGuiApplication::aboutToQuit, &status_, [&link] { link.setActive(false); });

    engine_.addImageProvider(QStringLiteral("symbol"), new ui::SymbolImageProvider); // the engine owns it
    engine_.setInitialProperties({{QStringLiteral("status"), QVariant::fromValue(&status_)},
                                  {QStringLiteral("device"), QVariant::fromValue(&device_)},
                                  {QStringLiteral("environment"), QVariant::fromValue(&environment_)}});
    engine_.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/tavrin/app/Main.qml")));
    if (!engine_.rootObjects().isEmpty()) {
        window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
    }
    if (window_) {
        desktop_ = std::make_unique<ui::DesktopEnvironment>(environment_, *window_, std::move(bus));
    }
}

PhoneWindow::~PhoneWindow() = default;

void PhoneWindow::raise() {
    if (window_) {
        window_->show();
        window_->raise();
        window_->requestActivate();
    }
}

} // namespace tavrin::app
