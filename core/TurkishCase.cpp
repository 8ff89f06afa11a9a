#include "core/TurkishCase.h"

namespace {
// The fold of the unit at `i` of `text`, and of the unit after it when the two are a surrogate
// pair (`second` then holds it and the function returns 2; otherwise 1).
inline qsizetype foldAt(QStringView text, qsizetype i, char16_t &first, char16_t &second)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80) { // the common case, first
        first = char16_t(TurkishFoldChar(c));
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        const char32_t f = TurkishFoldChar(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
        first = QChar::highSurrogate(f);
        second = QChar::lowSurrogate(f);
        return 2;
    }
    first = QChar::isSurrogate(c) ? c : char16_t(TurkishFoldChar(c));
    return 1;
}
} // namespace

void TurkishFoldInto(QStringView text, QString &out)
{
    out.resize(text.size());
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < text.size();) {
        char16_t second = 0;
        const qsizetype n = foldAt(text, i, d[i], second);
        if (n == 2) d[i + 1] = second;
        i += n;
    }
}

QString TurkishFold(QStringView text)
{
    QString out;
    TurkishFoldInto(text, out);
    return out;
}

bool TurkishFoldStartsWith(QStringView text, QStringView folded)
{
    if (text.size() < folded.size()) return false;
    for (qsizetype i = 0; i < folded.size();) {
        char16_t first = 0, second = 0;
        const qsizetype n = foldAt(text, i, first, second);
        if (first != folded[i].unicode()) return false;
        if (n == 2 && i + 1 < folded.size() && second != folded[i + 1].unicode()) return false;
        i += n;
    }
    return true;
}
