/*
 * Data-driven Qt Test cases for the quick-message helpers. They cover reading the account reply
 * into a credit and originator names, checking and normalising a typed GSM number, filtering keys,
 * comparing the credit with a message count, judging the send reply, filling the gateway basket,
 * and writing the sent-log and template rows. Each `_data` slot builds rows that its partner
 * fetches with QFETCH and compares with one free function's result. The write tests open a fresh
 * ProgramFolderFixture database per row and set the global gateway kind and company code first.
 * Failure rows add SQLite triggers that abort inserts.
 */
#include "core/AppState.h"
#include "core/Gateway.h"
#include "core/SentLog.h"
#include "messaging/QuickMessage.h"
#include "tests/support/Fixtures.h"

#include <QtTest>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Expected prompt text for the no-connection reply and for both blocked codes, shared by three
// rows of judgeReply_data.
const QString kUnreachable = QStringLiteral("Mesaj merkezine ilgili bilgiler gönderilemiyor\r\nBir güvenlik uygulaması "
                                            "programın mesaj merkezine bağlanmasını engelleyebilir.");
// Expected prompt text for every reply that is neither an accepted ID nor one of the codes behind
// kUnreachable.
const QString kRefused = QStringLiteral("Mesaj gönderilemedi.\r\nKullanıcı adı veya parolanız hatalı olabilir.\r\nSMS "
                                        "krediniz bitmiş olabilir.\r\nGönderilecek mesaj olmayabilir.");
} // namespace

// QtTest uses each slot ending in _data as the row table for the slot with the same name minus the
// suffix, so each pair's names must keep matching.
class TestQuickMessage : public QObject {
    Q_OBJECT
private slots:
    void readAccount_data();
    void readAccount();
    void numberCheck_data();
    void numberCheck();
    void numberKeys_data();
    void numberKeys();
    void credit_data();
    void credit();
    void judgeReply_data();
    void judgeReply();
    void basketTakesOneTextPerNumber();
    void writeSend_data();
    void writeSend();
    void writeFailures_data();
    void writeFailures();
};

void TestQuickMessage::readAccount_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("originators");

    const QString unchanged; // nothing is filled
    // A readable credit comes back with a trailing blank, "1500" giving "1500 ", while each code
    // row below expects message text with no blank; readAccount relies on this difference.
    QTest::newRow("credit and two names") << "1500\nORVEK\nTALVANE\n"
                                          << true << "1500 " << QStringList{"ORVEK", "TALVANE"};
    QTest::newRow("CR LF lines") << "1500\r\nORVEK\r\n" << true << "1500 " << QStringList{"ORVEK"};
    // "YARIM" follows the last line feed, so it is not a whole line and is dropped. In contrast, a
    // reply with no line feed at all is taken whole as the credit.
    QTest::newRow("piece after last LF ignored") << "7\nORVEK\nYARIM" << true << "7 " << QStringList{"ORVEK"};
    QTest::newRow("credit line only") << "10\n" << true << "10 " << QStringList{};
    QTest::newRow("no line feed: whole reply is the credit") << "1500" << true << "1500 " << QStringList{};
    QTest::newRow("fragment of the code list is a credit") << "1" << true << "1 " << QStringList{};
    QTest::newRow("lower-case page is read") << "<html>" << true << "<html> " << QStringList{};
    // These rows are not reached: empty, "01", "-1", and any reply holding an upper-case "<HTML>",
    // even after a valid credit line. The lower-case page above still counts as reached.
    QTest::newRow("empty") << "" << false << unchanged << QStringList{};
    QTest::newRow("01") << "01" << false << unchanged << QStringList{};
    QTest::newRow("-1") << "-1" << false << unchanged << QStringList{};
    QTest::newRow("page") << "<HTML><body>Proxy</body></HTML>" << false << unchanged << QStringList{};
    QTest::newRow("page inside") << "1500\n<HTML>\n" << false << unchanged << QStringList{};
    // A code in place of the credit shows what it means, not a credit of 3 or 7.
    QTest::newRow("code 03") << "03" << true << "Kullanıcı bilgilerinizde hata var." << QStringList{};
    QTest::newRow("code 04") << "04" << true << "Bilgiler mesaj merkezine gönderilemiyor." << QStringList{};
    QTest::newRow("code 05") << "05" << true << "Bilgiler mesaj merkezine gönderilemiyor." << QStringList{};
    // Codes 02 and 13 share one generic text that carries the code itself, unlike 03, 04 and 05,
    // which map to fixed texts.
    QTest::newRow("code 02") << "02" << true << "Kontör bilgisi alınamadı (hata kodu 02)." << QStringList{};
    QTest::newRow("code 13") << "13" << true << "Kontör bilgisi alınamadı (hata kodu 13)." << QStringList{};
}

