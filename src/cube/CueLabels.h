#pragma once

#include "CueRoute.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace tavrin::cube {

// The text lines of the cue hints as glyph outlines, shaped once per text and kept: the hints redraw on
// every frame of a drag, and shaping is far too slow for that. The label font is the system's interface
// font at 15 points, semibold. The hints' own lines are shaped together on first use. Fonts need a GUI
// application: without one (a model under test) every line is empty. Main thread only.
class CueLabels {
public:
    static constexpr double kFontSize = 15;

    CueLabels() = default;
    CueLabels(const CueLabels&) = delete;
    CueLabels& operator=(const CueLabels&) = delete;

    // The shaped line, made on first use.
    const CueLabel& label(const QString& text);
    const CueMetrics& metrics();

    // Outlines and advance centres of `text` in `font`, y pointing down, each glyph centred on its
    // advance centre and vertically on (ascent - descent) / 2.
    static CueLabel shape(const QString& text, const QFont& font);

private:
    // Shapes the hints' own lines; false without fonts.
    bool prepare();

    std::optional<bool> prepared_;
    QFont font_;
    CueMetrics metrics_;
    CueLabel empty_;
    QHash<QString, std::shared_ptr<CueLabel>> labels_;
};

} // namespace tavrin::cube
