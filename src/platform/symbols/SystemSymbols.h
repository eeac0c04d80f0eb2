#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <span>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace tavrin::symbols {

// A system symbol the screens draw, and the icon of our symbol set that stands for it.
struct SymbolEntry {
    const char* name; // "photo.on.rectangle"
    const char* icon; // "emblem-photos-symbolic", a file of resources/symbols
};

// Every symbol name the screens use.
std::span<const SymbolEntry> symbolTable();

// The Qt resource path of a symbol's icon, or nothing for a name not in the table.
std::optional<QString> symbolIconPath(QStringView name);

// A symbol read once and painted as vectors, in its own colour, at whatever scale the painter draws:
// for pictures drawn again and again (each frame of an animation). An unknown name paints the question
// mark, as renderSymbol draws it.
class SymbolDrawing {
public:
    explicit SymbolDrawing(QStringView name);
    ~SymbolDrawing();
    SymbolDrawing(const SymbolDrawing&) = delete;
    SymbolDrawing& operator=(const SymbolDrawing&) = delete;

    // Fits the symbol into `rect` (aspect kept, centred).
    void paint(QPainter& painter, const QRectF& rect) const;

private:
    std::unique_ptr<QSvgRenderer> renderer_;
};

// Draws the symbol into `size` pixels (aspect kept, centred), tinted with `tint` when it is valid. An
// unknown name is logged as an error and drawn as a question mark, so the mistake shows.
QImage renderSymbol(QStringView name, QSize size, QColor tint = {});

} // namespace tavrin::symbols
