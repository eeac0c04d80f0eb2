#pragma once

// The static QML modules of the application's screens, imported into the executable that includes
// this header (once, in the file with main) and links tavrin_app_qml.

#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(tavrin_appPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_uiPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_servicesPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_touchesPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_surfacePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_collectionPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_previewPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_cardsPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_liftPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_viewerPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_galleryPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_filestabPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_clipboardtabPlugin)
Q_IMPORT_QML_PLUGIN(tavrin_cubePlugin)
Q_IMPORT_QML_PLUGIN(tavrin_demoPlugin)
