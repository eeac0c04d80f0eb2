#pragma once

#include "platform/animation/FrameClock.h"
#include "platform/haptics/NoHapticDevice.h"
#include "share/ui/ShareSheet.h"
#include "surface/FeedbackSink.h"
#include "ui/DesktopEnvironment.h"
#include "ui/Environment.h"
#include "ui/WindowFrameDriver.h"

#include <QQuickView>
#include <memory>
#include <optional>

namespace tavrin::sharetool {

// The share's sheet in a window of its own, 420 × 410 points, in the appearance the application chose
// for it (or the desktop's). Closing the window closes the share as the Cancel or Close button does.
class ShareSheetWindow final : public QObject {
    Q_OBJECT
public:
    ShareSheetWindow(std::shared_ptr<share::ShareSession> session, Scheduler& scheduler,
                     std::optional<ui::Environment::ColorScheme> colorScheme);
    ~ShareSheetWindow() override;

    // Empty once the sheet is shown; otherwise why it could not be.
    QString show();

    share::ShareSheet& sheet() { return *sheet_; }
    QQuickWindow& window() { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    animation::FrameClock frames_;
    haptics::NoHapticDevice haptics_;
    surface::HapticFeedbackSink feedback_{haptics_};
    ui::Environment desktop_;
    ui::Environment environment_;
    std::unique_ptr<share::ShareSheet> sheet_;
    QQuickView view_;
    std::unique_ptr<ui::DesktopEnvironment> follower_;
    std::unique_ptr<ui::WindowFrameDriver> frameDriver_;
};

} // namespace tavrin::sharetool
