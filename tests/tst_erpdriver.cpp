// Every ERP road of both programs through the driver a customer uses (QODBC -> unixODBC ->
// FreeTDS) against the TDS test server, which answers from the same stand-in tables as the
// SQLite road: each road's rows and C++ types must agree with the stand-in's.

#include "core/AppState.h"
#include "core/Base64.h"
#include "core/ErpQueries.h"
#include "core/Gateway.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"
#include "core/RecipientMerge.h"
#include "core/Services.h"
#include "core/Templates.h"
#include "kovaset/InteractiveCycle.h"
#include "kovaset/KovasetEngine.h"
#include "kovaset/KovasetErp.h"
#include "kovaset/KovasetLog.h"
#include "reports/Reports.h"
#include "settings/SettingsForm.h"
#include "shell/CompanyChoice.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/FakeGateway.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Recorders.h"
#include "tests/support/TdsTestServer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// Runs each path by which the application reads its ERP two ways and requires the same result from
// both: once against a SQLite copy of the sample ERP data, and once over ODBC against an
// in-process TDS server that answers from that same copy. Rig owns the program folder, the copied
// data and the server, and it points the global ERP settings at one side or the other. Rig::both
// runs a lambda on the SQLite side first and then on the server side, and it closes the ERP
// connection before each switch. cellText and rowsText turn record sets into strings that can be
// compared and that carry each value's type. Further tests cover the ways a server can be written,
// login values, the server's error texts, what the settings window does, Kovaset greetings,
// keyword answers and results cut off partway.
Q_DECLARE_METATYPE(TdsTestServer::ColumnType)

namespace {

// A function-local static, so the sample is built once, on the first call, and shared by all
// tests. Tests only read it through copyInto, and each test then works on the folder that call
// returns.
const ErpSampleCopies &erpSample()
{
    static const ErpSampleCopies sample;
    return sample;
}

// One value as "type:value" (every integer type is one "integer": SQLite and ODBC differ in
// width only); a double with all its digits.
QString cellText(const QVariant &v)
{
    // Starts from the meta type's own name, for example "QString". The switch below folds all four
    // integer widths into one word, so a 32-bit Int from one driver and a LongLong from the other
    // both print as "integer:5".
    QString type = QString::fromLatin1(QMetaType(v.typeId()).name());
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        type = QStringLiteral("integer");
        break;
    default:
        break;
    }
    // Checked before any formatting, so a null keeps its type but prints "<null>", and a null text
    // stays different from an empty one.
    if (v.isNull()) return type + QStringLiteral(":<null>");
    // 17 significant digits are enough for a double to round-trip, so a balance read as money,
    // decimal or float must match to the last bit, not only to two decimals.
    if (v.typeId() == QMetaType::Double) return type + QLatin1Char(':') + QString::number(v.toDouble(), 'g', 17);
    return type + QLatin1Char(':') + v.toString();
}

// Gives one string per row with the cells joined by '|', so two cells become, for example,
// "QString:a|integer:1". Comparing these lists checks row order, values and types all at once.
QStringList rowsText(const RecordSet &rs)
{
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < rs.fieldCount(); ++c) cells << cellText(rs.value(r, c));
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// A program folder, a copy of the sample stand-in and the TDS test server over it; the
// program-wide ERP settings point at one or the other.
struct Rig {
    // Declared first because erpFolder is built inside its folder, and members are initialised in
    // declaration order.
    ProgramFolderFixture fx;
    // Must stay declared before server, which is constructed from it.
    QString erpFolder;
    TdsTestServer server;
    // The constructor cannot fail a test, so each test checks this with QVERIFY before using the
    // server.
    bool listening = false;

    Rig() : erpFolder(erpSample().copyInto(fx.folder() + QStringLiteral("/erp"))), server(erpFolder)
    {
        listening = server.listen();
        // The company code decides which company's tables are read: serverErrors sets "99" and
        // expects the table HAVLEN499.CHK.
        gCompanyCode = QStringLiteral("01");
    }
    // Closes the process-wide ERP connection so that the next test does not inherit a connection
    // to this rig's server.
    ~Rig() { CloseErpDb(); }
    void useStandIn()
    {
        // Closed before gErpServer changes, so the next open uses the new setting instead of
        // reusing the old connection.
        CloseErpDb();
        // The "sqlite:" prefix followed by a folder selects the SQLite road.
        gErpServer = QStringLiteral("sqlite:") + erpFolder;
        setLogin();
    }
    void useServer()
    {
        CloseErpDb();
        gErpServer = server.serverSetting();
        setLogin();
    }
    static void setLogin()
    {
        // Both roads get the same database, user and password, so the only difference between the
        // two runs is the server setting.
        gErpDatabase = QStringLiteral("ORVEK");
        gErpUser = QStringLiteral("sa");
        gErpPassword = QStringLiteral("demo");
    }
    // The road's result on the stand-in, then through the driver.
    template <class Road>
    auto both(Road road)
    {
        // The SQLite side runs first, so the server's request log holds only the second run's
        // traffic when queries() reads it.
        useStandIn();
        auto standIn = road();
        useServer();
        auto driver = road();
        // Callers unpack this as [standIn, driver].
        return std::make_pair(standIn, driver);
    }
    // The queries that reached the server, as batches or through procedures.
    QStringList queries() const
    {
        // Keeps a request when the text after its first ':' begins with SELECT. "SQL: SELECT …" is
        // kept. "BROWSER ORVEKSQL" has nothing after a colon, so it is dropped, as is any other
        // request without a SELECT.
        QStringList out;
        for (const QString &r : server.requests())
            if (r.section(QLatin1Char(':'), 1).trimmed().startsWith(QLatin1String("SELECT"))) out << r;
        return out;
    }
};

