/*
 * Tests the local settings database layer and the ERP connection helpers. Each
 * ProgramFolderFixture starts from a database with the shipped layout and rows, and
 * ProgramFolderFixture(false) starts with no file at all. A test typically seeds tables through
 * the fixture's own connection, calls one global entry point (OpenLocalDb, LoadSettings, GetParam,
 * SetParam, SaveAccountSettings, InLocalTransaction or OpenErpDb), and reads the effect back
 * through the fixture's separate queries or through globals such as gAccountLoaded and
 * gErpConfigured. PromptRecorder captures every message box, so a test can check its text, icon
 * and title, or that none appeared. WriteLockHolder keeps the file's write lock from outside the
 * program's own connection, and ErpStandIn supplies an ERP database that OpenErpDb can open.
 */
#include "ServiceAddresses.h"
#include "core/AcceptedWrites.h"
#include "core/AppState.h"
#include "core/Base64.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"
#include "core/SettingsLoader.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Recorders.h"

#include <QDate>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QUuid>
#include <QtTest>

namespace {
// Prompt LoadSettings shows when the program folder holds no database file.
// loadSettingsMissingFileCreatesNothing expects it as the only prompt, with neither the account
// nor the ERP settings loaded.
const QString kStep1 =
    QStringLiteral("Sistem bilgileri kontrol edilemiyor. \r\nSınırlı kullanıcı hesabıyla oturum açmış olabilirsiniz.");
// Critical prompt LoadSettings shows when flg_gw selects the on-site account and that account's
// flg_kaydet_i is NULL. After it, neither the account nor the ERP settings count as loaded.
const QString kStep4 = QStringLiteral("Sistem bilgileri kaydedilemiyor.\r\nSınırlı kullanıcı hesabıyla oturum açmış "
                                      "olabilirsiniz\r\nLütfen sistem yöneticinize başvurun.");
// Prompt LoadSettings shows when the ERP parameters were never saved. The account still loads, and
// the main window's ERP guard shows the same text.
const QString kStep8 = QStringLiteral("Programı kullanmaya başlamadan önce Orvek® veritabanına ait sunucu bilgilerini "
                                      "Ayarlar -> Hesap ayarları menüsündeki Sunucu bilgileri bölümüne giriniz.");

// Writes the four ERP parameters into tbl_param Base64-encoded with the project's codec, which
// LoadSettings decodes. It only runs UPDATEs, so it relies on the fixture's tbl_param already
// holding these four names. The apostrophe in the password checks that encoding, storing and
// decoding give the text back unchanged.
void saveErpSettings(ProgramFolderFixture &fx, const QString &server, const QString &db)
{
    base64 codec;
    const QList<QPair<QString, QString>> values = {
        {"OrvekServer", server}, {"OrvekDatabase", db}, {"OrvekUser", "sa"}, {"OrvekPassword", "p'ss"}};
    for (const auto &v : values)
        fx.exec("UPDATE tbl_param SET deger = ? WHERE parametre = ?", {codec.Encode(v.second), v.first});
}

// Where an older database file is first opened.
enum class OpenedBy { Opening, SettingsLoad, JournalReplay };
} // namespace

// Registers the enum with the meta-type system, so QTest::addColumn<OpenedBy> and QFETCH can carry
// it in data rows.
Q_DECLARE_METATYPE(OpenedBy)

class TestLocalDb : public QObject {
    Q_OBJECT
private slots:
    void shippedDatabaseLayout();
    // Each name_data slot fills the rows of the slot with the same name, and QtTest runs that slot
    // once per row with a fresh fixture.
    void olderFileGetsTheTablesItLacks_data();
    void olderFileGetsTheTablesItLacks();
    void olderFileHeldByAnotherProgramStillOpens();
    void loadSettingsAccount_data();
    void loadSettingsAccount();
    void loadSettingsNullFlagFailsStep4();
    void loadSettingsErpSettings();
    void loadSettingsMissingFileCreatesNothing();
    void loadSettingsNoRow();
    void dataAccessHint();
    void sqlQuote_data();
    void sqlQuote();
    void transactionKeepsAllOrNothing_data();
    void transactionKeepsAllOrNothing();
    void transactionOnALockedDatabase();
    void deferredSyncOnlyForItsScope_data();
    void deferredSyncOnlyForItsScope();
    void paramsWithApostrophes();
    void setParamOfMissingNameAddsNothing();
    void saveAccountSettingsKeepsOtherAccount();
    void openLocalDbTwiceKeepsConnection();
    void erpStandInRunsTwoPartNamesAndDateAdd();
    void erpStandInMissingDatabaseFails();
    void erpOdbcToClosedPortFails();
    void odbcConnectionStringQuotesValues_data();
    void odbcConnectionStringQuotesValues();
};

