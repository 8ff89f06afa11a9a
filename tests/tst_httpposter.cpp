#include "core/Cp1254.h"
#include "core/HttpPoster.h"
#include "tests/support/FakeHttpServer.h"

#include <QElapsedTimer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <stdexcept>

Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(PostOutcome)

namespace {
// A self-signed certificate for 127.0.0.1 that no trust store holds (test data only).
const char kTestKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgZTJjNthqrIVSPwPD
8J7m+PXDYAz8Nz+9Cpnz1jorSImhRANCAAQbLWdDW47e8LKr5YQmhOdi0FsdaSc+
AY/47wqgSw2+jp/zi5ScqfO0V5siqwO9FfJUlSKYWTd1AV5k+vS2vxVt
-----END PRIVATE KEY-----
)";
const char kTestCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUJ6LVKd09j++N22zJ/RjWfzM9ObwwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMDA5MDAzNVoYDzIxMjYxMTE2
MDkwMDM1WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQbLWdDW47e8LKr5YQmhOdi0FsdaSc+AY/47wqgSw2+jp/zi5ScqfO0
V5siqwO9FfJUlSKYWTd1AV5k+vS2vxVto2QwYjAdBgNVHQ4EFgQULZTvVx4QjEeo
4te2edG1DQ+k6l8wHwYDVR0jBBgwFoAULZTvVx4QjEeo4te2edG1DQ+k6l8wDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IDpZo2BS6LbIi0O99AaBzyH9wkE97VPF5eFfxAUma8dmAiEAkElcFiXFEtBD+Pt3
slZplpctDbDjei8psFMGLm9T6xk=
-----END CERTIFICATE-----
)";

void dropProxySettings()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}
} // namespace

class TestHttpPoster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { dropProxySettings(); }
    void cleanup() { HttpPoster::resetTimeouts(); }

    void postsUtf8XmlBody();
    void replyWhateverStatus_data();
    void replyWhateverStatus();
    void transportFailures_data();
    void transportFailures();
    void connectionsClosedByServerStillAnswer();
    void bodiesOfMixedSizesArriveWhole();
    void untrustedCertificateRefused();
    void outcomeOfFailures_data();
    void outcomeOfFailures();
    void slowButMovingReplyIsNotCut();
    void replyLimit_data();
    void replyLimit();
    void bytesOfABrokenReplyStay();
    void stopTest_data();
    void stopTest();
    void beforeSendRunsOnlyOnceConnected_data();
    void beforeSendRunsOnlyOnceConnected();
};

void TestHttpPoster::postsUtf8XmlBody()
{
    FakeHttpServer server([](const FakeRequest &) { return FakeReply::text(QStringLiteral("tamam")); });
    QVERIFY(server.isListening());
    const QString body = QStringLiteral("<A>Şeker & <ğüİı></A>");
    QCOMPARE(HttpPoster::post(server.url(QStringLiteral("/sms/com.strova")), body), QStringLiteral("tamam"));

    const QVector<FakeRequest> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    const FakeRequest &r = requests.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QByteArray("/sms/com.strova"));
    QCOMPARE(r.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    QCOMPARE(r.body, body.toUtf8());
    QVERIFY(r.header("Expect").isEmpty());
    QVERIFY(r.header("Authorization").isEmpty());
}

void TestHttpPoster::replyWhateverStatus_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("expected");

    const QString page = QStringLiteral("<HTML><BODY>Proxy hatası</BODY></HTML>");
    QString big(10 * 1024 * 1024, QLatin1Char('x'));
    big[0] = QLatin1Char('\n');
    QTest::newRow("text") << FakeReply::text(QStringLiteral("1500\nORVEK\n")) << QStringLiteral("1500\nORVEK\n");
    QTest::newRow("empty body") << FakeReply::text(QString()) << QString();
    QTest::newRow("HTTP 500 with body") << FakeReply::httpError(500, QStringLiteral("Sunucu hatası"))
                                        << QStringLiteral("Sunucu hatası");
    QTest::newRow("HTML page with 404") << FakeReply::html(page, 404) << page;
    QTest::newRow("HTML page with 200") << FakeReply::html(page) << page;
    QTest::newRow("10 MB body") << FakeReply::text(big) << big;
    QTest::newRow("windows-1254 body") << FakeReply::bytes(ToCp1254(QStringLiteral("Çağrı İşleri")),
                                                           "text/plain; charset=windows-1254")
                                       << QStringLiteral("Çağrı İşleri");
    QTest::newRow("UTF-8 mark dropped") << FakeReply::bytes("\xEF\xBB\xBF"
                                                            "ok 08",
                                                            "text/plain")
                                        << QStringLiteral("ok 08");
    QTest::newRow("binary bytes") << FakeReply::bytes(QByteArray("ID\0\xff\xfe\n", 6), "application/octet-stream")
                                  << QString::fromUtf8(QByteArray("ID\0\xff\xfe\n", 6));
}

