/*
 * Tests the record filter in three ways: filter text compiled against a set's fields, text applied
 * to a seven-row fixture with `SetFilterText`, and the form-style builder functions
 * (`BuildFilterLine`, `ApplyFilterLines`, operator lists, key filter, caption). Each `_data` slot
 * feeds rows to the slot of the same name. Each test builds a fresh fixture, so no filter carries
 * over between rows. Expected results are written as fixture source-row indexes, produced by
 * `visibleRows`. Expected refusal reasons are compared word for word, including the 1-based
 * character position the compiler reports.
 */
#include "core/OrvekError.h"
#include "core/RecordFilter.h"
#include "core/RecordSet.h"
#include "messaging/FilterBuilder.h"
#include "tests/support/CaseTable.h"

#include <QDate>
#include <QDateTime>
#include <QtTest>

namespace {

// Rows chosen so that each rule below has a row that passes it and a row that must not:
//  0  O'Brien (apostrophe), Ayşe, midnight birth date
//  1  Işık / İsmail: Turkish dotted and dotless letters
//  2  IŞIK in capitals, Irmak, Null dates
//  3  İNCİ in capitals, Çiğdem (ç sorts before d in Turkish)
//  4  literal wildcard characters in the title
//  5  code with trailing blanks, Null title, empty name, Null number
//  6  Ümit, a birth date that is not at midnight
RecordSet fixture()
{
    // Fields are appended before any row, and each `addRow` list is positional in this field
    // order. Fields given no type are treated as text fields, as the refusal messages for
    // `HesapKodu` and `Unvan1` show.
    RecordSet set;
    set.appendField(QStringLiteral("HesapKodu"));
    set.appendField(QStringLiteral("Unvan1"));
    set.appendField(QStringLiteral("YetkiliAdi"));
    set.appendField(QStringLiteral("Bakiye"), QMetaType::Double);
    set.appendField(QStringLiteral("Adet"), QMetaType::Int);
    set.appendField(QStringLiteral("DogumTarihi"), QMetaType::QDateTime);
    set.appendField(QStringLiteral("Kayit"), QMetaType::QDate);
    // These QVariants carry a type but no value, so they are Null. This is what lets row 5's Null
    // title differ from its empty name `""` in the "empty text is not Null" case.
    const QVariant nullText(QMetaType::fromType<QString>());
    const QVariant nullNumber(QMetaType::fromType<double>());
    const QVariant nullMoment(QMetaType::fromType<QDateTime>());
    const QVariant nullDate(QMetaType::fromType<QDate>());
    // Hour and minute default to zero, so every birth date is at midnight unless a time is given.
    // Only rows 5 (23:59) and 6 (10:30) give one.
    auto dt = [](int y, int m, int d, int h = 0, int min = 0) {
        return QVariant(QDateTime(QDate(y, m, d), QTime(h, min)));
    };
    auto day = [](int y, int m, int d) { return QVariant(QDate(y, m, d)); };
    set.addRow({"120.001", "O'Brien Ltd.", "Ayşe", 1250.75, 3, dt(1980, 3, 15), day(2020, 1, 1)});
    set.addRow({"120.002", "Işık Tekstil A.Ş.", "İsmail", 0.0, 0, dt(1975, 12, 1), day(2021, 6, 15)});
    set.addRow({"120.003", "IŞIK YAPI", "Irmak", -300.0, 10, nullMoment, nullDate});
    set.addRow({"120.004", "İNCİ Kırtasiye", "Çiğdem", 500.0, 7, dt(1990, 1, 1), day(2019, 12, 31)});
    set.addRow({"120.005", "%100 Pamuk *Özel*", "Deniz", 10.5, 1, dt(2001, 2, 28), day(2022, 2, 2)});
    // Row 5's code has two trailing blanks, and its birth moment is 1980-03-14 23:59, one minute
    // before row 0's midnight. So it falls below `#15/03/1980#` and is not counted as that day.
    set.addRow({"120.006  ", nullText, "", nullNumber, 2, dt(1980, 3, 14, 23, 59), day(2020, 1, 2)});
    set.addRow({"120.007", "Çağlar Gıda", "Ümit", 20.0, 5, dt(1980, 3, 15, 10, 30), day(2023, 3, 3)});
    return set;
}

// Maps each visible position to its source row, so `"0,3,4,6"` names fixture rows whatever the
// filter hides. An empty string means no row is visible.
QString visibleRows(const RecordSet &set)
{
    QStringList rows;
    for (int i = 0; i < set.rowCount(); ++i) rows << QString::number(set.sourceRow(i));
    return rows.join(u',');
}

// Compiles against a fresh fixture's field list and returns the `OrvekError` description. An empty
// result means the text compiled without error.
QString compileError(const QString &text)
{
    const RecordSet set = fixture();
    try {
        RecordFilter::compile(text, set.fields());
    } catch (const OrvekError &e) {
        return e.description();
    }
    return QString();
}

// Fixed start of every refused `ApplyFilterLines` message. A CRLF separates its two sentences, and
// the 1-based line number and `". satırdaki koşul"` follow it.
const QString kRefusedPrefix = QStringLiteral(
    "Sorgulama yapılamadı. Filtreleme işleminde kullandığınız alanların veri tiplerini kontrol ediniz.\r\n"
    "Sistemin ürettiği hata mesajı : ");

} // namespace

