/*
 * A local HTTP/1.1 server for tests, answering on a thread of its own, plus a listener whose
 * accept queue is kept full. The constructor starts the thread, moves an anchor object onto it and
 * waits there until a QTcpServer or QSslServer listens. Each accepted socket gets a
 * FakeHttpConnection that parses the head, reads the body into a buffer the server may reuse,
 * records the request, asks the responder and writes the reply its Kind chooses. The recorded
 * requests, the keep-alive flag and the streamed-byte count are shared with the test's thread
 * under m_mutex; the spare body buffer is touched only on the server thread.
 */
#include "tests/support/FakeHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

QByteArray FakeRequest::header(const QByteArray &name) const
{
    // Linear scan in sending order, so with a repeated header the first one wins.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

FakeReply FakeReply::text(const QString &body)
{
    FakeReply r;
    r.body = body.toUtf8();
    return r;
}

FakeReply FakeReply::html(const QString &page, int status)
{
    FakeReply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = page.toUtf8();
    return r;
}

FakeReply FakeReply::httpError(int status, const QString &body)
{
    FakeReply r = text(body);
    r.status = status;
    return r;
}

FakeReply FakeReply::bytes(const QByteArray &body, const QByteArray &contentType)
{
    FakeReply r;
    r.body = body;
    r.contentType = contentType;
    return r;
}

FakeReply FakeReply::delayed(int delayMs, const QString &body)
{
    FakeReply r = text(body);
    r.delayMs = delayMs;
    return r;
}

FakeReply FakeReply::closed()
{
    FakeReply r;
    r.kind = Kind::Close;
    return r;
}

FakeReply FakeReply::silent()
{
    FakeReply r;
    r.kind = Kind::Silent;
    return r;
}

FakeReply FakeReply::trickle(const QString &body, int intervalMs)
{
    FakeReply r = text(body);
    r.kind = Kind::Trickle;
    // An interval of 0 or less becomes 1 ms, so the timer still paces the bytes rather than firing
    // on every pass of the event loop.
    r.byteIntervalMs = qMax(1, intervalMs);
    return r;
}

FakeReply FakeReply::stream(qint64 bytes)
{
    FakeReply r;
    r.kind = Kind::Stream;
    r.contentType = "application/octet-stream";
    r.streamBytes = bytes;
    return r;
}

FakeReply FakeReply::stalled(const QByteArray &body, qint64 bytesFirst, const QByteArray &contentType)
{
    FakeReply r = bytes(body, contentType);
    r.kind = Kind::Stall;
    // The prefix never runs past the body or below zero: a 10-byte body with bytesFirst 50 sends
    // all 10 bytes; with -3 it sends none.
    r.stallAfter = qBound<qint64>(0, bytesFirst, body.size());
    return r;
}

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        // Codes not listed still get a phrase: 201 gives "HTTP/1.1 201 Status".
        return "Status";
    }
}

} // namespace

// One client connection, living on the server's thread.
class FakeHttpConnection : public QObject {
public:
    FakeHttpConnection(FakeHttpServer *owner, QTcpSocket *socket, QObject *parent)
        : QObject(parent), m_owner(owner), m_socket(socket)
    {
        // Owning the socket means the deleteLater on disconnect frees both, and any timer parented
        // to the connection with them.
        socket->setParent(this);
        // The socket holds little of its own: a long body goes from the system's buffer
        // straight into the body's, in pieces, and never through a buffer of its whole size.
        socket->setReadBufferSize(kSocketBuffer);
        connect(socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::process);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    }

private:
    static constexpr qint64 kSocketBuffer = 64 * 1024;