void TestHttpPoster::replyWhateverStatus()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, expected);
    FakeHttpServer server([reply](const FakeRequest &) { return reply; });
    QCOMPARE(HttpPoster::post(server.url(QStringLiteral("/")), QStringLiteral("<x/>")), expected);
}

void TestHttpPoster::transportFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expectedRequests");
    QTest::newRow("refused port") << "refused" << 0;
    QTest::newRow("answer later than the time limit") << "slow" << 1;
    QTest::newRow("connection closed without answer") << "closed" << 1;
    QTest::newRow("empty URL") << "empty" << 0;
    QTest::newRow("malformed URL") << "malformed" << 0;
    QTest::newRow("scheme other than http") << "file" << 0;
}

void TestHttpPoster::transportFailures()
{
    QFETCH(QString, kind);
    QFETCH(int, expectedRequests);
    FakeHttpServer server([kind](const FakeRequest &) {
        if (kind == QLatin1String("slow")) return FakeReply::delayed(3000, QStringLiteral("geç"));
        if (kind == QLatin1String("closed")) return FakeReply::closed();
        return FakeReply::text(QStringLiteral("ok"));
    });
    HttpPoster::setTimeouts(2000, 300);
    QString url = server.url(QStringLiteral("/sms/com.strova"));
    if (kind == QLatin1String("refused")) url = FakeHttpServer::refusedUrl(QStringLiteral("/sms/com.strova"));
    if (kind == QLatin1String("empty")) url.clear();
    if (kind == QLatin1String("malformed")) url = QStringLiteral("http://");
    if (kind == QLatin1String("file")) url = QStringLiteral("file:///etc/hostname");

    QCOMPARE(HttpPoster::post(url, QStringLiteral("<x/>")), QStringLiteral("-1"));
    QString reply = QStringLiteral("untouched");
    QVERIFY(!HttpPoster::tryPost(url, QStringLiteral("<x/>"), reply));
    QCOMPARE(reply, QStringLiteral("untouched"));
    // Two calls, each sent once at most: nothing is sent again on failure.
    QCOMPARE(server.requestCount(), 2 * expectedRequests);
}

void TestHttpPoster::connectionsClosedByServerStillAnswer()
{
    FakeHttpServer server([](const FakeRequest &r) { return FakeReply::text(r.text().toUpper()); });
    server.setKeepAlive(false);
    for (const QString &text : {QStringLiteral("bir"), QStringLiteral("iki"), QStringLiteral("üç")})
        QCOMPARE(HttpPoster::post(server.url(QStringLiteral("/")), text), text.toUpper());
    QCOMPARE(server.requestCount(), 3);
}

// Long and short bodies in turn, with the records cleared between some of them: every body
// arrives byte for byte, and a record keeps its own bytes while later bodies come.
void TestHttpPoster::bodiesOfMixedSizesArriveWhole()
{
    FakeHttpServer server([](const FakeRequest &r) { return FakeReply::text(QString::number(r.body.size())); });
    const QString url = server.url(QStringLiteral("/"));
    auto body = [](QChar fill, int size) { return QString(size, fill); };
    const QVector<QString> bodies = {body(u'a', 300000), body(u'b', 10),     body(u'c', 299000),
                                     body(u'd', 120000), body(u'e', 400000), body(u'f', 5)};
    for (int round = 0; round < 2; ++round) {
        for (const QString &b : bodies) QCOMPARE(HttpPoster::post(url, b), QString::number(b.size()));
        const QVector<FakeRequest> requests = server.requests();
        QCOMPARE(requests.size(), bodies.size());
        for (int i = 0; i < bodies.size(); ++i) QCOMPARE(requests[i].body, bodies[i].toUtf8());
        server.clearRequests();
    }
    // After each clearing the buffers may be used again: a long body after a short one.
    for (const QString &b : {bodies[1], bodies[0], bodies[5], bodies[4]}) {
        QCOMPARE(HttpPoster::post(url, b), QString::number(b.size()));
        QCOMPARE(server.requests().last().body, b.toUtf8());
        server.clearRequests();
    }
}