// A free port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Binds to any free loopback port, reads its number and closes it, so the returned port has no
    // listener. It returns 0 if binding fails.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Starts from the direct exchanges and gives getInfo and listGathwin a fixed "-1" answer; tryErp
// keeps its direct behaviour. With tried, every server setting passed to tryErp is also recorded.
SettingsExchanges erpOnlyExchanges(QStringList *tried = nullptr)
{
    SettingsExchanges ex = SettingsExchanges::direct();
    ex.getInfo = [](const QString &, const QString &, const QString &) { return QStringLiteral("-1"); };
    ex.listGathwin = [](const QString &, const QString &, const QString &) { return QStringLiteral("-1"); };
    if (tried) {
        // A copy of the direct tryErp is taken before the member is replaced, so the wrapper calls
        // the original and not itself.
        const auto direct = ex.tryErp;
        ex.tryErp = [tried, direct](const QString &s, const QString &d, const QString &u, const QString &p) {
            *tried << s;
            return direct(s, d, u, p);
        };
    }
    return ex;
}

} // namespace

// Each slot that has a matching _data slot runs once per data row, and each case builds its own
// Rig or server so that the rows do not affect one another.
class TestErpDriver : public QObject {
    Q_OBJECT
private slots:
    void recipientLists_data();
    void recipientLists();
    void mergedTexts_data();
    void mergedTexts();
    void companyList();
    void templateFieldNames_data();
    void templateFieldNames();
    void reportContactNames();
    void serverForms_data();
    void serverForms();
    void valuesReachTheServer_data();
    void valuesReachTheServer();
    void valueNoFormCarries();
    void serverErrors();
    void settingsErpTest_data();
    void settingsErpTest();
    void settingsSaveRefusesAnUncarriedValue();
    void greetings_data();
    void greetings();
    void keywordRuleBySendersNumber();
    void droppedResult_data();
    void droppedResult();
};

// --- The lists of the recipient windows -------------------------------------------------------

void TestErpDriver::recipientLists_data()
{
    // The balanceType column sets how the server declares the Bakiye column, while the SQLite side
    // stays as it is.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<TdsTestServer::ColumnType>("balanceType");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("longTexts");
    const auto money = TdsTestServer::ColumnType::Money;
    QTest::newRow("ChkMesaj") << "ChkMesaj" << money << 5 << false;
    QTest::newRow("GrupMesaj") << "GrupMesaj" << money << 4 << false;
    QTest::newRow("YetkiliMesaj") << "YetkiliMesaj" << money << 5 << false;
    // The balance as the ERP may declare its columns.
    QTest::newRow("BakiyeMesaj money") << "BakiyeMesaj" << money << 3 << false;
    QTest::newRow("BakiyeMesaj decimal(18,2)") << "BakiyeMesaj" << TdsTestServer::ColumnType::Decimal18_2 << 3 << false;
    QTest::newRow("BakiyeMesaj float") << "BakiyeMesaj" << TdsTestServer::ColumnType::Float << 3 << false;
    // Texts longer than one read of the driver, in VARCHAR and in NVARCHAR.
    QTest::newRow("ChkMesaj, long texts") << "ChkMesaj" << money << 5 << true;
}

