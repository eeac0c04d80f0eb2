#include "Defaults.h"

#include <QMetaType>
#include <QVariant>

namespace tavrin {
namespace {

// Values are stored with a type tag so a read of another type is a miss, as on the platform, rather than
// whatever QVariant's conversions would make of it.
enum class Kind { Bool, Integer, Double, String, Data, StringList };

QString tagKey(const QString& key) {
    return key + QStringLiteral("#type");
}

} // namespace

Defaults::Defaults(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

namespace {

std::optional<QVariant> read(const QSettings& settings, const QString& key, Kind kind) {
    const QVariant tag = settings.value(tagKey(key));
    if (!tag.isValid() || tag.toInt() != static_cast<int>(kind)) {
        return std::nullopt;
    }
    QVariant value = settings.value(key);
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

void write(QSettings& settings, const QString& key, Kind kind, const QVariant& value) {
    settings.setValue(key, value);
    settings.setValue(tagKey(key), static_cast<int>(kind));
}

} // namespace

bool Defaults::boolValue(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::Bool)) {
        return value->toBool();
    }
    // Numbers count as booleans too: any non-zero number is true.
    if (auto number = read(*settings_, key, Kind::Integer)) {
        return number->toLongLong() != 0;
    }
    return false;
}

qint64 Defaults::integer(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::Integer)) {
        return value->toLongLong();
    }
    if (auto value = read(*settings_, key, Kind::Bool)) {
        return value->toBool() ? 1 : 0;
    }
    if (auto value = read(*settings_, key, Kind::Double)) {
        return static_cast<qint64>(value->toDouble());
    }
    return 0;
}

double Defaults::doubleValue(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::Double)) {
        return value->toDouble();
    }
    if (auto value = read(*settings_, key, Kind::Integer)) {
        return static_cast<double>(value->toLongLong());
    }
    return 0.0;
}

std::optional<QString> Defaults::string(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::String)) {
        return value->toString();
    }
    return std::nullopt;
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::Data)) {
        return value->toByteArray();
    }
    return std::nullopt;
}

std::optional<QStringList> Defaults::stringArray(const QString& key) const {
    if (auto value = read(*settings_, key, Kind::StringList)) {
        return value->toStringList();
    }
    return std::nullopt;
}

bool Defaults::contains(const QString& key) const {
    return settings_->contains(tagKey(key));
}

void Defaults::set(const QString& key, bool value) {
    write(*settings_, key, Kind::Bool, value);
}
void Defaults::set(const QString& key, qint64 value) {
    write(*settings_, key, Kind::Integer, value);
}
void Defaults::set(const QString& key, double value) {
    write(*settings_, key, Kind::Double, value);
}
void Defaults::set(const QString& key, const QString& value) {
    write(*settings_, key, Kind::String, value);
}
void Defaults::set(const QString& key, const QByteArray& value) {
    write(*settings_, key, Kind::Data, value);
}
void Defaults::set(const QString& key, const QStringList& value) {
    write(*settings_, key, Kind::StringList, value);
}

void Defaults::remove(const QString& key) {
    settings_->remove(key);
    settings_->remove(tagKey(key));
}

void Defaults::sync() {
    settings_->sync();
}

} // namespace tavrin