void TestHttpPoster::untrustedCertificateRefused()
{
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(kTestCertificate)));
    tls.setPrivateKey(QSslKey(QByteArray(kTestKey), QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    FakeHttpServer server([](const FakeRequest &) { return FakeReply::text(QStringLiteral("ok")); }, 0, tls);
    QVERIFY(server.url().startsWith(QLatin1String("https://")));

    QCOMPARE(HttpPoster::post(server.url(QStringLiteral("/")), QStringLiteral("<x/>")), QStringLiteral("-1"));
    QCOMPARE(server.requestCount(), 0);

    // The server itself works for a client that does not check the certificate.
    QSslSocket client;
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
    QVERIFY(client.waitForEncrypted(5000));
    client.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nConnection: close\r\n\r\n<x/>");
    QByteArray answer;
    while (client.waitForReadyRead(5000)) answer += client.readAll();
    QVERIFY(answer.endsWith("\r\n\r\nok"));
    QCOMPARE(server.requestCount(), 1);
}

void TestHttpPoster::outcomeOfFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<PostOutcome>("expected");
    QTest::addColumn<int>("expectedRequests");
    QTest::addColumn<bool>("written"); // the body written in pieces while it is sent
    for (const bool written : {false, true}) {
        const char *how = written ? ", body written while sent" : "";
        QTest::addRow("answered%s", how) << "answer" << PostOutcome::Answered << 1 << written;
        QTest::addRow("refused port%s", how) << "refused" << PostOutcome::NotSent << 0 << written;
        QTest::addRow("accept queue full, never accepts%s", how) << "backlog" << PostOutcome::NotSent << 0 << written;
        QTest::addRow("empty URL%s", how) << "empty" << PostOutcome::NotSent << 0 << written;
        QTest::addRow("reads the body, never answers%s", how) << "silent" << PostOutcome::SentNoAnswer << 1 << written;
        QTest::addRow("reads the body, closes%s", how) << "closed" << PostOutcome::SentNoAnswer << 1 << written;
        QTest::addRow("answer breaks off%s", how) << "trickle" << PostOutcome::SentNoAnswer << 1 << written;
    }
    QTest::newRow("body writer fails: nothing went out") << "throw" << PostOutcome::NotSent << 0 << true;
}

