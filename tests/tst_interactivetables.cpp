// The interactive SMS tables of the shipped database: the keyword rules, the inbox ids, the
// keyword form and the rules' ERP query kinds.

#include "core/AppState.h"
#include "core/InteractiveRules.h"
#include "kovaset/InteractiveCycle.h"
#include "tests/support/Fixtures.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// QtTest runs each private slot as a test case, and it feeds keywordUpper the rows that
// keywordUpper_data registers under the same name.
class TestInteractiveTables : public QObject {
    Q_OBJECT
private slots:
    void ruleTableTakesNineValuesByPosition();
    void keywordsWithoutLetterCase();
    void deletedMessageIdNeverComesBack();
    void messageTextComparedWithoutCase();

    void keywordUpper_data();
    void keywordUpper();
    void ruleQueryKinds();
};

void TestInteractiveTables::ruleTableTakesNineValuesByPosition()
{
    // Each test makes its own fixture, and counts such as the single seeded row checked next
    // depend on the rows the fixture starts with.
    ProgramFolderFixture fx;
    // The shipped default rule, read by position.
    const auto noprm = fx.rows("SELECT * FROM tbl_int_parametre");
    QCOMPARE(noprm.size(), 1);
    QCOMPARE(noprm.first().size(), 9);
    const QVariantList seeded = noprm.first();
    QCOMPARE(seeded.at(0).toString(), QStringLiteral("noprm"));
    QCOMPARE(seeded.at(1).toString(), QStringLiteral("0"));
    QCOMPARE(seeded.at(2).toString(), QStringLiteral("BakiyeMesaj"));
    QCOMPARE(seeded.at(3).toString(), QStringLiteral(""));
    // Column 3 of the seed holds an empty string rather than NULL, while columns 5 and 7 really
    // are NULL; the toString comparison alone cannot tell these apart.
    QVERIFY(!seeded.at(3).isNull());
    QCOMPARE(seeded.at(4).toString(), QStringLiteral("Metin"));
    QVERIFY(seeded.at(5).isNull());
    QCOMPARE(seeded.at(6).toString(), QStringLiteral("0"));
    QVERIFY(seeded.at(7).isNull());
    QCOMPARE(seeded.at(8).toString(), QStringLiteral("-1"));

    // The rule editor inserts without naming the columns; every value comes back as text in
    // its position.
    fx.exec("INSERT INTO tbl_int_parametre VALUES (?,?,?,?,?,?,?,?,?)",
            {"BAKIYE", "1", "BakiyeMesaj", "HesapKodu", "Sayı", "Bakiye:[##Bakiye##]", "1", "Yok", "01"});
    const auto rows = fx.rows("SELECT * FROM tbl_int_parametre WHERE parametre = 'BAKIYE'");
    QCOMPARE(rows.size(), 1);
    // Each value comes back as the string it was given, so "01" keeps its leading zero and "1"
    // does not turn into the integer 1.
    QCOMPARE(rows.first(), (QVariantList{"BAKIYE", "1", "BakiyeMesaj", "HesapKodu", "Sayı", "Bakiye:[##Bakiye##]", "1",
                                         "Yok", "01"}));
    // SQLite's typeof confirms that the stored value stays text rather than being converted by the
    // column.
    QCOMPARE(fx.scalar("SELECT typeof(geridonus_tipi) FROM tbl_int_parametre WHERE parametre = 'BAKIYE'").toString(),
             QStringLiteral("text"));
}

void TestInteractiveTables::keywordsWithoutLetterCase()
{
    ProgramFolderFixture fx;
    QCOMPARE(fx.scalar("SELECT sirket_kod FROM tbl_int_parametre WHERE parametre = 'NOPRM'").toString(),
             QStringLiteral("-1"));
    // A keyword exists once, whatever its letter case.
    fx.exec("INSERT INTO tbl_int_parametre VALUES ('KOD','0','ChkMesaj','','Metin','','0','','01')");
    // A second, separately named connection to the same database file lets the rejected inserts
    // show up as a false return from exec.
    QSqlDatabase side = QSqlDatabase::addDatabase("QSQLITE", "uniqueness");
    {
        side.setDatabaseName(fx.dbPath());
        QVERIFY(side.open());
        QSqlQuery q(side);
        // 'kod' differs from the 'KOD' inserted above only in letter case, and 'NoPrm' below
        // likewise differs from the seeded 'noprm'; both must be refused.
        QVERIFY(!q.exec("INSERT INTO tbl_int_parametre VALUES ('kod','0','ChkMesaj','','Metin','','0','','02')"));
        QVERIFY(!q.exec("INSERT INTO tbl_int_parametre VALUES ('NoPrm','0','ChkMesaj','','Metin','','0','','02')"));
        side.close();
    }
    // The handle must be dropped before removeDatabase, or Qt reports that the connection is still
    // in use.
    side = QSqlDatabase();
    QSqlDatabase::removeDatabase("uniqueness");
    // Only the seeded row and 'KOD' remain, so neither case variant slipped in.
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_int_parametre").toInt(), 2);
}

