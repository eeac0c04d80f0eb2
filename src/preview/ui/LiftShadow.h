#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::preview {

// The soft shadow under a lifted photo: black at 0.36 of its strength, blurred by 40 points and 7 points
// down from the card it lies under. The item reaches `blur` beyond the card on every side. None while
// the picture keeps its high dynamic range. Cards that lie lower cast a lighter, tighter one: their
// darkness, blur and drop are given. Main thread.
class LiftShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY appearanceChanged)
    Q_PROPERTY(double strength MEMBER strength_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool preservesHDR MEMBER preservesHDR_ NOTIFY appearanceChanged)
    Q_PROPERTY(double blur MEMBER blur_ NOTIFY appearanceChanged)
    Q_PROPERTY(double drop MEMBER drop_ NOTIFY appearanceChanged)
    Q_PROPERTY(double darkness MEMBER darkness_ NOTIFY appearanceChanged)

public:
    static constexpr double kBlur = 40;
    static constexpr double kDrop = 7;
    static constexpr double kOpacity = 0.36;

    explicit LiftShadow(QQuickItem* parent = nullptr);

    // The shadow's opacity at a strength, none while HDR is kept.
    static double opacity(double strength, bool preservesHDR, double darkness = kOpacity) {
        return preservesHDR ? 0 : darkness * strength;
    }
    // The blurred shape of a card of `card` points with corners of `radius`, `blur` points around it.
    static QImage shape(QSizeF card, double radius, double blur);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    double cornerRadius_ = 0;
    double strength_ = 1;
    bool preservesHDR_ = false;
    double blur_ = kBlur;
    double drop_ = kDrop;
    double darkness_ = kOpacity;
    QImage cached_;
    QSizeF cachedFor_;
    double cachedRadius_ = -1;
    double cachedBlur_ = -1;
};

} // namespace tavrin::preview
