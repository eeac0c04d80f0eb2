#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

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

// Draws the symbol into `size` pixels (aspect kept, centred), tinted with `tint` when it is valid. An
// unknown name is logged as an error and drawn as a question mark, so the mistake shows.
QImage renderSymbol(QStringView name, QSize size, QColor tint = {});

} // namespace tavrin::symbols
