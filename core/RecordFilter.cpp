/*
 * Compiles a filter text into a tree of nodes and evaluates that tree against rows. The Lexer
 * hands tokens one at a time to a recursive-descent Parser. The Parser checks each field name and
 * literal against the RecordField types and builds one clause node per comparison: a number
 * clause, a date clause or one of four text clauses, joined by AND and OR nodes that stop at the
 * first deciding part. Every fault is thrown as OrvekError while parsing; eval only reads cells,
 * and it returns false where a cell is Null or cannot be read as the field's kind. RecordFilter
 * holds the root in a shared pointer, so predicates handed to a RecordSet share the compiled tree.
 */
#include "core/RecordFilter.h"

#include "core/OrvekError.h"
#include "core/TurkishCase.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <vector>

namespace recordfilter {

// Like only ever reaches the text clauses; holds() treats it as never satisfied.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

struct Node {
    virtual ~Node() = default;
    // Returns whether the row passes; it reads cells only and throws nothing of its own, which is
    // what lets compile() be the single place where a filter can fail.
    virtual bool eval(const RecordRow &row) const = 0;
};

namespace {

// Deepest nesting of parentheses accepted; keeps the recursive parser's stack small.
constexpr int kMaxDepth = 64;

// A row shorter than the column reads as an invalid QVariant, which every clause treats as Null,
// so the clause is false instead of indexing past the row's end.
QVariant cell(const RecordRow &row, int column) { return column < row.size() ? row.at(column) : QVariant(); }

// Maps a three-way result (negative, zero, positive) to the operator; for example cmp = -1 with Le
// gives true, and with Ge gives false.
bool holds(Op op, int cmp)
{
    switch (op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Ge:
        return cmp >= 0;
    case Op::Like:
        break;
    }
    return false;
}

QStringView trimTrailingBlanks(QStringView s)
{
    // Only spaces are dropped, not tabs: "Ali  " becomes "Ali", while "Ali\t" stays as it is.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.first(n);
}

// The text of a text field's value; false for Null.
bool textOf(const QVariant &v, QString &tmp, QStringView &out)
{
    // For a QString value the view points straight into the variant's own storage, so the caller
    // must keep that QVariant alive while it uses out; any other type is converted into tmp and
    // viewed there.
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        out = *static_cast<const QString *>(v.constData());
    } else {
        tmp = v.toString();
        out = tmp;
    }
    return true;
}

bool numberOf(const QVariant &v, double &out)
{
    if (v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Double:
        out = *static_cast<const double *>(v.constData());
        break;
    case QMetaType::Int:
        out = *static_cast<const int *>(v.constData());
        break;
    case QMetaType::LongLong:
        out = double(*static_cast<const qlonglong *>(v.constData()));
        break;
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        if (!ok) return false;
    }
    }
    return !std::isnan(out);
}

// Dates and date-times are reduced to one comparable pair; a plain QDate counts as midnight (msecs
// 0).
struct Moment {
    qint64 day = 0; // Julian day
    int msecs = 0;  // since midnight
};

int compareMoments(const Moment &a, const Moment &b)
{
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    if (a.msecs != b.msecs) return a.msecs < b.msecs ? -1 : 1;
    return 0;
}

// A QDate is taken as it is; a QDateTime or any convertible value must give a valid date-time, or
// the cell counts as Null.
bool momentOf(const QVariant &v, Moment &out)
{
    if (v.isNull()) return false;
    QDate d;
    int ms = 0;
    if (v.typeId() == QMetaType::QDate) {
        d = *static_cast<const QDate *>(v.constData());
    } else {
        const QDateTime dt =
            v.typeId() == QMetaType::QDateTime ? *static_cast<const QDateTime *>(v.constData()) : v.toDateTime();
        if (!dt.isValid()) return false;
        d = dt.date();
        ms = dt.time().msecsSinceStartOfDay();
    }
    if (!d.isValid()) return false;
    out.day = d.toJulianDay();
    out.msecs = ms;
    return true;
}

// --- compiled nodes -----------------------------------------------------------------------

