#pragma once

#include <QString>
#include <optional>

namespace tavrin::session {

struct CodeFileRead {
    std::optional<QString> code; // the first line, trimmed; not yet checked as a pairing code
    QString problem;             // when code is empty
};

// Reads a pairing code from `path`, or from standard input for "-". A file that users other than its
// owner may read is refused, as a private key would be: the code is the pairing's only secret.
CodeFileRead readCodeFile(const QString& path);

} // namespace tavrin::session
