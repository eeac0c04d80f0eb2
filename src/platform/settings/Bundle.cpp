#include "Bundle.h"

#include "platform/runtime/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrin {
namespace {

const Logger& bundleLog() {
    static const Logger log("local.tavrin-vask", "Bundle");
    return log;
}

} // namespace

Bundle Bundle::compiledDefaults() {
    QVariantMap info;
    info.insert(QStringLiteral("TavrinShareAccessGroup"), QStringLiteral("local.tavrin.phone.transfer"));
    info.insert(QStringLiteral("TavrinAppEntitlements"), QStringLiteral("Tavrin_Vask/Tavrin.entitlements"));
    return Bundle(QStringLiteral("local.tavrin.phone"), std::move(info));
}

Bundle Bundle::load(const QString& path) {
    Bundle bundle = compiledDefaults();
    QFile file(path);
    if (!file.exists()) {
        return bundle;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        bundleLog().warning("Bundle overrides {} could not be opened; using the compiled values", path);
        return bundle;
    }
    QJsonParseError parseError{};
    const auto document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        bundleLog().warning("Bundle overrides {} are not a JSON object; using the compiled values", path);
        return bundle;
    }
    const auto root = document.object();
    if (root.contains(QStringLiteral("identifier"))) {
        const auto value = root.value(QStringLiteral("identifier"));
        bundle.setIdentifier(value.isString() ? std::optional(value.toString()) : std::nullopt);
    }
    const auto info = root.value(QStringLiteral("info")).toObject();
    for (auto it = info.begin(); it != info.end(); ++it) {
        bundle.setInfoValue(it.key(), it.value().isNull() ? QVariant() : it.value().toVariant());
    }
    return bundle;
}

std::optional<QString> Bundle::infoString(const QString& key) const {
    const QVariant value = info_.value(key);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

QString Bundle::identifierOrFallback() const {
    return identifier_.value_or(QStringLiteral("local.tavrin-vask.test"));
}

void Bundle::setInfoValue(const QString& key, const QVariant& value) {
    if (value.isValid()) {
        info_.insert(key, value);
    } else {
        info_.remove(key);
    }
}

} // namespace tavrin
