#pragma once

#include <QString>
#include <QStringView>
#include <variant>
#include <vector>

namespace tavrin::coding {

// Where a value sits in a document: the object keys and array indices leading to it from the top.
class CodingPath {
public:
    CodingPath() = default;

    CodingPath appending(QStringView key) const;
    CodingPath appending(qsizetype index) const;

    bool isEmpty() const { return components_.empty(); }
    // "pose._1.angle", "_1[2].name"; empty for the top.
    QString toString() const;

    bool operator==(const CodingPath&) const = default;

private:
    std::vector<std::variant<QString, qsizetype>> components_;
};

} // namespace tavrin::coding
