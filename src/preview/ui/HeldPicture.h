#pragma once

#include "HeldBoost.h"

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::preview {

// What the preview views share: a picture that, while held, shows its exposure boost once that is made
// (only where the system shows extended range), and in grey where a screen greys it out. Main thread.
class HeldPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged)
    Q_PROPERTY(bool extendedRange READ extendedRange WRITE setExtendedRange NOTIFY heldChanged)
    Q_PROPERTY(bool grayscale READ grayscale WRITE setGrayscale NOTIFY appearanceChanged)

public:
    explicit HeldPicture(QQuickItem* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    bool held() const { return held_; }
    void setHeld(bool held);
    bool extendedRange() const { return extendedRange_; }
    void setExtendedRange(bool extended);
    bool grayscale() const { return grayscale_; }
    void setGrayscale(bool grayscale);

    // The picture drawn now: the boost while held and made, else the picture; in grey while greyed out.
    QImage shownImage() const;
    // `image` in grey, its transparency kept.
    static QImage greyed(const QImage& image);

Q_SIGNALS:
    void imageChanged();
    void heldChanged();
    void appearanceChanged();

protected:
    // Whether a held picture is boosted at all.
    virtual bool boosts() const { return true; }
    void updateBoost() { boost_.update(image_, held_ && extendedRange_ && boosts()); }

private:
    QImage image_;
    bool held_ = false;
    bool extendedRange_ = true;
    bool grayscale_ = false;
    HeldBoost boost_;
    // The grey copy of the picture last shown in grey.
    mutable QImage grey_;
    mutable qint64 greyOf_ = 0;
};

} // namespace tavrin::preview
