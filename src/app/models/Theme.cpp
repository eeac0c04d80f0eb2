/*
 * Turns the appearance choice into its stored text and back, and reads it from two stores: the
 * app's defaults and a keychain item in a shared access group. Stored text from either goes
 * through readTheme, which makes Auto of anything it does not know. SharedTheme::sync first
 * compares with what the item holds, then tries an update, and adds an item only when there was
 * none to update.
 */
#include "Theme.h"

#include "platform/keychain/Keychain.h"
#include "platform/settings/Defaults.h"

namespace tavrin::app {

namespace {
Theme readTheme(const QString& raw) {
    const auto theme = themeFromRawValue(raw);
    return theme.value_or(Theme::Auto);
}

KeychainQuery sharedQuery(const QString& accessGroup) {
    KeychainQuery query;
    query.service = QString::fromLatin1(SharedTheme::kService);
    query.account = QString::fromLatin1(SharedTheme::kAccount);
    query.accessGroup = accessGroup;
    return query;
}
} // namespace

QString rawValue(Theme theme) {
    switch (theme) {
    case Theme::Light:
        return QStringLiteral("light");
    case Theme::Dark:
        return QStringLiteral("dark");
    case Theme::Auto:
        break;
    }
    return QStringLiteral("auto");
}

std::optional<Theme> themeFromRawValue(const QString& raw) {
    // Matching goes through rawValue, so each spelling stands in one place. A new theme needs its
    // case there and an entry in this list, or its stored text reads back as Auto.
    for (const Theme theme : {Theme::Auto, Theme::Light, Theme::Dark}) {
        if (raw == rawValue(theme)) {
            return theme;
        }
    }
    return std::nullopt;
}

Theme settingsPreference(const Defaults& defaults) {
    return readTheme(defaults.string(QStringLiteral("appearance")).value_or(QString()));
}

Theme SharedTheme::preference() const {
    if (!accessGroup_) {
        return Theme::Auto;
    }
    const auto result = keychain_.copyMatching(sharedQuery(*accessGroup_));
    if (result.status != KeychainStatus::Success || result.items.empty()) {
        return Theme::Auto;
    }
    return readTheme(QString::fromUtf8(result.items.front().data));
}

void SharedTheme::sync(Theme theme) {
    if (theme == preference() || !accessGroup_) {
        return;
    }
    const QByteArray data = rawValue(theme).toUtf8();
    const auto query = sharedQuery(*accessGroup_);
    // Success and every failure but ItemNotFound end here; only a missing item leads on to the
    // add.
    if (keychain_.update(query, data) != KeychainStatus::ItemNotFound) {
        return;
    }
    KeychainItem item;
    item.service = *query.service;
    item.account = *query.account;
    item.accessGroup = *accessGroup_;
    item.accessible = KeychainAccessibility::WhenUnlockedThisDeviceOnly;
    item.data = data;
    keychain_.add(item);
}

} // namespace tavrin::app
