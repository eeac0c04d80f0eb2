/*
 * Chooses the choose-file button's symbol by asking the installed symbol set.
 */
#include "surface/ui/FooterSymbols.h"

#include "platform/symbols/SystemSymbols.h"

namespace tavrin::surface {

QString chooseFileSymbol(const std::function<bool(const QString&)>& hasSymbol) {
    const QString filled = QStringLiteral("doc.fill.badge.plus");
    return hasSymbol(filled) ? filled : QStringLiteral("doc.badge.plus");
}

QString FooterSymbols::chooseFile() const {
    // The static is initialised on the first call, so the symbol set is searched once and later
    // calls reuse the answer.
    static const QString symbol =
        chooseFileSymbol([](const QString& name) { return symbols::symbolIconPath(name).has_value(); });
    return symbol;
}

} // namespace tavrin::surface