// Checks the file each fixture starts from: a WAL journal, the tbl_ayarlar column order that the
// SELECT * comparison in saveAccountSettingsKeepsOtherAccount relies on, a single settings row
// with all three flags at "0", and 14 tbl_param rows with flg_kovaset at "1".
void TestLocalDb::shippedDatabaseLayout()
{
    ProgramFolderFixture fx;
    QCOMPARE(fx.scalar("PRAGMA journal_mode").toString(), QStringLiteral("wal"));
    const auto cols = fx.rows("SELECT name FROM pragma_table_info('tbl_ayarlar') ORDER BY cid");
    QStringList names;
    for (const auto &c : cols) names << c.first().toString();
    // mid(1, 3) takes columns 1 to 3 and mid(5) every column from 5 on. Columns 0 and 4 are left
    // unnamed here.
    QCOMPARE(names.mid(1, 3), QStringList({"kullanici_adi", "parola", "ckey"}));
    QCOMPARE(names.mid(5),
             QStringList({"flg_kaydet", "kullanici_adi_i", "parola_i", "flg_kaydet_i", "flg_gw", "url_ambrel"}));
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_ayarlar").toInt(), 1);
    QCOMPARE(fx.rows("SELECT flg_kaydet, flg_kaydet_i, flg_gw FROM tbl_ayarlar").first(),
             QVariantList({"0", "0", "0"}));
    QCOMPARE(fx.scalar("SELECT deger FROM tbl_param WHERE parametre='flg_kovaset'").toString(), QStringLiteral("1"));
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_param").toInt(), 14);
}

void TestLocalDb::olderFileGetsTheTablesItLacks_data()
{
    // alsoDropped lists tables that are removed on top of what MakeOlderDatabaseFile removes by
    // default. These tables must still be missing after the opening.
    QTest::addColumn<OpenedBy>("openedBy");
    QTest::addColumn<QStringList>("alsoDropped");
    // The first three rows differ only in which entry point first touches the older file, and each
    // entry point must bring the schema up to the shipped one.
    QTest::newRow("opening") << OpenedBy::Opening << QStringList();
    QTest::newRow("main program's settings load") << OpenedBy::SettingsLoad << QStringList();
    QTest::newRow("journal replay at a start") << OpenedBy::JournalReplay << QStringList();
    // A file that lost a table every shipped file has stays without it: an empty one would
    // hide the loss (lost day marks would send the day's greetings again).
    QTest::newRow("a table every shipped file has") << OpenedBy::Opening << QStringList{"tbl_kovaset"};
}

// A file shipped by an earlier build gets, when it is opened, the tables it lacks exactly as
// the shipped file has them, and only those.
void TestLocalDb::olderFileGetsTheTablesItLacks()
{
    QFETCH(OpenedBy, openedBy);
    QFETCH(QStringList, alsoDropped);
    ProgramFolderFixture fx;
    PromptRecorder prompts;
    // SchemaStatements maps keys of the form "table <name>" to their statements, so whole schemas
    // can be compared as maps.
    QMap<QString, QString> shipped = SchemaStatements(ProgramFolderFixture::shippedDatabase());
    // A stored message and the record of its answer, both journaled by an earlier run.
    JournalRow message("tbl_int_msgbox", {{"tarih", "2026-12-10 10:00:00"}, {"gsmno", "905321000001"}, {"msg", "A"}});
    message.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.keepsId = true;
    // answered names message through refersTo and uses gelenid as its id column. The replay branch
    // below checks that gelenid ends up holding the id that tbl_int_msgbox gave the message.
    JournalRow answered("tbl_int_yanitlanan", {{"gelenid", 0}}, true);
    answered.idColumn = "gelenid";
    answered.refersTo = message.key;
    // The journal is written before the file is made older, so the replay runs against the older
    // file and must upgrade it as well as insert the rows.
    if (openedBy == OpenedBy::JournalReplay) QVERIFY(AppendAcceptedWriteJournal({message, answered}));

    MakeOlderDatabaseFile(fx.dbPath(), alsoDropped);
    // The older file must differ from the shipped one, otherwise the final comparison would prove
    // nothing.
    QVERIFY(SchemaStatements(fx.dbPath()) != shipped);
    switch (openedBy) {
    case OpenedBy::Opening:
        OpenLocalDb();
        break;
    case OpenedBy::SettingsLoad:
        LoadSettings();
        // LoadSettings reaches the file on its own, and gAccountLoaded shows that it read the
        // settings row after the upgrade.
        QVERIFY(gAccountLoaded);
        break;
    case OpenedBy::JournalReplay:
        ReplayAcceptedWriteJournal();
        // Neither the journal nor a file with its name plus .bad is left behind once the replay
        // has taken every row.
        QVERIFY(!QFile::exists(AcceptedWriteJournalPath()));
        QVERIFY(!QFile::exists(AcceptedWriteJournalPath() + ".bad"));
        // The journal held gelenid 0. The stored value now equals the message's new id and is
        // above zero, so the reference was resolved after the message was inserted instead of
        // being copied from the journal.
        QCOMPARE(fx.scalar("SELECT gelenid FROM tbl_int_yanitlanan").toLongLong(),
                 fx.scalar("SELECT id FROM tbl_int_msgbox WHERE gsmno = '905321000001'").toLongLong());
        QVERIFY(fx.scalar("SELECT gelenid FROM tbl_int_yanitlanan").toLongLong() > 0);
        break;
    }
    // remove returning 1 confirms that each dropped table was in the shipped schema under the
    // "table <name>" key. The upgraded file must then match the shipped schema without it.
    for (const QString &table : alsoDropped) QVERIFY(shipped.remove("table " + table) == 1);
    QCOMPARE(SchemaStatements(fx.dbPath()), shipped);
}