// `QTest` runs each private slot as a test, and a slot ending in `_data` supplies the table rows
// for its namesake.
class TestRecordFilter : public QObject {
    Q_OBJECT
private slots:
    void builderCaseTable_data();
    void builderCaseTable();
    void filters_data();
    void filters();
    void refused_data();
    void refused();
    void refusedTextPointsAtTheApostrophe();
    void refusedTextKeepsThePreviousFilter();
    void rowsAddedLaterFollowTheFilter();
    void operatorLists();
    void valueKeyFilter_data();
    void valueKeyFilter();
    void buildLine_data();
    void buildLine();
    void applyLines_data();
    void applyLines();
    void applyRefusedKeepsFilterAndCount();
    void applyNoLinesKeepsFilter();
    void gridCaption();
};

// One row per spelling of each `CaseTable` word and per operator (`=` and `like`). The expected
// list is every spelling of that word, so any single spelling must find all the others.
void TestRecordFilter::builderCaseTable_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("shown");
    for (const CaseWord &w : CaseTable())
        for (const QString &s : w.spellings)
            for (const char *op : {"=", "like"})
                QTest::addRow("%s %s", op, qPrintable(s)) << QString::fromLatin1(op) << s << w.spellings;
}

// A recipient filter condition made by the builder finds every spelling of its value and no
// word a letter away.
void TestRecordFilter::builderCaseTable()
{
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, shown);
    // The set has a single text field. It is filled with every spelling and every `apart` word of
    // the whole table, and `removeDuplicates` makes each word exactly one row.
    RecordSet set;
    set.appendField(QStringLiteral("Adi"));
    QStringList words;
    for (const CaseWord &w : CaseTable()) words << w.spellings << w.apart;
    words.removeDuplicates();
    for (const QString &s : std::as_const(words)) set.addRow({s});
    const FilterLineInput line =
        BuildFilterLine(FilterValueType::Text, QStringLiteral("Adi"), op, op == "like" ? value + u'*' : value, {});
    QVERIFY(line.ok());
    // Enum statuses are cast to int so `QCOMPARE` can compare and print them.
    QCOMPARE(int(ApplyFilterLines(set, {line.line}).status), int(FilterApplyResult::Status::Applied));
    QStringList got;
    for (int i = 0; i < set.rowCount(); ++i) got << set.value(i, 0).toString();
    // Both lists are sorted, so the order in which rows survive the filter does not matter.
    got.sort();
    shown.sort();
    QCOMPARE(got, shown);
}

