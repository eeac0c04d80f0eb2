#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

namespace tavrin::filestab {

// One lifted file's card as the tab draws it. Window coordinates.
struct FileLiftCard {
    QRectF rect;
    double angle = 0; // degrees, about the centre
    double opacity = 1;
    QImage image; // the file's thumbnail, or its type's icon
    QString symbol;
    bool held = false;
};

// The lifted cards over the Files grid, back to front, one row each. A typed model, so that each card's
// picture reaches its view as the image it is. Main thread.
class FileLiftCards final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        XRole = Qt::UserRole + 1,
        YRole,
        WidthRole,
        HeightRole,
        AngleRole,
        OpacityRole,
        ImageRole, // QImage
        SymbolRole,
        HeldRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the cards; the views are made anew for them.
    void show(std::vector<FileLiftCard> cards);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    std::vector<FileLiftCard> cards_;
};

} // namespace tavrin::filestab
