#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

namespace tavrin::app {

// The application's own URLs, tavrin-vask://..., as the desktop or a second start hands them over. The
// longest is a notifications setup URL with its 5462-character registration.
inline constexpr qsizetype kMaximumHandedUrlLength = 8192;

// The URL when text is one of ours: the tavrin-vask scheme, a valid URL, at most 8192 bytes once
// encoded (the form handOverMessage sends).
std::optional<QUrl> handedUrl(const QString& text);

// What a second start sends the running one: one line, the URL or nothing (bring the window up).
QByteArray handOverMessage(const std::optional<QUrl>& url);

// Reads one hand-over message (without its line end). Nothing when the message is malformed; an
// empty URL when the message only asks for the window.
std::optional<std::optional<QUrl>> readHandOverMessage(const QByteArray& line);

} // namespace tavrin::app