void TestRecordFilter::filters_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("rows");

    // Empty or blank filter text removes filtering, so all seven rows show.
    QTest::newRow("empty text shows all") << ""
                                          << "0,1,2,3,4,5,6";
    QTest::newRow("blank text shows all") << "   "
                                          << "0,1,2,3,4,5,6";

    // Text
    QTest::newRow("doubled apostrophe") << "Unvan1 = 'O''Brien Ltd.'"
                                        << "0";
    QTest::newRow("doubled apostrophe in like") << "Unvan1 like 'o''b*'"
                                                << "0";
    QTest::newRow("dotless ı matches I") << "Unvan1 LIKE 'ışık*'"
                                         << "1,2";
    QTest::newRow("capital I matches ı") << "Unvan1 like 'IŞIK*'"
                                         << "1,2";
    QTest::newRow("dotted i matches İ") << "Unvan1 like 'inci*'"
                                        << "3";
    QTest::newRow("capital I matches İ") << "Unvan1 like 'INCI*'"
                                         << "3";
    QTest::newRow("equality without case") << "YetkiliAdi = 'ismail'"
                                           << "1";
    QTest::newRow("ISMAIL is İsmail") << "YetkiliAdi = 'ISMAIL'"
                                      << "1";
    // Row 6 ("Çağlar") must not match `cag`: ç is a letter of its own, not c with a mark ignored.
    QTest::newRow("ç is not c") << "Unvan1 like 'cag*'"
                                << "";
    QTest::newRow("contains") << "Unvan1 like '*TEKSTİL*'"
                              << "1";
    // `%` and `*` both act as wildcards and may be mixed in one pattern.
    QTest::newRow("percent wildcards") << "Unvan1 like '%pamuk%'"
                                       << "4";
    QTest::newRow("mixed wildcards") << "Unvan1 like '*pamuk%'"
                                     << "4";
    // A lone wildcard matches every title except row 5's Null.
    QTest::newRow("lone wildcard: every non-Null") << "Unvan1 like '*'"
                                                   << "0,1,2,3,4,6";
    // A `like` value with no wildcard behaves as equality that ignores case, including Turkish
    // capitals.
    QTest::newRow("like without wildcard is equality") << "Unvan1 like 'ışık tekstil a.ş.'"
                                                       << "1";
    // With `=`, the `%` and `*` in row 4's title are plain characters, so the literal `'*'` in the
    // next row matches nothing.
    QTest::newRow("= takes wildcards literally") << "Unvan1 = '%100 Pamuk *Özel*'"
                                                 << "4";
    QTest::newRow("= with star matches no other row") << "Unvan1 = '*'"
                                                      << "";
    // Trailing blanks are ignored on both sides: row 5's stored `"120.006  "` and the literal
    // `'120.001   '` both compare equal to the trimmed text.
    QTest::newRow("trailing blanks ignored") << "HesapKodu = '120.006'"
                                             << "5";
    QTest::newRow("trailing blanks of literal ignored") << "HesapKodu = '120.001   '"
                                                        << "0";
    // Row 2 fails on its value and row 5 fails because its title is Null. A Null field passes no
    // comparison, not even `<>`.
    QTest::newRow("<> leaves out Null") << "Unvan1 <> 'IŞIK YAPI'"
                                        << "0,1,3,4,6";
    QTest::newRow("empty text is not Null") << "YetkiliAdi = ''"
                                            << "5";
    // Names below `'D'` in Turkish order: Ayşe (0), Çiğdem (3, since ç sorts between c and d) and
    // the empty name (5). Deniz, İsmail, Irmak and Ümit are excluded.
    QTest::newRow("Turkish alphabet order") << "YetkiliAdi < 'D'"
                                            << "0,3,5";
    QTest::newRow("ordering without case") << "YetkiliAdi >= 'ümit'"
                                           << "6";
    // An unquoted number on a text field is compared as the characters written, so `120.004` finds
    // row 3's code.
    QTest::newRow("number on a text field compares as written") << "HesapKodu = 120.004"
                                                                << "3";
    // Keywords ignore case. Row 0 is the only name starting with a and having `Adet` 3.
    QTest::newRow("keywords without case") << "YetkiliAdi LiKe 'a*' AnD Adet = 3"
                                           << "0";

    // Numbers
    QTest::newRow("greater") << "Bakiye > 0"
                             << "0,3,4,6";
    // Row 1 holds 0.0 and row 2 holds -300. Null row 5 is left out here too, so `<=` and `>`
    // together do not cover all rows.
    QTest::newRow("at most, Null left out") << "Bakiye <= 0"
                                            << "1,2";
    QTest::newRow("negative literal") << "Bakiye = -300"
                                      << "2";
    QTest::newRow("decimal literal") << "Bakiye >= 10.5"
                                     << "0,3,4,6";
    QTest::newRow("<> leaves out Null number") << "Bakiye <> 0"
                                               << "0,2,3,4,6";
    // A quoted value on a number field is parsed as a number. The next case shows a decimal comma:
    // `'1250,75'` is read as 1250.75.
    QTest::newRow("text holding a number") << "Adet = '3'"
                                           << "0";
    QTest::newRow("text with decimal comma") << "Bakiye = '1250,75'"
                                             << "0";
    // `Adet` values above 5 are 10 (row 2) and 7 (row 3). Row 6 holds exactly 5.
    QTest::newRow("integer field") << "Adet > 5"
                                   << "2,3";

    // Dates
    QTest::newRow("date is midnight") << "DogumTarihi = #15/03/1980#"
                                      << "0";
    // Row 6 (10:30 that day), row 3 (1990) and row 4 (2001) are later. Row 1 (1975) and row 5 (the
    // 14th, 23:59) are earlier, and row 2 is Null.
    QTest::newRow("after midnight is greater") << "DogumTarihi > #15/03/1980#"
                                               << "3,4,6";
    // Day and month may be one digit. Only row 1 (1975) lies before 1980-01-01, since row 5 is in
    // March 1980.
    QTest::newRow("one-digit day and month") << "DogumTarihi < #1/1/1980#"
                                             << "1";
    // Rows 0 (2020-01-01), 3 (2019-12-31) and 5 (2020-01-02) are before 2021. Row 1 (2021-06-15)
    // is not, and row 2 is Null.
    QTest::newRow("date field") << "Kayit < #01/01/2021#"
                                << "0,3,5";
    QTest::newRow("date <> leaves out Null") << "Kayit <> #01/01/2020#"
                                             << "1,3,4,5,6";
    // A quoted date in dd.mm.yyyy form is accepted on a date-time field and also means midnight.
    QTest::newRow("text date") << "DogumTarihi = '15.03.1980'"
                               << "0";

    // Compound
    QTest::newRow("and") << "Bakiye > 0 and YetkiliAdi like 'a*'"
                         << "0";
    QTest::newRow("or") << "Bakiye < 0 OR Bakiye > 1000"
                        << "0,2";
    // Read as Ayşe OR (İsmail AND `Bakiye` > 100). İsmail's row 1 holds 0, so only row 0 remains.
    QTest::newRow("and binds tighter than or") << "YetkiliAdi = 'Ayşe' or YetkiliAdi = 'İsmail' and Bakiye > 100"
                                               << "0";
    // The parentheses group the OR first. Row 0 (1250.75) and row 1 (0.0) both satisfy `>= 0`.
    QTest::newRow("parentheses") << "(YetkiliAdi = 'Ayşe' or YetkiliAdi = 'İsmail') and Bakiye >= 0"
                                 << "0,1";
    // A bracketed field name is matched to `Bakiye` without regard to case.
    QTest::newRow("bracketed field, other case") << "[bakiye] > 1000"
                                                 << "0";
    // Row 0's title has no a. Rows 1 and 2 fail the balance test, and row 5 has a Null title. That
    // leaves rows 3, 4 and 6, whose birth moments are all at or after 1980-01-01.
    QTest::newRow("three conditions") << "Unvan1 like '*a*' and Bakiye > 0 and DogumTarihi >= #01/01/1980#"
                                      << "3,4,6";
}