    // Reads what has come: the head through a small buffer, the body straight into its own
    // (the buffer of an earlier body, when nobody holds that any more), then answers.
    void process()
    {
        // Handles every request already queued on the socket (pipelining) and stops while an
        // answer is pending or will never come.
        while (!m_waiting) {
            if (!m_inBody) {
                if (m_socket->bytesAvailable() > 0) m_pending += m_socket->readAll();
                // Scanning resumes three bytes before the old end, so a terminator split across
                // reads is still found: 100 pending bytes ending in "\r\n\r" give m_scanFrom 97,
                // and a following "\n" matches at 97.
                const qsizetype end = m_pending.indexOf("\r\n\r\n", m_scanFrom);
                if (end < 0) {
                    m_scanFrom = qMax<qsizetype>(0, m_pending.size() - 3);
                    return;
                }
                const qsizetype headEnd = end + 4;
                // The head is passed without its blank line; a bad head is answered with 400 and
                // the connection closes.
                if (!parseHead(m_pending.left(end))) {
                    answer(FakeReply::httpError(400, QStringLiteral("bad request")), true);
                    return;
                }
                m_body = m_owner->takeBodyBuffer(m_contentLength);
                // Body bytes that came with the head are copied first: head ending at 100 (headEnd
                // 104), 150 bytes pending, Content-Length 20 gives m_bodyGot 20, and 26 bytes stay
                // pending for the next request.
                m_bodyGot = qMin<qint64>(m_pending.size() - headEnd, m_contentLength);
                if (m_bodyGot > 0) std::memcpy(m_body.data(), m_pending.constData() + headEnd, size_t(m_bodyGot));
                // What follows the body is the start of the next request.
                m_pending.remove(0, headEnd + qsizetype(m_bodyGot));
                m_scanFrom = 0;
                m_inBody = true;
                // The interim answer is sent only when the client still has body bytes to send.
                if (m_expectContinue && m_bodyGot < m_contentLength) m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            while (m_bodyGot < m_contentLength) {
                const qint64 got = readBody(m_body.data() + m_bodyGot, m_contentLength - m_bodyGot);
                // Nothing more yet: m_inBody stays true, so the next readyRead goes straight back
                // to this loop.
                if (got <= 0) return;
                m_bodyGot += got;
            }
            m_inBody = false;
            // The record shares the buffer, so the spare is not detached while the test still
            // holds this request.
            m_request.body = m_body;
            m_owner->keepBodyBuffer(std::move(m_body));
            FakeRequest request = std::move(m_request);
            m_request = FakeRequest();
            request.arrivedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
            m_owner->record(request);
            const FakeReply reply = m_owner->respond(request);
            // Closes when the request asked for it (Connection: close, or HTTP/1.0 without
            // keep-alive) or when the server has keep-alive off.
            const bool close = m_closeAfter || !m_owner->keepAlive();
            if (reply.delayMs > 0) {
                m_waiting = true;
                // The reply is copied into the timer; after answering, the loop resumes for any
                // request that arrived meanwhile.
                QTimer::singleShot(reply.delayMs, this, [this, reply, close] {
                    m_waiting = false;
                    answer(reply, close);
                    if (m_socket->state() == QAbstractSocket::ConnectedState) process();
                });
                return;
            }
            answer(reply, close);
            // After a closing answer the socket is no longer connected, so pipelined bytes after
            // it are dropped.
            if (m_socket->state() != QAbstractSocket::ConnectedState) return;
        }
    }

    // The next body bytes: what the socket holds first, then, without TLS, what the system
    // has queued, straight into the body (without waiting for the event loop to move each
    // 64 KiB through the socket's buffer). 0 when nothing has come; the end of the stream is
    // left to the socket, which reads it on its next notification and reports it.
    qint64 readBody(char *to, qint64 room)
    {
        // With TLS the descriptor carries encrypted bytes, so only the socket may read; without it
        // the socket's own buffered bytes must come first to keep order.
        if (m_socket->bytesAvailable() > 0 || m_owner->m_tls) return qMax<qint64>(0, m_socket->read(to, room));
        if (m_socket->state() != QAbstractSocket::ConnectedState) return 0;
        for (;;) {
            // MSG_DONTWAIT keeps the read from blocking; EAGAIN gives 0 and only EINTR is retried.
            const ssize_t got = ::recv(int(m_socket->socketDescriptor()), to, size_t(room), MSG_DONTWAIT);
            if (got >= 0) return qint64(got);
            if (errno != EINTR) return 0;
        }
    }

    bool parseHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        // The request line must have at least method, path and version; otherwise the caller
        // answers 400.
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() < 3) return false;
        m_request.method = start[0];
        m_request.path = start[1];
        const bool http10 = start[2] == "HTTP/1.0";
        m_contentLength = 0;
        bool expectContinue = false;
        // HTTP/1.0 closes by default; a later "Connection: keep-alive" header turns that off
        // again.
        bool close = http10;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines without a colon, or starting with one, are skipped and not recorded.
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            m_request.headers.append({name, value});
            const QByteArray lname = name.toLower();
            if (lname == "content-length") {
                bool ok = false;
                m_contentLength = value.toLongLong(&ok);
                // A non-number or negative length fails the head; with several Content-Length
                // headers the last valid one counts.
                if (!ok || m_contentLength < 0) return false;
            } else if (lname == "expect") {
                expectContinue = value.toLower() == "100-continue";
            } else if (lname == "connection") {
                const QByteArray v = value.toLower();
                if (v == "close") close = true;
                if (v == "keep-alive") close = false;
            } else if (lname == "transfer-encoding") {
                // Any Transfer-Encoding fails the head, since bodies are read only by
                // Content-Length.
                return false;
            }
        }
        m_closeAfter = close;
        m_expectContinue = expectContinue;
        // A test's body is never near this cap.
        return m_contentLength <= qint64(1) << 30;
    }

    static QByteArray head(const FakeReply &reply, qint64 length, bool close)
    {
        QByteArray out;
        out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
        // The Connection header tells the client whether to reuse the socket, matching what answer
        // does afterwards.
        out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        return out;
    }

    void answer(const FakeReply &reply, bool close)
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState) return;
        switch (reply.kind) {
        case FakeReply::Kind::Close:
            // Drops the connection without writing a byte.
            m_socket->close();
            return;
        case FakeReply::Kind::Silent:
            m_waiting = true; // reads nothing more and never answers
            return;
        case FakeReply::Kind::Trickle:
            // The head announces the whole length and a close, though the bytes come one per tick.
            m_socket->write(head(reply, reply.body.size(), true));
            startTrickle(reply.body, reply.byteIntervalMs);
            return;
        case FakeReply::Kind::Stream:
            startStream(head(reply, reply.streamBytes, true), reply.streamBytes);
            return;
        case FakeReply::Kind::Stall:
            m_waiting = true;
            // m_waiting stays set, so later requests on this socket are never read or answered.
            m_socket->write(head(reply, reply.body.size(), true) + reply.body.left(qsizetype(reply.stallAfter)));
            return;
        case FakeReply::Kind::Answer:
            break;
        }
        QByteArray out = head(reply, reply.body.size(), close);
        out += reply.body;
        m_socket->write(out);
        // disconnectFromHost sends what is still queued before closing.
        if (close) m_socket->disconnectFromHost();
    }

    void startTrickle(const QByteArray &out, int intervalMs)
    {
        m_waiting = true;
        auto *timer = new QTimer(this);
        // The count is shared so every run of the timer's lambda advances the same position.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, this, [this, timer, out, sent] {
            // The timer stops when the client leaves or the body is out; only the second case
            // closes from this side.
            if (m_socket->state() != QAbstractSocket::ConnectedState || *sent >= out.size()) {
                timer->stop();
                if (*sent >= out.size()) m_socket->disconnectFromHost();
                return;
            }
            m_socket->write(out.constData() + *sent, 1);
            ++*sent;
        });
        timer->start(intervalMs);
    }

    void startStream(const QByteArray &headBytes, qint64 total)
    {
        m_waiting = true;
        m_socket->write(headBytes);
        auto left = std::make_shared<qint64>(total);
        // Refill keeps under four chunks (1 MiB) queued: for stream(600 KiB) one call writes 256,
        // 256 and 88 KiB, then bytesWritten calls refill until the queue drains and the socket
        // closes.
        const QByteArray chunk(256 * 1024, 'x');
        auto refill = [this, left, chunk] {
            while (*left > 0 && m_socket->bytesToWrite() < 4 * chunk.size() &&
                   m_socket->state() == QAbstractSocket::ConnectedState) {
                const qint64 n = qMin<qint64>(*left, chunk.size());
                m_socket->write(chunk.constData(), n);
                *left -= n;
                // Counted when handed to the socket, not when the peer has read it.
                m_owner->addStreamed(n);
            }
            if (*left == 0 && m_socket->bytesToWrite() == 0) m_socket->disconnectFromHost();
        };
        connect(m_socket, &QTcpSocket::bytesWritten, this, refill);
        refill();
    }

    FakeHttpServer *m_owner;
    QTcpSocket *m_socket;
    QByteArray m_pending; // bytes before the next request's body: its head, or a part of it
    // Offset in m_pending from which the search for the head's end resumes.
    qsizetype m_scanFrom = 0;
    // True from a parsed head until its body is complete.
    bool m_inBody = false;
    QByteArray m_body;
    qint64 m_bodyGot = 0;
    qint64 m_contentLength = 0;
    bool m_expectContinue = false;
    bool m_closeAfter = false;
    // While set, process reads nothing; cleared only by the delay timer.
    bool m_waiting = false;
    FakeRequest m_request;
};

