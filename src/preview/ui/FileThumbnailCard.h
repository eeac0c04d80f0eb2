#pragma once

#include "HeldPicture.h"

#include <QString>

namespace tavrin::preview {

// A file shown outside its grid: its thumbnail fitted, with 4-point corners and a faint hairline on the
// picture's opaque parts, or its type symbol when it has no thumbnail. Hidden from assistive
// technologies.
class FileThumbnailCard : public HeldPicture {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol MEMBER symbol_ NOTIFY appearanceChanged)
    Q_PROPERTY(double displayScale MEMBER displayScale_ NOTIFY appearanceChanged)

public:
    static constexpr double kCornerRadius = 4;

    using HeldPicture::HeldPicture;

    void paint(QPainter* painter) override;

private:
    // The hairline drawn only where the picture is opaque.
    QImage hairline(const QRectF& picture) const;

    QString symbol_ = QStringLiteral("doc");
    double displayScale_ = 1;
};

} // namespace tavrin::preview