// Another program holding the write lock while an older file is opened: the opening waits its
// usual time, then goes on with the file as it is; a later opening adds the tables.
void TestLocalDb::olderFileHeldByAnotherProgramStillOpens()
{
    ProgramFolderFixture fx;
    MakeOlderDatabaseFile(fx.dbPath());
    // Snapshot of the older schema, used to show that the opening under the lock changes nothing.
    const QMap<QString, QString> older = SchemaStatements(fx.dbPath());
    {
        WriteLockHolder lock(fx.dbPath());
        QVERIFY(lock.holds());
        OpenLocalDb();
        // Reads still work while the lock is held: flg_kovaset comes back "1" from the older
        // file's tbl_param.
        QCOMPARE(GetParam("flg_kovaset"), QStringLiteral("1"));
        QCOMPARE(SchemaStatements(fx.dbPath()), older);
    }
    // The lock holder has left scope. Closing first makes the next OpenLocalDb a fresh opening,
    // and this time it gets the write lock and adds the lacking tables.
    CloseLocalDb();
    OpenLocalDb();
    QCOMPARE(SchemaStatements(fx.dbPath()), SchemaStatements(ProgramFolderFixture::shippedDatabase()));
}

void TestLocalDb::loadSettingsAccount_data()
{
    // flgGw picks what LoadSettings loads: "0" the hosted account, "1" the on-site one, and any
    // other value, NULL included, no account. The remaining columns are the globals expected after
    // loading.
    QTest::addColumn<QVariant>("flgGw");
    QTest::addColumn<bool>("nullAccount");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ckey");
    QTest::addColumn<QString>("flg");
    QTest::addColumn<bool>("loaded");
    const QString hosted = QString::fromLatin1(ServiceAddresses::kGatewayUrl);
    // Hosted: the URL is the fixed gateway address, the credentials and ckey come from the
    // unsuffixed columns, and flg is flg_kaydet, "1".
    QTest::newRow("hosted") << QVariant("0") << false << "Brenvik" << hosted << "ali"
                            << "p1"
                            << "C9"
                            << "1" << true;
    // NULL hosted credentials load as empty strings, and the account still counts as loaded.
    QTest::newRow("hosted, Null account") << QVariant("0") << true << "Brenvik" << hosted << ""
                                          << ""
                                          << ""
                                          << "1" << true;
    // On-premises: the URL comes from url_ambrel, the credentials from the _i columns, ckey stays
    // empty, and flg is flg_kaydet_i, "0".
    QTest::newRow("on-premises") << QVariant("1") << false << "Ambrel"
                                 << "http://10.0.0.5/sms"
                                 << "veli"
                                 << "p2"
                                 << ""
                                 << "0" << true;
    // Any other flg_gw value loads no account, and it raises no prompt either.
    QTest::newRow("other value") << QVariant("2") << false << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "" << false;
    // The row named Null stores a NULL flg_gw, and LoadSettings treats it like any other unknown
    // value.
    QTest::newRow("Null") << QVariant(QMetaType(QMetaType::QString)) << false << ""
                          << ""
                          << ""
                          << ""
                          << ""
                          << "" << false;
}

