#pragma once

#include <QObject>
#include <QPointer>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// The values a screen reads from its surroundings rather than from its models: the accessibility
// settings, the scene phase, the display scale, the colour scheme and the text size. One per window.
// Every value can be set, so a test or a screenshot shows either side of each branch; on the desktop
// `DesktopEnvironment` keeps them in step with the machine.
class Environment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each window's environment is made by the application")
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(ScenePhase scenePhase READ scenePhase NOTIFY changed)
    Q_PROPERTY(qreal displayScale READ displayScale NOTIFY changed)
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(TextSize textSize READ textSize NOTIFY changed)
    Q_PROPERTY(bool accessibilityTextSize READ accessibilityTextSize NOTIFY changed)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)
public:
    enum class ScenePhase { Active, Inactive, Background };
    Q_ENUM(ScenePhase)
    enum class ColorScheme { Light, Dark };
    Q_ENUM(ColorScheme)
    // The system's text size categories, smallest first; Large is the default.
    enum class TextSize {
        ExtraSmall,
        Small,
        Medium,
        Large,
        ExtraLarge,
        ExtraExtraLarge,
        ExtraExtraExtraLarge,
        Accessibility1,
        Accessibility2,
        Accessibility3,
        Accessibility4,
        Accessibility5,
    };
    Q_ENUM(TextSize)

    explicit Environment(QObject* parent = nullptr);

    bool reduceMotion() const { return reduceMotion_; }
    ScenePhase scenePhase() const { return scenePhase_; }
    qreal displayScale() const { return displayScale_; }
    ColorScheme colorScheme() const { return colorScheme_; }
    bool dark() const { return colorScheme_ == ColorScheme::Dark; }
    TextSize textSize() const { return textSize_; }
    bool accessibilityTextSize() const { return textSize_ >= TextSize::Accessibility1; }
    bool increasedContrast() const { return increasedContrast_; }
    bool isEnabled() const { return isEnabled_; }

    // A length that follows the text size, as the body text does: its size at Large is `base`.
    Q_INVOKABLE qreal scaled(qreal base) const;

    void setReduceMotion(bool on);
    void setScenePhase(ScenePhase phase);
    // Ignores scales that are not positive.
    void setDisplayScale(qreal scale);
    void setColorScheme(ColorScheme scheme);
    void setTextSize(TextSize size);
    void setIncreasedContrast(bool on);
    void setEnabled(bool enabled);

    // Keeps every value of `source` here, with the colour scheme forced to `scheme` when one is given:
    // the environment of a part of the window that is always dark, or of a window whose appearance the
    // user chose. Call once; forceColorScheme() changes the choice later.
    void mirror(const Environment& source, std::optional<ColorScheme> scheme);
    void forceColorScheme(std::optional<ColorScheme> scheme);

Q_SIGNALS:
    void changed();

private:
    template <typename T> void update(T& field, T value);

    bool reduceMotion_ = false;
    ScenePhase scenePhase_ = ScenePhase::Active;
    qreal displayScale_ = 1.0;
    ColorScheme colorScheme_ = ColorScheme::Light;
    TextSize textSize_ = TextSize::Large;
    bool increasedContrast_ = false;
    bool isEnabled_ = true;
    QPointer<const Environment> source_;
    std::optional<ColorScheme> forcedScheme_;
};

// The body text's point size at each text size; Large is 17.
qreal bodyPointSize(Environment::TextSize size);

} // namespace tavrin::ui