FakeHttpServer::FakeHttpServer(Responder responder, quint16 port, std::optional<QSslConfiguration> tls)
    : m_responder(std::move(responder)), m_tls(tls.has_value())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("FakeHttpServer"));
    m_anchor = new QObject;
    m_anchor->moveToThread(m_thread);
    m_thread->start();
    // Blocking: the constructor returns only once listening has been tried, which is why m_port is
    // set on return and why capturing tls by reference holds.
    QMetaObject::invokeMethod(
        m_anchor,
        [this, port, &tls] {
            QTcpServer *server = nullptr;
            if (tls) {
                auto *sslServer = new QSslServer(m_anchor);
                sslServer->setSslConfiguration(*tls);
                server = sslServer;
            } else {
                server = new QTcpServer(m_anchor);
            }
            // With TLS a connection is pending only once its handshake is done.
            QObject::connect(server, &QTcpServer::pendingConnectionAvailable, m_anchor, [this, server] {
                while (QTcpSocket *s = server->nextPendingConnection()) new FakeHttpConnection(this, s, m_anchor);
            });
            // A failed listen leaves m_port 0, and isListening reports false.
            if (server->listen(QHostAddress::LocalHost, port)) m_port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

FakeHttpServer::~FakeHttpServer()
{
    QMetaObject::invokeMethod(
        m_anchor,
        [this] {
            // The server and the connections are deleted on their own thread; the list is copied
            // because each deletion changes the anchor's children.
            const QObjectList children = m_anchor->children();
            qDeleteAll(children);
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // The anchor is deleted only after its thread has finished.
    delete m_anchor;
    delete m_thread;
}

QString FakeHttpServer::url(const QString &path) const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:%1") : QStringLiteral("http://127.0.0.1:%1")).arg(m_port) + path;
}

QString FakeHttpServer::refusedUrl(const QString &path)
{
    quint16 port = 0;
    {
        // The system picks a free port, which is released when the probe leaves scope; nothing
        // listens on it afterwards unless another program takes it.
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, 0)) port = probe.serverPort();
    }
    // Port 1 is privileged and unused when probing fails.
    return QStringLiteral("http://127.0.0.1:%1").arg(port ? port : 1) + path;
}

void FakeHttpServer::addStreamed(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_streamed += bytes;
}

qint64 FakeHttpServer::streamedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamed;
}