void TestQuickMessage::readAccount()
{
    QFETCH(QString, reply);
    QFETCH(bool, reached);
    QFETCH(QString, credit);
    QFETCH(QStringList, originators);
    const QuickAccount a = ReadQuickAccount(reply);
    QCOMPARE(a.reached, reached);
    QCOMPARE(a.credit, credit);
    QCOMPARE(a.originators, originators);
    // Only the code rows pass this test, since their expected credit is non-empty and has no
    // trailing blank. The message text stored in the credit field must then be judged Unreadable,
    // so it can never pass as enough credit for one message.
    if (!credit.isEmpty() && !credit.endsWith(QLatin1Char(' ')))
        QCOMPARE(CheckQuickCredit(a.credit, QStringLiteral("1 ")), QuickCreditCheck::Unreadable);
}

void TestQuickMessage::numberCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("number"); // what goes into the list, or is found there

    // Shared rejection text for any entry that is not exactly ten digits once separators and one
    // prefix are removed.
    const QString wrong = QStringLiteral("Girdiğiniz GSM numarası hatalı. Lütfen tekrar deneyiniz.");
    QTest::newRow("empty") << "" << QStringList{} << "Lütfen GSM numarası giriniz."
                           << "";
    QTest::newRow("blanks") << "   " << QStringList{} << "Lütfen GSM numarası giriniz."
                            << "";
    QTest::newRow("nine digits") << "533455663" << QStringList{} << wrong << "";
    // Ten characters, but the leading zero is read as a trunk prefix, leaving nine digits, so this
    // is rejected like the row above.
    QTest::newRow("leading zero") << "0533455663" << QStringList{} << wrong << "";
    QTest::newRow("eleven") << "53345566331" << QStringList{} << wrong << "";
    // A duplicate still returns the normalised number along with the message, so the number column
    // holds what was found in the list.
    QTest::newRow("duplicate") << "5334556633" << QStringList{"5321112233", "5334556633"} << "Bu numara listede mevcut"
                               << "5334556633";
    QTest::newRow("mobile") << "5334556633" << QStringList{"5321112233"} << ""
                            << "5334556633";
    // The first digit is not checked: a number starting with 2 is accepted the same way as one
    // starting with 5.
    QTest::newRow("any prefix") << "2124445566" << QStringList{} << ""
                                << "2124445566";
    // Written the usual ways: the ten digits, as the ERP numbers are read.
    QTest::newRow("trunk zero") << "05321234567" << QStringList{} << ""
                                << "5321234567";
    QTest::newRow("zero and blanks") << "0 532 123 45 67" << QStringList{} << ""
                                     << "5321234567";
    QTest::newRow("country code") << "+90 532 123 45 67" << QStringList{} << ""
                                  << "5321234567";
    // Twelve digits starting with 90 lose the country code: "90(532)1234567" becomes "5321234567".
    QTest::newRow("brackets") << "90(532)1234567" << QStringList{} << ""
                              << "5321234567";
    QTest::newRow("dashes and dots") << "(0532) 123-45.67" << QStringList{} << ""
                                     << "5321234567";
    // The duplicate test runs after normalising, so this spaced form with the country code matches
    // the listed "5334556633".
    QTest::newRow("same number written twice")
        << "+90 (533) 455 66 33" << QStringList{"5334556633"} << "Bu numara listede mevcut"
        << "5334556633";
    // Never cut into ten digits nobody typed.
    QTest::newRow("twelve without country code") << "(544) 222 33 44 99" << QStringList{} << wrong << "";
    // Removing 90 leaves nine digits, and the entry is rejected rather than padded or guessed.
    QTest::newRow("country code and nine digits") << "+90 532 123 45 6" << QStringList{} << wrong << "";
    // A trunk zero and a country code together are not both removed, so the result is too long and
    // is rejected.
    QTest::newRow("zero and country code") << "0 90 532 123 45 67" << QStringList{} << wrong << "";
    QTest::newRow("country code, then zero") << "90 0532 123 45 6" << QStringList{} << wrong << "";
    QTest::newRow("letters") << "9x9x9x9x9x" << QStringList{} << wrong << "";
    // A slash is not a separator, so the entry fails instead of being cut down to its first ten
    // digits.
    QTest::newRow("slash") << "532 123 45 67/8" << QStringList{} << wrong << "";
}

