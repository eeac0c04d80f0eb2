/*
 * Checks how a file name is cut to fit a caption of a given width and number of lines. captionName
 * wraps its result in direction isolates, and a name too long for the lines keeps its start and
 * its end around an ellipsis. The tests lay the result out again in the same font to count its
 * lines, and scan its UTF-16 units for a character cut in half.
 */
#include "filestab/FileCaption.h"

#include <QTextLayout>
#include <gtest/gtest.h>

namespace tavrin::filestab {
namespace {

// First strong isolate and pop directional isolate: between them a right-to-left name can't
// reorder the text around it.
const QString kIsolate = QStringLiteral("\u2068");
const QString kEnd = QStringLiteral("\u2069");

QFont captionFont() {
    QFont font;
    // A size in pixels keeps the line breaks from depending on the screen's resolution.
    font.setPixelSize(15);
    return font;
}

// Takes lines until createLine has no text left and returns an invalid one. Each line needs its
// width before the next is created, because the width decides where the next one starts.
int lineCount(const QString& text, double width) {
    QTextLayout layout(text, captionFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Finds a surrogate without its partner. U+1F600 is the pair D83D DE00; a cut between the two
// leaves D83D in front of the "…", and the result is true.
bool splitsACharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool high = text[i].isHighSurrogate();
        const bool pairedHigh = high && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const bool pairedLow = text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate();
        if ((high && !pairedHigh) || (text[i].isLowSurrogate() && !pairedLow)) {
            return true;
        }
    }
    return false;
}

// Too long for two lines of a cell: its start, "…", and its end with the extension, on two lines.
TEST(FileCaption, ALongNameIsCutInTheMiddleKeepingItsEnd) {
    const double width = 111;
    const struct {
        const char* what;
        QString name;
        QString start;
        QString end;
    } cases[] = {
        {"words", QStringLiteral("Quarterly plan for the harbour office, second draft with comments.pdf"),
         QStringLiteral("Quarterly"), QStringLiteral("comments.pdf")},
        {"one long word", QStringLiteral("IMG_20240513_184233_HDR_panorama_stitched_final_version_two.jpeg"),
         QStringLiteral("IMG_2024"), QStringLiteral(".jpeg")},
        {"no extension", QStringLiteral("a name without any extension that goes on and on and on until it ends"),
         QStringLiteral("a name"), QStringLiteral("it ends")},
        {"a leading dot and no other", QStringLiteral(".a hidden name without any other dot that goes on until it ends"),
         QStringLiteral(".a hidden"), QStringLiteral("it ends")},
        {"emoji", QString(QStringLiteral("\U0001F600")).repeated(40) + QStringLiteral(".png"),
         QStringLiteral("\U0001F600"), QStringLiteral("\U0001F600.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = captionName(c.name, captionFont(), width, 2);
        EXPECT_TRUE(shown.startsWith(kIsolate + c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end + kEnd)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("…")));
        // Three lines would overflow the cell, and one would mean that more was cut away than
        // needed.
        EXPECT_EQ(lineCount(shown, width), 2);
        EXPECT_FALSE(splitsACharacter(shown));
    }
}

TEST(FileCaption, ANameThatFitsIsShownWholeAndIsolated) {
    EXPECT_EQ(captionName(QStringLiteral("Notes.txt"), captionFont(), 111, 2), kIsolate + QStringLiteral("Notes.txt") + kEnd);
    // The right-to-left override would make this name read as rtltxt.exe, so it is dropped and the
    // letters stay.
    EXPECT_EQ(captionName(QStringLiteral("rtl\u202eexe.txt"), captionFont(), 111, 2),
              kIsolate + QStringLiteral("rtlexe.txt") + kEnd);
    // No room to lay out in: nothing to cut to.
    EXPECT_EQ(captionName(QStringLiteral("a long name.txt"), captionFont(), 0, 2), kIsolate + QStringLiteral("a long name.txt") + kEnd);
}

} // namespace
} // namespace tavrin::filestab
