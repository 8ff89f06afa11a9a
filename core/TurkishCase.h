#pragma once

// Letter case for comparing texts without case, the one rule of both programs (the inbox
// keyword filter and chart, the recipient filter, the automatic program's keyword rules):
//
// - i, ı, I and İ are one letter. Customers' phones write Turkish words in ASCII, and keyword
//   rules are stored in ASCII capitals, so "BAKIYE", "bakiye", "Bakiye", "BAKİYE" and "bakıye"
//   are one word, as are "ILIK", "ılık" and "ilik".
// - Every other letter compares by its small letter: Ş/ş, Ğ/ğ, Ü/ü, Ö/ö, Ç/ç, the ASCII
//   letters, É/é, ... So "ş" and "s", "ç" and "c", "ğ" and "g" stay two letters.
//
// Two texts are equal without case exactly when their folds are equal. The fold of a text is
// as long as the text (every UTF-16 unit gives one), digits, marks and blanks stay as they are.

#include <QChar>
#include <QString>
#include <QStringView>

// The fold of one character (a Unicode code point): the rule's only definition.
inline char32_t TurkishFoldChar(char32_t c)
{
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + 32 : c; // I becomes i
    if (c == 0x0130 || c == 0x0131) return U'i';              // İ, ı
    const char32_t small = QChar::toLower(c);
    // A small letter outside the character's plane would change the length; none exists today.
    return (small > 0xFFFF) == (c > 0xFFFF) ? small : c;
}

// The fold of `text`. A surrogate half without its partner stays as it is.
QString TurkishFold(QStringView text);
// The same, written into `out` (its buffer reused).
void TurkishFoldInto(QStringView text, QString &out);
// Whether the fold of `text` begins with `folded`, itself a fold; `text` is not copied.
bool TurkishFoldStartsWith(QStringView text, QStringView folded);
