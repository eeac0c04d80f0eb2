#pragma once

#include "HeldPicture.h"

namespace tavrin::preview {

// A photo wherever it is shown outside its grid: a lifted card, a stacked card, a transfer card. The
// picture fills and crops the card (its top part for a portrait photo), fits it, or is stretched to it,
// on a clear or a faint fill, clipped to continuous rounded corners. A held standard-range picture glows when it boosts.
class PhotoCard : public HeldPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double cornerRadius MEMBER cornerRadius_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool cropped MEMBER cropped_ NOTIFY appearanceChanged)
    // Stretched to the card's size, whatever its aspect (before `cropped` is looked at).
    Q_PROPERTY(bool stretched MEMBER stretched_ NOTIFY appearanceChanged)
    // Changes of the corners follow the frames the owner draws; the card keeps no animation of its own.
    Q_PROPERTY(bool quickCorners MEMBER quickCorners_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool clearBackground MEMBER clearBackground_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool boostsSDR READ boostsSDR WRITE setBoostsSDR NOTIFY heldChanged)

public:
    using HeldPicture::HeldPicture;

    bool boostsSDR() const { return boostsSDR_; }
    void setBoostsSDR(bool boosts);

    // Where the picture is drawn inside a card of `size`.
    static QRectF pictureRect(QSizeF picture, QSizeF size, bool cropped);

    void paint(QPainter* painter) override;

protected:
    bool boosts() const override { return boostsSDR_; }

private:
    double cornerRadius_ = 0;
    bool cropped_ = true;
    bool stretched_ = false;
    bool quickCorners_ = false;
    bool clearBackground_ = false;
    bool boostsSDR_ = false;
};

} // namespace tavrin::preview
