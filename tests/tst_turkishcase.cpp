/*
 * Tests a Turkish case fold, in which capital I, dotted İ and dotless ı all fold to i, other
 * letters fold to their small letters, and every other character stays as it is. The equality and
 * prefix tests compare the folded strings. The same fold table checks TurkishFold, the
 * buffer-reusing TurkishFoldInto and the local database's SQL function TURKISH_FOLD, so all three
 * must agree. Each SQL test opens the database inside a program-folder fixture and releases its
 * query before closing it.
 */
#include "core/LocalDb.h"
#include "core/TurkishCase.h"
#include "tests/support/CaseTable.h"
#include "tests/support/Fixtures.h"

#include <QtTest>

class TestTurkishCase : public QObject {
    Q_OBJECT
private slots:
    void equal_data();
    void equal();
    void fold_data();
    void fold();
    void startsWith_data();
    void startsWith();
    // Reuses the fold rows, so the SQL function is held to exactly the same expected outputs as
    // TurkishFold.
    void sqlFunctionIsTheSameFold_data() { fold_data(); }
    void sqlFunctionIsTheSameFold();
    void sqlFunctionKeepsNull();
};

void TestTurkishCase::equal_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Every spelling of a table word must fold equal to the word's first spelling, and every word
    // in its apart list must differ from each spelling.
    for (const CaseWord &w : CaseTable()) {
        for (const QString &s : w.spellings)
            QTest::addRow("%s = %s", qPrintable(w.spellings.first()), qPrintable(s))
                << w.spellings.first() << s << true;
        for (const QString &other : w.apart)
            for (const QString &s : w.spellings)
                QTest::addRow("%s <> %s", qPrintable(s), qPrintable(other)) << s << other << false;
    }
    QTest::newRow("Ş Ğ Ü Ö Ç by their small letters") << "ŞĞÜÖÇ"
                                                      << "şğüöç" << true;
    // Ğ folds to ğ and not to g, so the fold does not strip marks.
    QTest::newRow("ğ is not g") << "ĞÜL"
                                << "gül" << false;
    QTest::newRow("ü is not u") << "ÜZÜM"
                                << "uzum" << false;
    QTest::newRow("ö is not o") << "ÖDEME"
                                << "odeme" << false;
    QTest::newRow("other letters by their small letter") << "KÂR ÉTÉ"
                                                         << "kâr été" << true;
    QTest::newRow("digits and marks as they are") << "120.001 A.Ş."
                                                  << "120.001 a.ş." << true;
    // A trailing blank makes the texts differ, so nothing is trimmed.
    QTest::newRow("blanks count") << "BAKIYE "
                                  << "bakiye" << false;
}

void TestTurkishCase::equal()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(TurkishFold(a) == TurkishFold(b), same);
}

void TestTurkishCase::fold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");
    QTest::newRow("capital I") << "ILIK"
                               << "ilik";
    QTest::newRow("dotted capital İ") << "İNCİ"
                                      << "inci";
    QTest::newRow("dotless ı") << "ılık"
                               << "ilik";
    QTest::newRow("Ş Ğ Ü Ö Ç") << "ŞĞÜÖÇ şğüöç"
                               << "şğüöç şğüöç";
    QTest::newRow("ASCII") << "Evet EVET evet"
                           << "evet evet evet";
    QTest::newRow("mixed word") << "IşIk İçİn"
                                << "işik için";
    QTest::newRow("other letters by their small letter") << "KÂR Éé"
                                                         << "kâr éé";
    QTest::newRow("digits, marks and blanks stay") << " 5% _a\\b'\r\n"
                                                   << " 5% _a\\b'\r\n";
    // A letter outside the first plane (a surrogate pair) by its small letter; a lone half stays.
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428x");
    // The lone high half stays as it is, and the A after it is still folded.
    QTest::newRow("lone surrogate half") << QString(QChar(0xD801)) + "A" << QString(QChar(0xD801)) + "a";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTurkishCase::fold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(TurkishFold(text), folded);
    // Folding twice changes nothing more, and the length stays (no letter becomes two).
    QCOMPARE(TurkishFold(folded), folded);
    // The length is kept, so each folded letter keeps the same number of UTF-16 units as before.
    QCOMPARE(TurkishFold(text).size(), text.size());
    // The buffer-reusing form gives the same, whatever the buffer held.
    QString reused = QStringLiteral("a longer text than most of the rows");
    // The buffer starts longer than most inputs, so TurkishFoldInto must replace all of its
    // content and not just overwrite the start.
    TurkishFoldInto(text, reused);
    QCOMPARE(reused, folded);
}

