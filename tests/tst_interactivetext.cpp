// The text helpers of the answer cycle: the template merge, the keyword split, the date and
// SQL text forms, the single answer's text.

#include "kovaset/InteractiveText.h"

#include <QDate>
#include <QtTest>

// Data-driven checks: each *_data slot lists rows of input and expected text, and the slot of the
// same name fetches one row and compares the helper's result with it.
class TestInteractiveText : public QObject {
    Q_OBJECT
private slots:
    void mesajHazirla_data();
    void mesajHazirla();
    void mesajHazirlaWithoutRow();
    void splitKeyword_data();
    void splitKeyword();
    void tarihAyraci_data();
    void tarihAyraci();
    void doubleApostrophe_data();
    void doubleApostrophe();
    void singleAnswerText_data();
    void singleAnswerText();
};

namespace {
// One row as a rule's ERP query gives it, with the values in their column types.
RecordSet sampleRow()
{
    // Eight columns and one row; fields declared without a type hold strings. BakiyeNull holds a
    // null Double, Unvan2 an empty string and Kod1 a single blank, so the merge's three kinds of
    // "nothing" can be told apart.
    RecordSet rs;
    rs.appendField("YetkiliAdi");
    rs.appendField("Bakiye", QMetaType::Double);
    rs.appendField("BakiyeK", QMetaType::Double);
    rs.appendField("BakiyeNull", QMetaType::Double);
    rs.appendField("Unvan2");
    rs.appendField("DGun");
    rs.appendField("DogumTarihi", QMetaType::QDate);
    rs.appendField("Kod1");
    rs.addRow({QStringLiteral("Ayşe"), 150.0, 1250.75, QVariant(QMetaType(QMetaType::Double)), QStringLiteral(""),
               QStringLiteral("25121980"), QDate(1980, 3, 15), QStringLiteral(" ")});
    return rs;
}
} // namespace

void TestInteractiveText::mesajHazirla_data()
{
    QTest::addColumn<QString>("gelen");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no placeholder") << "Sayın müşterimiz"
                                    << "Sayın müşterimiz";
    // A filled placeholder becomes a blank followed by the value: "Bakiyeniz:" + " " + "150" + "
    // TL" gives "Bakiyeniz: 150 TL". A Double with no fraction is written without decimals.
    QTest::newRow("after a colon") << "Bakiyeniz:[##Bakiye##] TL"
                                   << "Bakiyeniz: 150 TL";
    // A Null value drops the placeholder together with its blank, so only the literal " TL"
    // follows the colon. An empty string does the same, while a single-blank value is kept and
    // gives two blanks.
    QTest::newRow("Null value, blank too") << "Bakiyeniz:[##BakiyeNull##] TL"
                                           << "Bakiyeniz: TL";
    QTest::newRow("empty value") << "A[##Unvan2##]B"
                                 << "AB";
    QTest::newRow("a blank is a value") << "A[##Kod1##]B"
                                        << "A  B";
    // An unknown column name removes the placeholder and adds no blank.
    QTest::newRow("missing column") << "Sn.[##Yok##], merhaba"
                                    << "Sn., merhaba";
    // Fractions are written with a decimal comma.
    QTest::newRow("decimal comma") << "Borç:[##BakiyeK##]"
                                   << "Borç: 1250,75";
    // A QDate value is written as dd.MM.yyyy. The DGun column's eight digits get points in the
    // same way as TarihAyraci adds them.
    QTest::newRow("date in Turkish form") << "Doğum:[##DogumTarihi##]"
                                          << "Doğum: 15.03.1980";
    QTest::newRow("DGun with points") << "Gün:[##DGun##]"
                                      << "Gün: 25.12.1980";
    // Column names are matched without regard to case.
    QTest::newRow("field name without case") << "Sn.[##yetkiliadi##]"
                                             << "Sn. Ayşe";
    QTest::newRow("two in a row") << "[##YetkiliAdi##][##Bakiye##]"
                                  << " Ayşe 150";
    QTest::newRow("empty name") << "a[####]b"
                                << "ab";
    // Without a closing mark, the rest of the text stays as typed. After a filled placeholder,
    // only the unmatched tail is left.
    QTest::newRow("unmatched opening mark") << "Sayın [##YetkiliAdi, bakiye"
                                            << "Sayın [##YetkiliAdi, bakiye";
    QTest::newRow("unmatched after a filled one") << "[##YetkiliAdi##] borç [##Bakiye"
                                                  << " Ayşe borç [##Bakiye";
    // The name runs to the first closing mark, across the second opening one. "Bakiye ve
    // [##Bakiye" is no column, so the whole span goes and the two outer blanks remain.
    QTest::newRow("name reaching the next mark") << "a [##Bakiye ve [##Bakiye##] b"
                                                 << "a  b";
    QTest::newRow("closing mark before opening") << "a##]b[##YetkiliAdi##]c"
                                                 << "a##]b Ayşec";
    // Only the text up to the first closing mark is the name. "Yetkili" is no column, and the
    // later "Adi##]" stays as plain text.
    QTest::newRow("closing mark inside the name") << "[##Yetkili##]Adi##]"
                                                  << "Adi##]";
    QTest::newRow("empty template") << ""
                                    << "";
}