void TestQuickMessage::numberCheck()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    QFETCH(QString, message);
    QFETCH(QString, number);
    const QuickNumber checked = CheckQuickNumber(typed, listed);
    // An empty message column stands for Accepted, and QuickNumberMessage must then return an
    // empty text.
    QCOMPARE(checked.check == QuickNumberCheck::Accepted, message.isEmpty());
    QCOMPARE(QuickNumberMessage(checked.check), message);
    // The number is empty on every rejection except a duplicate.
    QCOMPARE(checked.number, number);
}

void TestQuickMessage::numberKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("passed");
    // Digits and backspace (\b) must pass unchanged.
    QTest::newRow("digits and erase") << "0123456789\b"
                                      << "0123456789\b";
    QTest::newRow("separators") << " ()[]{}-.,+"
                                << " ()[]{}-.,+";
    // Letters, other punctuation, tab, CR, Turkish letters and a non-ASCII digit are all
    // swallowed.
    QTest::newRow("others") << "/:;*#abcZ\t\rşİ٣"
                            << "";
}

void TestQuickMessage::numberKeys()
{
    QFETCH(QString, keys);
    QFETCH(QString, passed);
    QString out;
    for (const QChar c : keys) {
        const int code = QuickGsmKey(c.unicode());
        // QuickGsmKey either swallows a key by returning 0 or returns the same code; it never maps
        // one key to another.
        QVERIFY(code == 0 || code == c.unicode());
        if (code) out += c;
    }
    QCOMPARE(out, passed);
}

void TestQuickMessage::credit_data()
{
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("check");
    // Both strings carry the trailing blank that account reading leaves on a credit.
    QTest::newRow("more") << "1500 "
                          << "3 " << int(QuickCreditCheck::Enough);
    // A credit equal to the message count is enough.
    QTest::newRow("equal passes") << "3 "
                                  << "3 " << int(QuickCreditCheck::Enough);
    QTest::newRow("one less stops") << "2 "
                                    << "3 " << int(QuickCreditCheck::NotEnough);
    // The comma is read as a decimal mark: 2.5 is less than 3, so the result is NotEnough rather
    // than Unreadable.
    QTest::newRow("decimal credit") << "2,5 "
                                    << "3 " << int(QuickCreditCheck::NotEnough);
    // A leading blank before 0 still reads as the number zero, which gives NotEnough.
    QTest::newRow("not filled") << " 0"
                                << "1 " << int(QuickCreditCheck::NotEnough);
    // Text and an empty credit are both Unreadable, never NotEnough.
    QTest::newRow("text") << "bakiye yok "
                          << "1 " << int(QuickCreditCheck::Unreadable);
    QTest::newRow("empty") << ""
                           << "1 " << int(QuickCreditCheck::Unreadable);
}

void TestQuickMessage::credit()
{
    QFETCH(QString, credit);
    QFETCH(QString, count);
    QFETCH(int, check);
    QCOMPARE(int(CheckQuickCredit(credit, count)), check);
}

