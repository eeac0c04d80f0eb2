#pragma once

#include <QString>
#include <optional>

namespace tavrin {
class Defaults;
class Keychain;
} // namespace tavrin

namespace tavrin::app {

// The user's appearance choice, kept in the defaults under "appearance".
enum class Theme { Auto, Light, Dark };

QString rawValue(Theme theme);
// Exactly "auto", "light" or "dark".
std::optional<Theme> themeFromRawValue(const QString& raw);

// The stored choice; no value and anything unknown (also another capitalisation) read as Auto.
Theme settingsPreference(const Defaults& defaults);

// The copy of the choice in the keychain item the share tool reads. Without a usable access group
// nothing is shared and every read gives Auto.
class SharedTheme {
public:
    static constexpr const char* kService = "local.tavrin-vask.ios.share-appearance";
    static constexpr const char* kAccount = "appearance";

    SharedTheme(Keychain& keychain, std::optional<QString> accessGroup)
        : keychain_(keychain), accessGroup_(std::move(accessGroup)) {}

    // What the item holds; Auto when it is missing, unreadable or holds anything else.
    Theme preference() const;
    // Writes `theme` when the item holds something else. A missing item reads as Auto, so Auto is
    // never written into an empty keychain. Failures are dropped: the next change tries again.
    void sync(Theme theme);

private:
    Keychain& keychain_;
    std::optional<QString> accessGroup_;
};

} // namespace tavrin::app
