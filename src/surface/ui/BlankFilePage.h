#pragma once

#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::surface {

// The placeholder artwork of a file: a white page with rounded corners and its top-right corner folded.
class BlankFilePage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BlankFilePage(QQuickItem* parent = nullptr);

    static double cornerRadius(double width);
    static double foldSize(double width) { return 0.24 * width; }
    static QPainterPath page(QSizeF size);
    static QPainterPath fold(QSizeF size);

    void paint(QPainter* painter) override;
};

} // namespace tavrin::surface
