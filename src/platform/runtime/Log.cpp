/*
 * Formats log messages and hands them to Qt. Logger's templates check the level first, turn each
 * argument into text, merge the texts with substitute() and pass one finished string to output(),
 * so a disabled level costs no formatting.
 */
#include "Log.h"

#include "PrintableText.h"

#include <QMessageLogger>
#include <cstdio>

namespace tavrin {
namespace logformat {

std::string text(std::string_view value) {
    return text(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

std::string text(const QString& value) {
    return escapeControlCharacters(value).toStdString();
}

std::string text(double value) {
    char buffer[32];
    // Six significant digits, so 1234567.0 is logged as "1.23457e+06"; the longest result fits the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// Inserted text is never scanned again, so a "{}" inside an argument stays literal. With one
// argument "x", "a {} b {}" gives "a x b {}"; surplus arguments are ignored.
std::string substitute(std::string_view format, const std::string* arguments, std::size_t count) {
    std::string out;
    out.reserve(format.size() + 16 * count);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{' && i + 1 < format.size() && format[i + 1] == '}' && next < count) {
            out += arguments[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

} // namespace logformat

// QtInfoMsg leaves debug messages off until a filter rule enables them.
Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)),
      qualifiedName_(subsystem_ + "." + category_),
      loggingCategory_(std::make_unique<QLoggingCategory>(qualifiedName_.c_str(), QtInfoMsg)) {}

bool Logger::isEnabled(QtMsgType level) const {
    return loggingCategory_->isEnabled(level);
}

void Logger::output(QtMsgType level, const std::string& message) const {
    QMessageLogger logger(nullptr, 0, nullptr, loggingCategory_->categoryName());
    const auto text = QString::fromStdString(message);
    switch (level) {
    case QtDebugMsg:
        // The message goes through "%s" because a percent sign in it would otherwise be read as a
        // format directive.
        logger.debug("%s", qUtf8Printable(text));
        break;
    case QtInfoMsg:
        logger.info("%s", qUtf8Printable(text));
        break;
    case QtWarningMsg:
        logger.warning("%s", qUtf8Printable(text));
        break;
    default:
        logger.critical("%s", qUtf8Printable(text));
        break;
    }
}

} // namespace tavrin