void TestRecordFilter::filters()
{
    QFETCH(QString, filter);
    QFETCH(QString, rows);
    // `SetFilterText` compiles and applies in one call. The visible rows are then compared as
    // source indexes.
    RecordSet set = fixture();
    SetFilterText(set, filter);
    QCOMPARE(visibleRows(set), rows);
}

void TestRecordFilter::refused_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("reason");

    // The cases below compare the compiler's reason text exactly. Each character position counts
    // from 1 at the start of the filter text.
    QTest::newRow("unknown field") << "Yok = 'x'"
                                   << "Kayıtlarda 'Yok' adında bir alan yok.";
    QTest::newRow("text on a number field") << "Bakiye = 'abc'"
                                            << "'Bakiye' bir sayı alanı; 'abc' sayı değil.";
    QTest::newRow("letters in a number") << "Bakiye = 12a"
                                         << "12a geçerli bir sayı değil.";
    // Rejected because February has no 31st. The next two cases show that the empty and half-typed
    // date boxes the builder passes through are refused here at compile time.
    QTest::newRow("date that is not a date") << "DogumTarihi = #31/02/1980#"
                                             << "#31/02/1980# geçerli bir tarih değil (gün/ay/yıl).";
    QTest::newRow("untyped date box") << "DogumTarihi = #//#"
                                      << "#//# geçerli bir tarih değil (gün/ay/yıl).";
    QTest::newRow("half typed date") << "Kayit > #12//#"
                                     << "#12//# geçerli bir tarih değil (gün/ay/yıl).";
    QTest::newRow("text that is not a date") << "Kayit = 'dün'"
                                             << "'Kayit' bir tarih alanı; 'dün' tarih değil (gg.aa.yyyy).";
    QTest::newRow("date on a text field") << "Unvan1 = #01/01/2020#"
                                          << "'Unvan1' bir metin alanı; tarih değeriyle karşılaştırılamaz.";
    QTest::newRow("date on a number field") << "Bakiye = #01/01/2020#"
                                            << "'Bakiye' bir sayı alanı; tarih değeriyle karşılaştırılamaz.";
    QTest::newRow("number on a date field") << "DogumTarihi = 5"
                                            << "'DogumTarihi' bir tarih alanı; sayıyla karşılaştırılamaz.";
    QTest::newRow("like on a number field")
        << "Bakiye like '1*'"
        << "LIKE yalnızca metin alanlarında kullanılabilir; 'Bakiye' metin alanı değil.";
    // Wildcards are allowed only at the end, or at both the start and the end. A leading-only or
    // inner wildcard is refused.
    QTest::newRow("leading wildcard only")
        << "Unvan1 like '*Ltd.'"
        << "LIKE değerinde joker karakter (* ya da %) yalnızca sonda ya da hem başta hem sonda olabilir: '*Ltd.'";
    QTest::newRow("inner wildcard")
        << "Unvan1 like 'a*b*'"
        << "LIKE değerinde joker karakter (* ya da %) yalnızca sonda ya da hem başta hem sonda olabilir: 'a*b*'";
    // In `Unvan1 = 'abc` the quote is the 10th character. Likewise in the next case the `#` is the
    // 9th, and the bracket is the 1st.
    QTest::newRow("unclosed quote") << "Unvan1 = 'abc"
                                    << "10. karakterde açılan tırnak (') kapanmıyor.";
    QTest::newRow("unclosed date") << "Kayit = #01/01/2020"
                                   << "9. karakterde açılan tarih (#) kapanmıyor.";
    QTest::newRow("unclosed bracket") << "[Unvan1 = 'a'"
                                      << "1. karakterde açılan köşeli ayraç ([) kapanmıyor.";
    QTest::newRow("no operator") << "Unvan1 'abc'"
                                 << "8. karakterde karşılaştırma işleci (=, <>, <, >, <=, >=, LIKE) bekleniyor.";
    // `Unvan1 =` has 8 characters, so the expected value is reported at position 9, one past the
    // end. The dangling `and` case reports 15 the same way.
    QTest::newRow("no value") << "Unvan1 ="
                              << "9. karakterde değer bekleniyor ('metin', sayı ya da #gg/aa/yyyy#).";
    // A field name on the right-hand side is refused. Only a quoted text, a number or a `#date#`
    // counts as a value.
    QTest::newRow("field as value") << "Bakiye = Adet"
                                    << "10. karakterde değer bekleniyor ('metin', sayı ya da #gg/aa/yyyy#).";
    QTest::newRow("dangling and") << "Bakiye > 0 and"
                                  << "15. karakterde alan adı bekleniyor; ifade bitmiş.";
    // After `Bakiye > 0 ` the next character is the 12th. The message repeats the leftover text
    // `Adet = 3`.
    QTest::newRow("missing and") << "Bakiye > 0 Adet = 3"
                                 << "12. karakterde beklenmeyen metin: Adet = 3";
    QTest::newRow("unclosed parenthesis") << "(Bakiye > 0"
                                          << "12. karakterde kapanış ayracı ')' bekleniyor.";
    QTest::newRow("stray closing parenthesis") << "Bakiye > 0)"
                                               << "11. karakterde beklenmeyen metin: )";
    QTest::newRow("unknown character") << "Bakiye ! 3"
                                       << "8. karakterde tanınmayan karakter: !";
    // Only single quotes delimit text. A double quote is an unknown character.
    QTest::newRow("double quotes are not text") << "Unvan1 = \"a\""
                                                << "10. karakterde tanınmayan karakter: \"";
    // The 65th opening parenthesis is the one reported, so nesting stops being accepted past 64
    // levels.
    QTest::newRow("nesting too deep") << QString(100, u'(') + "Bakiye > 0" + QString(100, u')')
                                      << "65. karakterde ayraçlar çok derin iç içe.";
}