// Every row, every value and its C++ type as the stand-in gives them: Turkish letters from
// VARCHAR (code page 1254 on the wire) and NVARCHAR, Nulls, dates from DATEADD, balances.
void TestErpDriver::recipientLists()
{
    QFETCH(QString, kind);
    QFETCH(TdsTestServer::ColumnType, balanceType);
    QFETCH(int, rows);
    QFETCH(bool, longTexts);
    Rig rig;
    QVERIFY(rig.listening);
    // Affects only the server's declared type, so the comparison below requires the driver to turn
    // money, decimal(18,2) and float alike into what the SQLite road gives.
    rig.server.setColumnType(QStringLiteral("Bakiye"), balanceType);
    if (longTexts) {
        ErpStandIn erp(rig.erpFolder);
        // Written into the shared folder before either run, so both roads see the long values. The
        // first is 8 characters × 120 = 960; the second is 7 × 99 + 1 = 694.
        erp.exec(QStringLiteral("HAVLEN401"),
                 QStringLiteral("UPDATE CHK SET Unvan2 = ?, Kod13 = ? WHERE HesapKodu = ?"),
                 {QStringLiteral("Şğüİıöç ").repeated(120),
                  QStringLiteral("ĞÜŞİÖÇ-").repeated(99) + QStringLiteral("x"), QStringLiteral("120.001")});
    }
    // rowsText runs inside the lambda, so each road's rows are turned into text while that road is
    // the active one.
    const auto [standIn, driver] = rig.both([&] { return rowsText(LoadErpRecordSet(kind)); });
    QCOMPARE(standIn.size(), rows);
    QCOMPARE(driver, standIn);
    // Read as a plain forward-only batch: no cursor, no prepared statement left behind.
    QCOMPARE(rig.queries(), QStringList{QStringLiteral("SQL: ") + GetErpQuery(kind)});
}

// The expected first text shows how a row is merged: the balance comes out as "1250,75", the dates
// as dd.MM.yyyy, and an empty YetkiliAdi2 adds nothing.
void TestErpDriver::mergedTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("first");
    QTest::newRow("names and balance")
        << "BakiyeMesaj"
        << "Sayın [##YetkiliAdi##] [##YetkiliSoyadi##], [##Unvan1##] bakiyesi [##Bakiye##] TL"
        << "Sayın Ayşe Yılmaz, Çağlar Gıda Ltd. Şti. bakiyesi 1250,75 TL";
    QTest::newRow("date and empty second name")
        << "YetkiliMesaj"
        << "[##YetkiliAdi##][##YetkiliAdi2##] [##DogumTarihi##] [##EvlilikTarihi##]"
        << "Ayşe 15.03.1980 20.06.2005";
}

void TestErpDriver::mergedTexts()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, first);
    Rig rig;
    QVERIFY(rig.listening);
    const auto [standIn, driver] = rig.both([&] {
        const RecordSet rs = LoadErpRecordSet(kind);
        // The template is compiled against the field list of each road's own record set, so field
        // names and positions must also agree between the roads.
        const MergeText merge = MergeText::compile(text, rs.fields());
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) out << merge.apply(rs.row(r));
        return out;
    });
    QCOMPARE(driver, standIn);
    // Checks more than equality between the roads: the first merged row must be exactly this text.
    QCOMPARE(driver.value(0), first);
}

// --- Company choice, template fields, report names ----------------------------------------------

void TestErpDriver::companyList()
{
    Rig rig;
    QVERIFY(rig.listening);
    const auto [standIn, driver] = rig.both([] {
        QVector<ErpCompany> companies;
        const CompanyStepResult r = LoadCompanyList(companies);
        QStringList out;
        for (const ErpCompany &c : companies) out << c.key + QLatin1Char('|') + c.name;
        // The ok flag is returned with the list, so the final comparison also requires both roads
        // to report the same success.
        return std::make_pair(r.ok, out);
    });
    QVERIFY(driver.first);
    QCOMPARE(driver.second, (QStringList{"SIR01|Merkez Ticaret", "SIR02|Şube Dağıtım"}));
    QCOMPARE(driver, standIn);
}

void TestErpDriver::templateFieldNames_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"BakiyeMesaj", "ChkMesaj", "GrupMesaj", "YetkiliMesaj", "DGunMesaj", "EvYilMesaj"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestErpDriver::templateFieldNames()
{
    QFETCH(QString, kind);
    Rig rig;
    QVERIFY(rig.listening);
    const auto [standIn, driver] = rig.both([&] { return TemplateFieldNames(kind); });
    // The names must be the kind's ERP column names, not only the same on both roads.
    QCOMPARE(driver, ErpColumnNames(kind));
    QCOMPARE(driver, standIn);
    // The connection stays usable after the unread rows were let go.
    QCOMPARE(LoadErpRecordSet(QStringLiteral("ChkMesaj")).rowCount(), 5);
}

void TestErpDriver::reportContactNames()
{
    Rig rig;
    QVERIFY(rig.listening);
    const auto [standIn, driver] = rig.both([] {
        // The connection is opened explicitly before ContactNames::load; droppedResult's read does
        // the same.
        OpenErpDb();
        const ContactNames names = ContactNames::load();
        // The first entry is the number of loaded contacts, so a road that loaded extra or fewer
        // rows fails even when the five lookups match.
        QStringList out{QString::number(names.size())};
        for (const char *number : {"5321234567", "5057654321", "5554445566", "5543334455", "5069999999"}) {
            const ContactNames::Names *n = names.find(QString::fromLatin1(number));
            // A number with no contact gives "-"; the last number looks for exactly that case.
            out << (n ? n->ad + QLatin1Char('|') + n->soyad : QStringLiteral("-"));
        }
        return out;
    });
    // The first names keep a trailing blank, so both roads must return that padding unchanged.
    QCOMPARE(driver, (QStringList{"5", "Ayşe |Yılmaz", "İsmail |Öztürk", "Çiğdem |Şen", "Irmak |Ilgaz", "-"}));
    QCOMPARE(driver, standIn);
}

