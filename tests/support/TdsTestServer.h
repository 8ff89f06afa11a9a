#pragma once

// A SQL Server on loopback for the tests of the real ERP driver stack (QODBC -> unixODBC ->
// FreeTDS): it speaks TDS 7.2 to 7.4 over TCP and answers from an ERP stand-in folder
// (tests/support/ErpStandIn.h), so a query gives over the wire the rows that the stand-in
// gives through SQLite, typed as the ERP's tables declare them on SQL Server.
//
// What it does as a server does:
//  - PRELOGIN without encryption (a client that requires it is refused);
//  - LOGIN7 with user, password and database checked and recorded: a wrong login gets
//    ERROR 18456 "Login failed for user '<user>'.", an unknown database ERROR 4060 too, and
//    the connection is closed; a good one gets the database and language changes, the
//    Turkish_CI_AS collation, LOGINACK and the packet size;
//  - SQL batches and the RPCs sp_executesql, sp_prepare, sp_execute, sp_prepexec and
//    sp_unprepare; sp_cursoropen of a statement without rows runs it directly ("Executing SQL
//    directly; no cursor."), as a server does; no cursor over a query is kept here, and any
//    other procedure gets ERROR 2812 (not found), by RPC or by name in a batch; SET statements
//    of the session options; an attention is answered with DONE (attention);
//  - a SELECT runs on the stand-in: COLMETADATA with VARCHAR(1000) (Turkish_CI_AS, code page
//    1254 on the wire), NVARCHAR(1000) (a longer value is refused as truncated), INT, DATETIME,
//    FLOAT and, for the balance, MONEY, DECIMAL(18,2) or FLOAT; ROW, or NBCROW for a row with
//    Nulls; DONE with the row count; a missing table gives ERROR 208 "Invalid object name
//    '<name>'.", a missing column 207, a syntax error 102;
//  - a statement that changes anything is refused with ERROR 229 (permission denied): the
//    ERP is read here, never written.
// A switch drops the connection in the middle of a result.
//
// Named instances: startBrowser() answers the SQL Server Browser's instance requests (UDP
// 1434 of the server's address) with the server's port, so "host\INSTANCE" finds it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TdsTestServer {
public:
    // Types a result column can have on the wire.
    enum class ColumnType { VarChar, NVarChar, Int, DateTime, Money, Decimal18_2, Float };

    // Serves the stand-in in `standInFolder` as the database `database`; the login it accepts
    // is `user` / `password` (ErpStandIn::configure's by default).
    explicit TdsTestServer(const QString &standInFolder, const QString &database = QStringLiteral("ORVEK"),
                           const QString &user = QStringLiteral("sa"),
                           const QString &password = QStringLiteral("demo"));
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer &) = delete;
    TdsTestServer &operator=(const TdsTestServer &) = delete;

    // Listens on `address` (an IPv4 or IPv6 literal) at `port` (0: a free one). False when
    // that address cannot be bound.
    bool listen(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 0);
    // Answers Browser requests for `instance` on UDP port 1434 of the listening address.
    // False when that port is taken there.
    bool startBrowser(const QString &instance);
    // Listens on a loopback address 127.0.0.x of its own, free at TCP and at UDP 1434, and
    // answers Browser requests for `instance` there. False when no such address was found.
    bool listenWithBrowser(const QString &instance);

    QString address() const;
    quint16 port() const;
    // The server setting an operator would type: "address,port".
    QString serverSetting() const;

    void setLogin(const QString &user, const QString &password);
    // The wire type of every result column of that name (an alias or a column), for the
    // columns the built-in ERP declarations do not fix (the balance is FLOAT unless set).
    void setColumnType(const QString &column, ColumnType type);

    // The connection is closed after `rows` rows of a result: on the next result only (once)
    // or on every result from now on (always); 0 rows of "never" ends the switch.
    enum class Drop { Never, Once, Always };
    void setDropAfterRows(int rows, Drop mode);

    struct Login {
        QString user;
        QString password;
        QString database;
        QString serverName;
        QString appName;
        quint32 tdsVersion = 0;
        quint32 packetSize = 0;
        bool accepted = false;
    };
    QList<Login> logins() const;
    // What each request asked, in order: "SQL: <text>", "RPC <procedure>: <statement>",
    // "ATTENTION"; browser requests as "BROWSER <instance>".
    QStringList requests() const;
    // Connections accepted so far.
    int connections() const;
    // Results cut by the drop switch so far.
    int drops() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// TDS 7 password obfuscation (each byte's nibbles swapped, then XOR 0xA5) and its inverse.
QByteArray TdsScramblePassword(const QByteArray &utf16le);
QByteArray TdsUnscramblePassword(const QByteArray &scrambled);