void TestRecordFilter::refused()
{
    QFETCH(QString, filter);
    QFETCH(QString, reason);
    QCOMPARE(compileError(filter), reason);
}

// The quote at 10 opens the text and the apostrophe at 12 closes it after `O`. So the unexpected
// text starts at 13, and the message adds a hint about the apostrophe.
void TestRecordFilter::refusedTextPointsAtTheApostrophe()
{
    QCOMPARE(compileError("Unvan1 = 'O'Brien Ltd.'"),
             QStringLiteral("13. karakterde beklenmeyen metin: Brien Ltd.' (metin değerinin içindeki tek "
                            "tırnak (') değeri orada bitiriyor)"));
}

void TestRecordFilter::refusedTextKeepsThePreviousFilter()
{
    // A refused `SetFilterText` throws `OrvekError` and leaves the earlier `Bakiye > 0` filter
    // showing 0,3,4,6. Empty text then clears filtering, and `rowCount` returns to 7.
    RecordSet set = fixture();
    SetFilterText(set, "Bakiye > 0");
    QVERIFY_THROWS_EXCEPTION(OrvekError, SetFilterText(set, "Bakiye > 'x'"));
    QCOMPARE(visibleRows(set), QStringLiteral("0,3,4,6"));
    SetFilterText(set, "");
    QVERIFY(!set.isFiltered());
    QCOMPARE(set.rowCount(), 7);
}