// Short limits: 1 s to connect, a stall of 1 s ends the exchange, 4 s in all. A request
// that has gone out is never reported as not sent, and a stall ends long before the total
// limit.
void TestHttpPoster::outcomeOfFailures()
{
    QFETCH(QString, kind);
    QFETCH(PostOutcome, expected);
    QFETCH(int, expectedRequests);
    QFETCH(bool, written);
    FakeHttpServer server([kind](const FakeRequest &) {
        if (kind == QLatin1String("silent")) return FakeReply::silent();
        if (kind == QLatin1String("closed")) return FakeReply::closed();
        if (kind == QLatin1String("trickle")) return FakeReply::trickle(QString(500, QLatin1Char('z')), 100);
        return FakeReply::text(QStringLiteral("ID:7"));
    });
    FullBacklogListener backlog;
    QVERIFY(backlog.isListening());
    HttpPoster::setTimeouts(1000, kind == QLatin1String("trickle") ? 2000 : 20000);
    HttpPoster::setLowSpeedSeconds(1);

    QString url = server.url(QStringLiteral("/sms/com.strova"));
    if (kind == QLatin1String("refused")) url = FakeHttpServer::refusedUrl();
    if (kind == QLatin1String("backlog")) url = backlog.url(QStringLiteral("/sms/com.strova"));
    if (kind == QLatin1String("empty")) url.clear();

    const QByteArray body = QStringLiteral("<MainmsgBody>%1</MainmsgBody>").arg(QString(5000, 'a')).toUtf8();
    qsizetype at = 0;
    // Seven bytes a call, half of them past the first ones when the writer is to fail.
    const HttpPoster::BodyWriter writer = [&](char *to, size_t room) {
        if (kind == QLatin1String("throw") && at > body.size() / 2) throw std::runtime_error("writer failed");
        const size_t n = std::min({room, size_t(7), size_t(body.size() - at)});
        std::memcpy(to, body.constData() + at, n);
        at += qsizetype(n);
        return n;
    };
    QElapsedTimer clock;
    clock.start();
    const PostResult r = written ? HttpPoster::exchangeWritten(url, body.size(), writer)
                                 : HttpPoster::exchange(url, QString::fromUtf8(body));
    const qint64 took = clock.elapsed();
    QCOMPARE(r.outcome, expected);
    QCOMPARE(server.requestCount(), expectedRequests);
    if (expectedRequests > 0) QCOMPARE(server.requests().value(0).body, body);
    if (expected == PostOutcome::Answered) {
        QCOMPARE(r.reply, QStringLiteral("ID:7"));
        QVERIFY(r.error.isEmpty());
    } else {
        QCOMPARE(r.reply, QStringLiteral("-1"));
        QVERIFY2(!r.error.isEmpty(), "curl's description is kept");
    }
    if (kind == QLatin1String("silent")) QVERIFY2(took < 15000, "the stall ended the exchange, not the total limit");
}

void TestHttpPoster::slowButMovingReplyIsNotCut()
{
    // A byte every 250 ms: the connection is slow but alive, so a one-second stall limit
    // does not end it.
    FakeHttpServer server([](const FakeRequest &) { return FakeReply::trickle(QStringLiteral("ID:42"), 250); });
    HttpPoster::setTimeouts(1000, 120000);
    HttpPoster::setLowSpeedSeconds(2);
    const PostResult r = HttpPoster::exchange(server.url(QStringLiteral("/")), QStringLiteral("<x/>"));
    QVERIFY2(r.outcome == PostOutcome::Answered, qPrintable(r.error));
    QCOMPARE(r.reply, QStringLiteral("ID:42"));
}

void TestHttpPoster::replyLimit_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<qint64>("replyBytes");
    QTest::addColumn<bool>("answered");
    constexpr qint64 MiB = 1024 * 1024;
    QTest::newRow("at the limit") << qint64(MiB) << qint64(MiB) << true;
    QTest::newRow("one byte over") << qint64(MiB) << qint64(MiB + 1) << false;
    QTest::newRow("100 MiB against the default 64 MiB") << HttpPoster::kDefaultReplyLimit << 100 * MiB << false;
}

void TestHttpPoster::replyLimit()
{
    QFETCH(qint64, limit);
    QFETCH(qint64, replyBytes);
    QFETCH(bool, answered);
    FakeHttpServer server([replyBytes](const FakeRequest &) { return FakeReply::stream(replyBytes); });
    HttpPoster::setReplyLimit(limit);
    const PostResult r = HttpPoster::exchange(server.url(QStringLiteral("/")), QStringLiteral("<x/>"));
    if (answered) {
        QCOMPARE(r.outcome, PostOutcome::Answered);
        QCOMPARE(r.reply.size(), replyBytes);
        return;
    }
    QCOMPARE(r.outcome, PostOutcome::SentNoAnswer);
    QCOMPARE(r.reply, QStringLiteral("-1"));
    // What came up to the limit stays, never more.
    QCOMPARE(r.body.size(), limit);
    // The exchange ended at the limit, not after the server had written everything.
    if (replyBytes - limit > 8 * 1024 * 1024) QVERIFY(server.streamedBytes() < replyBytes);
}