void TestQuickMessage::judgeReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("keep");

    // The enums go through int because the QTest columns are declared as int.
    const int critical = int(PromptIcon::Critical);
    const int none = int(PromptIcon::None);
    // Only -1 closes the window, since its keep flag is false. The blocked codes 04 and 05 show
    // the same text but keep the window open.
    QTest::newRow("-1") << "-1" << int(QuickReplyKind::NoConnection) << "" << kUnreachable << critical << "Uyarı"
                        << false;
    QTest::newRow("04") << "04" << int(QuickReplyKind::Blocked) << "" << kUnreachable << critical << "Uyarı" << true;
    QTest::newRow("05") << "05" << int(QuickReplyKind::Blocked) << "" << kUnreachable << critical << "Uyarı" << true;
    QTest::newRow("ID:") << "ID:100001" << int(QuickReplyKind::Accepted) << "100001"
                         << "" << none << "" << false;
    // Blanks and CR LF around the id are trimmed, so "ID: 77 \r\n" gives "77".
    QTest::newRow("ID blanks") << "ID: 77 \r\n"
                               << int(QuickReplyKind::Accepted) << "77"
                               << "" << none << "" << false;
    // "ID" with nothing after it is still Accepted, with an empty id.
    QTest::newRow("ID alone") << "ID" << int(QuickReplyKind::Accepted) << ""
                              << "" << none << "" << false;
    // The ID prefix is case-sensitive: "id:5" is refused.
    QTest::newRow("small id") << "id:5" << int(QuickReplyKind::Refused) << "" << kRefused << critical << "Brenvik Uyarı"
                              << false;
    QTest::newRow("01") << "01" << int(QuickReplyKind::Refused) << "" << kRefused << critical << "Brenvik Uyarı"
                        << false;
    // "4" without its leading zero is not the blocked code 04 and is refused.
    QTest::newRow("4") << "4" << int(QuickReplyKind::Refused) << "" << kRefused << critical << "Brenvik Uyarı" << false;
    QTest::newRow("-2") << "-2" << int(QuickReplyKind::Refused) << "" << kRefused << critical << "Brenvik Uyarı"
                        << false;
    QTest::newRow("empty") << "" << int(QuickReplyKind::Refused) << "" << kRefused << critical << "Brenvik Uyarı"
                           << false;
    QTest::newRow("page") << "<HTML>500</HTML>" << int(QuickReplyKind::Refused) << "" << kRefused << critical
                          << "Brenvik Uyarı" << false;
}

void TestQuickMessage::judgeReply()
{
    QFETCH(QString, reply);
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(bool, keep);
    const QuickReplyJudgement j = JudgeQuickReply(reply);
    QCOMPARE(int(j.kind), kind);
    QCOMPARE(j.messageId, id);
    QCOMPARE(j.text, text);
    QCOMPARE(int(j.icon), icon);
    QCOMPARE(j.title, title);
    QCOMPARE(j.keepWindow, keep);
}

