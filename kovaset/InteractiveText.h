#pragma once

// The text helpers of the interactive answer cycle: how an incoming text is split into its
// keyword and value, how an answer's template is filled from an ERP row, and the forms texts
// are stored and sent in.

#include "core/RecordSet.h"

#include <QString>

// Every apostrophe doubled, then every CR LF pair replaced by one blank (a lone CR or LF
// stays).
QString DoubleApostrophe(const QString &sbr);
// CR LF pairs replaced by one blank: how every text is stored.
QString CrLfToBlank(const QString &text);

// Eight digits ddMMyyyy as dd.MM.yyyy; missing characters give empty parts ("" -> "..").
QString TarihAyraci(const QString &Tarih);

// Blanks (the space character only) removed at both ends; tabs and line ends stay.
QString TrimBlanks(const QString &s);

// An incoming text split at its first blank: the keyword (before it) and the value (after
// it), both trimmed of blanks. Without a blank the keyword is the whole text.
struct KeywordSplit {
    QString keyword;
    QString value;
};
KeywordSplit SplitKeyword(const QString &text);

// Fills every "[##name##]" of `gelen` from row `row` of `rsGelen`: one blank and the value in
// its Turkish text form (ValueText; a field "DGun" or "EvYil" through TarihAyraci); a Null or
// empty value, a missing field or a missing row removes the placeholder, blank included. A
// "[##" without a later "##]" and the rest of the text stay as typed.
QString MesajHazirla(const QString &gelen, const RecordSet &rsGelen, int row = 0);

// The text of a single answer as it is sent: "&" -> "-", "<" -> "[", ">" -> "]", then its first
// 160 characters.
QString SingleAnswerText(const QString &text);