void TestLocalDb::loadSettingsAccount()
{
    QFETCH(QVariant, flgGw);
    QFETCH(bool, nullAccount);
    ProgramFolderFixture fx;
    PromptRecorder prompts;
    // The null-account row clears only the hosted columns; the _i columns keep what the fixture's
    // file holds.
    if (nullAccount)
        fx.exec("UPDATE tbl_ayarlar SET kullanici_adi=NULL, parola=NULL, ckey=NULL, flg_kaydet='1', flg_gw=?", {flgGw});
    else
        fx.exec("UPDATE tbl_ayarlar SET kullanici_adi='ali', parola='p1', ckey='C9', flg_kaydet='1', "
                "kullanici_adi_i='veli', parola_i='p2', flg_kaydet_i='0', url_ambrel='http://10.0.0.5/sms', flg_gw=?",
                {flgGw});
    // The ERP parameters are saved in every row, so gErpConfigured can be checked whatever the
    // account kind.
    saveErpSettings(fx, "srv", "ORVEK");
    LoadSettings();
    // GatewayKindText turns the loaded kind back into the row's text, which is empty when no kind
    // was loaded.
    QTEST(GatewayKindText(gGatewayKind), "kind");
    QTEST(gGatewayUrl, "url");
    QTEST(gUserName, "user");
    QTEST(gPassword, "password");
    QTEST(gCkey, "ckey");
    QTEST(gFlgKaydet, "flg");
    QTEST(gAccountLoaded, "loaded");
    // The ERP parameters are read whatever flg_gw holds.
    QVERIFY(gErpConfigured);
    QCOMPARE(gErpServer, QStringLiteral("srv"));
    // No row may prompt, not even the rows that load no account.
    QCOMPARE(prompts.count(), 0);
}

void TestLocalDb::loadSettingsNullFlagFailsStep4()
{
    ProgramFolderFixture fx;
    PromptRecorder prompts;
    // flg_gw '1' selects the on-site account, whose flg_kaydet_i is NULL. The hosted columns keep
    // the fixture's values.
    fx.exec("UPDATE tbl_ayarlar SET kullanici_adi_i='veli', flg_kaydet_i=NULL, flg_gw='1'");
    saveErpSettings(fx, "srv", "ORVEK");
    LoadSettings();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().text, kStep4);
    QCOMPARE(prompts.last().icon, PromptIcon::Critical);
    // The box's title is the hosted kind's name, even though the failing account is the on-site
    // one.
    QCOMPARE(prompts.last().title, QStringLiteral("Brenvik"));
    // This failure also keeps the saved ERP parameters from loading.
    QVERIFY(!gAccountLoaded);
    QVERIFY(!gErpConfigured);
}

void TestLocalDb::loadSettingsErpSettings()
{
    {
        // Never saved: empty parameters cannot be decoded.
        ProgramFolderFixture fx;
        PromptRecorder prompts;
        // The untouched fixture row has flg_gw "0", so the hosted account loads. Only the ERP part
        // fails, and it prompts with kStep8.
        LoadSettings();
        QVERIFY(gAccountLoaded);
        QCOMPARE(gGatewayKind, GatewayKind::Brenvik);
        QVERIFY(!gErpConfigured);
        QCOMPARE(prompts.texts(), QStringList{kStep8});
    }
    {
        ProgramFolderFixture fx;
        PromptRecorder prompts;
        // A server with a backslash and Turkish capitals checks that both the backslash and
        // non-ASCII text survive the Base64 round trip.
        saveErpSettings(fx, QStringLiteral("sunucu\\ŞİRKET"), QStringLiteral("ORVEK"));
        LoadSettings();
        QVERIFY(gErpConfigured);
        QCOMPARE(gErpServer, QStringLiteral("sunucu\\ŞİRKET"));
        QCOMPARE(gErpDatabase, QStringLiteral("ORVEK"));
        QCOMPARE(gErpUser, QStringLiteral("sa"));
        QCOMPARE(gErpPassword, QStringLiteral("p'ss"));
        QCOMPARE(prompts.count(), 0);
    }
}

void TestLocalDb::loadSettingsMissingFileCreatesNothing()
{
    // false gives a program folder without the database file.
    ProgramFolderFixture fx(false);
    PromptRecorder prompts;
    LoadSettings();
    QCOMPARE(prompts.texts(), QStringList{kStep1});
    QVERIFY(!gAccountLoaded);
    QVERIFY(!gErpConfigured);
    // LoadSettings must not create an empty database file while looking for one.
    QVERIFY(!QFile::exists(fx.dbPath()));
}

void TestLocalDb::loadSettingsNoRow()
{
    ProgramFolderFixture fx;
    PromptRecorder prompts;
    // With no settings row, LoadSettings loads neither the account nor the ERP settings and stays
    // silent, even though ERP parameters were saved.
    fx.exec("DELETE FROM tbl_ayarlar");
    saveErpSettings(fx, "srv", "ORVEK");
    LoadSettings();
    QCOMPARE(prompts.count(), 0);
    QVERIFY(!gAccountLoaded);
    QVERIFY(!gErpConfigured);
}

