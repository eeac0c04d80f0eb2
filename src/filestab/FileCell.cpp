/*
 * Holds what a grid cell shows and formats its date and size lines. A Look is replaced as a whole,
 * with one signal for all properties and none when nothing differs.
 */
#include "FileCell.h"

#include <QDateTime>
#include <QLocale>

namespace tavrin::filestab {

void FileCell::setLook(Look look) {
    if (look == look_) {
        return;
    }
    look_ = std::move(look);
    Q_EMIT changed();
}

// Without clearing the handlers, a recycled cell could still act for its previous file.
void FileCell::prepareForReuse() {
    activateHandler = {};
    sendHandler = {};
    setLook({});
}

QString fileDateLine(double secondsSince2001, bool distantPast) {
    if (distantPast) {
        return {};
    }
    constexpr double kReferenceDateUnixOffset = 978307200.0;
    // Zero gives midnight UTC on 1 January 2001, shown as a local date, so west of UTC it reads 31
    // December 2000.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(secondsSince2001 + kReferenceDateUnixOffset));
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}

QString fileSizeLine(qint64 bytes) {
    if (bytes <= 0) {
        return QStringLiteral("Zero KB");
    }
    if (bytes < 1000) {
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    }
    const QLocale locale;
    if (bytes < 1000 * 1000) {
        // Units step by 1000, not 1024: 12400 bytes gives 12 KB.
        return QStringLiteral("%1 KB").arg(locale.toString(qRound64(double(bytes) / 1000)));
    }
    if (bytes < qint64(1000) * 1000 * 1000) {
        return QStringLiteral("%1 MB").arg(locale.toString(double(bytes) / 1e6, 'f', 1));
    }
    return QStringLiteral("%1 GB").arg(locale.toString(double(bytes) / 1e9, 'f', 2));
}

} // namespace tavrin::filestab
