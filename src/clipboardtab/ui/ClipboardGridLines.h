/*
 * Declares a QML item that draws one set of grid lines, minor or major. Showing both takes two
 * items, each with its own colour and width.
 */
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::clipboardtab {

// The ruled paper's minor or major lines, stroked in a colour at a width.
class ClipboardGridLines : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool major READ major WRITE setMajor NOTIFY changed)
    Q_PROPERTY(double displayScale READ displayScale WRITE setDisplayScale NOTIFY changed)
    Q_PROPERTY(double screenTopInset READ screenTopInset WRITE setScreenTopInset NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)

public:
    explicit ClipboardGridLines(QQuickItem* parent = nullptr);

    bool major() const { return major_; }
    void setMajor(bool major);
    double displayScale() const { return displayScale_; }
    void setDisplayScale(double scale);
    double screenTopInset() const { return screenTopInset_; }
    void setScreenTopInset(double inset);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width);

    // Qt Quick calls this, normally on the render thread while the main thread is blocked, so it
    // may read the fields without a lock.
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

private:
    // The defaults give minor lines and no bend around the camera island, which needs scale 3 and
    // an inset within a point of 59.
    bool major_ = false;
    double displayScale_ = 1;
    double screenTopInset_ = 0;
    QColor color_;
    double lineWidth_ = 1;
};

} // namespace tavrin::clipboardtab