void TestLocalDb::dataAccessHint()
{
    // DataAccessHint returns four CRLF-joined lines, with the given version on the third. The
    // second line is not checked here.
    const QStringList lines = DataAccessHint("2.9").split("\r\n");
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Talvane veritabanına ulaşılamıyor."));
    QCOMPARE(lines[2], QStringLiteral("Mevcut MDAC sürümünüz : 2.9"));
    QVERIFY(lines[3].endsWith(" paketinin en son sürümünü indirebilirsiniz"));
    // GetMdacVersion reads the version installed on the machine running the test. It must find
    // one, and the version must start with "3.".
    GetMdacVersion();
    QVERIFY(gMdacFound);
    QVERIFY(gMdacVersion.startsWith("3."));
}

void TestLocalDb::sqlQuote_data()
{
    // SqlQuote doubles each apostrophe and changes nothing else.
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("none") << "abc"
                          << "abc";
    QTest::newRow("one") << "O'Neil"
                         << "O''Neil";
    // The four apostrophes of 'a''b' become eight, the ones at the start and end included.
    QTest::newRow("edges and runs") << "'a''b'"
                                    << "''a''''b''";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLocalDb::sqlQuote()
{
    QFETCH(QString, in);
    QTEST(SqlQuote(in), "out");
}

void TestLocalDb::transactionKeepsAllOrNothing_data()
{
    // failure picks where the transaction breaks, and kept says whether its rows must exist
    // afterwards.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("kept");
    QTest::newRow("none: committed") << "" << true;
    QTest::newRow("work throws OrvekError") << "orvek" << false;
    QTest::newRow("work throws another exception") << "other" << false;
    // A deferred foreign key fails only at COMMIT, and SQLite keeps the transaction open.
    QTest::newRow("COMMIT fails") << "commit" << false;
}

void TestLocalDb::transactionKeepsAllOrNothing()
{
    QFETCH(QString, failure);
    QFETCH(bool, kept);
    ProgramFolderFixture fx;
    // The tables are created through the fixture's connection before OpenLocalDb opens its own.
    fx.exec("CREATE TABLE t_parent (id INTEGER PRIMARY KEY)");
    fx.exec("CREATE TABLE t_child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES t_parent(id) "
            "DEFERRABLE INITIALLY DEFERRED)");
    OpenLocalDb();
    QVERIFY(QSqlQuery(LocalDb()).exec("PRAGMA foreign_keys = ON"));

    bool threw = false;
    try {
        InLocalTransaction([&](QSqlDatabase &db) {
            SqlExec(db, "INSERT INTO t_parent VALUES (1)");
            // In the commit row the child points to parent 2, which never exists. The work itself
            // succeeds, because the reference is deferred, and only the COMMIT fails.
            SqlExec(db, "INSERT INTO t_child VALUES (1, ?)", {failure == "commit" ? 2 : 1});
            // Nothing is visible to another program before the commit.
            QCOMPARE(fx.scalar("SELECT count(*) FROM t_parent").toInt(), 0);
            if (failure == "orvek") throw OrvekError("yazılamadı");
            if (failure == "other") throw std::runtime_error("bitti");
        });
    } catch (const std::exception &) {
        threw = true;
    }
    QCOMPARE(threw, !kept);
    // The fixture's separate connection sees either both rows or neither of them.
    QCOMPARE(fx.scalar("SELECT count(*) FROM t_parent").toInt(), kept ? 1 : 0);
    QCOMPARE(fx.scalar("SELECT count(*) FROM t_child").toInt(), kept ? 1 : 0);
    // The connection has left the transaction: the next one begins and commits.
    InLocalTransaction([](QSqlDatabase &db) { SqlExec(db, "INSERT INTO t_parent VALUES (5)"); });
    // Id 5 avoids clashing with the row of id 1 that the committed case leaves behind.
    QCOMPARE(fx.scalar("SELECT count(*) FROM t_parent WHERE id = 5").toInt(), 1);
}

void TestLocalDb::deferredSyncOnlyForItsScope_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("inside"); // the connection's synchronous level inside the scope
    QTest::addColumn<int>("after");
    QTest::newRow("WAL file, full sync") << "wal" << 1 << 2;
    QTest::newRow("rollback journal: full sync kept") << "delete" << 2 << 2;
    QTest::newRow("connection at NORMAL already") << "normal" << 1 << 1;
    QTest::newRow("inside an open transaction") << "transaction" << 2 << 2;
}

