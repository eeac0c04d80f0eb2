#pragma once

#include <QMarginsF>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// The phone the window stands in for: its size in logical points (device-independent pixels), the
// safe-area insets its screens lay out around, and the system version whose layout branches they take.
// Screens read it from here, so a test gives them any phone.
struct PhoneProfile {
    QSizeF windowSize;
    QMarginsF safeArea; // only top and bottom are used: a portrait phone has no side insets
    int systemVersion = 0;

    bool systemAtLeast(int major) const { return systemVersion >= major; }

    // A current mid-size phone with a notch island: 393 x 852 points, 59 on top for the island and the
    // status bar, 34 at the bottom for the home indicator. The newest system branch is the default
    // because its layout is the one we draw in full.
    static PhoneProfile midSizePhone();
};

// The profile as QML sees it, read-only.
class DeviceProfile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device profile is given by the application")
    Q_PROPERTY(qreal windowWidth READ windowWidth CONSTANT)
    Q_PROPERTY(qreal windowHeight READ windowHeight CONSTANT)
    Q_PROPERTY(qreal topInset READ topInset CONSTANT)
    Q_PROPERTY(qreal bottomInset READ bottomInset CONSTANT)
    Q_PROPERTY(int systemVersion READ systemVersion CONSTANT)
public:
    explicit DeviceProfile(PhoneProfile profile, QObject* parent = nullptr);

    const PhoneProfile& profile() const { return profile_; }
    qreal windowWidth() const { return profile_.windowSize.width(); }
    qreal windowHeight() const { return profile_.windowSize.height(); }
    qreal topInset() const { return profile_.safeArea.top(); }
    qreal bottomInset() const { return profile_.safeArea.bottom(); }
    int systemVersion() const { return profile_.systemVersion; }
    Q_INVOKABLE bool systemAtLeast(int major) const { return profile_.systemAtLeast(major); }

private:
    PhoneProfile profile_;
};

} // namespace tavrin::ui