// --- Connecting -------------------------------------------------------------------------------

void TestErpDriver::serverForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("address,port") << "address,port";
    QTest::newRow("name,port") << "name,port";
    QTest::newRow("address alone (port 1433)") << "address";
    QTest::newRow("IPv6 address,port") << "ipv6,port";
    QTest::newRow("IPv6 address alone (port 1433)") << "ipv6";
    QTest::newRow("name\\instance (SQL Server Browser)") << "instance";
}

// What an operator types as the server: each form reaches the server and reads a list.
void TestErpDriver::serverForms()
{
    QFETCH(QString, form);
    ProgramFolderFixture fx;
    const QString folder = erpSample().copyInto(fx.folder() + QStringLiteral("/erp"));
    TdsTestServer server(folder);
    QString setting;
    // In both comma forms the port is the server's actual one; only the host part differs between
    // an address and "localhost".
    if (form == QLatin1String("address,port") || form == QLatin1String("name,port")) {
        QVERIFY(server.listen());
        setting = (form == QLatin1String("name,port") ? QStringLiteral("localhost") : server.address()) +
                  QLatin1Char(',') + QString::number(server.port());
    } else if (form == QLatin1String("address")) {
        // SQL Server's port on a loopback address of the test's own.
        bool bound = false;
        for (int i = 0; i < 64 && !bound; ++i)
            bound = server.listen(QStringLiteral("127.0.%1.%2")
                                      .arg(QRandomGenerator::global()->bounded(1, 255))
                                      .arg(QRandomGenerator::global()->bounded(2, 255)),
                                  1433);
        QVERIFY2(bound, "no loopback address with a free port 1433");
        setting = server.address();
    } else if (form.startsWith(QLatin1String("ipv6"))) {
        const bool alone = form == QLatin1String("ipv6");
        // Port 0 lets the system choose any free port when the setting carries a port; the bare
        // "::1" form needs 1433.
        if (!server.listen(QStringLiteral("::1"), alone ? 1433 : 0))
            QSKIP("IPv6 loopback (or its port 1433) is not available here");
        setting = alone ? QStringLiteral("::1") : QStringLiteral("::1,") + QString::number(server.port());
    } else {
        // The server also answers instance lookups on UDP 1434; the setting names the instance
        // instead of a port.
        QVERIFY2(server.listenWithBrowser(QStringLiteral("ORVEKSQL")), "no loopback address with a free UDP 1434");
        setting = server.address() + QStringLiteral("\\ORVEKSQL");
    }
    gErpServer = setting;
    Rig::setLogin();
    gCompanyCode = QStringLiteral("01");
    QString error;
    // The connection test runs first and its error text becomes the failure message; then a real
    // open and read must return the five ChkMesaj rows.
    QVERIFY2(TryErpConnection(gErpServer, gErpDatabase, gErpUser, gErpPassword, &error), qPrintable(error));
    OpenErpDb();
    QCOMPARE(LoadErpRecordSet(QStringLiteral("ChkMesaj")).rowCount(), 5);
    CloseErpDb();
    // Proves the instance was resolved through a browser lookup and not by some fixed port.
    if (form == QLatin1String("instance")) QVERIFY(server.requests().contains(QStringLiteral("BROWSER ORVEKSQL")));
}

void TestErpDriver::valuesReachTheServer_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");
    // The rows use values with characters that have a meaning in ODBC connection strings, such as
    // braces, ';' and '=', plus non-ASCII letters, blanks at the ends and a ".dsn"/".DSN" ending;
    // each must arrive unchanged.
    QTest::newRow("brace") << "sa"
                           << "a}b"
                           << "ORVEK";
    QTest::newRow("brace at the ends") << "{sa}"
                                       << "}x{"
                                       << "ORVEK";
    QTest::newRow("semicolon and equals") << "sa;UID=x"
                                          << "p;PWD=q=r"
                                          << "ORVEK";
    QTest::newRow("Turkish letters and blanks") << "Şükrü Ağa"
                                                << " ğüşİıöç Ç "
                                                << "Örnek Veri Tabanı";
    QTest::newRow("brace and blank before semicolon") << "sa"
                                                      << "a} ;b"
                                                      << "ORVEK";
    QTest::newRow("a file DSN's ending") << "sa"
                                         << "gizli.dsn"
                                         << "ERP.DSN";
}