struct AndNode : Node {
    std::vector<std::unique_ptr<Node>> parts;
    // Parts are tested in order and the first false one ends the loop; the parser gives every
    // AndNode at least two parts.
    bool eval(const RecordRow &row) const override
    {
        for (const auto &p : parts)
            if (!p->eval(row)) return false;
        return true;
    }
};

struct OrNode : Node {
    std::vector<std::unique_ptr<Node>> parts;
    bool eval(const RecordRow &row) const override
    {
        // The first true part ends the loop; like AndNode, it always has at least two parts.
        for (const auto &p : parts)
            if (p->eval(row)) return true;
        return false;
    }
};

struct NumberClause : Node {
    int column = 0;
    Op op = Op::Eq;
    double value = 0;
    bool eval(const RecordRow &row) const override
    {
        double x;
        if (!numberOf(cell(row, column), x)) return false;
        // The value is reduced to -1, 0 or 1 by plain comparison: with x = 3 and value = 5 the
        // result is -1, so < and <= hold.
        return holds(op, x < value ? -1 : (x > value ? 1 : 0));
    }
};

struct DateClause : Node {
    int column = 0;
    Op op = Op::Eq;
    Moment value;
    bool eval(const RecordRow &row) const override
    {
        Moment m;
        if (!momentOf(cell(row, column), m)) return false;
        // value.msecs stays 0 (dateClause sets only the day), so a date-time of 10:00 on that day
        // compares as greater than the date.
        return holds(op, compareMoments(m, value));
    }
};

// = and <> (and LIKE without a wildcard): folded equality, trailing blanks ignored.
struct TextEqualClause : Node {
    int column = 0;
    bool negate = false;
    QString folded; // folded literal without trailing blanks
    bool eval(const RecordRow &row) const override
    {
        QString tmp;
        QStringView v;
        const QVariant held = cell(row, column); // v may point into it
        if (!textOf(held, tmp, v)) return false;
        v = trimTrailingBlanks(v);
        // Requiring equal lengths turns the prefix test into a whole-text test: a cell "Ayşe"
        // against the literal "ay" fails on size alone.
        bool eq = v.size() == folded.size() && TurkishFoldStartsWith(v, folded);
        // With negate set (the <> operator) the result of the equality test is flipped.
        return eq != negate;
    }
};

// < > <= >=: folded texts in the order of the Turkish alphabet.
struct TextOrderClause : Node {
    int column = 0;
    Op op = Op::Lt;
    QString folded;
    std::shared_ptr<const QCollator> collator;
    bool eval(const RecordRow &row) const override
    {
        // One buffer per thread is reused for every row, so folding allocates only when a text
        // outgrows it, and concurrent evaluations never share it.
        thread_local QString scratch;
        QString tmp;
        QStringView v;
        const QVariant held = cell(row, column); // v may point into it
        if (!textOf(held, tmp, v)) return false;
        TurkishFoldInto(trimTrailingBlanks(v), scratch);
        int cmp = 0;
        // Identical folded texts are equal at once; a collator tie between different texts is
        // broken by plain code-unit order, so only identical folded texts ever compare as 0.
        if (scratch != folded) {
            cmp = collator->compare(scratch, folded);
            if (cmp == 0) cmp = QStringView(scratch).compare(folded);
        }
        return holds(op, cmp);
    }
};

// LIKE 'Ay*': the cell's text must begin with the folded literal; trailing blanks in the cell do
// not matter here.
struct TextPrefixClause : Node {
    int column = 0;
    QString folded;
    bool eval(const RecordRow &row) const override
    {
        QString tmp;
        QStringView v;
        const QVariant held = cell(row, column); // v may point into it
        if (!textOf(held, tmp, v)) return false;
        return TurkishFoldStartsWith(v, folded);
    }
};

