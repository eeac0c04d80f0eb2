#pragma once

#include "ui/ScreenShooter.h"

#include <QImage>
#include <QString>

namespace tavrin::test {

// Renders `request` as tavrin-shot does (symbol images included) and, under CTest, keeps the picture
// as NAME.png in the shots folder the harness names. A failed render fails the test and gives a null
// image.
QImage keptShot(const QString& name, const ui::ShotRequest& request);

} // namespace tavrin::test