// The login's values arrive exactly as typed.
void TestErpDriver::valuesReachTheServer()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);
    ProgramFolderFixture fx;
    const QString folder = erpSample().copyInto(fx.folder() + QStringLiteral("/erp"));
    // A database name other than ORVEK gets its own copy of ORVEK.db under that name, so the
    // server has data to answer for it.
    if (database != QLatin1String("ORVEK"))
        QVERIFY(QFile::copy(folder + QStringLiteral("/ORVEK.db"), folder + QLatin1Char('/') + database + ".db"));
    // The server is given the exact expected login, so an altered value fails to log in as well as
    // failing the comparisons below.
    TdsTestServer server(folder, database, user, password);
    QVERIFY(server.listen());
    QString error;
    QVERIFY2(TryErpConnection(server.serverSetting(), database, user, password, &error), qPrintable(error));
    // Exactly one login is allowed: the connection test must not retry with other values.
    QCOMPARE(server.logins().size(), 1);
    const TdsTestServer::Login login = server.logins().first();
    QCOMPARE(login.user, user);
    QCOMPARE(login.password, password);
    QCOMPARE(login.database, database);
    QVERIFY(login.accepted);
}

// "};" ends a value in every form the driver reads: such a value never goes out cut short.
void TestErpDriver::valueNoFormCarries()
{
    Rig rig;
    QVERIFY(rig.listening);
    rig.useServer();
    // A '}' directly followed by ';' is the one form this test requires to be refused.
    gErpPassword = QStringLiteral("a};b");
    try {
        // Opening must throw an OrvekError whose description quotes "};"; returning normally fails
        // the test.
        OpenErpDb();
        QFAIL("a value the driver cannot carry was sent");
    } catch (const OrvekError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("\"};\"")), qPrintable(e.description()));
    }
    QVERIFY(!TryErpConnection(rig.server.serverSetting(), gErpDatabase, gErpUser, gErpPassword));
    // Zero connections shows the refusal happens before any connection attempt, both in OpenErpDb
    // and in TryErpConnection.
    QCOMPARE(rig.server.connections(), 0);
}

// The server's own words reach the caller.
void TestErpDriver::serverErrors()
{
    Rig rig;
    QVERIFY(rig.listening);
    rig.useServer();
    OpenErpDb();
    // The ERP is only read; a scrollable query would need a server cursor, never kept here.
    QSqlQuery write(ErpDb());
    write.setForwardOnly(true);
    // Queries by the schema-qualified name HAVLEN401.CHK, the form for company 01.
    QVERIFY(!write.exec(QStringLiteral("DELETE FROM HAVLEN401.CHK")));
    QVERIFY2(write.lastError().text().contains(QStringLiteral("The DELETE permission was denied")),
             qPrintable(write.lastError().text()));
    // Left scrollable, QSqlQuery's default, so the driver asks for a server cursor; the server
    // refuses, and its text naming sp_cursoropen must reach lastError.
    QSqlQuery scrollable(ErpDb());
    QVERIFY(!scrollable.exec(QStringLiteral("SELECT Kod FROM SIR")));
    QVERIFY2(scrollable.lastError().text().contains(QStringLiteral("'sp_cursoropen'")),
             qPrintable(scrollable.lastError().text()));

    // With company "99" the recipient query names HAVLEN499.CHK, which does not exist, so the
    // server's "Invalid object name" text must appear in the OrvekError.
    gCompanyCode = QStringLiteral("99");
    try {
        LoadErpRecordSet(QStringLiteral("ChkMesaj"));
        QFAIL("a missing company's tables gave rows");
    } catch (const OrvekError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("Invalid object name 'HAVLEN499.CHK'.")),
                 qPrintable(e.description()));
    }
    QString error;
    // A database name the server does not have; its "Cannot open database" text must come back
    // through the error out-parameter.
    QVERIFY(!TryErpConnection(rig.server.serverSetting(), QStringLiteral("YOK"), gErpUser, gErpPassword, &error));
    QVERIFY2(error.contains(QStringLiteral("Cannot open database \"YOK\"")), qPrintable(error));
}

// --- Settings window ---------------------------------------------------------------------------

void TestErpDriver::settingsErpTest_data()
{
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason");
    QTest::newRow("good login") << "good" << true << "";
    QTest::newRow("wrong password") << "password" << false << "Login failed for user 'sa'.";
    // An empty reason is contained in any text, so for this row only the failure itself is
    // checked.
    QTest::newRow("nothing listening") << "closed" << false << "";
}

