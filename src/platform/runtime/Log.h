#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavrin {

// Wraps a value that must not reach the log: it is written as "<private>". Keys, pairing codes and
// anything a peer could use to impersonate us are always wrapped, or better, never passed at all.
// The constructor lets `Private(x)` work where parenthesised aggregate initialisation does not (clang 14).
template <class T> struct Private {
    explicit Private(const T& wrapped) : value(wrapped) {}
    const T& value;
};
template <class T> Private(const T&) -> Private<T>;

namespace logformat {
// Texts are written with their control characters escaped: many come from peers, and a log line must
// neither steer the terminal that shows it nor forge lines of its own.
std::string text(std::string_view value);
std::string text(const QString& value);
inline std::string text(const std::string& value) {
    return text(std::string_view(value));
}
inline std::string text(const char* value) {
    return value != nullptr ? text(std::string_view(value)) : "(null)";
}
inline std::string text(const QByteArray& value) {
    return text(std::string_view(value.constData(), static_cast<std::size_t>(value.size())));
}
inline std::string text(bool value) {
    return value ? "true" : "false";
}
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char>) std::string text(T value) {
    return std::to_string(value);
}
inline std::string text(char value) {
    return text(std::string_view(&value, 1));
}
std::string text(double value);
inline std::string text(float value) {
    return text(static_cast<double>(value));
}
template <class T> std::string text(const std::optional<T>& value) {
    return value ? text(*value) : std::string("nil");
}
template <class T> std::string text(const Private<T>&) {
    return "<private>";
}

// Replaces each "{}" of `format` by the next argument's text; extra placeholders stay as they are.
std::string substitute(std::string_view format, const std::string* arguments, std::size_t count);
} // namespace logformat

// A logger of one subsystem and category, such as ("local.tavrin-vask", "ShareTransport"). Messages go
// to Qt's logging under the category "subsystem.category", so QT_LOGGING_RULES can filter them.
//
//   log.info("Starting transport, role: {}, pairing loaded: {}", role, loaded);
class Logger {
public:
    Logger(std::string subsystem, std::string category);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }
    const QLoggingCategory& loggingCategory() const { return *loggingCategory_; }

    template <class... Args> void debug(std::string_view format, const Args&... args) const {
        write(QtDebugMsg, format, args...);
    }
    template <class... Args> void info(std::string_view format, const Args&... args) const {
        write(QtInfoMsg, format, args...);
    }
    template <class... Args> void warning(std::string_view format, const Args&... args) const {
        write(QtWarningMsg, format, args...);
    }
    template <class... Args> void error(std::string_view format, const Args&... args) const {
        write(QtCriticalMsg, format, args...);
    }

private:
    template <class... Args> void write(QtMsgType level, std::string_view format, const Args&... args) const {
        if (!isEnabled(level)) {
            return;
        }
        if constexpr (sizeof...(Args) == 0) {
            output(level, logformat::substitute(format, nullptr, 0));
        } else {
            const std::string texts[] = {logformat::text(args)...};
            output(level, logformat::substitute(format, texts, sizeof...(Args)));
        }
    }
    bool isEnabled(QtMsgType level) const;
    void output(QtMsgType level, const std::string& message) const;

    std::string subsystem_;
    std::string category_;
    std::string qualifiedName_; // must outlive loggingCategory_, which keeps a pointer to it
    std::unique_ptr<QLoggingCategory> loggingCategory_;
};

} // namespace tavrin
