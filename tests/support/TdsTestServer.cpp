/*
 * Speaks enough TDS over TCP for a client driver to log in and run read-only queries, answering
 * from SQLite through a connection that OpenErpConnection opens on the configured folder. listen
 * starts an accept thread that gives each socket a Connection on its own thread. Connection::run
 * takes the prelogin, then the login, then batches, RPCs and attentions. Each request writes
 * tokens through out() into packets, and flush() ends the message. All threads share one State
 * behind a shared_ptr; its mutex guards the logs, the column-type overrides and the drop switch a
 * test sets. startBrowser adds a UDP responder for instance lookups.
 */
#include "tests/support/TdsTestServer.h"

#include "core/Cp1254.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Packet types.
constexpr quint8 kSqlBatch = 0x01, kRpc = 0x03, kReply = 0x04, kAttention = 0x06, kLogin7 = 0x10, kPrelogin = 0x12;
// Tokens.
constexpr quint8 kColMetadata = 0x81, kRow = 0xD1, kNbcRow = 0xD2, kDone = 0xFD, kDoneProc = 0xFE, kDoneInProc = 0xFF,
                 kError = 0xAA, kInfo = 0xAB, kLoginAck = 0xAD, kEnvChange = 0xE3, kReturnStatus = 0x79,
                 kReturnValue = 0xAC;
// DONE status bits.
constexpr quint16 kDoneMore = 0x0001, kDoneError = 0x0002, kDoneCount = 0x0010, kDoneAttn = 0x0020;
// Wire types.
constexpr quint8 kIntN = 0x26, kBigVarChar = 0xA7, kNVarChar = 0xE7, kDateTimeN = 0x6F, kMoneyN = 0x6E,
                 kDecimalN = 0x6A, kFloatN = 0x6D;
// Turkish_CI_AS: LCID 0x041F, case, width and kana insensitive, sort id 0.
constexpr char kTurkishCollation[5] = {0x1F, 0x04, char(0xD0), 0x00, 0x00};
// Every character column declares this length. A text value longer than this fails its query with
// error 8152 instead of being sent.
constexpr int kDeclaredChars = 1000;
// Appears as the server name in every message token and in the browser reply.
constexpr const char *kServerName = "ORVEKTDS";

// ---- little helpers over byte arrays ------------------------------------------------------

void putU8(QByteArray &b, quint8 v) { b.append(char(v)); }
// These helpers write integers little-endian. The packet header and the prelogin reply are
// big-endian, so they are built byte by byte instead.
void putU16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void putU32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void putU64(QByteArray &b, quint64 v)
{
    for (int i = 0; i < 8; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
// Writes QString's UTF-16 units in host byte order, two bytes per unit, with no terminator.
void putUcs2(QByteArray &b, const QString &s) { b.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2); }
// B_VARCHAR: a byte of characters, then UCS-2.
void putBVarChar(QByteArray &b, const QString &s)
{
    // The count is in UTF-16 units, not bytes: "ab" gives the byte 02 followed by four bytes of
    // text.
    putU8(b, quint8(s.size()));
    putUcs2(b, s);
}
// US_VARCHAR: two bytes of characters, then UCS-2.
void putUsVarChar(QByteArray &b, const QString &s)
{
    putU16(b, quint16(s.size()));
    putUcs2(b, s);
}

// Walks a borrowed byte array from a start offset and reads little-endian integers. Every read
// checks the remaining length first and throws OrvekError("malformed request") when it runs short.
// run() then ends the connection, or rpc() turns the throw into a refusal.
class Reader {
public:
    explicit Reader(const QByteArray &data, int at = 0) : m_data(data), m_at(at) {}
    // Negative counts are treated as unavailable, so a length read from the wire cannot move the
    // cursor backwards.
    bool has(int n) const { return n >= 0 && m_at + n <= m_data.size(); }
    int at() const { return m_at; }
    bool atEnd() const { return m_at >= m_data.size(); }
    quint8 u8()
    {
        need(1);
        return quint8(m_data[m_at++]);
    }
    quint16 u16()
    {
        need(2);
        const quint16 v = quint16(quint8(m_data[m_at]) | (quint8(m_data[m_at + 1]) << 8));
        m_at += 2;
        return v;
    }
    quint32 u32()
    {
        need(4);
        quint32 v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | quint8(m_data[m_at + i]);
        m_at += 4;
        return v;
    }
    quint64 u64()
    {
        // The low word comes first: the bytes 01 00 00 00 02 00 00 00 read as 0x0000000200000001.
        const quint64 lo = u32();
        return lo | (quint64(u32()) << 32);
    }
    QByteArray bytes(int n)
    {
        need(n);
        const QByteArray b = m_data.mid(m_at, n);
        m_at += n;
        return b;
    }
    QString ucs2(int chars)
    {
        const QByteArray b = bytes(chars * 2);
        return QString(reinterpret_cast<const QChar *>(b.constData()), chars);
    }
    QString bVarChar() { return ucs2(u8()); }
    void skip(int n)
    {
        need(n);
        m_at += n;
    }

private:
    void need(int n) const
    {
        if (!has(n)) throw OrvekError(QStringLiteral("malformed request"));
    }
    // Held by reference, so the array passed in must outlive the Reader.
    const QByteArray &m_data;
    int m_at;
};

// ---- the tokens --------------------------------------------------------------------------

QByteArray messageToken(quint8 token, quint32 number, quint8 state, quint8 severity, const QString &text)
{
    // Builds the body of an ERROR or INFO token: number, state, severity, message text, server
    // name, an empty procedure name and line number 1. The token's two-byte length covers the body
    // only.
    QByteArray body;
    putU32(body, number);
    putU8(body, state);
    putU8(body, severity);
    putUsVarChar(body, text);
    putBVarChar(body, QString::fromLatin1(kServerName));
    putBVarChar(body, QString());
    putU32(body, 1);
    QByteArray t;
    putU8(t, token);
    putU16(t, quint16(body.size()));
    return t + body;
}

// DONE, DONEPROC and DONEINPROC share this layout: status bits, a command number and an eight-byte
// row count.
QByteArray doneToken(quint8 token, quint16 status, quint16 command, quint64 rows)
{
    // Inside a procedure more tokens always follow (the return status, DONEPROC).
    if (token == kDoneInProc) status |= kDoneMore;
    QByteArray t;
    putU8(t, token);
    putU16(t, status);
    putU16(t, command);
    putU64(t, rows);
    return t;
}

// Builds an ENVCHANGE with the new and old values as B_VARCHAR. login() uses it for the database,
// the language and the packet size.
QByteArray envChange(quint8 type, const QString &now, const QString &before)
{
    QByteArray body;
    putU8(body, type);
    putBVarChar(body, now);
    putBVarChar(body, before);
    QByteArray t;
    putU8(t, kEnvChange);
    putU16(t, quint16(body.size()));
    return t + body;
}

// Builds an ENVCHANGE that carries a collation: a type byte, the five-byte new value, and an empty
// old value.
QByteArray collationChange()
{
    QByteArray body;
    putU8(body, 7);
    putU8(body, 5);
    body.append(kTurkishCollation, 5);
    putU8(body, 0);
    QByteArray t;
    putU8(t, kEnvChange);
    putU16(t, quint16(body.size()));
    return t + body;
}

// SQL Server's words for what SQLite says of a statement.
struct ServerError {
    quint32 number;
    quint8 severity;
    QString text;
};

// Maps the SQLite message to an error number, severity and text. For example, "no such table:
// tbl_x" gives 208 "Invalid object name 'tbl_x'.". An unrecognised message falls through to 8180
// with the SQLite text appended.
ServerError serverErrorFor(const QString &sqlite)
{
    static const QLatin1String noTable("no such table: "), noColumn("no such column: "), near("near \"");
    if (sqlite.startsWith(noTable))
        return {208, 16, QStringLiteral("Invalid object name '%1'.").arg(sqlite.mid(noTable.size()))};
    if (sqlite.startsWith(noColumn)) {
        QString column = sqlite.mid(noColumn.size());
        // Only the part after the last dot is kept, so "no such column: a.kod" names 'kod'. With
        // no dot, lastIndexOf gives -1 and the whole name stays.
        column = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
        return {207, 16, QStringLiteral("Invalid column name '%1'.").arg(column)};
    }
    if (sqlite.startsWith(near)) {
        // The quoted token ends at the next double quote, so 'near "FORM": syntax error' reports
        // 'FORM'.
        const int end = sqlite.indexOf(QLatin1Char('"'), near.size());
        return {102, 15, QStringLiteral("Incorrect syntax near '%1'.").arg(sqlite.mid(near.size(), end - near.size()))};
    }
    if (sqlite.contains(QLatin1String("syntax error")))
        return {102, 15, QStringLiteral("Incorrect syntax near the end of the statement.")};
    return {8180, 16, QStringLiteral("Statement(s) could not be prepared. ") + sqlite};
}

struct RpcParam {
    QString name;
    quint8 status = 0;
    QVariant value; // QString, qint64 or null
};

} // namespace

