#pragma once

#include <QOpenGLShaderProgram>
#include <QString>
#include <memory>

namespace tavrin::surface {

// A program from two compiled functions of a shader library (a folder of NAME.glsl files, as the
// application's built-in one at EffectRenderer::builtInLibrary()); null with the reason in `error`.
// Render thread, with a current context.
std::unique_ptr<QOpenGLShaderProgram> makeLibraryProgram(const QString& library, const QString& vertex,
                                                         const QString& fragment, QString& error);

} // namespace tavrin::surface