// A scope commits without a sync of its own only on a WAL file, and gives the connection its
// level back: the writes after it (an accepted send's rows) keep their full sync.
void TestLocalDb::deferredSyncOnlyForItsScope()
{
    QFETCH(QString, state);
    QFETCH(int, inside);
    QFETCH(int, after);
    ProgramFolderFixture fx;
    // Switches the file to a rollback journal, then drops the open connections so that OpenLocalDb
    // starts a new one on the file.
    if (state == QLatin1String("delete")) {
        fx.exec("PRAGMA journal_mode = DELETE");
        DropConnections();
    }
    OpenLocalDb();
    const auto level = [] {
        QSqlQuery q = SqlExec(LocalDb(), "PRAGMA synchronous");
        return q.next() ? q.value(0).toInt() : -1;
    };
    // OpenLocalDb leaves the connection at FULL in every row, the rollback-journal row included.
    QCOMPARE(level(), 2);
    if (state == QLatin1String("normal")) SqlExec(LocalDb(), "PRAGMA synchronous = NORMAL");
    // An open BEGIN IMMEDIATE makes the scope start inside a transaction it did not begin, and the
    // level must then stay FULL.
    if (state == QLatin1String("transaction")) SqlExec(LocalDb(), "BEGIN IMMEDIATE");
    {
        // The NORMAL row shows that ScopedDeferredSync gives back the level it found, not FULL.
        // Only the WAL row sees a lowered level inside the scope.
        const ScopedDeferredSync deferred;
        QCOMPARE(level(), inside);
        // WHERE 0 matches no row, so the transaction commits without changing anything. The
        // transaction row begins no nested transaction.
        if (state != QLatin1String("transaction"))
            InLocalTransaction([](QSqlDatabase &db) { SqlExec(db, "UPDATE tbl_param SET deger = 'x' WHERE 0"); });
    }
    QCOMPARE(level(), after);
    // Ends the manual transaction so the file is not left locked.
    if (state == QLatin1String("transaction")) SqlExec(LocalDb(), "ROLLBACK");
}

void TestLocalDb::transactionOnALockedDatabase()
{
    ProgramFolderFixture fx;
    OpenLocalDb();
    const auto wait = [] {
        QSqlQuery q = SqlExec(LocalDb(), "PRAGMA busy_timeout");
        return q.next() ? q.value(0).toInt() : -1;
    };
    // OpenLocalDb sets the usual wait, kLocalBusyTimeoutMs, which openLocalDbTwiceKeepsConnection
    // shows to be 5000.
    QCOMPARE(wait(), kLocalBusyTimeoutMs);
    bool ran = false;
    {
        WriteLockHolder lock(fx.dbPath());
        QVERIFY(lock.holds());
        try {
            // 50 is this transaction's own busy wait in milliseconds, so the held lock fails it
            // after about 50 ms instead of the usual 5000.
            InLocalTransaction([&](QSqlDatabase &) { ran = true; }, 50);
            QFAIL("a held database must fail the transaction");
        } catch (const OrvekError &e) {
            // The text the retrying writers look for.
            QVERIFY2(IsBusyOrLockedError(e.description()), qPrintable(e.description()));
        }
        // The work is never called when the transaction cannot get the lock.
        QVERIFY(!ran);
        // The failed transaction still restores the usual wait.
        QCOMPARE(wait(), kLocalBusyTimeoutMs);
    }
    // Free again: the work runs with the transaction's own wait, the usual one comes back.
    int inside = -1;
    InLocalTransaction([&](QSqlDatabase &) { inside = wait(); }, 50);
    QCOMPARE(inside, 50);
    QCOMPARE(wait(), kLocalBusyTimeoutMs);
}

void TestLocalDb::paramsWithApostrophes()
{
    ProgramFolderFixture fx;
    // The apostrophe in the name is doubled inside the SQL literal, so the stored name is Ali'nin.
    fx.exec("INSERT INTO tbl_param (parametre, deger) VALUES ('Ali''nin', 'x')");
    QCOMPARE(GetParam("Ali'nin"), QStringLiteral("x"));
    // The value contains SQL text after an apostrophe. It must be stored as plain data, so the
    // next read returns it character for character.
    SetParam("Ali'nin", "Ayşe'nin '; DROP TABLE tbl_param; --");
    QCOMPARE(GetParam("Ali'nin"), QStringLiteral("Ayşe'nin '; DROP TABLE tbl_param; --"));
    // tbl_param still exists and answers, so the value was never run as SQL.
    QCOMPARE(GetParam("flg_kovaset"), QStringLiteral("1"));
    QCOMPARE(GetParam("FLG_KOVASET"), QStringLiteral("1")); // names compare without case
    // An unknown name and a NULL value both read as a null QString.
    QCOMPARE(GetParam("yok"), QString());
    fx.exec("UPDATE tbl_param SET deger = NULL WHERE parametre = 'IntPeriyot'");
    QCOMPARE(GetParam("IntPeriyot"), QString());
}