// A reply that stops after its first bytes, or breaks off, leaves those bytes with the
// failure, decoded by the reply's charset.
void TestHttpPoster::bytesOfABrokenReplyStay()
{
    const QByteArray whole = ToCp1254(QStringLiteral("<l><m>Çağrı</m><m>İkinci</m></l>"));
    FakeHttpServer server(
        [&whole](const FakeRequest &) { return FakeReply::stalled(whole, 16, "text/xml; charset=windows-1254"); });
    HttpPoster::setTimeouts(1000, 20000);
    HttpPoster::setLowSpeedSeconds(1);
    const PostResult r = HttpPoster::exchange(server.url(QStringLiteral("/")), QStringLiteral("<x/>"));
    QCOMPARE(r.outcome, PostOutcome::SentNoAnswer);
    QVERIFY(!r.stopped);
    QCOMPARE(r.reply, QStringLiteral("-1"));
    QCOMPARE(r.body, whole.left(16));
    QCOMPARE(r.charset, QByteArray("windows-1254"));
    QCOMPARE(HttpPoster::decodeBody(r.body, r.charset), QStringLiteral("<l><m>Çağrı</m><"));
}

void TestHttpPoster::stopTest_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("stopAfterMs"); // 0: the test says "stop" from the start
    QTest::addColumn<PostOutcome>("expected");
    QTest::addColumn<int>("expectedRequests");
    QTest::addColumn<QByteArray>("bodyBytes");
    QTest::newRow("stop before the request") << "silent" << 0 << PostOutcome::NotSent << 0 << QByteArray();
    QTest::newRow("server reads the body, never answers")
        << "silent" << 300 << PostOutcome::SentNoAnswer << 1 << QByteArray();
    QTest::newRow("answer stalls after its first bytes")
        << "stall" << 300 << PostOutcome::SentNoAnswer << 1 << QByteArray("<l><m>1</m>");
    QTest::newRow("never accepted: nothing went out") << "backlog" << 300 << PostOutcome::NotSent << 0 << QByteArray();
    QTest::newRow("answered before the stop") << "answer" << 5000 << PostOutcome::Answered << 1 << QByteArray("ID:7");
}

// The stop test ends a request long before any of the poster's limits (60 s to connect, 60 s
// of stall, 120 s in all here); the 10 s bound only guards against a hang.
void TestHttpPoster::stopTest()
{
    QFETCH(QString, kind);
    QFETCH(int, stopAfterMs);
    QFETCH(PostOutcome, expected);
    QFETCH(int, expectedRequests);
    QFETCH(QByteArray, bodyBytes);
    FakeHttpServer server([kind](const FakeRequest &) {
        if (kind == QLatin1String("silent")) return FakeReply::silent();
        if (kind == QLatin1String("stall")) return FakeReply::stalled("<l><m>1</m><m>2</m></l>", 11);
        return FakeReply::text(QStringLiteral("ID:7"));
    });
    FullBacklogListener backlog;
    QVERIFY(backlog.isListening());
    HttpPoster::setTimeouts(60000, 120000);
    HttpPoster::setLowSpeedSeconds(60);
    const QString url = kind == QLatin1String("backlog") ? backlog.url(QStringLiteral("/")) : server.url("/");

    QElapsedTimer clock;
    clock.start();
    int asked = 0;
    PostResult r;
    {
        HttpPoster::ScopedStopTest stop([&] {
            ++asked;
            return clock.elapsed() >= stopAfterMs;
        });
        r = HttpPoster::exchange(url, QStringLiteral("<MainmsgBody>%1</MainmsgBody>").arg(QString(5000, 'a')));
    }
    const qint64 took = clock.elapsed();
    QCOMPARE(r.outcome, expected);
    QCOMPARE(r.stopped, expected != PostOutcome::Answered);
    QCOMPARE(server.requestCount(), expectedRequests);
    QCOMPARE(r.body, bodyBytes);
    QVERIFY(asked >= 1);
    if (r.stopped) {
        QCOMPARE(r.reply, QStringLiteral("-1"));
        QCOMPARE(r.error, QStringLiteral("stop requested"));
        QVERIFY2(took < 10000, qPrintable(QString::number(took)));
        qInfo("%s: ended %lld ms after the start, %lld ms after the stop", QTest::currentDataTag(), took,
              took - stopAfterMs);
    }

    // Gone with its scope: the next exchange of this thread runs to its answer.
    FakeHttpServer answering([](const FakeRequest &) { return FakeReply::text(QStringLiteral("tamam")); });
    QCOMPARE(HttpPoster::post(answering.url(QStringLiteral("/")), QStringLiteral("<x/>")), QStringLiteral("tamam"));
}