void TestRecordFilter::rowsAddedLaterFollowTheFilter()
{
    RecordSet set = fixture();
    // `'ı*'` matches row 1 (İsmail) and row 2 (Irmak), since the dotless and dotted i forms match
    // one another.
    SetFilterText(set, "YetkiliAdi like 'ı*'");
    QCOMPARE(visibleRows(set), QStringLiteral("1,2"));
    // The new rows take source indexes 7, 8 and 9, with the unlisted trailing fields left off. 7
    // ("ILGAZ") and 9 ("ilkay") pass the standing filter and 8 ("Umut") does not, so rows added
    // after filtering are filtered too.
    set.addRow({"120.008", "Yeni", "ILGAZ", 1.0});
    set.addRow({"120.009", "Yeni", "Umut", 1.0});
    set.addRow({"120.010", "Yeni", "ilkay", 1.0});
    QCOMPARE(visibleRows(set), QStringLiteral("1,2,7,9"));
}

void TestRecordFilter::operatorLists()
{
    // Before a field is chosen all seven operators are offered. `like` is offered only for text,
    // and text gets no ordering operators even though filter text accepts `<` on text fields.
    QCOMPARE(FilterOperatorsAtOpen(), QStringList({"=", "<", ">", "<=", ">=", "<>", "like"}));
    QCOMPARE(FilterOperators(FilterValueType::Text), QStringList({"=", "<>", "like"}));
    QCOMPARE(FilterOperators(FilterValueType::Number), QStringList({"=", "<", ">", "<=", ">=", "<>"}));
    QCOMPARE(FilterOperators(FilterValueType::Date), QStringList({"=", "<", ">", "<=", ">=", "<>"}));
}

void TestRecordFilter::valueKeyFilter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("passes");
    const int text = int(FilterValueType::Text), number = int(FilterValueType::Number),
              date = int(FilterValueType::Date);
    // The number box lets through digits and code 8 only. Minus, comma and point are refused,
    // although typed filter text accepts `-300` and `10.5`. Text takes an apostrophe and the date
    // box a letter.
    QTest::newRow("number: digit") << number << int('7') << true;
    QTest::newRow("number: erase") << number << 8 << true;
    QTest::newRow("number: minus") << number << int('-') << false;
    QTest::newRow("number: comma") << number << int(',') << false;
    QTest::newRow("number: point") << number << int('.') << false;
    QTest::newRow("number: letter") << number << int('a') << false;
    QTest::newRow("text: apostrophe") << text << int('\'') << true;
    QTest::newRow("date: letter") << date << int('a') << true;
}

void TestRecordFilter::valueKeyFilter()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(bool, passes);
    QCOMPARE(FilterValueKeyPasses(FilterValueType(type), code), passes);
}

