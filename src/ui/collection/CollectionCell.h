#pragma once

#include "Geometry.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui::collection {

class CollectionView;

// One cell of a collection view: the model a delegate item draws. Cells are made by the factory
// registered for their reuse identifier, owned by their view and used again: a cell that scrolls out of
// sight goes to its identifier's pool, and prepareForReuse() runs when it is dequeued for another item.
// Subclasses add what their delegate shows as properties.
class CollectionCell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Cells are made by their collection view")
    Q_PROPERTY(QString reuseIdentifier READ reuseIdentifier CONSTANT)

public:
    explicit CollectionCell(QObject* parent = nullptr) : QObject(parent) {}

    QString reuseIdentifier() const { return reuseIdentifier_; }
    // The view the cell belongs to; set once it is made.
    CollectionView* collectionView() const { return view_; }
    // Where the cell is, in content coordinates: its layout frame, also while an update animates it there.
    QRectF frame() const { return frame_; }
    // The item the cell shows while it is displayed.
    IndexPath indexPath() const { return indexPath_; }
    // True from the cell's willDisplay until its didEndDisplaying.
    bool isDisplayed() const { return displayed_; }

protected:
    // Called when the pool hands the cell out again, before its new item is configured.
    virtual void prepareForReuse() {}

private:
    friend class CollectionView;
    QString reuseIdentifier_;
    CollectionView* view_ = nullptr;
    QRectF frame_;
    IndexPath indexPath_;
    bool displayed_ = false;
};

} // namespace tavrin::ui::collection