// "Bağlantıyı sına" and the save's ERP step: the box, and the server's reason behind it.
void TestErpDriver::settingsErpTest()
{
    QFETCH(QString, case_);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    Rig rig;
    QVERIFY(rig.listening);
    // Either an address with a port where nothing listens, or the rig's server.
    const QString server = case_ == QLatin1String("closed") ? QStringLiteral("127.0.0.1,%1").arg(closedPort())
                                                            : rig.server.serverSetting();
    const QString password = case_ == QLatin1String("password") ? QStringLiteral("yanlış") : QStringLiteral("demo");
    // The box is checked separately from the reason, because the box's text is the same for every
    // failure.
    const SettingsBox box = TestErpConnection(server, QStringLiteral("ORVEK"), QStringLiteral("sa"), password);
    if (opens) {
        QCOMPARE(box, (SettingsBox{"Bağlantı kuruldu.", PromptIcon::Information, "Brenvik"}));
    } else {
        QCOMPARE(box, (SettingsBox{"Bağlantı kurulamadı. Lütfen sunucu bilgilerinizi kontrol ediniz.",
                                   PromptIcon::Critical, "Brenvik"}));
        QString error;
        // The connection is tried again with an error out-parameter to show the server's own
        // reason behind the box.
        QVERIFY(!TryErpConnection(server, QStringLiteral("ORVEK"), QStringLiteral("sa"), password, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // The save's test takes the same road: nothing is stored when it does not open.
    const QString storedBefore = GetParam(QStringLiteral("OrvekServer"));
    SettingsValues values;
    values.server = server;
    values.database = QStringLiteral("ORVEK");
    values.serverUser = QStringLiteral("sa");
    values.serverPassword = password;
    values.period = QStringLiteral("5");
    // erpOnlyExchanges replaces the getInfo and listGathwin answers, so the outcome below depends
    // on the ERP step.
    const SettingsSaveOutcome out = SaveSettings(values, LoadedAccount{}, erpOnlyExchanges());
    if (opens) {
        // The server setting is stored base64-encoded, and the global setting takes the new value
        // at the same time.
        QCOMPARE(GetParam(QStringLiteral("OrvekServer")), base64().Encode(server));
        QCOMPARE(gErpServer, server);
    } else {
        // A failed ERP test stops the save with its own box text, which is different from the
        // "Bağlantıyı sına" text above.
        QCOMPARE(out.end, SettingsSaveOutcome::End::Stopped);
        QCOMPARE(out.box->text, QStringLiteral("Orvek® veritabanı bağlantısı kurulamıyor.\r\nLütfen sunucu "
                                               "bilgilerinin doğruluğunu kontrol ediniz."));
        QCOMPARE(GetParam(QStringLiteral("OrvekServer")), storedBefore);
    }
}

void TestErpDriver::settingsSaveRefusesAnUncarriedValue()
{
    Rig rig;
    QVERIFY(rig.listening);
    // Both stored values are read first so the refused save can be shown to leave them unchanged.
    const QString storedBefore = GetParam(QStringLiteral("OrvekPassword"));
    const QString flagBefore = GetParam(QStringLiteral("flg_kovaset"));
    SettingsValues values;
    values.server = rig.server.serverSetting();
    values.database = QStringLiteral("ORVEK");
    values.serverUser = QStringLiteral("sa");
    // The same "};" form that valueNoFormCarries shows cannot be carried.
    values.serverPassword = QStringLiteral("x};y");
    values.period = QStringLiteral("5");
    QStringList tried;
    const SettingsSaveOutcome out = SaveSettings(values, LoadedAccount{}, erpOnlyExchanges(&tried));
    QCOMPARE(out.end, SettingsSaveOutcome::End::Stopped);
    QVERIFY(out.box);
    QCOMPARE(out.box->text, QStringLiteral("Sunucu bilgilerindeki \"Parola\" alanında \"}\" karakterinin hemen "
                                           "ardından \";\" geliyor. ERP veritabanı sürücüsü böyle bir değeri "
                                           "sunucuya iletemiyor.\r\nLütfen bu değeri değiştiriniz."));
    QCOMPARE(out.box->icon, PromptIcon::Critical);
    // The outcome moves focus to the password field on tab 0, so the operator lands on the value
    // that must change.
    QCOMPARE(out.focus, QStringLiteral("txtSrvParola"));
    QCOMPARE(out.tab, 0);
    // The refusal comes before tryErp is ever called, and the zero connection count below agrees
    // with that.
    QVERIFY(tried.isEmpty());
    QCOMPARE(GetParam(QStringLiteral("OrvekPassword")), storedBefore);
    QCOMPARE(GetParam(QStringLiteral("flg_kovaset")), flagBefore);
    QCOMPARE(rig.server.connections(), 0);
    // "Bağlantıyı sına" says the same.
    QCOMPARE(TestErpConnection(values.server, values.database, values.serverUser, values.serverPassword), *out.box);
}

// --- Kovaset --------------------------------------------------------------------------------------

void TestErpDriver::greetings_data()
{
    QTest::addColumn<TdsTestServer::Drop>("drop");
    QTest::addColumn<bool>("sent");
    // Each row pairs how the server cuts off results with whether the greeting must still go out.
    QTest::newRow("whole result") << TdsTestServer::Drop::Never << true;
    QTest::newRow("cut once: read again") << TdsTestServer::Drop::Once << true;
    QTest::newRow("cut every time: nothing sent") << TdsTestServer::Drop::Always << false;
}

// The day's birthdays through Kovaset's own query (Day, Month and Year of DATEADD): the same
// request to the gateway as on the stand-in; a result that cannot be read whole sends nothing.
void TestErpDriver::greetings()
{
    QFETCH(TdsTestServer::Drop, drop);
    QFETCH(bool, sent);
    Rig rig;
    QVERIFY(rig.listening);
    // Reset at the start and at the end, so process-wide lifecycle state from other tests neither
    // affects this test nor remains after it.
    Lifecycle::reset();
    FakeGateway gateway;
    PromptRecorder prompts;
    // Gateway login, the save flag and the fake gateway's address in the settings table, so the
    // engine's sends reach gateway.
    rig.fx.exec(QStringLiteral("UPDATE tbl_ayarlar SET kullanici_adi_i = 'demo', parola_i = 'gizli', "
                               "flg_kaydet_i = '1', flg_gw = '1', url_ambrel = ?"),
                {gateway.url()});
    // Company 01 with both birthday and anniversary greetings switched on, each with its own
    // template and sender.
    rig.fx.exec(QStringLiteral("INSERT INTO tbl_kovaset_ayar (sirket_kod, flg_dgun_mesaj, dgun_mesaj, dgun_gonderen, "
                               "flg_evyil_mesaj, evyil_mesaj, evyil_gonderen) VALUES ('01', '1', "
                               "'Nice yıllara [##Adi##] [##Soyadi##]', 'ORVEK', '1', 'Mutlu yıllar [##Adi##]', "
                               "'ORVEK')"));
    const auto setParam = [&](const char *name, const QString &value) {
        rig.fx.exec(QStringLiteral("UPDATE tbl_param SET deger = ? WHERE parametre = ?"),
                    {value, QString::fromLatin1(name)});
    };
    // A 09:00 to 18:00 window; the engine's clock in run is fixed at 10:00, which falls inside it.
    setParam("KovasetBasla", QStringLiteral("09:00:00"));
    setParam("KovasetBitir", QStringLiteral("18:00:00"));
    const base64 codec;
    // Stored base64-encoded, the same way SaveSettings stores OrvekServer in settingsErpTest.
    setParam("OrvekDatabase", codec.Encode(QStringLiteral("ORVEK")));
    setParam("OrvekUser", codec.Encode(QStringLiteral("sa")));
    setParam("OrvekPassword", codec.Encode(QStringLiteral("demo")));
    KovasetLog log;
    log.setFile(QDir(rig.fx.folder()).filePath(QStringLiteral("kovaset.log")));
    log.setEchoToStderr(false);
    // Ayşe Yılmaz's birthday, and the day of Çiğdem Şen's.
    const auto run = [&](const QString &server, const QDate &day) {
        setParam("OrvekServer", codec.Encode(server));
        // The three Kovaset tables are emptied before each run, so a run starts without the rows
        // an earlier run wrote.
        for (const char *table : {"tbl_kovaset", "tbl_kovaset_parca", "tbl_kovaset_deneme"})
            rig.fx.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Closed so the engine opens a new connection with the OrvekServer just stored, instead of
        // reusing the previous road's connection.
        CloseErpDb();
        gateway.clearRequests();
        // The engine gets a fixed clock at 10:00 on the given day, so the greeting tick's result
        // does not depend on the real date.
        KovasetEngine engine(log, [day] { return QDateTime(day, QTime(10, 0, 0)); });
        engine.onGreetingTick();
        return gateway.bodies();
    };
    const QStringList standIn = run(QStringLiteral("sqlite:") + rig.erpFolder, QDate(2026, 3, 15));
    // On the SQLite side, 15 March yields one request, and it carries Ayşe Yılmaz's number.
    QCOMPARE(standIn.size(), 1);
    QVERIFY(standIn.first().contains(QStringLiteral("5321234567")));
    // From here the server cuts a result after 1 row, once or every time depending on the data
    // row.
    rig.server.setDropAfterRows(1, drop);
    const QStringList driver = run(rig.server.serverSetting(), QDate(2026, 3, 15));
    if (sent) {
        QCOMPARE(driver, standIn);
        // A cut result must be read again in full: one drop for Once, none for Never, and the same
        // request bodies as on the SQLite side.
        QCOMPARE(rig.server.drops(), drop == TdsTestServer::Drop::Once ? 1 : 0);
        // Cutting is switched off again, and then 20 June must give the same bodies on both roads.
        rig.server.setDropAfterRows(0, TdsTestServer::Drop::Never);
        QCOMPARE(run(rig.server.serverSetting(), QDate(2026, 6, 20)),
                 run(QStringLiteral("sqlite:") + rig.erpFolder, QDate(2026, 6, 20)));
    } else {
        QVERIFY(driver.isEmpty());
        // Two drops mean two read attempts, both cut, and not one greeting went out.
        QCOMPARE(rig.server.drops(), 2);
    }
    Lifecycle::reset();
}

// A keyword rule that looks the sender's account up by number: the answer as on the stand-in.
void TestErpDriver::keywordRuleBySendersNumber()
{
    Rig rig;
    QVERIFY(rig.listening);
    // A keyword rule BAKIYE for company 01 that merges the BakiyeMesaj columns into its text and
    // has a fixed answer for a sender with no account.
    rig.fx.exec(QStringLiteral("INSERT INTO tbl_int_parametre VALUES ('BAKIYE','0','BakiyeMesaj','','Metin',"
                               "'Sayin[##YetkiliAdi##][##YetkiliSoyadi##], bakiyeniz:[##Bakiye##] TL','1',"
                               "'Kaydiniz bulunamadi','01')"));
    FakeGateway gateway;
    Gateway client;
    client.setUrl(gateway.url());
    const auto answers = [&] {
        gateway.clearRequests();
        InteractiveContext ctx;
        ctx.gateway = &client;
        ctx.gatewayKind = GatewayKind::Brenvik;
        ctx.userName = QStringLiteral("gwuser");
        ctx.password = QStringLiteral("gwpass");
        ctx.ckey = QStringLiteral("C1");
        // A fixed clock, so both roads build identical requests.
        ctx.now = [] { return QDateTime(QDate(2026, 12, 10), QTime(10, 20, 30)); };
        // Each ERP lookup goes through RunErpQueryReconnectOnce against whichever road is active
        // when answers runs.
        ctx.runErpQuery = [](const QString &sql) { return RunErpQueryReconnectOnce(sql); };
        // The first sender is written with "+90" and blanks, so it must be normalised before
        // lookup; the second number has no account.
        PrmMesajGonder(ctx, QStringLiteral("+90 532 123 45 67"), QStringLiteral("BAKIYE"), StoredMessage{});
        PrmMesajGonder(ctx, QStringLiteral("905559998877"), QStringLiteral("BAKIYE"), StoredMessage{});
        QStringList texts;
        // Only requests whose Action is "1" are kept, and only their Mesgbody, so the list holds
        // just the texts sent.
        for (const QString &body : gateway.bodies())
            if (FakeGateway::element(body, QStringLiteral("Action")) == QLatin1String("1"))
                texts << FakeGateway::element(body, QStringLiteral("Mesgbody"));
        return texts;
    };
    const auto [standIn, driver] = rig.both(answers);
    // The known number gets the merged balance text and the unknown one gets the rule's not-found
    // text, on both roads.
    QCOMPARE(driver, (QStringList{"Sayin Ayse Yilmaz, bakiyeniz: 1250,75 TL", "Kaydiniz bulunamadi"}));
    QCOMPARE(driver, standIn);
}

// --- A result cut off ------------------------------------------------------------------------------

void TestErpDriver::droppedResult_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<TdsTestServer::Drop>("drop");
    // Both roads are run under both kinds of cut-off, which gives four rows.
    for (const char *road : {"recipient list", "report contact names"}) {
        QTest::addRow("%s, cut once", road) << road << TdsTestServer::Drop::Once;
        QTest::addRow("%s, cut every time", road) << road << TdsTestServer::Drop::Always;
    }
}

// Cut once, a new connection reads the result whole; cut every time, the road fails cleanly
// and gives no part of it.
void TestErpDriver::droppedResult()
{
    QFETCH(QString, road);
    QFETCH(TdsTestServer::Drop, drop);
    Rig rig;
    QVERIFY(rig.listening);
    // Returns either the recipient rows as text or just the number of contacts loaded.
    const auto read = [&] {
        if (road == QLatin1String("recipient list")) return rowsText(LoadErpRecordSet(QStringLiteral("YetkiliMesaj")));
        OpenErpDb();
        return QStringList{QString::number(ContactNames::load().size())};
    };
    // The whole result is read on the SQLite side first, to compare against.
    rig.useStandIn();
    const QStringList whole = read();
    rig.useServer();
    // The connection is opened before cutting is switched on, so the cut hits the read below and
    // not the open.
    OpenErpDb();
    rig.server.setDropAfterRows(2, drop);
    if (drop == TdsTestServer::Drop::Once) {
        // A single cut must still yield the whole result, through exactly one drop and a second
        // connection: the first one plus one reconnect.
        QCOMPARE(read(), whole);
        QCOMPARE(rig.server.drops(), 1);
        QCOMPARE(rig.server.connections(), 2);
        return;
    }
    // A marker that stays in place only if read throws; a read that returns anything, even an
    // empty list, replaces it and fails the comparison.
    QStringList got{QStringLiteral("<nothing>")};
    try {
        got = read();
    } catch (const OrvekError &e) {
        QVERIFY(!e.description().isEmpty());
    }
    QCOMPARE(got, QStringList{QStringLiteral("<nothing>")});
    // Two drops: the first read and its one retry were both cut, and then the error came out.
    QCOMPARE(rig.server.drops(), 2);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestErpDriver)
#include "tst_erpdriver.moc"