// Text values are quoted exactly as typed: the apostrophe is not doubled and the blanks are kept.
// Numbers are inserted bare, even with letters. Date lines take the date box, ignore the value box
// and add `#` marks.
void TestRecordFilter::buildLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("focus");
    using F = FilterLineInput::Focus;
    const int text = int(FilterValueType::Text), number = int(FilterValueType::Number),
              date = int(FilterValueType::Date);

    QTest::newRow("text") << text << "Unvan1"
                          << "like"
                          << "Çağ*"
                          << ""
                          << "Unvan1 like 'Çağ*'"
                          << "" << int(F::None);
    QTest::newRow("text as typed: apostrophe, blanks") << text << "Unvan1"
                                                       << "="
                                                       << " O'Brien "
                                                       << ""
                                                       << "Unvan1 = ' O'Brien '"
                                                       << "" << int(F::None);
    QTest::newRow("number") << number << "Bakiye"
                            << ">="
                            << "100"
                            << ""
                            << "Bakiye >= 100"
                            << "" << int(F::None);
    QTest::newRow("number keeps earlier letters") << number << "Bakiye"
                                                  << "="
                                                  << "12a"
                                                  << ""
                                                  << "Bakiye = 12a"
                                                  << "" << int(F::None);
    QTest::newRow("date") << date << "DogumTarihi"
                          << "<"
                          << "ignored"
                          << "15/03/1980"
                          << "DogumTarihi < #15/03/1980#"
                          << "" << int(F::None);
    QTest::newRow("half typed date") << date << "Kayit"
                                     << "="
                                     << ""
                                     << "12//"
                                     << "Kayit = #12//#"
                                     << "" << int(F::None);
    // A missing part yields an empty line, a warning, and the control to focus. Field is checked
    // before operator, and operator before value.
    QTest::newRow("no field") << text << ""
                              << ""
                              << ""
                              << ""
                              << ""
                              << "Alan Adı Seçiniz" << int(F::FieldList);
    QTest::newRow("no operator") << text << "Unvan1"
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "Operatör Seçiniz" << int(F::OperatorList);
    // A number line reads only the value box, so a filled date box does not stop the empty-value
    // warning.
    QTest::newRow("no value") << number << "Bakiye"
                              << "="
                              << ""
                              << "01/01/2020"
                              << ""
                              << "Lütfen Değer Giriniz" << int(F::ValueBox);
    // A date box holding only separators, or the `__/__/____` prompt, counts as empty. The
    // half-typed `12//` counts as filled and is built into a line.
    QTest::newRow("untyped date box") << date << "Kayit"
                                      << "="
                                      << "5"
                                      << "//"
                                      << ""
                                      << "Lütfen Değer Giriniz" << int(F::DateBox);
    QTest::newRow("date box with prompt characters") << date << "Kayit"
                                                     << "="
                                                     << "5"
                                                     << "__/__/____"
                                                     << ""
                                                     << "Lütfen Değer Giriniz" << int(F::DateBox);
}

void TestRecordFilter::buildLine()
{
    QFETCH(int, type);
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, date);
    QFETCH(QString, line);
    QFETCH(QString, warning);
    QFETCH(int, focus);
    const FilterLineInput r = BuildFilterLine(FilterValueType(type), field, op, value, date);
    QCOMPARE(r.line, line);
    QCOMPARE(r.warning, warning);
    QCOMPARE(int(r.focus), focus);
    // `ok()` is checked to be true exactly when there is no warning.
    QCOMPARE(r.ok(), warning.isEmpty());
}

void TestRecordFilter::applyLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("badLine");
    QTest::addColumn<QString>("filterText");

    // Lines are joined with `" and "` into `filterText`. `badLine` is the 1-based number of the
    // refused line, or 0 when the filter is applied.
    QTest::newRow("one line") << QStringList{"Bakiye > 0"} << "0,3,4,6" << 0 << "Bakiye > 0";
    // `Bakiye > 0` keeps rows 0, 3, 4 and 6. `like 'ç*'` keeps only Çiğdem's row 3, whose record
    // date 2019-12-31 also meets the third line.
    QTest::newRow("all lines must hold") << QStringList{"Bakiye > 0", "YetkiliAdi like 'ç*'", "Kayit >= #01/01/2019#"}
                                         << "3" << 0 << "Bakiye > 0 and YetkiliAdi like 'ç*' and Kayit >= #01/01/2019#";
    // A repeated line is neither merged nor refused. It gives `Adet` values 3, 10, 7 and 5, i.e.
    // rows 0, 2, 3 and 6.
    QTest::newRow("same line twice") << QStringList{"Adet > 2", "Adet > 2"} << "0,2,3,6" << 0
                                     << "Adet > 2 and Adet > 2";
    // The joined text is read as a whole, without parentheses around the lines.
    QTest::newRow("joined text read as a whole")
        << QStringList{"YetkiliAdi = 'Ayşe' or YetkiliAdi = 'İsmail'", "Bakiye > 100"} << "0" << 0
        << "YetkiliAdi = 'Ayşe' or YetkiliAdi = 'İsmail' and Bakiye > 100";
    QTest::newRow("apostrophe in the first line")
        << QStringList{"Unvan1 = 'O'Brien Ltd.'", "Bakiye > 0"} << "" << 1 << "";
    QTest::newRow("wrong type in the second line")
        << QStringList{"Bakiye > 0", "Bakiye = 'x'", "Adet = 1"} << "" << 2 << "";
    // April has 30 days, so `31/04/2020` is refused as the third line.
    QTest::newRow("bad date in the third line")
        << QStringList{"Bakiye > 0", "Adet > 0", "Kayit = #31/04/2020#"} << "" << 3 << "";
    QTest::newRow("unknown field in the last line") << QStringList{"Bakiye > 0", "Yok = 1"} << "" << 2 << "";
    // A blank line is refused and counted by its position, here 2.
    QTest::newRow("blank line") << QStringList{"Bakiye > 0", " "} << "" << 2 << "";
}

