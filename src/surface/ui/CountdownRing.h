#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// The undo button's ring: a faint full track and, over it, the share of time remaining as an arc that
// starts at the top and runs clockwise.
class CountdownRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr double kLineWidth = 3;
    static constexpr double kTrackOpacity = 0.16;

    explicit CountdownRing(QQuickItem* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void progressChanged();
    void colorChanged();

private:
    double progress_ = 1;
    QColor color_ = Qt::black;
};

} // namespace tavrin::surface