struct TextContainsClause : Node {
    int column = 0;
    QString folded;
    bool eval(const RecordRow &row) const override
    {
        thread_local QString scratch;
        QString tmp;
        QStringView v;
        const QVariant held = cell(row, column); // v may point into it
        if (!textOf(held, tmp, v)) return false;
        // An empty literal, as from the pattern '*' or '**', matches any non-Null text.
        if (folded.isEmpty()) return true;
        // A cell shorter than the literal is rejected before the work of folding it.
        if (v.size() < folded.size()) return false;
        TurkishFoldInto(v, scratch);
        return QStringView(scratch).contains(folded);
    }
};

// --- tokens -------------------------------------------------------------------------------

enum class Tok { End, LParen, RParen, Compare, Text, Number, Date, Name, And, Or };

// pos and end place error messages and let the parser tell when a token directly follows a text
// literal.
struct Token {
    Tok kind = Tok::End;
    int pos = 0; // index of the first character
    int end = 0; // index after the last character
    Op op = Op::Eq;
    QString text; // Text: without quotes, apostrophes undoubled; Number: as written; Date: inside #; Name
};

[[noreturn]] void fail(const QString &description) { throw OrvekError(description); }

[[noreturn]] void failAt(int pos, const QString &what)
{
    // Positions are reported counting from 1: a fault at index 0 is reported as character 1.
    fail(QStringLiteral("%1. karakterde %2").arg(pos + 1).arg(what));
}

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Reads tokens on demand, so a fault is reported where the parser meets it.
class Lexer {
public:
    // Only a reference to the text is kept, so the text must outlive the Lexer; the Parser holds
    // the same reference.
    explicit Lexer(const QString &text) : s(text), n(int(text.size())) {}
    Token next();

private:
    const QString &s;
    const int n;
    // The read position; next() moves it past each token it returns.
    int i = 0;
};

