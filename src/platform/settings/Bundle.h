#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace tavrin {

// The running program's identity and information-property-list values. Compiled defaults describe the
// release build; a JSON file can override them (for a test build, or to try another access group):
//
//   { "identifier": "local.example", "info": { "TavrinShareAccessGroup": "group.example.transfer" } }
//
// "identifier": null removes the identifier; an "info" value of null removes that key.
class Bundle {
public:
    // The identifier and information values compiled into the program.
    static Bundle compiledDefaults();

    // compiledDefaults() with the overrides of the JSON file at `path`. A missing file leaves the
    // defaults as they are; an unreadable or malformed one is reported and ignored.
    static Bundle load(const QString& path);

    Bundle(std::optional<QString> identifier, QVariantMap info)
        : identifier_(std::move(identifier)), info_(std::move(info)) {}

    const std::optional<QString>& identifier() const { return identifier_; }
    // The information value for `key`, or an invalid QVariant when absent.
    QVariant infoValue(const QString& key) const { return info_.value(key); }
    // The value for `key` when it is present and a string.
    std::optional<QString> infoString(const QString& key) const;

    // The bundle identifier, or the fallback used when a build has none.
    QString identifierOrFallback() const;

    void setIdentifier(std::optional<QString> identifier) { identifier_ = std::move(identifier); }
    void setInfoValue(const QString& key, const QVariant& value);

private:
    std::optional<QString> identifier_;
    QVariantMap info_;
};

} // namespace tavrin