void TestInteractiveTables::deletedMessageIdNeverComesBack()
{
    ProgramFolderFixture fx;
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:00','5321234567','BIR')");
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:01','5321234567','IKI')");
    const int newest = fx.scalar("SELECT max(id) FROM tbl_int_msgbox").toInt();
    // The answer row points at the newest message id, and it is left behind when that message is
    // deleted.
    fx.exec("INSERT INTO tbl_int_donus (gelenid,donusmesaj) VALUES (?, 'yanit')", {newest});
    // The chart window deletes the newest message; its answer row stays.
    fx.exec("DELETE FROM tbl_int_msgbox WHERE id = ?", {newest});
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:02','5559998877','UC')");
    const int next = fx.scalar("SELECT max(id) FROM tbl_int_msgbox").toInt();
    // If the deleted id were reused, the new message would inherit the orphaned answer; the next
    // check confirms that no answer row points at it.
    QVERIFY2(next > newest, qPrintable(QStringLiteral("%1 after %2").arg(next).arg(newest)));
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_int_donus WHERE gelenid = ?", {next}).toInt(), 0);
    // Deleting all of them does not start the ids again either.
    fx.exec("DELETE FROM tbl_int_msgbox");
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:03','5559998877','DORT')");
    QVERIFY(fx.scalar("SELECT max(id) FROM tbl_int_msgbox").toInt() > next);
}

void TestInteractiveTables::messageTextComparedWithoutCase()
{
    ProgramFolderFixture fx;
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:00','5321234567','BAKIYE')");
    // The stored 'BAKIYE' matches the lowercase literal, so equality on msg ignores letter case.
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_int_msgbox WHERE msg = 'bakiye'").toInt(), 1);
    // Grouped by text for the chart, without letter case.
    fx.exec("INSERT INTO tbl_int_msgbox (tarih,gsmno,msg) VALUES ('2026-12-10 10:00:01','5321234567','Bakiye')");
    // 'BAKIYE' and 'Bakiye' fall into one group rather than two.
    QCOMPARE(fx.rows("SELECT msg, count(*) FROM tbl_int_msgbox GROUP BY msg").size(), 1);
}

void TestInteractiveTables::keywordUpper_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ASCII") << "bakiye1"
                           << "BAKIYE1";
    QTest::newRow("dotted i is I") << "iade"
                                   << "IADE";
    // Only ASCII letters are raised: "çiğı" becomes "çIğı", with ç, ğ and dotless ı left as they
    // are.
    QTest::newRow("Turkish letters stay") << "çiğı"
                                          << "çIğı";
    // Quotes pass through untouched, so "'or''='" only has its letters raised.
    QTest::newRow("apostrophes stay") << "'or''='"
                                      << "'OR''='";
}

void TestInteractiveTables::keywordUpper()
{
    QFETCH(QString, keyword);
    QTEST(KeywordUpper(keyword), "expected");
}

void TestInteractiveTables::ruleQueryKinds()
{
    // The app state is reset here and again at the end, so the company code set for this test does
    // not carry into other tests.
    ResetAppState();
    // The full query texts compared below are the ones produced while this company code is set.
    gCompanyCode = QStringLiteral("01");
    QCOMPARE(
        InteractiveErpQuery("BakiyeMesaj"),
        QStringLiteral("SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS "
                       "YetkiliAdi2,TYTK.Soyadi AS YetkiliSoyadi,((CiroB+DigerB+IadeFatB+KDVB+OdemeB+DvrB+OtvBorc)-"
                       "(CiroA+DigerA+IadeFatA+KDVA+OdemeA+DvrA+OtvAlacak)) AS Bakiye,TYTK.CepTelBKod,TYTK.CepTel "
                       "FROM HAVLEN401.CHK AS TCHK, HAVLEN401.YTK AS TYTK WHERE ((CiroB + DigerB + IadeFatB + KDVB + "
                       "OdemeB + DvrB + OtvBorc) - (CiroA + DigerA + IadeFatA + KDVA + OdemeA + DvrA + OtvAlacak)) > 0 "
                       "AND TCHK.KartTip = 0 AND TCHK.HesapKodu = TYTK.Sirket AND (TYTK.CepTelBKod IS NOT NULL AND "
                       "TYTK.CepTelBKod <> '') AND (TYTK.CepTel IS NOT NULL AND TYTK.CepTel <> '')"));
    QCOMPARE(InteractiveErpQuery("GrupMesaj"),
             QStringLiteral("SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS "
                            "YetkiliAdi2,TYTK.Soyadi AS YetkiliSoyadi,TCHK.GrupKod,TFKTK.Aciklama AS GrupKodAck,"
                            "TYTK.CepTelBKod,TYTK.CepTel FROM HAVLEN401.CHK AS TCHK, HAVLEN401.YTK AS TYTK, "
                            "HAVLEN401.KTK AS TFKTK WHERE TCHK.KartTip = 0 AND TCHK.HesapKodu = TYTK.Sirket AND "
                            "TFKTK.Kod = TCHK.GrupKod AND TFKTK.Tip = 6 AND (TYTK.CepTelBKod IS NOT NULL AND "
                            "TYTK.CepTelBKod <> '') AND (TYTK.CepTel IS NOT NULL AND TYTK.CepTel <> '')"));
    // For these two kinds only a prefix and one fragment are checked, not the whole text.
    QVERIFY(InteractiveErpQuery("ChkMesaj").startsWith("SELECT TCHK.HesapKodu,TCHK.Unvan1"));
    QVERIFY(InteractiveErpQuery("YetkiliMesaj").contains("DATEADD(Day,TYTK.DogumTar,'1899-12-30') AS DogumTarihi"));
    // The main program's greeting kinds are no rule kinds; the key is exact.
    QCOMPARE(InteractiveErpQuery("DGunMesaj"), QString());
    // The lookup key is case-sensitive, unlike the keyword comparisons in the SQLite tables above.
    QCOMPARE(InteractiveErpQuery("bakiyemesaj"), QString());
    ResetAppState();
}

// The test runs without a GUI application object, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestInteractiveTables)
#include "tst_interactivetables.moc"