void TestLocalDb::setParamOfMissingNameAddsNothing()
{
    ProgramFolderFixture fx;
    fx.exec("DELETE FROM tbl_param WHERE parametre = 'flg_kovaset'");
    // SetParam only updates an existing row: with flg_kovaset deleted it adds none, so GetParam
    // then finds nothing.
    SetParam("flg_kovaset", "1");
    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_param WHERE parametre='flg_kovaset'").toInt(), 0);
    QCOMPARE(GetParam("flg_kovaset"), QString());
}

void TestLocalDb::saveAccountSettingsKeepsOtherAccount()
{
    ProgramFolderFixture fx;
    fx.exec("UPDATE tbl_ayarlar SET kullanici_adi='ali', parola='p1', ckey='C9', flg_kaydet='1', "
            "kullanici_adi_i='veli', parola_i='p2', flg_kaydet_i='1', url_ambrel='http://x/', flg_gw='0'");
    // On-site kind: the user, password and flag go to the _i columns, the URL goes to url_ambrel,
    // and flg_gw becomes "1". The ckey argument is not written, so C9 stays, and the hosted ali,
    // p1 and flg_kaydet "1" are untouched.
    SaveAccountSettings("Ay'şe", "pa'ss", "IGNORED", "0", GatewayKind::Ambrel, "http://h/'u");
    // SELECT * follows column order: 0 and 4 are NULL, 1 to 3 hold the hosted user, password and
    // ckey, 5 holds flg_kaydet, 6 to 8 the on-site user, password and flag, 9 flg_gw and 10
    // url_ambrel.
    QCOMPARE(fx.rows("SELECT * FROM tbl_ayarlar").first(),
             QVariantList({QVariant(QMetaType(QMetaType::QString)), "ali", "p1", "C9",
                           QVariant(QMetaType(QMetaType::QString)), "1", "Ay'şe", "pa'ss", "0", "1", "http://h/'u"}));
    // Hosted kind: the unsuffixed columns and ckey are written, and flg_gw goes back to "0". The
    // URL argument is ignored, so url_ambrel and the on-site columns keep what the first call
    // wrote.
    SaveAccountSettings("mehmet", "sifre", "K1", "1", GatewayKind::Brenvik, "IGNORED");
    QCOMPARE(fx.rows("SELECT * FROM tbl_ayarlar").first(),
             QVariantList({QVariant(QMetaType(QMetaType::QString)), "mehmet", "sifre", "K1",
                           QVariant(QMetaType(QMetaType::QString)), "1", "Ay'şe", "pa'ss", "0", "0", "http://h/'u"}));
}

