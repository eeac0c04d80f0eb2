#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tavrin {

// Typed user defaults over QSettings (an INI file). Missing or mistyped values read as the platform's
// defaults: false, 0, 0.0, or no value for strings, data and string lists.
class Defaults {
public:
    // Keeps the defaults in the INI file at `path`.
    explicit Defaults(const QString& path);
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    bool boolValue(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;
    bool contains(const QString& key) const;

    void set(const QString& key, bool value);
    void set(const QString& key, qint64 value);
    void set(const QString& key, int value) { set(key, static_cast<qint64>(value)); }
    void set(const QString& key, double value);
    void set(const QString& key, const QString& value);
    void set(const QString& key, const QByteArray& value);
    void set(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // Writes pending changes to disk. Also happens on destruction.
    void sync();

    QString filePath() const { return settings_->fileName(); }

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace tavrin
