#include "FileCaption.h"

#include "link/protocol/TextClusters.h"
#include "platform/runtime/PrintableText.h"
#include "ui/TextWrapping.h"

#include <algorithm>
#include <vector>

namespace tavrin::filestab {
namespace {

bool fits(const QString& text, const QFont& font, double width, int lines) {
    return ui::wrapText(text, font, width).lines <= lines;
}

} // namespace

QString captionName(const QString& name, const QFont& font, double width, int lines) {
    const QString whole = isolatedName(name);
    if (width <= 0 || lines < 1 || fits(whole, font, width, lines)) {
        return whole;
    }
    const QString readable = readableName(name);
    const std::vector<qsizetype> ends = link::characterEnds(readable);
    const qsizetype count = qsizetype(ends.size());
    // The characters of the extension: from the last dot on, unless the name starts with it.
    const qsizetype dot = readable.lastIndexOf(u'.');
    const qsizetype extension =
        dot > 0 ? qsizetype(std::count_if(ends.begin(), ends.end(), [dot](qsizetype end) { return end > dot; })) : 0;
    // `kept` characters: the end's share at least the extension, and half of them, the rest from the start.
    const auto cut = [&](qsizetype kept) {
        const qsizetype tail = std::min(kept, std::max(extension, kept - kept / 2));
        const qsizetype head = kept - tail;
        const qsizetype headEnd = head > 0 ? ends[std::size_t(head - 1)] : 0;
        const qsizetype tailStart = tail < count ? ends[std::size_t(count - tail - 1)] : 0;
        return isolatedName(readable.first(headEnd) + QStringLiteral("…") + readable.sliced(tailStart));
    };
    qsizetype low = 0;       // fits
    qsizetype high = count;  // the whole, which does not
    while (high - low > 1) {
        const qsizetype middle = (low + high) / 2;
        if (fits(cut(middle), font, width, lines)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return cut(low);
}

} // namespace tavrin::filestab