// ---- shared state ------------------------------------------------------------------------

struct TdsTestServer::State {
    QString folder, database, user, password;
    // The test-facing setters and getters hold this lock, and so do connection threads when they
    // touch the override table, the drop switch, the logs, the counters and the thread and socket
    // lists.
    mutable std::mutex mu;
    QHash<QString, ColumnType> types; // by lower-case column name
    // Used together with dropMode: the number of rows a result carries before the connection is
    // cut.
    int dropRows = 0;
    Drop dropMode = Drop::Never;
    QList<Login> logins;
    QStringList requests;
    int connections = 0;
    int drops = 0;
    QString instance;

    // Sockets of the TCP listener and the UDP browser. Each is -1 until opened and is closed only
    // by the destructor.
    int listenFd = -1;
    int udpFd = -1;
    QString address;
    quint16 port = 0;
    // The accept and browser loops poll this every 50 ms and end once it is set.
    std::atomic<bool> stopping{false};
    std::thread acceptThread, browserThread;
    // One thread and one accepted socket per connection, appended together by the accept thread
    // under mu.
    std::vector<std::thread> threads;
    std::vector<int> fds;

    void record(const QString &request)
    {
        std::lock_guard<std::mutex> lock(mu);
        requests << request;
    }
    // Whether a result ends after `rows` rows (the switch used up when it was "once").
    int takeDrop()
    {
        std::lock_guard<std::mutex> lock(mu);
        if (dropMode == Drop::Never) return -1;
        const int rows = dropRows;
        if (dropMode == Drop::Once) dropMode = Drop::Never;
        ++drops;
        return rows;
    }
};

namespace {

using ColumnType = TdsTestServer::ColumnType;

// The ERP's declaration of a result column: what the built-in tables say of it.
ColumnType declaredType(const QString &name, const char *decltype_, int firstValueType,
                        const QHash<QString, ColumnType> &overrides)
{
    // Column names are matched case-insensitively by lower-casing them, and a test's override
    // always wins.
    const QString key = name.toLower();
    const auto it = overrides.constFind(key);
    if (it != overrides.constEnd()) return it.value();
    // A column with a declared type comes straight from a table. Types starting with INT (INTEGER
    // too) become Int; REAL, FLOAT and DOUBLE become Float. Any other type, such as TEXT, becomes
    // VarChar, or NVarChar for the four wide names.
    if (decltype_) {
        const QByteArray d = QByteArray(decltype_).toUpper();
        if (d.startsWith("INT")) return ColumnType::Int;
        if (d == "REAL" || d == "FLOAT" || d == "DOUBLE") return ColumnType::Float;
        static const QStringList wide = {"unvan1", "unvan2", "aciklama", "grupkodack"};
        return wide.contains(key) ? ColumnType::NVarChar : ColumnType::VarChar;
    }
    // Without a declared type the column is an expression or alias. It is typed first by its name,
    // then by the first row's SQLite type; with no first row that type is NULL and the column
    // becomes VarChar.
    static const QStringList dates = {"dogumtarihi", "evliliktarihi", "dogumtar", "evltarih"};
    static const QStringList parts = {"dggun", "dgay", "dgyil", "evgun", "evay", "evyil"};
    if (dates.contains(key)) return ColumnType::DateTime;
    if (parts.contains(key)) return ColumnType::Int;
    if (key == QLatin1String("bakiye")) return ColumnType::Float;
    if (firstValueType == SQLITE_INTEGER) return ColumnType::Int;
    if (firstValueType == SQLITE_FLOAT) return ColumnType::Float;
    return ColumnType::VarChar;
}

// Writes the TYPE_INFO for one column. Character types carry a byte length and the collation;
// fixed-size types carry just their length.
void putTypeInfo(QByteArray &b, ColumnType t)
{
    switch (t) {
    case ColumnType::VarChar:
        putU8(b, kBigVarChar);
        putU16(b, kDeclaredChars);
        b.append(kTurkishCollation, 5);
        break;
    case ColumnType::NVarChar:
        putU8(b, kNVarChar);
        // NVARCHAR's length is in bytes, two per character: 2000 for 1000 characters.
        putU16(b, kDeclaredChars * 2);
        b.append(kTurkishCollation, 5);
        break;
    case ColumnType::Int:
        putU8(b, kIntN);
        putU8(b, 4);
        break;
    case ColumnType::DateTime:
        putU8(b, kDateTimeN);
        putU8(b, 8);
        break;
    case ColumnType::Money:
        putU8(b, kMoneyN);
        putU8(b, 8);
        break;
    case ColumnType::Decimal18_2:
        putU8(b, kDecimalN);
        // Length 9, precision 18 and scale 2, matching the nine bytes query() writes per value.
        putU8(b, 9);
        putU8(b, 18);
        putU8(b, 2);
        break;
    case ColumnType::Float:
        putU8(b, kFloatN);
        putU8(b, 8);
        break;
    }
}

// A date-and-time text of the stand-in ("yyyy-MM-dd[ HH:mm:ss]") as DATETIME: days since
// 1900-01-01 and 1/300 seconds since midnight; false when it is no such text.
bool dateTimeOnWire(const unsigned char *s, int len, qint32 &days, quint32 &ticks)
{
    // Fails on a null pointer or on fewer than ten bytes. The dashes must sit at offsets 4 and 7.
    if (!s || len < 10 || s[4] != '-' || s[7] != '-') return false;
    const auto num = [s](int at, int n) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            // A non-digit makes num return -1. QDate rejects that as invalid, or the time check
            // below catches it.
            if (s[i] < '0' || s[i] > '9') return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    if (!d.isValid()) return false;
    int secs = 0;
    // Shorter text is a date alone and is sent as midnight.
    if (len >= 19) {
        const int h = num(11, 2), m = num(14, 2), sec = num(17, 2);
        if (h < 0 || m < 0 || sec < 0) return false;
        secs = h * 3600 + m * 60 + sec;
    }
    // Days are counted from the base and are negative before it; ticks are 1/300 s. One day and
    // one second past the base gives days 1 and ticks 300.
    days = qint32(QDate(1900, 1, 1).daysTo(d));
    ticks = quint32(secs) * 300;
    return true;
}

// Serves one accepted socket on its own thread. It reads requests, answers through the m_out
// buffer, and keeps its own SQLite connection, prepared statements and packet numbering; only
// State is shared with other threads.
class Connection {
public:
    Connection(int fd, TdsTestServer::State &state, int spid) : m_fd(fd), m_state(state), m_spid(spid) {}
    void run();

private:
    // Reads one message (its packets up to end of message); false when the peer left.
    bool readMessage(quint8 &type, QByteArray &payload);
    bool sendAll(const char *data, size_t n);
    // Sends `payload` as a reply in packets; `last` marks the end of the message.
    bool sendPackets(const QByteArray &payload, bool last);
    // The reply being written: full packets leave as it grows.
    void out(const QByteArray &bytes);
    bool flush(bool endOfMessage);

