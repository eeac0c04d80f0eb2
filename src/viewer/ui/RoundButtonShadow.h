#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::viewer {

// The soft shadow of a round button, cast by what the button draws: its fill (of `fillOpacity`) and a
// ring of `ringWidth` inside its edge, in black at `darkness`, blurred by `radius` points (the blur's
// standard deviation). The item is laid out as the button grown by three radii on every side, where the
// blur fades out; whoever places it moves it down for the drop. Main thread.
class RoundButtonShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double fillOpacity MEMBER fillOpacity_ NOTIFY appearanceChanged)
    Q_PROPERTY(double ringWidth MEMBER ringWidth_ NOTIFY appearanceChanged)
    Q_PROPERTY(double radius MEMBER radius_ NOTIFY appearanceChanged)
    Q_PROPERTY(double darkness MEMBER darkness_ NOTIFY appearanceChanged)
    Q_PROPERTY(double margin READ margin NOTIFY appearanceChanged)

public:
    explicit RoundButtonShadow(QQuickItem* parent = nullptr);

    // How far the shadow reaches beyond the button on every side.
    double margin() const { return 3 * radius_; }

    struct Shape {
        double diameter = 0;
        double fillOpacity = 1;
        double ringWidth = 0;
        double radius = 0;
        double darkness = 1;
        bool operator==(const Shape&) const = default;
    };
    // The shadow of `shape` drawn `scale` pixels a point, its button's margin of room around it.
    static QImage render(const Shape& shape, double scale);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    double fillOpacity_ = 1;
    double ringWidth_ = 0;
    double radius_ = 0;
    double darkness_ = 1;
    QImage cached_;
    Shape cachedShape_;
    double cachedScale_ = 0;
};

} // namespace tavrin::viewer
