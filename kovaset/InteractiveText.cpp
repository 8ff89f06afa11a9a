/*
 * Stateless string helpers for the answer cycle: SplitKeyword splits an incoming text,
 * MesajHazirla fills a rule's template from an ERP row (using TarihAyraci for date fields), and
 * CrLfToBlank, DoubleApostrophe and SingleAnswerText give the forms texts are stored and sent in.
 */
#include "kovaset/InteractiveText.h"

#include "core/Gateway.h"
#include "core/ValueText.h"

QString TrimBlanks(const QString &s)
{
    // Two indexes close in from both ends, so an all-blank text meets in the middle and gives an
    // empty string.
    qsizetype first = 0, last = s.size();
    while (first < last && s.at(first) == QLatin1Char(' ')) ++first;
    while (last > first && s.at(last - 1) == QLatin1Char(' ')) --last;
    return s.mid(first, last - first);
}

QString DoubleApostrophe(const QString &sbr)
{
    QString out = sbr;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out;
}

QString CrLfToBlank(const QString &text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return out;
}

QString TarihAyraci(const QString &Tarih)
{
    return Tarih.mid(0, 2) + QLatin1Char('.') + Tarih.mid(2, 2) + QLatin1Char('.') + Tarih.mid(4, 4);
}

KeywordSplit SplitKeyword(const QString &text)
{
    // The keyword part keeps the blank and the value part starts at it, and trimming removes both.
    // "BAKIYE  12" gives "BAKIYE" and "12"; a leading blank gives an empty keyword and the whole
    // rest as the value.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) return KeywordSplit{text, QString()};
    return KeywordSplit{TrimBlanks(text.left(blank + 1)), TrimBlanks(text.mid(blank))};
}

QString MesajHazirla(const QString &gelen, const RecordSet &rsGelen, int row)
{
    static const QString open = QStringLiteral("[##");
    static const QString close = QStringLiteral("##]");
    // Text before the first mark is copied as is. Each pass then handles one placeholder and
    // copies the text up to the next "[##" or to the end. For example, "Sayın[##Ad##]." with Ad =
    // "Ali" gives "Sayın Ali.".
    qsizetype p = gelen.indexOf(open);
    if (p < 0) return gelen;
    QString out = gelen.left(p);
    while (p >= 0) {
        const qsizetype q = gelen.indexOf(close, p + open.size());
        if (q < 0) {
            out += gelen.mid(p); // no closing mark: the rest as typed
            break;
        }
        const QString name = gelen.mid(p + open.size(), q - p - open.size());
        // An empty name ("[####]") looks up no field, so the placeholder is dropped.
        const int field = name.isEmpty() ? -1 : rsGelen.fieldIndex(name);
        if (field >= 0 && row >= 0 && row < rsGelen.rowCount()) {
            const QString value = ValueText(rsGelen.value(row, field));
            if (!value.isEmpty()) {
                const bool dateDigits = name.compare(QLatin1String("DGun"), Qt::CaseInsensitive) == 0 ||
                                        name.compare(QLatin1String("EvYil"), Qt::CaseInsensitive) == 0;
                out += QLatin1Char(' ');
                out += dateDigits ? TarihAyraci(value) : value;
            }
        }
        const qsizetype from = q + close.size();
        p = gelen.indexOf(open, from);
        out += p < 0 ? gelen.mid(from) : gelen.mid(from, p - from);
    }
    return out;
}

QString SingleAnswerText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1Char('-'));
    out.replace(QLatin1Char('<'), QLatin1Char('['));
    out.replace(QLatin1Char('>'), QLatin1Char(']'));
    // Each replacement swaps one character for one, so the cut is applied to a text of unchanged
    // length.
    return out.left(Gateway::kMessageSize);
}
