#pragma once

// The table of words that compare without letter case, shared by the tests of every place
// that compares that way (the fold itself, the recipient filter, the inbox filter and chart,
// the automatic program's keyword rules), so all of them are held to the same cases.

#include <QString>
#include <QStringList>
#include <QVector>

struct CaseWord {
    QString tag;
    QStringList spellings; // one word; the first is the ASCII capitals a keyword is stored in
    QStringList apart;     // other words, each only one letter away
};

inline const QVector<CaseWord> &CaseTable()
{
    static const QVector<CaseWord> table = {
        {QStringLiteral("BAKIYE"),
         {QStringLiteral("BAKIYE"), QStringLiteral("bakiye"), QStringLiteral("Bakiye"), QStringLiteral("BAKİYE"),
          QStringLiteral("bakıye")},
         {QStringLiteral("BAKAYE")}},
        {QStringLiteral("ILIK"), {QStringLiteral("ILIK"), QStringLiteral("ılık"), QStringLiteral("ilik")}, {}},
        {QStringLiteral("SEKER"), {QStringLiteral("SEKER"), QStringLiteral("seker")}, {QStringLiteral("şeker")}},
        {QStringLiteral("ŞEKER"), {QStringLiteral("ŞEKER"), QStringLiteral("şeker")}, {QStringLiteral("seker")}},
        {QStringLiteral("ÇİĞDEM"),
         {QStringLiteral("ÇİĞDEM"), QStringLiteral("çiğdem"), QStringLiteral("ÇIĞDEM")},
         {QStringLiteral("cigdem"), QStringLiteral("çigdem")}},
    };
    return table;
}