    bool prelogin(const QByteArray &payload);
    bool login(const QByteArray &payload);
    void batch(const QByteArray &payload);
    void rpc(const QByteArray &payload);
    static int skipAllHeaders(const QByteArray &payload);
    RpcParam readParam(Reader &r);

    // Runs one statement; tokens into the reply. `inProc`: inside an RPC (DONEINPROC).
    // False when the connection was dropped.
    bool statement(const QString &sql, const QList<RpcParam> &binds, bool inProc, bool &failed);
    bool query(const QString &sql, const QList<RpcParam> &binds, bool inProc, bool &failed);
    void error(const ServerError &e, quint16 doneToken, quint16 command);
    void errorToken(const ServerError &e);
    bool openStandIn();
    void closeStandIn();

    int m_fd;
    TdsTestServer::State &m_state;
    // Session id written into every reply packet header. The accept thread assigns it, counting up
    // from 51.
    int m_spid;
    // Packet number in the header. It starts at 1, goes up by one per packet and wraps within its
    // byte.
    quint8 m_packetId = 1;
    // Replaced by the login's requested size when that size lies within 512..32767.
    int m_packetSize = 4096;
    QByteArray m_out;
    QString m_connection;
    // Raw handle read from the Qt connection named m_connection. That connection owns it, so this
    // class only clears it and never closes it.
    sqlite3 *m_db = nullptr;
    // Statement text by handle. sp_prepare and sp_prepexec fill it and sp_unprepare empties it;
    // handles come from m_nextHandle, so each one is new on this connection.
    std::map<qint32, QString> m_prepared;
    qint32 m_nextHandle = 1;
    // Set once a send fails or a drop cuts a result. run() then stops reading and nothing more is
    // sent.
    bool m_dropped = false;
};

bool Connection::sendAll(const char *data, size_t n)
{
    while (n > 0) {
        // MSG_NOSIGNAL keeps a departed peer from raising SIGPIPE. A short write loops until all
        // bytes have left, and any error or zero return fails.
        const ssize_t w = ::send(m_fd, data, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        data += w;
        n -= size_t(w);
    }
    return true;
}

bool Connection::sendPackets(const QByteArray &payload, bool last)
{
    // Each packet carries an 8-byte header and up to m_packetSize - 8 payload bytes. At size 4096,
    // 10000 bytes go out as 4088, 4088 and 1824.
    const int room = m_packetSize - 8;
    int at = 0;
    QByteArray packet;
    // The do-while means an empty payload still goes out as one header-only packet, so flush() can
    // end a message even with nothing left in m_out.
    do {
        const int n = qMin(room, int(payload.size()) - at);
        // Only the final packet of a message gets status 0x01, and only when last is true.
        const bool eom = last && at + n >= payload.size();
        packet.resize(8);
        packet[0] = char(kReply);
        packet[1] = char(eom ? 0x01 : 0x00);
        // The header length counts the header itself and is big-endian, as is the session id.
        packet[2] = char(((n + 8) >> 8) & 0xFF);
        packet[3] = char((n + 8) & 0xFF);
        packet[4] = char((m_spid >> 8) & 0xFF);
        packet[5] = char(m_spid & 0xFF);
        packet[6] = char(m_packetId++);
        packet[7] = 0;
        packet.append(payload.constData() + at, n);
        if (!sendAll(packet.constData(), size_t(packet.size()))) return false;
        at += n;
    } while (at < payload.size());
    return true;
}

void Connection::out(const QByteArray &bytes)
{
    m_out.append(bytes);
    const int room = m_packetSize - 8;
    // Sends only once more than eight packets' worth has piled up, and always keeps at least one
    // byte. At room 4088, a 40880-byte buffer sends (40879 / 4088) * 4088 = 36792 bytes and keeps
    // 4088.
    if (m_out.size() > room * 8) {
        // Keep a part of a packet back: the last packet of the message carries its end.
        const int whole = (int(m_out.size()) - 1) / room * room;
        // A failed send is remembered in m_dropped, and the bytes are removed from m_out either
        // way.
        if (!sendPackets(m_out.left(whole), false)) m_dropped = true;
        m_out.remove(0, whole);
    }
}

bool Connection::flush(bool endOfMessage)
{
    // Once dropped, nothing more is sent. The buffer is cleared in either case so the next request
    // starts empty.
    const bool ok = !m_dropped && sendPackets(m_out, endOfMessage);
    m_out.clear();
    return ok;
}

// Appends packet bodies until one has the end-of-message bit. The type is taken from each header,
// so the last packet's type is the one that stands.
bool Connection::readMessage(quint8 &type, QByteArray &payload)
{
    payload.clear();
    for (;;) {
        char header[8];
        size_t got = 0;
        while (got < 8) {
            const ssize_t r = ::recv(m_fd, header + got, 8 - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        const int length = (quint8(header[2]) << 8) | quint8(header[3]);
        // A length below the header size is treated like a departed peer.
        if (length < 8) return false;
        type = quint8(header[0]);
        QByteArray body(length - 8, Qt::Uninitialized);
        got = 0;
        while (got < size_t(body.size())) {
            const ssize_t r = ::recv(m_fd, body.data() + got, size_t(body.size()) - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        payload.append(body);
        if (quint8(header[1]) & 0x01) return true;
    }
}

// Returns false when the client demands encryption or when sending fails; run() then ends the
// connection without reading a login.
bool Connection::prelogin(const QByteArray &payload)
{
    // Options: token, offset, length (big-endian) up to 0xFF. A client that requires
    // encryption (ENCRYPT_REQ) cannot go on with a server that has none.
    quint8 encryption = 0;
    // Walks five-byte option entries up to the 0xFF terminator. It keeps the encryption option's
    // byte when that option's offset lies inside the payload.
    for (int at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5) {
        const quint8 token = quint8(payload[at]);
        const int offset = (quint8(payload[at + 1]) << 8) | quint8(payload[at + 2]);
        if (token == 0x01 && offset < payload.size()) encryption = quint8(payload[offset]);
    }
    QByteArray options, data;
    const auto option = [&](quint8 token, const QByteArray &value) {
        options.append(char(token));
        // Data begins after five entries of five bytes plus the terminator, so the first value's
        // offset is 26 and each later offset adds the sizes of the values before it.
        const int offset = 5 * 5 + 1 + int(data.size());
        options.append(char(offset >> 8));
        options.append(char(offset & 0xFF));
        options.append(char(value.size() >> 8));
        options.append(char(value.size() & 0xFF));
        data.append(value);
    };
    option(0x00, QByteArray("\x0F\x00\x07\xD0\x00\x00", 6)); // version 15.0.2000
    option(0x01, QByteArray(1, char(0x02)));                 // encryption not supported
    option(0x02, QByteArray(1, char(0x00)));                 // instance: accepted
    option(0x03, QByteArray());                              // thread id
    option(0x04, QByteArray(1, char(0x00)));                 // MARS off
    options.append(char(0xFF));
    if (!sendPackets(options + data, true)) return false;
    // The reply goes out even to a client that is about to be refused, so the client learns why
    // the connection ends.
    return encryption != 0x03;
}

// Parses LOGIN7 and records the attempt in State.logins. It then either writes the refusal and
// returns false, or opens the SQLite connection and sends the environment changes, LOGINACK and
// DONE.
bool Connection::login(const QByteArray &payload)
{
    Reader r(payload);
    TdsTestServer::Login l;
    // Reads an offset and a character count at position at, then returns that many UTF-16 units'
    // worth of bytes, read from that offset in the payload.
    const auto field = [&](int at) {
        Reader f(payload, at);
        const int offset = f.u16(), chars = f.u16();
        return Reader(payload, offset).bytes(chars * 2);
    };
    // Skips four bytes and reads the version and packet size, then skips twelve more bytes and the
    // first option-flag byte.
    r.skip(4);
    l.tdsVersion = r.u32();
    l.packetSize = r.u32();
    r.skip(12);
    r.u8();
    const quint8 optionFlags2 = r.u8();
    const auto text = [](const QByteArray &b) {
        return QString(reinterpret_cast<const QChar *>(b.constData()), b.size() / 2);
    };
    l.user = text(field(40));
    l.password = text(TdsUnscramblePassword(field(44)));
    l.appName = text(field(48));
    l.serverName = text(field(52));
    l.database = text(field(68));

    QString refusal;
    // An unsupported version gets no reply and is not logged in State.logins.
    if (l.tdsVersion < 0x72000000u || l.tdsVersion > 0x74000004u) return false; // only TDS 7.2 to 7.4 are spoken here
    bool unknownDatabase = false;
    // The first failing check wins: integrated authentication, then user name and password, then a
    // named database that differs, ignoring case, from the configured one. An empty database name
    // is accepted.
    if (optionFlags2 & 0x80)
        refusal = QStringLiteral("Login failed. The login is from an untrusted domain and cannot be used with "
                                 "Integrated authentication.");
    else if (l.user != m_state.user || l.password != m_state.password)
        refusal = QStringLiteral("Login failed for user '%1'.").arg(l.user);
    else if (!l.database.isEmpty() && l.database.compare(m_state.database, Qt::CaseInsensitive) != 0) {
        unknownDatabase = true;
        refusal = QStringLiteral("Login failed for user '%1'.").arg(l.user);
    }
    l.accepted = refusal.isEmpty();
    {
        std::lock_guard<std::mutex> lock(m_state.mu);
        m_state.logins << l;
    }
    if (!l.accepted) {
        // An unknown database gets error 4060 ahead of the general 18456 login failure.
        if (unknownDatabase)
            out(messageToken(kError, 4060, 1, 11,
                             QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                                 .arg(l.database)));
        out(messageToken(kError, 18456, 1, 14, refusal));
        out(doneToken(kDone, kDoneError, 0, 0));
        flush(true);
        return false;
    }
    // Any other requested size keeps 4096. The ENVCHANGE below reports whichever size is in use.
    if (l.packetSize >= 512 && l.packetSize <= 32767) m_packetSize = int(l.packetSize);
    if (!openStandIn()) {
        out(messageToken(kError, 4060, 1, 11, QStringLiteral("Cannot open database \"%1\".").arg(m_state.database)));
        out(doneToken(kDone, kDoneError, 0, 0));
        flush(true);
        return false;
    }
    // The database change from master, the collation and the language are all announced before
    // LOGINACK.
    out(envChange(1, m_state.database, QStringLiteral("master")));
    out(messageToken(kInfo, 5701, 2, 0, QStringLiteral("Changed database context to '%1'.").arg(m_state.database)));
    out(collationChange());
    out(envChange(2, QStringLiteral("us_english"), QString()));
    out(messageToken(kInfo, 5703, 1, 0, QStringLiteral("Changed language setting to us_english.")));
    QByteArray ack;
    putU8(ack, 1); // T-SQL
    // The acknowledged version is the client's own, capped at the highest one accepted above, and
    // is written most significant byte first.
    const quint32 version = qMin(l.tdsVersion, 0x74000004u);
    for (int i = 3; i >= 0; --i) putU8(ack, quint8((version >> (8 * i)) & 0xFF));
    putBVarChar(ack, QStringLiteral("Microsoft SQL Server"));
    ack.append("\x0F\x00\x07\xD0", 4);
    QByteArray token;
    putU8(token, kLoginAck);
    putU16(token, quint16(ack.size()));
    out(token + ack);
    out(envChange(4, QString::number(m_packetSize), QString::number(m_packetSize)));
    out(doneToken(kDone, 0, 0, 0));
    return flush(true);
}

// Opens the SQLite database through OpenErpConnection under a name built from this State's address
// and the session id. Connections of one server, and of servers alive together, therefore get
// distinct Qt connection names.
bool Connection::openStandIn()
{
    m_connection = QStringLiteral("tds-standin-%1-%2").arg(quintptr(&m_state)).arg(m_spid);
    try {
        OpenErpConnection(m_connection, QStringLiteral("sqlite:") + m_state.folder, m_state.database, QString(),
                          QString());
    } catch (const OrvekError &) {
        return false;
    }
    const QVariant handle = QSqlDatabase::database(m_connection, false).driver()->handle();
    // The QSQLITE driver's handle is a QVariant holding a sqlite3*, which is dereferenced here.
    m_db = *static_cast<sqlite3 *const *>(handle.data());
    return m_db != nullptr;
}

void Connection::closeStandIn()
{
    m_db = nullptr;
    // The name is empty when the login was refused before openStandIn ran.
    if (m_connection.isEmpty()) return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

// Returns the offset just past ALL_HEADERS. The total must be at least its own four bytes and no
// more than the payload, or OrvekError is thrown.
int Connection::skipAllHeaders(const QByteArray &payload)
{
    // TDS 7.2 and later begin every batch and RPC with ALL_HEADERS (its total length first).
    Reader r(payload);
    const quint32 total = r.u32();
    if (total < 4 || int(total) > payload.size()) throw OrvekError(QStringLiteral("malformed headers"));
    return int(total);
}

void Connection::errorToken(const ServerError &e) { out(messageToken(kError, e.number, 1, e.severity, e.text)); }

// An error always ends the statement with a DONE-type token flagged as an error and a zero row
// count.
void Connection::error(const ServerError &e, quint16 token, quint16 command)
{
    errorToken(e);
    out(doneToken(quint8(token), kDoneError, command, 0));
}

// Picks the statement kind from its first whitespace-separated word. SET options are acknowledged
// or refused, words starting with SELECT are queried, writes get a permission error, and anything
// else is reported as an unknown stored procedure. failed marks a refusal; only a drop inside
// query() returns false.
bool Connection::statement(const QString &sql, const QList<RpcParam> &binds, bool inProc, bool &failed)
{
    failed = false;
    const QString text = sql.trimmed();
    const QString verb = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    const quint8 done = inProc ? kDoneInProc : kDone;
    if (verb == QLatin1String("SET")) {
        // Session options the drivers set; any other is refused as the server refuses it.
        static const QStringList options = {"DATEFORMAT",
                                            "TEXTSIZE",
                                            "ANSI_NULLS",
                                            "ANSI_PADDING",
                                            "ANSI_WARNINGS",
                                            "ANSI_NULL_DFLT_ON",
                                            "QUOTED_IDENTIFIER",
                                            "CONCAT_NULL_YIELDS_NULL",
                                            "ARITHABORT",
                                            "NOCOUNT",
                                            "LANGUAGE",
                                            "IMPLICIT_TRANSACTIONS",
                                            "CURSOR_CLOSE_ON_COMMIT",
                                            "LOCK_TIMEOUT",
                                            "DATEFIRST",
                                            "TRANSACTION"};
        // The option is the second word, so "SET NOCOUNT ON" passes and "SET XACT_ABORT ON" gets
        // error 195.
        const QString option = text.section(QRegularExpression(QStringLiteral("\\s+")), 1, 1).toUpper();
        if (!options.contains(option)) {
            error({195, 15, QStringLiteral("'%1' is not a recognized SET option.").arg(option)}, done, 0xBE);
            failed = true;
            return true;
        }
        out(doneToken(done, 0, 0xBE, 0));
        return true;
    }
    if (verb.startsWith(QLatin1String("SELECT"))) return query(text, binds, inProc, failed);
    // Every path below this line is a refusal.
    failed = true;
    static const QStringList writes = {"INSERT", "UPDATE",   "DELETE", "MERGE",  "CREATE", "ALTER",
                                       "DROP",   "TRUNCATE", "GRANT",  "REVOKE", "DENY"};
    if (writes.contains(verb)) {
        // The ERP's login reads: every change is refused.
        error({229, 14,
               QStringLiteral("The %1 permission was denied on the database '%2', schema 'dbo'.")
                   .arg(verb, m_state.database)},
              done, 0);
        return true;
    }
    // A procedure called by name (with or without EXEC): none is kept here.
    QString name = verb;
    // For EXEC the procedure name is the second word; otherwise it is the first word. Either way
    // its case is kept as written.
    if (verb == QLatin1String("EXEC") || verb == QLatin1String("EXECUTE"))
        name = text.section(QRegularExpression(QStringLiteral("\\s+")), 1, 1);
    else
        name = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    error({2812, 16, QStringLiteral("Could not find stored procedure '%1'.").arg(name)}, done, 0);
    return true;
}

// Prepares the text in SQLite and binds RPC parameters by name. It steps once so the first row can
// inform the column types, then writes COLMETADATA, one ROW or NBCROW per row, and a counting
// DONE. Errors at prepare, step or value conversion end the result with an error token. Returns
// false only when the connection was cut.
bool Connection::query(const QString &sql, const QList<RpcParam> &binds, bool inProc, bool &failed)
{
    const quint8 doneType = inProc ? kDoneInProc : kDone;
    // The text goes through StandInSqlText before SQLite sees it; the requests log holds the text
    // as received.
    const QByteArray utf8 = StandInSqlText(sql).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK) {
        error(serverErrorFor(QString::fromUtf8(sqlite3_errmsg(m_db))), doneType, 0xC1);
        sqlite3_finalize(stmt);
        failed = true;
        return true;
    }
    for (const RpcParam &p : binds) {
        // Parameters match SQLite placeholders by their full wire name, so "@kod" fills @kod in
        // the text. A name with no such placeholder is skipped, and an empty name gets index 0 and
        // is skipped too.
        const int index = sqlite3_bind_parameter_index(stmt, p.name.toUtf8().constData());
        if (index <= 0) continue;
        // NULL binds as NULL, qint64 as an integer, and anything else as UTF-16 text that SQLite
        // copies (SQLITE_TRANSIENT).
        if (p.value.isNull())
            sqlite3_bind_null(stmt, index);
        else if (p.value.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(stmt, index, p.value.toLongLong());
        else
            sqlite3_bind_text16(stmt, index, p.value.toString().utf16(), int(p.value.toString().size() * 2),
                                SQLITE_TRANSIENT);
    }
    int step = sqlite3_step(stmt);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        error(serverErrorFor(QString::fromUtf8(sqlite3_errmsg(m_db))), doneType, 0xC1);
        sqlite3_finalize(stmt);
        failed = true;
        return true;
    }
    const int n = sqlite3_column_count(stmt);
    // The overrides are copied under the lock, so a test may change them while this result is
    // being written.
    QHash<QString, ColumnType> overrides;
    {
        std::lock_guard<std::mutex> lock(m_state.mu);
        overrides = m_state.types;
    }
    std::vector<ColumnType> types(static_cast<size_t>(n));
    QByteArray meta;
    putU8(meta, kColMetadata);
    putU16(meta, quint16(n));
    for (int c = 0; c < n; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        // The first row's value types help type expression columns. An empty result gives
        // SQLITE_NULL, which falls back to the name rules.
        const int firstType = step == SQLITE_ROW ? sqlite3_column_type(stmt, c) : SQLITE_NULL;
        types[size_t(c)] = declaredType(name, sqlite3_column_decltype(stmt, c), firstType, overrides);
        putU32(meta, 0);      // user type
        putU16(meta, 0x0009); // nullable, updatable unknown
        putTypeInfo(meta, types[size_t(c)]);
        putBVarChar(meta, name);
    }
    out(meta);

    // A dropAfter of 0 cuts right after COLMETADATA; a dropAfter of 2 lets two rows through and
    // cuts before the third.
    const int dropAfter = step == SQLITE_ROW ? m_state.takeDrop() : -1;
    quint64 rows = 0;
    QByteArray row;
    std::vector<bool> nulls(static_cast<size_t>(n));
    while (step == SQLITE_ROW) {
        if (dropAfter >= 0 && rows == quint64(dropAfter)) {
            // Cut: what was written so far leaves, then the connection goes.
            flush(false);
            // Whatever was buffered leaves without the end-of-message bit. m_dropped then makes
            // run() stop, and the socket is shut down with the message unfinished.
            m_dropped = true;
            sqlite3_finalize(stmt);
            return false;
        }
        row.clear();
        bool anyNull = false;
        // NULLs are found first because the row token must name them before any value.
        for (int c = 0; c < n; ++c) {
            nulls[size_t(c)] = sqlite3_column_type(stmt, c) == SQLITE_NULL;
            anyNull = anyNull || nulls[size_t(c)];
        }
        if (anyNull) {
            putU8(row, kNbcRow);
            // One bit per column, low bit first. With 10 columns the bitmap is 2 bytes, and a NULL
            // in column 9 sets bit 1 of the second byte.
            QByteArray bitmap((n + 7) / 8, 0);
            for (int c = 0; c < n; ++c)
                if (nulls[size_t(c)]) bitmap[c / 8] = char(bitmap[c / 8] | (1 << (c % 8)));
            row.append(bitmap);
        } else {
            putU8(row, kRow);
        }
        for (int c = 0; c < n; ++c) {
            // A NULL column sends no value bytes at all; only NBCROW rows hold NULLs.
            if (nulls[size_t(c)]) {
                if (anyNull) continue;
            }
            switch (types[size_t(c)]) {
            case ColumnType::VarChar:
            case ColumnType::NVarChar: {
                const QString v = QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(stmt, c)),
                                          sqlite3_column_bytes16(stmt, c) / 2);
                // A long text fails the whole result mid-stream, and rows already buffered stay in
                // the reply ahead of the error.
                if (v.size() > kDeclaredChars) {
                    error({8152, 16, QStringLiteral("String or binary data would be truncated.")}, doneType, 0xC1);
                    sqlite3_finalize(stmt);
                    failed = true;
                    return true;
                }
                // VARCHAR goes out through ToCp1254 and NVARCHAR as UTF-16 bytes. In both cases
                // the two-byte prefix is the byte length.
                const QByteArray bytes = types[size_t(c)] == ColumnType::VarChar
                                             ? ToCp1254(v)
                                             : QByteArray(reinterpret_cast<const char *>(v.utf16()), v.size() * 2);
                putU16(row, quint16(bytes.size()));
                row.append(bytes);
                break;
            }
            case ColumnType::Int:
                putU8(row, 4);
                // The 64-bit SQLite value is cut to its low 32 bits.
                putU32(row, quint32(qint32(sqlite3_column_int64(stmt, c))));
                break;
            case ColumnType::Float: {
                const double x = sqlite3_column_double(stmt, c);
                quint64 bits;
                std::memcpy(&bits, &x, 8);
                putU8(row, 8);
                putU64(row, bits);
                break;
            }
            case ColumnType::Money: {
                // Money is the value times 10000, rounded, and sent high 32 bits first: 12.34
                // becomes 123400, written as 0 then 123400.
                const qint64 v = qint64(std::llround(sqlite3_column_double(stmt, c) * 10000.0));
                putU8(row, 8);
                putU32(row, quint32(quint64(v) >> 32));
                putU32(row, quint32(quint64(v) & 0xFFFFFFFFu));
                break;
            }
            case ColumnType::Decimal18_2: {
                // A sign byte (1 for positive or zero, 0 for negative) is followed by the
                // magnitude in hundredths: -5.5 becomes 550 with sign 0.
                const qint64 v = qint64(std::llround(sqlite3_column_double(stmt, c) * 100.0));
                putU8(row, 9);
                putU8(row, v < 0 ? 0 : 1);
                putU64(row, quint64(v < 0 ? -v : v));
                break;
            }
            case ColumnType::DateTime: {
                qint32 days = 0;
                quint32 ticks = 0;
                // A text that is not a date ends the result with error 241; rows already buffered
                // stay as they are.
                if (!dateTimeOnWire(sqlite3_column_text(stmt, c), sqlite3_column_bytes(stmt, c), days, ticks)) {
                    error({241, 16,
                           QStringLiteral("Conversion failed when converting date and/or time from "
                                          "character string.")},
                          doneType, 0xC1);
                    sqlite3_finalize(stmt);
                    failed = true;
                    return true;
                }
                putU8(row, 8);
                putU32(row, quint32(days));
                putU32(row, ticks);
                break;
            }
            }
        }
        out(row);
        // out() may have failed a send while it was flushing a full buffer.
        if (m_dropped) break;
        ++rows;
        step = sqlite3_step(stmt);
    }
    // A step error after rows were sent keeps the row count in its DONE, which is flagged as an
    // error.
    if (step != SQLITE_DONE && !m_dropped) {
        errorToken(serverErrorFor(QString::fromUtf8(sqlite3_errmsg(m_db))));
        out(doneToken(doneType, kDoneError | kDoneCount, 0xC1, rows));
        failed = true;
    } else {
        out(doneToken(doneType, kDoneCount, 0xC1, rows));
    }
    sqlite3_finalize(stmt);
    return !m_dropped;
}

// The SQL batch text after ALL_HEADERS is UCS-2, and an odd final byte is ignored. The batch is
// logged as "SQL: ..." before it runs.
void Connection::batch(const QByteArray &payload)
{
    const int at = skipAllHeaders(payload);
    const QString sql = Reader(payload, at).ucs2((int(payload.size()) - at) / 2);
    m_state.record(QStringLiteral("SQL: ") + sql);
    bool failed = false;
    // A cut connection gets no end-of-message packet.
    if (!statement(sql, {}, false, failed)) return;
    flush(true);
}

// Reads one RPC parameter: name, status byte, type, then the value. INTN values become qint64 and
// character and text types become QString; a NULL on the wire leaves value invalid. Unknown types
// throw, and rpc() turns that into a refusal.
RpcParam Connection::readParam(Reader &r)
{
    RpcParam p;
    p.name = r.bVarChar();
    p.status = r.u8();
    const quint8 type = r.u8();
    switch (type) {
    case kIntN: {
        r.u8();
        // The first byte is the declared maximum; the second is the actual length, with 0 meaning
        // NULL.
        const int len = r.u8();
        if (len == 0) break;
        qint64 v = 0;
        // One byte is read unsigned and the longer widths are sign-extended, so the two bytes FE
        // FF give -2.
        if (len == 1)
            v = r.u8();
        else if (len == 2)
            v = qint16(r.u16());
        else if (len == 4)
            v = qint32(r.u32());
        else if (len == 8)
            v = qint64(r.u64());
        else
            throw OrvekError(QStringLiteral("int length"));
        p.value = QVariant::fromValue<qint64>(v);
        break;
    }
    case kNVarChar:
    case 0xEF: // NCHAR
    case kBigVarChar:
    case 0xAF: { // CHAR
        // Reads the two-byte maximum, then skips five collation bytes. A maximum of 0xFFFF selects
        // the chunked (max) form.
        const quint16 max = r.u16();
        r.skip(5);
        const bool wide = type == kNVarChar || type == 0xEF;
        QByteArray bytes;
        bool null = false;
        if (max == 0xFFFF) { // (max): chunks up to a chunk of length 0
            const quint64 total = r.u64();
            null = total == ~quint64(0);
            if (!null)
                for (quint32 len = r.u32(); len != 0; len = r.u32()) bytes.append(r.bytes(int(len)));
        } else {
            // In the plain form, a length of 0xFFFF means NULL.
            const quint16 len = r.u16();
            null = len == 0xFFFF;
            if (!null) bytes = r.bytes(len);
        }
        if (!null)
            p.value = wide ? QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
                           : FromCp1254(bytes);
        break;
    }
    case 0x63:   // NTEXT
    case 0x23: { // TEXT: in a request, the length and the text (no text pointer)
        // The maximum length and the collation are skipped, and a length of 0xFFFFFFFF means NULL.
        r.u32();
        r.skip(5);
        const quint32 len = r.u32();
        if (len == 0xFFFFFFFFu) break;
        const QByteArray bytes = r.bytes(int(len));
        p.value = type == 0x63 ? QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
                               : FromCp1254(bytes);
        break;
    }
    default:
        throw OrvekError(QStringLiteral("The parameter type 0x%1 is not supported here.").arg(type, 2, 16));
    }
    return p;
}

// Handles one RPC. It resolves the procedure by name or by id, reads all parameters and logs "RPC
// proc: statement", then prepares, runs or refuses the call. Every path that keeps the connection
// ends through finish(), with a return status, any output values and DONEPROC.
void Connection::rpc(const QByteArray &payload)
{
    Reader r(payload, skipAllHeaders(payload));
    const quint16 nameLength = r.u16();
    QString proc;
    // A name length of 0xFFFF means a two-byte procedure id follows. Ids outside the table become
    // "#unknown", which is refused below.
    if (nameLength == 0xFFFF) {
        static const QHash<int, QString> ids = {
            {1, "sp_cursor"},         {2, "sp_cursoropen"},      {3, "sp_cursorprepare"}, {4, "sp_cursorexecute"},
            {5, "sp_cursorprepexec"}, {6, "sp_cursorunprepare"}, {7, "sp_cursorfetch"},   {8, "sp_cursoroption"},
            {9, "sp_cursorclose"},    {10, "sp_executesql"},     {11, "sp_prepare"},      {12, "sp_execute"},
            {13, "sp_prepexec"},      {14, "sp_prepexecrpc"},    {15, "sp_unprepare"}};
        proc = ids.value(r.u16(), QStringLiteral("#unknown"));
    } else {
        proc = r.ucs2(nameLength);
    }
    r.u16(); // option flags
    QList<RpcParam> params;
    QString refusal;
    try {
        while (!r.atEnd()) {
            // A byte of 0xFF or 0x80 where a parameter should start begins another procedure call
            // in the same request, and that request is refused.
            if (quint8(payload[r.at()]) == 0xFF || quint8(payload[r.at()]) == 0x80)
                throw OrvekError(QStringLiteral("More than one procedure in one request is not supported here."));
            params << readParam(r);
        }
    } catch (const OrvekError &e) {
        refusal = e.description();
    }
    const QString key = proc.toLower();
    QByteArray returns; // the output parameters' values, after the return status
    // Writes return status 1 on failure or 0 on success, then the buffered RETURNVALUE tokens,
    // then DONEPROC, and ends the message.
    const auto finish = [&](bool failed) {
        QByteArray status;
        putU8(status, kReturnStatus);
        putU32(status, failed ? 1u : 0u);
        out(status);
        out(returns);
        out(doneToken(kDoneProc, failed ? kDoneError : 0, 0xE0, 0));
        flush(true);
    };
    // An output parameter's value (RETURNVALUE).
    const auto outputInt = [&](int ordinal, qint32 value) {
        // Writes an INTN(4) RETURNVALUE for the parameter at ordinal, under the name the client
        // sent for it. An ordinal past the end of the list yields an empty name.
        QByteArray v;
        putU8(v, kReturnValue);
        putU16(v, quint16(ordinal));
        putBVarChar(v, params.value(ordinal).name);
        putU8(v, 0x01);
        putU32(v, 0);
        putU16(v, 0x0009);
        putU8(v, kIntN);
        putU8(v, 4);
        putU8(v, 4);
        putU32(v, quint32(value));
        returns.append(v);
    };
    // Prepared handles always go back in parameter 0.
    const auto handleValue = [&](qint32 handle) { outputInt(0, handle); };
    QString statementText;
    QList<RpcParam> binds;
    // Where the statement sits: sp_executesql in parameter 0 with values from 2; sp_prepexec in 2
    // with values from 3; sp_cursoropen in 1; sp_prepare in 2; sp_execute by the handle in 0 with
    // values from 1. Parameter 1 of sp_executesql, sp_prepexec and sp_prepare is skipped.
    if (key == QLatin1String("sp_executesql") && params.size() >= 1)
        statementText = params[0].value.toString(), binds = params.mid(2);
    else if (key == QLatin1String("sp_prepexec") && params.size() >= 3)
        statementText = params[2].value.toString(), binds = params.mid(3);
    else if (key == QLatin1String("sp_cursoropen") && params.size() >= 2)
        statementText = params[1].value.toString();
    else if (key == QLatin1String("sp_prepare") && params.size() >= 3)
        statementText = params[2].value.toString();
    else if (key == QLatin1String("sp_execute") && params.size() >= 1) {
        // An unknown handle leaves the text empty, which leads to error 8179 below.
        statementText = m_prepared.count(qint32(params[0].value.toLongLong()))
                            ? m_prepared[qint32(params[0].value.toLongLong())]
                            : QString();
        binds = params.mid(1);
    }
    m_state.record(QStringLiteral("RPC %1: %2").arg(proc, statementText));
    // Parameters that could not be read refuse the call with 8009; the call has already been
    // logged by then.
    if (!refusal.isEmpty()) {
        errorToken({8009, 16, refusal});
        finish(true);
        return;
    }
    if (key == QLatin1String("sp_unprepare")) {
        const qint32 handle = qint32(params.value(0).value.toLongLong());
        // Unpreparing the same handle twice fails the second time with 8179.
        const bool known = m_prepared.erase(handle) > 0;
        if (!known)
            errorToken({8179, 16, QStringLiteral("Could not find prepared statement with handle %1.").arg(handle)});
        finish(!known);
        return;
    }
    // A SELECT sent through sp_cursoropen falls through to the unknown-procedure refusal below.
    if (key == QLatin1String("sp_cursoropen") &&
        !statementText.trimmed().toUpper().startsWith(QLatin1String("SELECT"))) {
        // A statement that gives no rows opens no cursor: the server runs it directly and says
        // so. Cursors over queries are not kept here (the programs read forward-only).
        out(messageToken(kInfo, 16954, 1, 10, QStringLiteral("Executing SQL directly; no cursor.")));
        bool failed = false;
        if (!statement(statementText, {}, true, failed)) return;
        // Each output parameter gets 0 back.
        for (int i = 0; i < params.size(); ++i)
            if (params[i].status & 0x01) outputInt(i, 0);
        finish(failed);
        return;
    }
    // Anything unsupported, or with empty text, is refused here: sp_execute with 8179, the rest as
    // an unknown procedure.
    const bool supported = key == QLatin1String("sp_executesql") || key == QLatin1String("sp_prepexec") ||
                           key == QLatin1String("sp_prepare") || key == QLatin1String("sp_execute");
    if (!supported || statementText.isEmpty()) {
        if (key == QLatin1String("sp_execute"))
            errorToken({8179, 16,
                        QStringLiteral("Could not find prepared statement with handle %1.")
                            .arg(params.value(0).value.toLongLong())});
        else
            errorToken({2812, 16, QStringLiteral("Could not find stored procedure '%1'.").arg(proc)});
        finish(true);
        return;
    }
    bool failed = false;
    // sp_prepare stores the text without running it and returns the new handle.
    if (key == QLatin1String("sp_prepare")) {
        const qint32 handle = m_nextHandle++;
        m_prepared[handle] = statementText;
        handleValue(handle);
        finish(false);
        return;
    }
    if (!statement(statementText, binds, true, failed)) return;
    // sp_prepexec hands back a handle only when the statement succeeded.
    if (key == QLatin1String("sp_prepexec") && !failed) {
        const qint32 handle = m_nextHandle++;
        m_prepared[handle] = statementText;
        handleValue(handle);
    }
    finish(failed);
}

// The first message must be a successful prelogin and the second a LOGIN7, or the thread ends
// silently. After login it serves SQL batches, RPCs and attentions until the peer leaves, a drop
// or a malformed request occurs, or another packet type arrives.
void Connection::run()
{
    quint8 type = 0;
    QByteArray payload;
    if (!readMessage(type, payload) || type != kPrelogin || !prelogin(payload)) return;
    if (!readMessage(type, payload) || type != kLogin7) return;
    try {
        if (!login(payload)) {
            closeStandIn();
            return;
        }
    } catch (const OrvekError &) {
        return;
    }
    while (!m_dropped && readMessage(type, payload)) {
        try {
            if (type == kSqlBatch) {
                batch(payload);
            } else if (type == kRpc) {
                rpc(payload);
            } else if (type == kAttention) {
                m_state.record(QStringLiteral("ATTENTION"));
                // An attention is logged and answered with a DONE carrying the attention bit. No
                // query can be running, since each request is answered in full before the next one
                // is read.
                out(doneToken(kDone, kDoneAttn, 0, 0));
                flush(true);
            } else {
                break; // no other request is spoken here: the connection ends as on a protocol error
            }
        } catch (const OrvekError &) {
            break;
        }
        if (m_dropped) break;
    }
    closeStandIn();
}

// The answer of the Browser to an instance request: SVR_RESP, length, then the instance's
// description.
QByteArray browserReply(const QString &instance, quint16 port)
{
    // Fields are separated by semicolons and the text ends in ";;". The tcp entry is the
    // listener's actual port.
    const QByteArray text = QStringLiteral("ServerName;%1;InstanceName;%2;IsClustered;No;Version;15.0.2000.5;tcp;%3;;")
                                .arg(QString::fromLatin1(kServerName), instance)
                                .arg(port)
                                .toLatin1();
    QByteArray reply;
    reply.append(char(0x05));
    putU16(reply, quint16(text.size()));
    return reply + text;
}

// A colon in the address means IPv6. An address inet_pton cannot parse fails the bind.
bool bindAddress(int fd, const QString &address, quint16 port)
{
    const QByteArray a = address.toLatin1();
    if (address.contains(QLatin1Char(':'))) {
        sockaddr_in6 sa{};
        sa.sin6_family = AF_INET6;
        sa.sin6_port = htons(port);
        if (inet_pton(AF_INET6, a.constData(), &sa.sin6_addr) != 1) return false;
        return ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, a.constData(), &sa.sin_addr) != 1) return false;
    return ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
}

} // namespace

// ---- the server --------------------------------------------------------------------------

TdsTestServer::TdsTestServer(const QString &standInFolder, const QString &database, const QString &user,
                             const QString &password)
    : m_state(std::make_shared<State>())
{
    m_state->folder = standInFolder;
    m_state->database = database;
    m_state->user = user;
    m_state->password = password;
}

// Stops in an order the threads need. The accept thread is joined first so no thread or socket is
// added while they are walked. shutdown then wakes connection threads blocked in recv, and the
// sockets are closed only after those threads are joined.
TdsTestServer::~TdsTestServer()
{
    State &s = *m_state;
    s.stopping = true;
    if (s.acceptThread.joinable()) s.acceptThread.join();
    if (s.browserThread.joinable()) s.browserThread.join();
    {
        std::lock_guard<std::mutex> lock(s.mu);
        for (int fd : s.fds) ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : s.threads)
        if (t.joinable()) t.join();
    for (int fd : s.fds) ::close(fd);
    if (s.listenFd >= 0) ::close(s.listenFd);
    if (s.udpFd >= 0) ::close(s.udpFd);
}

// Binds, listens and starts the accept thread. Port 0 lets the system choose, and getsockname
// reads back the real port for port() and browserReply.
bool TdsTestServer::listen(const QString &address, quint16 port)
{
    State &s = *m_state;
    const int fd = ::socket(address.contains(QLatin1Char(':')) ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (!bindAddress(fd, address, port) || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &len);
    s.port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    s.address = address;
    s.listenFd = fd;
    std::shared_ptr<State> state = m_state;
    // The thread holds its own shared_ptr to State, and so does each connection thread it starts.
    s.acceptThread = std::thread([state] {
        int spid = 51;
        while (!state->stopping) {
            pollfd p{state->listenFd, POLLIN, 0};
            // A 50 ms poll lets the loop notice stopping.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int conn = ::accept4(state->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (conn < 0) continue;
            const int yes = 1;
            ::setsockopt(conn, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            // Counting the connection, recording its socket and starting its thread all happen
            // under one lock, so the destructor sees each socket together with its thread.
            std::lock_guard<std::mutex> lock(state->mu);
            ++state->connections;
            state->fds.push_back(conn);
            const int id = spid++;
            // After run() the socket is shut down so the client sees the end, but it stays open
            // until the destructor closes it.
            state->threads.emplace_back([state, conn, id] {
                Connection c(conn, *state, id);
                c.run();
                ::shutdown(conn, SHUT_RDWR);
            });
        }
    });
    return true;
}

// Uses the address and port set by listen(), so it must follow a successful listen. It binds UDP
// port 1434 on that address.
bool TdsTestServer::startBrowser(const QString &instance)
{
    State &s = *m_state;
    const int fd = ::socket(s.address.contains(QLatin1Char(':')) ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (!bindAddress(fd, s.address, 1434)) {
        ::close(fd);
        return false;
    }
    s.udpFd = fd;
    s.instance = instance;
    std::shared_ptr<State> state = m_state;
    s.browserThread = std::thread([state] {
        while (!state->stopping) {
            pollfd p{state->udpFd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[1024];
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(state->udpFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n < 1) continue;
            // CLNT_UCAST_INST: 0x04 and the instance's name; an unknown instance gets no answer.
            const QString asked =
                n > 1 ? QString::fromLatin1(buf + 1, int(::strnlen(buf + 1, size_t(n - 1)))) : QString();
            state->record(QStringLiteral("BROWSER ") + asked);
            // Every datagram is logged, but only an instance request naming this instance,
            // compared without case, is answered.
            if (quint8(buf[0]) != 0x04 || asked.compare(state->instance, Qt::CaseInsensitive) != 0) continue;
            const QByteArray reply = browserReply(state->instance, state->port);
            ::sendto(state->udpFd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from),
                     len);
        }
    });
    return true;
}

// Picks a random loopback address 127.0.x.y, with x in 1..254 and y in 2..254, up to 64 times
// until UDP port 1434 is free there. The system then chooses the TCP port.
bool TdsTestServer::listenWithBrowser(const QString &instance)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString address = QStringLiteral("127.0.%1.%2")
                                    .arg(QRandomGenerator::global()->bounded(1, 255))
                                    .arg(QRandomGenerator::global()->bounded(2, 255));
        // Try the UDP port first: the TCP side of an address is free on any port.
        const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool free = probe >= 0 && bindAddress(probe, address, 1434);
        if (probe >= 0) ::close(probe);
        if (!free) continue;
        if (!listen(address, 0)) continue;
        if (startBrowser(instance)) return true;
        // If the browser fails after listen succeeded, the search ends without trying another
        // address.
        return false;
    }
    return false;
}

QString TdsTestServer::address() const { return m_state->address; }
quint16 TdsTestServer::port() const { return m_state->port; }
QString TdsTestServer::serverSetting() const
{
    return m_state->address + QLatin1Char(',') + QString::number(m_state->port);
}

void TdsTestServer::setLogin(const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    m_state->user = user;
    m_state->password = password;
}

void TdsTestServer::setColumnType(const QString &column, ColumnType type)
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    m_state->types.insert(column.toLower(), type);
}

void TdsTestServer::setDropAfterRows(int rows, Drop mode)
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    m_state->dropRows = rows;
    m_state->dropMode = mode;
}

QList<TdsTestServer::Login> TdsTestServer::logins() const
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    return m_state->logins;
}

QStringList TdsTestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    return m_state->requests;
}

int TdsTestServer::connections() const
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    return m_state->connections;
}

int TdsTestServer::drops() const
{
    std::lock_guard<std::mutex> lock(m_state->mu);
    return m_state->drops;
}

// Swaps each byte's nibbles, then XORs the result with 0xA5, so 0x12 becomes 0x21 ^ 0xA5 = 0x84.
// TdsUnscramblePassword applies the same steps in reverse order, taking 0x84 back to 0x12.
QByteArray TdsScramblePassword(const QByteArray &utf16le)
{
    QByteArray out = utf16le;
    for (char &c : out) {
        const quint8 b = quint8(c);
        c = char(quint8(((b << 4) | (b >> 4)) & 0xFF) ^ 0xA5);
    }
    return out;
}

QByteArray TdsUnscramblePassword(const QByteArray &scrambled)
{
    QByteArray out = scrambled;
    for (char &c : out) {
        const quint8 b = quint8(c) ^ 0xA5;
        c = char(quint8(((b << 4) | (b >> 4)) & 0xFF));
    }
    return out;
}