void FakeHttpServer::record(const FakeRequest &request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

FakeReply FakeHttpServer::respond(const FakeRequest &request)
{
    try {
        // Without a responder every request gets an empty 200; a responder that throws gives 500.
        return m_responder ? m_responder(request) : FakeReply::text(QString());
    } catch (...) {
        return FakeReply::httpError(500, QStringLiteral("responder failed"));
    }
}

QByteArray FakeHttpServer::takeBodyBuffer(qint64 length)
{
    // The spare goes only to a body that fills at least half of it: a short request between
    // two long ones (an account query before a send) would otherwise keep the long body's
    // buffer in its record, and the next long body would start on fresh memory.
    QByteArray buffer;
    // Example: a spare of capacity 1000 is reused for a body of 600, but not for 400 (800 below
    // 1000) nor while a record still shares it.
    if (m_spareBody.isDetached() && m_spareBody.capacity() >= length && 2 * length >= m_spareBody.capacity()) {
        buffer = std::move(m_spareBody);
        m_spareBody = QByteArray();
    }
    // The contents are overwritten by the body reads up to `length` before the request is
    // recorded.
    buffer.resize(qsizetype(length));
    return buffer;
}

void FakeHttpServer::keepBodyBuffer(QByteArray body)
{
    // The larger buffer stays, unless a record still holds it.
    if (!m_spareBody.isDetached() || body.capacity() >= m_spareBody.capacity()) m_spareBody = std::move(body);
}

bool FakeHttpServer::keepAlive() const
{
    QMutexLocker lock(&m_mutex);
    return m_keepAlive;
}

void FakeHttpServer::setKeepAlive(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_keepAlive = on;
}

QVector<FakeRequest> FakeHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList FakeHttpServer::bodies() const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    out.reserve(m_requests.size());
    // Each body is decoded as UTF-8.
    for (const FakeRequest &r : m_requests) out << r.text();
    return out;
}