Token Lexer::next()
{
    while (i < n && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
    Token t;
    t.pos = i;
    // At the end of the text every further call returns another End token.
    if (i >= n) {
        t.end = n;
        return t;
    }
    const QChar c = s[i];
    if (c == u'(' || c == u')') {
        t.kind = c == u'(' ? Tok::LParen : Tok::RParen;
        ++i;
    } else if (c == u'=' || c == u'<' || c == u'>') {
        t.kind = Tok::Compare;
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        // Two-character operators are tried first: "<>" gives Ne, and "<=" or ">=" give Le or Ge;
        // "=" alone, "<" and ">" take one character.
        if (c == u'<' && next == u'>') {
            t.op = Op::Ne;
            i += 2;
        } else if (c != u'=' && next == u'=') {
            t.op = c == u'<' ? Op::Le : Op::Ge;
            i += 2;
        } else {
            t.op = c == u'=' ? Op::Eq : (c == u'<' ? Op::Lt : Op::Gt);
            ++i;
        }
    } else if (c == u'\'') {
        t.kind = Tok::Text;
        ++i;
        // A doubled apostrophe stands for one apostrophe and does not close the text: 'it''s'
        // yields it's.
        while (true) {
            if (i >= n) failAt(t.pos, QStringLiteral("açılan tırnak (') kapanmıyor."));
            if (s[i] == u'\'') {
                if (i + 1 < n && s[i + 1] == u'\'') {
                    t.text += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            t.text += s[i++];
        }
    } else if (c == u'#') {
        t.kind = Tok::Date;
        // Everything up to the next # is taken as it is; parseDate checks it later, so a malformed
        // date is reported as a whole.
        const qsizetype close = s.indexOf(u'#', i + 1);
        if (close < 0) failAt(t.pos, QStringLiteral("açılan tarih (#) kapanmıyor."));
        t.text = s.mid(i + 1, close - i - 1);
        i = int(close) + 1;
    } else if (c == u'[') {
        t.kind = Tok::Name;
        // A bracketed name may hold blanks and other characters, as in [Doğum Tarihi]; only an
        // all-blank name is refused.
        const qsizetype close = s.indexOf(u']', i + 1);
        if (close < 0) failAt(t.pos, QStringLiteral("açılan köşeli ayraç ([) kapanmıyor."));
        t.text = s.mid(i + 1, close - i - 1);
        if (t.text.trimmed().isEmpty()) failAt(t.pos, QStringLiteral("alan adı boş."));
        i = int(close) + 1;
    } else if (c.isDigit() || c == u'.' || c == u'-' || c == u'+') {
        // A number runs over digits, letters, points and signs; it is checked as a whole,
        // so "12a" is reported as one wrong number.
        t.kind = Tok::Number;
        // A sign is allowed only right after e or E, so "1e-3" stays one token, while in "1-3" the
        // token ends before the second sign.
        int j = i + 1;
        while (j < n && (isNameChar(s[j]) || s[j] == u'.' ||
                         ((s[j] == u'-' || s[j] == u'+') && (s[j - 1] == u'e' || s[j - 1] == u'E'))))
            ++j;
        t.text = s.mid(i, j - i);
        i = j;
    } else if (isNameStart(c)) {
        int j = i + 1;
        while (j < n && isNameChar(s[j])) ++j;
        t.text = s.mid(i, j - i);
        i = j;
        // Keywords are recognised without case: "AND", "and" and "And" are the same token; any
        // other word is a field name.
        if (t.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0) {
            t.kind = Tok::And;
        } else if (t.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0) {
            t.kind = Tok::Or;
        } else if (t.text.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0) {
            t.kind = Tok::Compare;
            t.op = Op::Like;
        } else {
            t.kind = Tok::Name;
        }
    } else {
        // Any other character stops lexing at once, with its position.
        failAt(i, QStringLiteral("tanınmayan karakter: %1").arg(c));
    }
    t.end = i;
    return t;
}

// --- literals -----------------------------------------------------------------------------

// number := [+-] (digits [. digits] | . digits) [e [+-] digits]
bool parseNumber(QStringView s, double &out)
{
    // The shape is checked by hand before QLocale::c() converts, so forms such as "1e", "." or "+"
    // are refused; the final isfinite test refuses an overflowing value such as "1e999".
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digits = [&]() {
        const qsizetype start = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
        return i - start;
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && s[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    // mantissa counts digits on both sides of the point, so ".5" and "5." pass and a bare "."
    // fails.
    if (mantissa == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        if (digits() == 0) return false;
    }
    if (i != n) return false;
    bool ok = false;
    out = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(out);
}

// A text that holds a number: blanks around it are ignored, the decimal sign is a point or a
// comma (not both).
bool parseNumberText(const QString &text, double &out)
{
    // '12,5' becomes '12.5'; a text holding both signs, such as '1.234,5', is refused instead of
    // guessed at.
    QString t = text.trimmed();
    if (t.contains(u',')) {
        if (t.contains(u'.')) return false;
        t.replace(u',', u'.');
    }
    return parseNumber(t, out);
}

// d/m/yyyy with one or two digits for day and month; `sep` is the separator.
bool parseDate(const QString &text, QChar sep, QDate &out)
{
    const QStringList parts = text.trimmed().split(sep);
    if (parts.size() != 3) return false;
    int values[3];
    for (int k = 0; k < 3; ++k) {
        const QString &p = parts[k];
        const int want = k == 2 ? 4 : 2;
        // Day and month take one or two digits and the year exactly four: "5/3/1980" passes,
        // "05/03/80" does not.
        if (p.isEmpty() || p.size() > want || (k == 2 && p.size() != 4)) return false;
        for (QChar ch : p)
            if (ch < u'0' || ch > u'9') return false;
        values[k] = p.toInt();
    }
    // values holds day, month and year in that order; QDate refuses impossible dates such as
    // 31/02/2020, so isValid catches them.
    out = QDate(values[2], values[1], values[0]);
    return out.isValid();
}

// --- parser -------------------------------------------------------------------------------

enum class FieldKind { Text, Number, Date };

// Bool and every integer and floating type are filtered as numbers, QDate and QDateTime as dates,
// and every other type, QString included, as text.
FieldKind kindOf(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return FieldKind::Number;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldKind::Date;
    default:
        return FieldKind::Text;
    }
}

QString excerpt(const QString &s, int pos)
{
    // Shows at most 24 characters from the fault onward, followed by an ellipsis when the text
    // goes on.
    QString e = s.mid(pos, 24);
    if (pos + 24 < s.size()) e += QStringLiteral("…");
    return e;
}

// A recursive-descent parser with one token of lookahead in m_current; each parse method leaves
// the first token it did not use there.
class Parser {
public:
    Parser(const QString &text, const QVector<RecordField> &fields) : m_text(text), m_fields(fields), m_lexer(text)
    {
        // Primes the lookahead, so a fault in the very first token is thrown from the constructor.
        m_current = m_lexer.next();
    }

    std::unique_ptr<Node> parse()
    {
        auto root = parseOr(0);
        // Text left over after a whole expression is an error: "[A]=1 [B]=2" stops at the second
        // bracket.
        if (peek().kind != Tok::End) unexpected();
        return root;
    }

private:
    const Token &peek() const { return m_current; }
    Token take()
    {
        // The kind and end of the taken token are kept for the hint in unexpected().
        Token t = std::move(m_current);
        m_previousKind = t.kind;
        m_previousEnd = t.end;
        m_current = m_lexer.next();
        return t;
    }

    [[noreturn]] void unexpected() const
    {
        const Token &t = peek();
        QString what;
        if (t.kind == Tok::End)
            what = QStringLiteral("ifade beklenmedik biçimde bitiyor.");
        else
            what = QStringLiteral("beklenmeyen metin: %1").arg(excerpt(m_text, t.pos));
        // A token that starts exactly where a text literal ended suggests an apostrophe inside a
        // value that was not written twice: 'O'Neil' lexes as the text O followed by the name
        // Neil.
        if (t.kind != Tok::End && m_previousKind == Tok::Text && m_previousEnd == t.pos)
            what += QStringLiteral(" (metin değerinin içindeki tek tırnak (') değeri orada bitiriyor)");
        failAt(t.pos, what);
    }

    std::unique_ptr<Node> parseOr(int depth)
    {
        // A single term is returned without an OrNode around it.
        auto first = parseAnd(depth);
        if (peek().kind != Tok::Or) return first;
        auto node = std::make_unique<OrNode>();
        node->parts.push_back(std::move(first));
        while (peek().kind == Tok::Or) {
            take();
            node->parts.push_back(parseAnd(depth));
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd(int depth)
    {
        auto first = parseFactor(depth);
        if (peek().kind != Tok::And) return first;
        auto node = std::make_unique<AndNode>();
        node->parts.push_back(std::move(first));
        while (peek().kind == Tok::And) {
            take();
            node->parts.push_back(parseFactor(depth));
        }
        return node;
    }

    std::unique_ptr<Node> parseFactor(int depth)
    {
        if (peek().kind == Tok::LParen) {
            // Depth counts only parentheses; long AND or OR chains are read in loops and do not
            // deepen the recursion.
            if (depth >= kMaxDepth) failAt(peek().pos, QStringLiteral("ayraçlar çok derin iç içe."));
            take();
            auto inner = parseOr(depth + 1);
            if (peek().kind != Tok::RParen) {
                if (peek().kind == Tok::End) failAt(peek().pos, QStringLiteral("kapanış ayracı ')' bekleniyor."));
                unexpected();
            }
            take();
            return inner;
        }
        return parseClause();
    }

    int findField(const QString &name) const
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }

    std::unique_ptr<Node> parseClause()
    {
        if (peek().kind != Tok::Name) {
            if (peek().kind == Tok::End) failAt(peek().pos, QStringLiteral("alan adı bekleniyor; ifade bitmiş."));
            failAt(peek().pos, QStringLiteral("alan adı bekleniyor: %1").arg(excerpt(m_text, peek().pos)));
        }
        const Token nameTok = take();
        const int column = findField(nameTok.text);
        // An unknown field is reported without a position, naming the field instead.
        if (column < 0) fail(QStringLiteral("Kayıtlarda '%1' adında bir alan yok.").arg(nameTok.text));

        if (peek().kind != Tok::Compare)
            failAt(peek().pos, QStringLiteral("karşılaştırma işleci (=, <>, <, >, <=, >=, LIKE) bekleniyor."));
        const Token opTok = take();

        const Tok vk = peek().kind;
        // A value must be a literal, so one field cannot be compared with another.
        if (vk != Tok::Text && vk != Tok::Number && vk != Tok::Date)
            failAt(peek().pos, QStringLiteral("değer bekleniyor ('metin', sayı ya da #gg/aa/yyyy#)."));
        const Token valueTok = take();
        // A number literal is checked whatever the field's type, so "12a" is refused even against
        // a text field.
        if (valueTok.kind == Tok::Number) {
            double ignored;
            if (!parseNumber(valueTok.text, ignored))
                fail(QStringLiteral("%1 geçerli bir sayı değil.").arg(valueTok.text));
        }
        QDate literalDate;
        // A date literal is parsed here with '/'; the parsed date is handed on to dateClause.
        if (valueTok.kind == Tok::Date && !parseDate(valueTok.text, u'/', literalDate))
            fail(QStringLiteral("#%1# geçerli bir tarih değil (gün/ay/yıl).").arg(valueTok.text));

        const RecordField &field = m_fields[column];
        switch (kindOf(field.type)) {
        case FieldKind::Text:
            return textClause(column, field, opTok.op, valueTok);
        case FieldKind::Number:
            return numberClause(column, field, opTok.op, valueTok);
        case FieldKind::Date:
            return dateClause(column, field, opTok.op, valueTok, literalDate);
        }
        return nullptr;
    }

    static void refuseLike(const RecordField &field)
    {
        fail(QStringLiteral("LIKE yalnızca metin alanlarında kullanılabilir; '%1' metin alanı değil.").arg(field.name));
    }

    std::unique_ptr<Node> textClause(int column, const RecordField &field, Op op, const Token &v)
    {
        if (v.kind == Tok::Date)
            fail(QStringLiteral("'%1' bir metin alanı; tarih değeriyle karşılaştırılamaz.").arg(field.name));
        // A number token keeps its written form, so [Kod] = 012 compares the text "012", not the
        // number 12.
        const QString &literal = v.text; // a number is compared as the text it is written as
        if (op == Op::Like) return likeClause(column, literal);
        if (op == Op::Eq || op == Op::Ne) {
            auto node = std::make_unique<TextEqualClause>();
            node->column = column;
            node->negate = op == Op::Ne;
            node->folded = TurkishFold(trimTrailingBlanks(literal));
            return node;
        }
        auto node = std::make_unique<TextOrderClause>();
        node->column = column;
        node->op = op;
        node->folded = TurkishFold(trimTrailingBlanks(literal));
        // Every order clause of one filter shares the one collator that turnishCollator() creates
        // for this parser.
        node->collator = turkishCollator();
        return node;
    }

    std::unique_ptr<Node> likeClause(int column, const QString &pattern)
    {
        auto isWild = [](QChar c) { return c == u'*' || c == u'%'; };
        // Strips the wildcards at both ends and keeps what is between them: '*şe*' gives b = 1 and
        // e = 3, so core is "şe", with leading and trailing both set.
        qsizetype b = 0, e = pattern.size();
        while (b < e && isWild(pattern[b])) ++b;
        const bool leading = b > 0;
        while (e > b && isWild(pattern[e - 1])) --e;
        // For a pattern made only of wildcards, such as "**", e cannot fall below b (b = e = 2 =
        // size), so the second test is what marks it as trailing.
        const bool trailing = e < pattern.size() || (leading && b == pattern.size());
        const QStringView core = QStringView(pattern).mid(b, e - b);
        for (QChar c : core)
            if (isWild(c))
                fail(QStringLiteral("LIKE değerinde joker karakter (* ya da %) yalnızca sonda ya da hem "
                                    "başta hem sonda olabilir: '%1'")
                         .arg(pattern));
        // A wildcard only at the start, as in '*ay', is refused.
        if (leading && !trailing)
            fail(QStringLiteral("LIKE değerinde joker karakter (* ya da %) yalnızca sonda ya da hem "
                                "başta hem sonda olabilir: '%1'")
                     .arg(pattern));
        // Both ends give a contains test, a wildcard only at the end gives a prefix test, and no
        // wildcard gives an equality test.
        if (leading) {
            auto node = std::make_unique<TextContainsClause>();
            node->column = column;
            node->folded = TurkishFold(core);
            return node;
        }
        if (trailing) {
            auto node = std::make_unique<TextPrefixClause>();
            node->column = column;
            node->folded = TurkishFold(core);
            return node;
        }
        auto node = std::make_unique<TextEqualClause>();
        node->column = column;
        node->folded = TurkishFold(trimTrailingBlanks(core));
        return node;
    }

    std::unique_ptr<Node> numberClause(int column, const RecordField &field, Op op, const Token &v)
    {
        if (op == Op::Like) refuseLike(field);
        auto node = std::make_unique<NumberClause>();
        node->column = column;
        node->op = op;
        if (v.kind == Tok::Date)
            fail(QStringLiteral("'%1' bir sayı alanı; tarih değeriyle karşılaştırılamaz.").arg(field.name));
        // A text literal may hold a number, so [Tutar] = '12,5' compares with 12.5.
        const bool ok = v.kind == Tok::Number ? parseNumber(v.text, node->value) : parseNumberText(v.text, node->value);
        if (!ok) fail(QStringLiteral("'%1' bir sayı alanı; '%2' sayı değil.").arg(field.name, v.text));
        return node;
    }

    std::unique_ptr<Node> dateClause(int column, const RecordField &field, Op op, const Token &v, QDate date)
    {
        if (op == Op::Like) refuseLike(field);
        if (v.kind == Tok::Number)
            fail(QStringLiteral("'%1' bir tarih alanı; sayıyla karşılaştırılamaz.").arg(field.name));
        // A text date is tried with dots first and then with slashes, so both '15.03.1980' and
        // '15/03/1980' are accepted.
        if (v.kind == Tok::Text && !parseDate(v.text, u'.', date) && !parseDate(v.text, u'/', date))
            fail(QStringLiteral("'%1' bir tarih alanı; '%2' tarih değil (gg.aa.yyyy).").arg(field.name, v.text));
        auto node = std::make_unique<DateClause>();
        node->column = column;
        node->op = op;
        // msecs stays 0, so the literal stands for midnight of that day.
        node->value.day = date.toJulianDay();
        return node;
    }

    std::shared_ptr<const QCollator> turkishCollator()
    {
        // Created on the first order clause only; filters with no < or > on text never build a
        // collator.
        if (!m_collator) m_collator = std::make_shared<const QCollator>(QLocale(QLocale::Turkish, QLocale::Turkey));
        return m_collator;
    }

    const QString &m_text;
    const QVector<RecordField> &m_fields;
    Lexer m_lexer;
    Token m_current;
    Tok m_previousKind = Tok::End;
    int m_previousEnd = -1;
    std::shared_ptr<const QCollator> m_collator;
};

} // namespace
} // namespace recordfilter

RecordFilter::RecordFilter() = default;

RecordFilter RecordFilter::compile(const QString &text, const QVector<RecordField> &fields)
{
    RecordFilter f;
    // A blank text gives the empty filter without parsing anything.
    if (text.trimmed().isEmpty()) return f;
    recordfilter::Parser parser(text, fields);
    f.m_root = parser.parse();
    return f;
}

// The empty filter lets every row through.
bool RecordFilter::matches(const RecordRow &row) const { return !m_root || m_root->eval(row); }

RecordSet::Predicate RecordFilter::predicate() const
{
    if (!m_root) return [](const RecordRow &) { return true; };
    // The lambda keeps its own share of the tree, so the predicate stays valid after this
    // RecordFilter is gone.
    std::shared_ptr<const recordfilter::Node> root = m_root;
    return [root](const RecordRow &row) { return root->eval(row); };
}

void SetFilterText(RecordSet &set, const QString &text)
{
    // Compiling comes first, so a text that throws never reaches the set.
    const RecordFilter f = RecordFilter::compile(text, set.fields());
    if (f.isEmpty())
        set.clearFilter();
    else
        set.setFilter(f.predicate());
}