void TestTurkishCase::startsWith_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix"); // folded by the test
    QTest::addColumn<bool>("starts");
    QTest::newRow("bakı in BAKIYE 120") << "BAKIYE 120"
                                        << "bakı" << true;
    QTest::newRow("BAKİ in bakıye") << "bakıye"
                                    << "BAKİ" << true;
    // Ş folds to ş and not to s, so the prefix se does not match.
    QTest::newRow("se not in ŞEKER") << "ŞEKER"
                                     << "se" << false;
    QTest::newRow("whole text") << "Çiğdem"
                                << "ÇİĞDEM" << true;
    QTest::newRow("longer than the text") << "bak"
                                          << "baki" << false;
    QTest::newRow("empty prefix") << "x"
                                  << "" << true;
    QTest::newRow("surrogate pair") << QString::fromUcs4(U"\U00010400yz") << QString::fromUcs4(U"\U00010428Y") << true;
    // The prefix is only the high half of U+10428, and it matches the first unit of the folded
    // U+10400, so prefixes are compared by UTF-16 unit.
    QTest::newRow("half a surrogate pair")
        << QString::fromUcs4(U"\U00010400") << QString(QChar(QChar::highSurrogate(0x10428))) << true;
    // U+10401 folds to U+10429, which differs from U+10428 in its low half.
    QTest::newRow("other surrogate pair")
        << QString::fromUcs4(U"\U00010401") << QString::fromUcs4(U"\U00010428") << false;
}

void TestTurkishCase::startsWith()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, starts);
    // TurkishFoldStartsWith gets the text unfolded and must give the same answer as folding the
    // text and using startsWith.
    QCOMPARE(TurkishFoldStartsWith(text, TurkishFold(prefix)), starts);
    QCOMPARE(TurkishFold(text).startsWith(TurkishFold(prefix)), starts);
}

void TestTurkishCase::sqlFunctionIsTheSameFold()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    // A lone surrogate does not survive a UTF-8 round trip, so it cannot reach SQL unchanged.
    if (QString::fromUtf8(text.toUtf8()) != text) QSKIP("A lone surrogate half is no UTF-8 text.");
    ProgramFolderFixture fx;
    OpenLocalDb();
    QSqlQuery q = SqlExec(LocalDb(), QStringLiteral("SELECT TURKISH_FOLD(?)"), {text});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), folded);
    // The query is released before CloseLocalDb, so no statement is still active on the connection
    // being closed.
    q = QSqlQuery();
    CloseLocalDb();
}

void TestTurkishCase::sqlFunctionKeepsNull()
{
    ProgramFolderFixture fx;
    OpenLocalDb();
    // NULL must come back as NULL, and the number 12 comes back as the text 12.
    QSqlQuery q = SqlExec(LocalDb(), QStringLiteral("SELECT TURKISH_FOLD(NULL), TURKISH_FOLD(12)"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).isNull());
    QCOMPARE(q.value(1).toString(), QStringLiteral("12"));
    q = QSqlQuery();
    CloseLocalDb();
}

QTEST_GUILESS_MAIN(TestTurkishCase)
#include "tst_turkishcase.moc"
