#pragma once

#include <QString>

namespace tavrin {

// `text` made safe to print on a terminal or write to a log: control characters (C0, DEL, C1) and the invisible
// direction overrides, which could move the cursor, recolour or hide what follows, are written as
// visible escapes ("\n", "\t", "\x1b", "\u202e"); a backslash is doubled so that escapes stay
// unambiguous. Peers choose what they send; nothing they send reaches the terminal raw.
QString escapeControlCharacters(const QString& text);

// A name from outside (a file's, a peer's) as it is spelled: its embeddings, overrides and isolates taken
// out, so that "rtl\u202eexe.txt" reads "rtlexe.txt" and not "rtltxt.exe"; a line or paragraph break
// (which would end any isolate) shown as a space; an unpaired surrogate (a byte of a name that was not
// UTF-8) shown as U+FFFD.
QString readableName(const QString& name);

// `text` with every unpaired surrogate (a byte of a name that was not UTF-8) as U+FFFD: text that
// encodes as UTF-8, for a peer or a file.
QString wellFormedText(QString text);

// The readable name wrapped in a first-strong isolate, so that right-to-left letters in it reorder
// nothing around it: for showing a name alone or inside a line of our own.
QString isolatedName(const QString& name);

} // namespace tavrin
