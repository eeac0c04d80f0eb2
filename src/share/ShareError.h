#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace tavrin::share {

// Why shared items could not become files; each case's description is the text the user sees.
enum class ShareFailure { ItemCount, Unsupported, Unavailable };

QString description(ShareFailure failure);

// What loading a share throws: one of the failures above, or a file-system error with its own text.
class ShareError final : public std::exception {
public:
    // `detail` says which item was refused and why, for a line under the description.
    explicit ShareError(ShareFailure failure, QString detail = {});
    explicit ShareError(QString description);

    const std::optional<ShareFailure>& failure() const { return failure_; }
    const QString& description() const { return description_; }
    const QString& detail() const { return detail_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::optional<ShareFailure> failure_;
    QString description_;
    QString detail_;
    std::string what_;
};

} // namespace tavrin::share
