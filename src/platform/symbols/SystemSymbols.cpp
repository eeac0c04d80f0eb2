#include "platform/symbols/SystemSymbols.h"

#include "platform/symbols/SymbolsLog.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <array>

namespace tavrin::symbols {
namespace {

// Icons of the Adwaita theme, and four of the application's own pictures (resources/symbols/README.md).
constexpr std::array table{
    SymbolEntry{"CaldruneScienceGlyph", "caldrune-science-symbolic"},
    SymbolEntry{"TavrinCubeMenuGlyph", "tavrin-cube-menu-symbolic"},
    SymbolEntry{"TavrinGlyph", "tavrin-glyph-symbolic"},
    SymbolEntry{"TavrinNotificationMenuGlyph", "tavrin-notification-menu-symbolic"},
    SymbolEntry{"camera.fill", "camera-photo-symbolic"},
    SymbolEntry{"checkmark", "object-select-symbolic"},
    SymbolEntry{"chevron.right", "go-next-symbolic"},
    SymbolEntry{"clipboard", "edit-paste-symbolic"},
    SymbolEntry{"desktopcomputer", "computer-symbolic"},
    SymbolEntry{"doc", "x-office-document-symbolic"},
    SymbolEntry{"doc.badge.plus", "document-new-symbolic"},
    SymbolEntry{"doc.fill", "x-office-document-symbolic"},
    SymbolEntry{"doc.fill.badge.plus", "document-new-symbolic"},
    SymbolEntry{"doc.text", "text-x-generic-symbolic"},
    SymbolEntry{"doc.zipper", "package-x-generic-symbolic"},
    SymbolEntry{"exclamationmark.circle", "emblem-important-symbolic"},
    SymbolEntry{"exclamationmark.circle.fill", "emblem-important-symbolic"},
    SymbolEntry{"film", "video-x-generic-symbolic"},
    SymbolEntry{"folder", "folder-symbolic"},
    SymbolEntry{"iphone", "phone-symbolic"},
    SymbolEntry{"link", "tavrin-link-symbolic"},
    SymbolEntry{"photo", "image-x-generic-symbolic"},
    SymbolEntry{"photo.on.rectangle", "emblem-photos-symbolic"},
    SymbolEntry{"pause.fill", "media-playback-pause-symbolic"},
    SymbolEntry{"play.fill", "media-playback-start-symbolic"},
    SymbolEntry{"text.alignleft", "format-justify-left-symbolic"},
    SymbolEntry{"video", "camera-video-symbolic"},
    SymbolEntry{"waveform", "audio-x-generic-symbolic"},
    SymbolEntry{"xmark", "window-close-symbolic"},
};

QString resourcePath(const char* icon) {
    return QStringLiteral(":/tavrin/symbols/%1.svg").arg(QLatin1String(icon));
}

QString iconPathOrQuestionMark(QStringView name) {
    const std::optional<QString> path = symbolIconPath(name);
    if (!path) {
        symbolsLog().error("Unknown system symbol \"{}\"", name.toString());
        return resourcePath("dialog-question-symbolic");
    }
    return *path;
}

} // namespace

SymbolDrawing::SymbolDrawing(QStringView name)
    : renderer_(std::make_unique<QSvgRenderer>(iconPathOrQuestionMark(name))) {
    if (!renderer_->isValid()) {
        symbolsLog().error("Symbol icon for \"{}\" could not be read", name.toString());
    }
    renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
}

SymbolDrawing::~SymbolDrawing() = default;

void SymbolDrawing::paint(QPainter& painter, const QRectF& rect) const {
    if (renderer_->isValid()) {
        renderer_->render(&painter, rect);
    }
}

std::span<const SymbolEntry> symbolTable() {
    return table;
}

std::optional<QString> symbolIconPath(QStringView name) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const SymbolEntry& entry) { return QLatin1String(entry.name) == name; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return resourcePath(found->icon);
}

QImage renderSymbol(QStringView name, QSize size, QColor tint) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SymbolDrawing(name).paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    if (tint.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    return image;
}

} // namespace tavrin::symbols