void TestHttpPoster::beforeSendRunsOnlyOnceConnected_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step"); // "go", "hold" (returns false), "throw"
    QTest::addColumn<bool>("written"); // the body written in pieces while it is sent
    QTest::addColumn<bool>("ran");
    QTest::addColumn<PostOutcome>("expected");
    QTest::addColumn<int>("expectedRequests");
    for (const bool written : {false, true}) {
        const char *how = written ? ", body written while sent" : "";
        QTest::addRow("answered%s", how) << "answer"
                                         << "go" << written << true << PostOutcome::Answered << 1;
        QTest::addRow("reads the body, never answers%s", how)
            << "silent"
            << "go" << written << true << PostOutcome::SentNoAnswer << 1;
        QTest::addRow("refused port%s", how) << "refused"
                                             << "go" << written << false << PostOutcome::NotSent << 0;
        QTest::addRow("connect hangs%s", how) << "backlog"
                                              << "go" << written << false << PostOutcome::NotSent << 0;
        QTest::addRow("step holds it back%s", how) << "answer"
                                                   << "hold" << written << true << PostOutcome::NotSent << 0;
    }
    QTest::newRow("step throws") << "answer"
                                 << "throw" << false << true << PostOutcome::NotSent << 0;
}

// The before-send step runs once, with the connection made and nothing of the request
// written yet; a request that never connects never runs it, and a step that refuses leaves
// the peer without a request.
void TestHttpPoster::beforeSendRunsOnlyOnceConnected()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(bool, written);
    QFETCH(bool, ran);
    QFETCH(PostOutcome, expected);
    QFETCH(int, expectedRequests);
    FakeHttpServer server([kind](const FakeRequest &) {
        if (kind == QLatin1String("silent")) return FakeReply::silent();
        return FakeReply::text(QStringLiteral("ID:7"));
    });
    FullBacklogListener backlog;
    QVERIFY(backlog.isListening());
    HttpPoster::setTimeouts(1000, 20000);
    HttpPoster::setLowSpeedSeconds(1);
    QString url = server.url(QStringLiteral("/sms/com.strova"));
    if (kind == QLatin1String("refused")) url = FakeHttpServer::refusedUrl();
    if (kind == QLatin1String("backlog")) url = backlog.url(QStringLiteral("/sms/com.strova"));

    const QByteArray body = QStringLiteral("<MainmsgBody>%1</MainmsgBody>").arg(QString(5000, 'a')).toUtf8();
    qsizetype at = 0;
    int bodyBytesBeforeStep = -1;
    const HttpPoster::BodyWriter writer = [&](char *to, size_t room) {
        const size_t n = std::min({room, size_t(7), size_t(body.size() - at)});
        std::memcpy(to, body.constData() + at, n);
        at += qsizetype(n);
        return n;
    };
    int runs = 0;
    int requestsAtStep = -1;
    PostResult r;
    {
        HttpPoster::ScopedBeforeSend before([&]() -> bool {
            ++runs;
            requestsAtStep = server.requestCount();
            bodyBytesBeforeStep = int(at);
            if (step == QLatin1String("throw")) throw std::runtime_error("record failed");
            return step == QLatin1String("go");
        });
        r = written ? HttpPoster::exchangeWritten(url, body.size(), writer)
                    : HttpPoster::exchange(url, QString::fromUtf8(body));
    }
    QCOMPARE(r.outcome, expected);
    QCOMPARE(runs, ran ? 1 : 0);
    QCOMPARE(server.requestCount(), expectedRequests);
    QCOMPARE(r.heldBack, step != QLatin1String("go"));
    if (ran) {
        QCOMPARE(requestsAtStep, 0);
        QCOMPARE(bodyBytesBeforeStep, 0);
    }
    if (r.heldBack) QCOMPARE(r.error, QStringLiteral("request held back before it was sent"));

    // Gone with its scope: the next exchange of this thread does not run it.
    FakeHttpServer answering([](const FakeRequest &) { return FakeReply::text(QStringLiteral("tamam")); });
    QCOMPARE(HttpPoster::post(answering.url(QStringLiteral("/")), QStringLiteral("<x/>")), QStringLiteral("tamam"));
    QCOMPARE(runs, ran ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestHttpPoster)
#include "tst_httpposter.moc"