QString FakeHttpServer::lastBody() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests.isEmpty() ? QString() : m_requests.last().text();
}

int FakeHttpServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

void FakeHttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

FullBacklogListener::FullBacklogListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads the chosen port back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Backlog 0; any failure here leaves m_port 0, so isListening reports false.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    // Linux queues backlog + 1 finished connections; a few more fillers make sure the
    // queue is full, after which further handshakes are not answered.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) break;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        m_fillers.append(fd);
        sockaddr_in local{};
        socklen_t localLen = sizeof local;
        // Filler ports are kept so pendingConnects can leave the object's own connections out.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localLen) == 0)
            m_fillerPorts.append(ntohs(local.sin_port));
    }
    QThread::msleep(100); // let the fillers' handshakes finish
    // The port is set last, after the fillers have had time to fill the queue.
    m_port = ntohs(addr.sin_port);
}

FullBacklogListener::~FullBacklogListener()
{
    for (int fd : m_fillers) ::close(fd);
    if (m_listener >= 0) ::close(m_listener);
}

QString FullBacklogListener::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
}

int FullBacklogListener::pendingConnects() const
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    // 0 when there is no port or the table cannot be read.
    if (m_port == 0 || !table.open(QIODevice::ReadOnly)) return 0;
    int pending = 0;
    // "sl local_address rem_address st ...": addresses as hex "IP:PORT", state 02 is SYN_SENT.
    table.readLine();
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // Fields: 1 local address, 2 remote address, 3 state; only SYN_SENT entries count.
        if (f.size() < 4 || f.at(3) != "02") continue;
        // The port is hex after the colon: "0100007F:1F90" gives 8080.
        const quint16 remote = quint16(f.at(2).mid(f.at(2).indexOf(':') + 1).toUInt(nullptr, 16));
        const quint16 local = quint16(f.at(1).mid(f.at(1).indexOf(':') + 1).toUInt(nullptr, 16));
        if (remote == m_port && !m_fillerPorts.contains(local)) ++pending;
    }
    return pending;
}
