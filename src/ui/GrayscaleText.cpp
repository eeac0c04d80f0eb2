#include "ui/GrayscaleText.h"

#include <QFont>
#include <QGuiApplication>

namespace tavrin::ui {

void useGrayscaleText() {
    // Qt Quick's only switch for its distance-field text.
    qputenv("QSG_DISTANCEFIELD_ANTIALIASING", "gray");
    QFont font = QGuiApplication::font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoSubpixelAntialias));
    QGuiApplication::setFont(font);
}

} // namespace tavrin::ui
