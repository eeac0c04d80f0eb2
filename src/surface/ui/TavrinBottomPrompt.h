#pragma once

#include "surface/ui/EnvironmentFollower.h"
#include "surface/ui/SurfaceView.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace tavrin::surface {

// Where a tab shows the burn prompt while an item is held over the bottom target: an item as large as
// the title's text box, which draws nothing itself. It tells its surface's view the title, whether an
// item is held and where the box lies in the window; the bottom light draws the text there, rising
// into place and breathing. A tab places it 280.6 points above the bottom of its content.
class TavrinBottomPrompt : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavrin::surface::SurfaceView* view READ view WRITE setView NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY changed)
    Q_PROPERTY(tavrin::ui::Environment* environment READ environment WRITE setEnvironment NOTIFY changed)

public:
    explicit TavrinBottomPrompt(QQuickItem* parent = nullptr);
    ~TavrinBottomPrompt() override;

    SurfaceView* view() const { return view_; }
    void setView(SurfaceView* view);
    QString title() const { return title_; }
    void setTitle(const QString& title);
    bool held() const { return held_; }
    void setHeld(bool held);
    ui::Environment* environment() const { return environment_.get(); }
    void setEnvironment(ui::Environment* environment);

Q_SIGNALS:
    void changed();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    int textStep() const;
    void report();
    // Hears every item above this one move or be reparented, as its place in the window changes then.
    void followAncestors();

    QPointer<SurfaceView> view_;
    QString title_;
    bool held_ = false;
    EnvironmentFollower environment_;
    std::vector<QMetaObject::Connection> ancestors_;
};

} // namespace tavrin::surface