void TestRecordFilter::applyLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, rows);
    QFETCH(int, badLine);
    QFETCH(QString, filterText);
    RecordSet set = fixture();
    const FilterApplyResult r = ApplyFilterLines(set, lines);
    QCOMPARE(r.badLine, badLine);
    QCOMPARE(r.filterText, filterText);
    // On refusal, the reason is non-empty, the message carries the prefix and line number, and the
    // fixture stays unfiltered.
    if (badLine == 0) {
        QCOMPARE(int(r.status), int(FilterApplyResult::Status::Applied));
        QCOMPARE(visibleRows(set), rows);
    } else {
        QCOMPARE(int(r.status), int(FilterApplyResult::Status::Refused));
        QVERIFY(!r.reason.isEmpty());
        QVERIFY(r.message().startsWith(kRefusedPrefix + QString::number(badLine) + ". satırdaki koşul"));
        QVERIFY(!set.isFiltered());
    }
}

void TestRecordFilter::applyRefusedKeepsFilterAndCount()
{
    RecordSet set = fixture();
    // `Bakiye > 0` and `Adet > 3` leave row 3 (`Adet` 7) and row 6 (`Adet` 5).
    QCOMPARE(int(ApplyFilterLines(set, {"Bakiye > 0", "Adet > 3"}).status), int(FilterApplyResult::Status::Applied));
    QCOMPARE(visibleRows(set), QStringLiteral("3,6"));

    // A valid first line must not be applied on its own when a later line is refused.
    const FilterApplyResult r = ApplyFilterLines(set, {"Bakiye < 0", "Bakiye < 'eksi'"});
    QCOMPARE(int(r.status), int(FilterApplyResult::Status::Refused));
    QCOMPARE(r.badLine, 2);
    // The full message is the prefix, the line number, a fixed phrase, and the compiler's reason
    // for that line.
    QCOMPARE(r.message(), kRefusedPrefix + QStringLiteral("2. satırdaki koşul kabul edilmedi: 'Bakiye' bir sayı "
                                                          "alanı; 'eksi' sayı değil."));
    QCOMPARE(visibleRows(set), QStringLiteral("3,6"));
    // `rowCount` counts only visible rows, so 2 confirms that the earlier filter is still in
    // force.
    QCOMPARE(set.rowCount(), 2);
}

void TestRecordFilter::applyNoLinesKeepsFilter()
{
    RecordSet set = fixture();
    ApplyFilterLines(set, {"Adet = 1"});
    // An empty line list reports `NothingToDo` and keeps the `Adet = 1` filter, which shows only
    // row 4.
    const FilterApplyResult r = ApplyFilterLines(set, {});
    QCOMPARE(int(r.status), int(FilterApplyResult::Status::NothingToDo));
    QCOMPARE(visibleRows(set), QStringLiteral("4"));
}

void TestRecordFilter::gridCaption()
{
    // The total is appended in parentheses after the title, a count of 0 included.
    QCOMPARE(FilterGridCaption("Müşteri bilgileri", 125), QStringLiteral("Müşteri bilgileri (Toplam : 125 kayıt)"));
    QCOMPARE(FilterGridCaption("Müşteri bakiye bilgileri", 0),
             QStringLiteral("Müşteri bakiye bilgileri (Toplam : 0 kayıt)"));
}

// Builds a `main` without a GUI application. The moc include is needed because the `Q_OBJECT`
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordFilter)
#include "tst_recordfilter.moc"