void TestQuickMessage::basketTakesOneTextPerNumber()
{
    Gateway gw;
    // Each number gets its own basket row, with the text in column 0 and the number in column 1.
    FillQuickBasket(gw, QStringLiteral("Merhaba"), {"5331112233", "5442223344", "2125556677"});
    QCOMPARE(gw.basketCount(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(gw.SmsBasket().value(i, 0).toString(), QStringLiteral("Merhaba"));
    // Rows keep the order of the numbers given, so the third row holds the third number.
    QCOMPARE(gw.SmsBasket().value(2, 1).toString(), QStringLiteral("2125556677"));
}

void TestQuickMessage::writeSend_data()
{
    QTest::addColumn<bool>("asTemplate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("normalised");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("p2");

    // Without a template no template row is written. The normalised text is passed in by the
    // caller; WriteQuickSend does not derive it.
    QTest::newRow("log only") << false << "Günaydın"
                              << "Gunaydin"
                              << ""
                              << "";
    // The template stores the normalised text, here with the line break and Turkish letters
    // already removed.
    QTest::newRow("with template") << true << "Şükrü'ye\r\nselam"
                                   << "Sukru'yeselam"
                                   << "Sukru'yeselam"
                                   << "";
    // Exactly 255 characters fit whole in sablon_p1; the 257-character row puts 255 in p1 and the
    // remaining "bc" in p2.
    const QString exact(255, QLatin1Char('a'));
    QTest::newRow("255 whole") << true << exact << exact << exact << "";
    const QString longer = exact + QStringLiteral("bc");
    QTest::newRow("257 split") << true << longer << longer << exact << "bc";
}

void TestQuickMessage::writeSend()
{
    QFETCH(bool, asTemplate);
    QFETCH(QString, typed);
    QFETCH(QString, normalised);
    QFETCH(QString, p1);
    QFETCH(QString, p2);
    ProgramFolderFixture fx;
    // The log row's gateway and sirket_kod columns come from these globals, so they must be set
    // before the write.
    gGatewayKind = GatewayKind::Ambrel;
    gCompanyCode = QStringLiteral("02");
    const QDateTime sent(QDate(2026, 3, 5), QTime(9, 7, 41));
    const QDateTime at(QDate(2026, 3, 6), QTime(10, 15, 0));

    // The originator holds an apostrophe, which the log must store unchanged.
    const QuickWriteResult r = WriteQuickSend(
        QuickLogRow(QStringLiteral("4711"), 3, typed, QStringLiteral("ORV'EK"), sent, at), asTemplate, normalised);
    QVERIFY(r.ok());
    const auto log =
        fx.rows("SELECT msgid,msg_tip,gateway,paket_boyut,mesaj,originator,tarih,gtarih,sirket_kod FROM tbl_giden");
    QCOMPARE(log.size(), 1);
    // mesaj stores "İlk Kayıt :" plus the raw typed text, not the normalised one. The two times
    // are stored as year-month-day hour:minute:second text.
    QCOMPARE(log.first(),
             QVariantList({"4711", "Hızlı mesaj gönder", "Ambrel", 3, QStringLiteral("İlk Kayıt :") + typed, "ORV'EK",
                           "2026-03-05 09:07:41", "2026-03-06 10:15:00", "02"}));
    const auto templates = fx.rows("SELECT msgid,sablon_tip,sablon_p1,sablon_p2 FROM tbl_sablonlar WHERE msgid='4711'");
    if (!asTemplate) {
        QVERIFY(templates.isEmpty());
        return;
    }
    QCOMPARE(templates.size(), 1);
    // The template type is always "HizliMesaj" here, whatever text was typed.
    QCOMPARE(templates.first(), QVariantList({"4711", "HizliMesaj", p1, p2}));
}

void TestQuickMessage::writeFailures_data()
{
    QTest::addColumn<bool>("logFails");
    QTest::addColumn<bool>("templateFails");
    QTest::newRow("log refused") << true << false;
    QTest::newRow("template refused") << false << true;
    QTest::newRow("both refused") << true << true;
}

void TestQuickMessage::writeFailures()
{
    QFETCH(bool, logFails);
    QFETCH(bool, templateFails);
    ProgramFolderFixture fx;
    // A BEFORE INSERT trigger that raises ABORT makes every insert into that table fail.
    if (logFails) fx.exec("CREATE TRIGGER r1 BEFORE INSERT ON tbl_giden BEGIN SELECT RAISE(ABORT, 'no'); END");
    if (templateFails) fx.exec("CREATE TRIGGER r2 BEFORE INSERT ON tbl_sablonlar BEGIN SELECT RAISE(ABORT, 'no'); END");
    const QDateTime now = QDateTime::currentDateTime();
    const QuickWriteResult r = WriteQuickSend(QuickLogRow("9", 1, "x", "O", now, now), true, QStringLiteral("x"));
    // ok() is false as soon as either write fails.
    QVERIFY(!r.ok());
    // The two flags report each insert separately, so a refused log row does not hide a written
    // template, and a refused template does not hide a written log row.
    QCOMPARE(r.logWritten, !logFails);
    QCOMPARE(r.templateWritten, !templateFails);
    // Each write stands on its own.
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_giden").toInt(), logFails ? 0 : 1);
    // The counts confirm that the flags match what actually reached the database.
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_sablonlar WHERE msgid='9'").toInt(), templateFails ? 0 : 1);
}

// A QCoreApplication main is enough, since no widget is created in these cases.
QTEST_GUILESS_MAIN(TestQuickMessage)
#include "tst_quickmessage.moc"
