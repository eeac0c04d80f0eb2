/*
 * Builds a linked OpenGL program from two source files named after their functions. Both sources
 * are read before anything is compiled, so a missing file is reported by name and a compile or
 * link failure with the program's log. On failure the unfinished program is destroyed on return.
 */
#include "surface/ui/ShaderLibrary.h"

#include <QFile>

namespace tavrin::surface {

namespace {

QString shaderSource(const QString& library, const QString& name) {
    QFile file(QStringLiteral("%1/%2.glsl").arg(library, name));
    // An unreadable file and an empty one both come back as an empty string, which the caller
    // reports as a missing function.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

std::unique_ptr<QOpenGLShaderProgram> makeLibraryProgram(const QString& library, const QString& vertex,
                                                         const QString& fragment, QString& error) {
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const QString vertexSource = shaderSource(library, vertex);
    const QString fragmentSource = shaderSource(library, fragment);
    if (vertexSource.isEmpty() || fragmentSource.isEmpty()) {
        // When both are missing only the vertex function is named.
        error = QStringLiteral("the shader library has no function %1").arg(vertexSource.isEmpty() ? vertex : fragment);
        return nullptr;
    }
    // The checks stop at the first failure, so the log belongs to the stage that failed.
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !program->link()) {
        error = QStringLiteral("%1 with %2: %3").arg(vertex, fragment, program->log().trimmed());
        return nullptr;
    }
    return program;
}

} // namespace tavrin::surface