void TestInteractiveText::mesajHazirla()
{
    QFETCH(QString, gelen);
    QTEST(MesajHazirla(gelen, sampleRow()), "expected");
}

void TestInteractiveText::mesajHazirlaWithoutRow()
{
    RecordSet empty = sampleRow();
    empty.clear();
    // With no row at all, each placeholder is removed without a blank.
    QCOMPARE(MesajHazirla("Sn.[##YetkiliAdi##] kaydınız yok", empty), QStringLiteral("Sn. kaydınız yok"));
    // The third argument picks the row. Index 1 lies past the only row, so the placeholder gives
    // nothing.
    QCOMPARE(MesajHazirla("Sn.[##YetkiliAdi##]", sampleRow(), 1), QStringLiteral("Sn."));
}

void TestInteractiveText::splitKeyword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("value");
    // The keyword is the text up to the first blank. A text without a blank is all keyword, with
    // an empty value.
    QTest::newRow("one word") << "bakiye"
                              << "bakiye"
                              << "";
    // A leading blank gives an empty keyword. The value is everything after it with the
    // surrounding blanks trimmed.
    QTest::newRow("leading blank") << " BAKIYE 12"
                                   << ""
                                   << "BAKIYE 12";
    QTest::newRow("three words") << "HESAP 120.001 merkez"
                                 << "HESAP"
                                 << "120.001 merkez";
    QTest::newRow("blanks around the value") << "HESAP   120   "
                                             << "HESAP"
                                             << "120";
    QTest::newRow("trailing blank only") << "HESAP "
                                         << "HESAP"
                                         << "";
    // Only the space character separates, so a tab keeps the whole text as the keyword.
    QTest::newRow("a tab is no blank") << "HESAP\t120"
                                       << "HESAP\t120"
                                       << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestInteractiveText::splitKeyword()
{
    QFETCH(QString, text);
    const KeywordSplit s = SplitKeyword(text);
    QTEST(s.keyword, "keyword");
    QTEST(s.value, "value");
}

void TestInteractiveText::tarihAyraci_data()
{
    QTest::addColumn<QString>("tarih");
    QTest::addColumn<QString>("expected");
    // Points go after the second and fourth characters, and at most four more characters follow.
    // So "2512" gives "25.12.", an empty text gives "..", and a ninth digit is dropped.
    QTest::newRow("eight digits") << "25121980"
                                  << "25.12.1980";
    QTest::newRow("empty") << ""
                           << "..";
    QTest::newRow("short") << "2512"
                           << "25.12.";
    QTest::newRow("longer") << "251219801"
                            << "25.12.1980";
}

void TestInteractiveText::tarihAyraci()
{
    QFETCH(QString, tarih);
    QTEST(TarihAyraci(tarih), "expected");
}

void TestInteractiveText::doubleApostrophe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each apostrophe is doubled. Each CR LF pair becomes one blank, so two pairs give two blanks,
    // while a lone CR or LF stays unchanged.
    QTest::newRow("apostrophe and CR LF") << "Ali'nin\r\nkodu"
                                          << "Ali''nin kodu";
    QTest::newRow("lone CR and LF stay") << "a\rb\nc"
                                         << "a\rb\nc";
    QTest::newRow("two CR LF") << "x\r\n\r\ny"
                               << "x  y";
    QTest::newRow("two apostrophes") << "''"
                                     << "''''";
}

void TestInteractiveText::doubleApostrophe()
{
    QFETCH(QString, text);
    QTEST(DoubleApostrophe(text), "expected");
}

void TestInteractiveText::singleAnswerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // & becomes -, and < and > become [ and ]. Letters outside ASCII are kept.
    QTest::newRow("XML characters") << "A&B <x>"
                                    << "A-B [x]";
    QTest::newRow("Turkish letters stay") << "Teşekkürler"
                                          << "Teşekkürler";
    // 170 characters are cut to the first 160.
    QTest::newRow("first 160") << QString(170, QLatin1Char('a')) << QString(160, QLatin1Char('a'));
    QTest::newRow("empty") << ""
                           << "";
}

void TestInteractiveText::singleAnswerText()
{
    QFETCH(QString, text);
    QTEST(SingleAnswerText(text), "expected");
}

QTEST_GUILESS_MAIN(TestInteractiveText)
#include "tst_interactivetext.moc"
