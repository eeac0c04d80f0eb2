#pragma once

namespace tavrin::ffmpeg {

// Sends FFmpeg's own log lines (such as "moov atom not found") to our log, category
// "local.tavrin-vask.FFmpeg" at debug level, instead of standard error: the callers report every failure
// in their own words, and the tools' output stays theirs. FFmpeg keeps one log callback per process;
// this sets it once, and every reader calls it before its first use of FFmpeg.
void routeLogThroughOurs();

} // namespace tavrin::ffmpeg
