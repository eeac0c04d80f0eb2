#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// A system symbol drawn in a colour at the item's size. It paints rather than going through an image
// provider, so no texture of it outlives its window when the window closes under the software renderer.
class SymbolIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER name_ NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY appearanceChanged)
public:
    explicit SymbolIcon(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QString name_;
    QColor color_ = Qt::black;
};

} // namespace tavrin::ui