void TestLocalDb::openLocalDbTwiceKeepsConnection()
{
    ProgramFolderFixture fx;
    OpenLocalDb();
    QVERIFY(LocalDb().isOpen());
    // A second OpenLocalDb on an open connection leaves it open and usable.
    OpenLocalDb();
    QVERIFY(LocalDb().isOpen());
    CloseLocalDb();
    // After CloseLocalDb, LocalDb() still returns a connection object, now closed, and the next
    // OpenLocalDb opens it again.
    QVERIFY(!LocalDb().isOpen());
    OpenLocalDb();
    QVERIFY(LocalDb().isOpen());
    // busy_timeout is set on the connection.
    QSqlQuery q(LocalDb());
    QVERIFY(q.exec("PRAGMA busy_timeout"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 5000);
}

void TestLocalDb::erpStandInRunsTwoPartNamesAndDateAdd()
{
    ProgramFolderFixture fx;
    ErpStandIn erp(fx.folder() + "/erp");
    erp.fillSample();
    // configure() makes OpenErpDb open erp's database, which ErpIsStandIn then reports.
    erp.configure();
    OpenErpDb();
    QVERIFY(ErpIsStandIn());
    // ErpSqlText rewrites the query for the database ErpDb holds, keeping the two-part names. The
    // check below shows that the DATEADD unit becomes a quoted string.
    const QString sql =
        ErpSqlText("SELECT TYTK.Adi, DATEADD(Day,TYTK.DogumTar,'1899-12-30') AS DogumTarihi "
                   "FROM HAVLEN401.CHK AS TCHK, HAVLEN401.YTK AS TYTK "
                   "WHERE TCHK.HesapKodu = TYTK.Sirket AND TYTK.DogumTar IS NOT NULL ORDER BY TYTK.Adi");
    QVERIFY(sql.contains("DATEADD('Day',"));
    QSqlQuery q = SqlExec(ErpDb(), sql);
    QVERIFY(q.next());
    // The sample has two rows with a birth date, and they come back ordered by name. The birth
    // date is the stored day count added to 1899-12-30.
    QCOMPARE(q.value(0).toString(), QStringLiteral("Ayşe"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("1980-03-15 00:00:00"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Çiğdem"));
    QVERIFY(!q.next());

    QSqlQuery parts = SqlExec(
        ErpDb(), ErpSqlText("SELECT DAY(DATEADD(Day, 0, '1899-12-30')), MONTH(DATEADD(Month, 2, '2024-12-31')), "
                            "YEAR(DATEADD(Year, 1, '2024-02-29'))"));
    QVERIFY(parts.next());
    // Worked cases: 0 days after 1899-12-30 is day 30; two months after 2024-12-31 falls in
    // February, month 2; one year after 2024-02-29 falls in 2025.
    QCOMPARE(parts.value(0).toInt(), 30);
    QCOMPARE(parts.value(1).toInt(), 2);
    QCOMPARE(parts.value(2).toInt(), 2025);

    // Trailing blanks compare equal, as on SQL Server.
    QSqlQuery rtrim = SqlExec(ErpDb(), "SELECT count(*) FROM HAVLEN401.CHK WHERE HesapKodu = '120.001   '");
    QVERIFY(rtrim.next());
    QCOMPARE(rtrim.value(0).toInt(), 1);

    QSqlQuery companies =
        SqlExec(ErpDb(), "SELECT DISTINCT(SDK.Kod), SIR.KisaAdi FROM SIR, SDK WHERE SDK.SirketKod = SIR.Kod");
    int n = 0;
    while (companies.next()) ++n;
    // DISTINCT(SDK.Kod) joined to each company's short name gives two rows from the sample.
    QCOMPARE(n, 2);
}

void TestLocalDb::erpStandInMissingDatabaseFails()
{
    ProgramFolderFixture fx;
    // A "sqlite:" server names a folder. The yok folder holds no database with the given name.
    gErpServer = "sqlite:" + fx.folder() + "/yok";
    gErpDatabase = "ORVEK";
    QVERIFY_THROWS_EXCEPTION(OrvekError, OpenErpDb());
    // OpenErpDb throws and does not create the .db file it looked for.
    QVERIFY(!QFile::exists(fx.folder() + "/yok/ORVEK.db"));
}

void TestLocalDb::erpOdbcToClosedPortFails()
{
    ProgramFolderFixture fx;
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    // Closing the probe frees the port again, so a connection attempt there finds nothing
    // listening.
    probe.close();
    // The server is given in host,port form, which the connection string keeps as it is.
    gErpServer = QStringLiteral("127.0.0.1,%1").arg(port);
    gErpDatabase = "ORVEK";
    gErpUser = "sa";
    gErpPassword = "x";
    // The test needs the Qt ODBC driver plugin in order to reach the ODBC driver manager at all.
    QVERIFY(QSqlDatabase::isDriverAvailable("QODBC"));
    QString description;
    try {
        OpenErpDb();
    } catch (const OrvekError &e) {
        description = e.description();
    }
    QVERIFY2(!description.isEmpty(), "the connection should fail");
    // The driver manager found the FreeTDS driver: the failure is the driver's, not a missing driver.
    QVERIFY2(!description.contains("Data source name not found"), qPrintable(description));
    QVERIFY2(!description.contains("Can't open lib"), qPrintable(description));
    // A failed open leaves ErpDb closed.
    QVERIFY(!ErpDb().isOpen());
}

void TestLocalDb::odbcConnectionStringQuotesValues_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    // Each value sits in braces; only TDS_Version and ClientCharset are bare.
    const QString head = QStringLiteral("DRIVER={FreeTDS};UID={sa};");
    const QString tail = QStringLiteral("DATABASE={ORVEK};TDS_Version=7.4;ClientCharset=UTF-8");
    // A name alone gets SQL Server's default port; a port or an instance is the server's own.
    QTest::newRow("name") << "SUNUCU"
                          << "x" << head + "PWD={x};SERVER={SUNUCU};Port=1433;" + tail;
    QTest::newRow("address") << "10.0.0.5"
                             << "x" << head + "PWD={x};SERVER={10.0.0.5};Port=1433;" + tail;
    QTest::newRow("name,port") << "SUNUCU,1533"
                               << "x" << head + "PWD={x};SERVER={SUNUCU,1533};" + tail;
    QTest::newRow("instance") << "srv\\SQL"
                              << "x" << head + "PWD={x};SERVER={srv\\SQL};" + tail;
    // A "}" stays single (the driver reads no doubled one); ";" and "=" stay inside the braces.
    QTest::newRow("brace and semicolon") << "SUNUCU,1433"
                                         << "a;b}c=d" << head + "PWD={a;b}c=d};SERVER={SUNUCU,1433};" + tail;
}

void TestLocalDb::odbcConnectionStringQuotesValues()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    // The database name, user and password are passed as they stand, and only the server decides
    // whether Port=1433 is added.
    QCOMPARE(ErpOdbcConnectionString(server, "ORVEK", "sa", password), expected);
}

QTEST_GUILESS_MAIN(TestLocalDb)
#include "tst_localdb.moc"
