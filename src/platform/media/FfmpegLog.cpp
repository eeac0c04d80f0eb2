/*
 * Passes FFmpeg's log messages to the program's logger, dropping those above FFmpeg's own level,
 * or all while debug logging is off, before any formatting is done.
 */
#include "FfmpegLog.h"

#include "platform/runtime/Log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>
#include <string_view>

namespace tavrin::ffmpeg {
namespace {

constexpr int kLineBytes = 1024;

void writeLine(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg hands a custom callback messages of every level, so the threshold has to be applied
    // here.
    if (level > av_log_get_level()) {
        return;
    }
    static const Logger logger("local.tavrin-vask", "FFmpeg");
    if (!logger.loggingCategory().isDebugEnabled()) {
        return;
    }
    char line[kLineBytes];
    // Each call formats a whole line with its prefix; FFmpeg's state for partial lines is not kept.
    int printPrefix = 1;
    // The result is the untruncated length, negative only on failure, so an overlong message still
    // gets through, cut to 1023 bytes.
    if (av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix) < 0) {
        return;
    }
    std::string_view text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    logger.debug("{}", text);
}

} // namespace

void routeLogThroughOurs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&writeLine); });
}

} // namespace tavrin::ffmpeg
