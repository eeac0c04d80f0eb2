#pragma once

#include "ui/collection/CollectionCell.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>

namespace tavrin::filestab {

// One cell of the Files grid, as its delegate draws it: the thumbnail fitted into a square slot at the
// top (the picture, else the blank page once the wait for it ran out, else nothing), a soft shadow, and
// the caption under it: the name, the date, and the size or "Choose again". Its button calls activate().
class FileCell final : public ui::collection::CollectionCell {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString dateLine READ dateLine NOTIFY changed)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(bool placeholderShown READ placeholderShown NOTIFY changed)
    Q_PROPERTY(bool systemIcon READ systemIcon NOTIFY changed)
    // The slot's side and the picture's size inside it, in points.
    Q_PROPERTY(double side READ side NOTIFY changed)
    Q_PROPERTY(QSizeF iconSize READ iconSize NOTIFY changed)
    // 0 hidden, 0.32 lifted or away, else 1.
    Q_PROPERTY(double thumbnailOpacity READ thumbnailOpacity NOTIFY changed)
    // Picked for the next lifted stack.
    Q_PROPERTY(bool picked READ picked NOTIFY changed)

public:
    static inline const QString reuseID = QStringLiteral("FileCell");

    struct Look {
        QString name;
        QString dateLine;
        QString detailLine;
        QImage image;
        QString symbol;
        bool placeholderShown = false;
        bool systemIcon = false;
        double side = 0;
        QSizeF iconSize;
        double thumbnailOpacity = 1;
        bool picked = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    explicit FileCell(QObject* parent = nullptr) : CollectionCell(parent) {}

    void setLook(Look look);
    const Look& look() const { return look_; }

    const QString& name() const { return look_.name; }
    const QString& dateLine() const { return look_.dateLine; }
    const QString& detailLine() const { return look_.detailLine; }
    const QImage& image() const { return look_.image; }
    bool hasImage() const { return !look_.image.isNull(); }
    const QString& symbol() const { return look_.symbol; }
    bool placeholderShown() const { return look_.placeholderShown; }
    bool systemIcon() const { return look_.systemIcon; }
    double side() const { return look_.side; }
    QSizeF iconSize() const { return look_.iconSize; }
    double thumbnailOpacity() const { return look_.thumbnailOpacity; }
    bool picked() const { return look_.picked; }

    // The tap and the accessibility actions.
    std::function<void()> activateHandler;
    std::function<void()> sendHandler;
    Q_INVOKABLE void activate() {
        if (activateHandler) {
            activateHandler();
        }
    }
    Q_INVOKABLE void sendToMac() {
        if (sendHandler) {
            sendHandler();
        }
    }

Q_SIGNALS:
    void changed();

protected:
    void prepareForReuse() override;

private:
    Look look_;
};

// The caption's second line: the date as a numeric date, none for the distant past.
QString fileDateLine(double secondsSince2001, bool distantPast);
// The caption's third line: the size in the file style ("Zero KB", "512 bytes", "12 KB", "3.4 MB").
QString fileSizeLine(qint64 bytes);

} // namespace tavrin::filestab
