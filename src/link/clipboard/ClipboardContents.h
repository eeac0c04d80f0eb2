#pragma once

#include "link/clipboard/ClipboardMessage.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/uttype/UTType.h"

#include <QImage>
#include <QStringList>
#include <optional>
#include <vector>

// What clipboard contents the link carries and how a card's pictures are made from them. Pure apart
// from decoding images and documents; callable from any thread.
namespace tavrin::link::clipboard {

// Limits of a clipboard that is sent or written.
inline constexpr std::size_t kMaxItems = 32;
inline constexpr qsizetype kMaxTotalBytes = 0x500000; // all representations of all items
// PDFs larger than this are not opened.
inline constexpr qsizetype kMaxPdfBytes = 0x500000;
inline constexpr int kCardPixelLimit = 1440;
inline constexpr int kPreviewPixelLimit = 320;
inline constexpr qsizetype kPreviewImageBytes = 0x6000;
inline constexpr qsizetype kTextSampleBytes = 120;

// The type identifiers an item may hold, in order: UTF-8 plain text, plain text, RTF, HTML, URL, PNG,
// JPEG, TIFF, HEIC, GIF, PDF.
const QStringList& supportedTypes();

// 1 to 32 items, each with at least one representation, only supported types, at most 5 MiB in all.
bool isSupported(const ClipboardContents& contents);

// The card bitmap of the first item's picture or PDF first page, at most 1440 pixels; null without one.
QImage cardBitmap(const ClipboardContents& contents);

// The preview of the first item, reusing `bitmap` (from cardBitmap) when it is not null. Nothing for no
// items, or an item holding none of the supported types.
std::optional<ClipboardPreview> makePreview(const ClipboardContents& contents, const QImage& bitmap = {});

// The trimmed text cut to whole characters within 120 UTF-8 bytes, "…" added when cut; nothing when
// blank.
std::optional<QString> textSample(const QString& text);
// A text or link preview of the text, or of the explicit URL when the text is blank.
std::optional<ClipboardPreview> textPreview(const std::optional<QString>& text,
                                            const std::optional<QString>& explicitURL);
ClipboardPreview::Kind kindFor(const UTType& type);

// Encoded pictures under limits: JPEG at falling qualities until it fits; PNG (halving the size until
// it fits) for pictures with alpha, else JPEG. Nothing when none fits.
std::optional<QByteArray> jpeg(const QImage& image, int pixelLimit, qsizetype byteLimit);
std::optional<QByteArray> artwork(const QImage& image, int pixelLimit, qsizetype byteLimit);

// Received contents as pasteboard items: the plain-text types as strings and the URL type as a URL when
// they decode; everything else as the bytes that came.
std::vector<pasteboard::Item> pasteboardItems(const ClipboardContents& contents);
// The pasteboard's items as contents, keeping only the supported types.
ClipboardContents contentsOf(const std::vector<pasteboard::Item>& items);

} // namespace tavrin::link::clipboard
