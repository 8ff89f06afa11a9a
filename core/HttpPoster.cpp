/*
 * Sends one text body as a synchronous HTTP POST through libcurl and reports whether the peer
 * answered, never got the request, or may hold it. The public entry points all lead to
 * exchangeBody. It copies the calling thread's stop test and before-send step, sets a curl
 * handle's options through SetExchangeOptions, and runs curl_easy_perform. It then either decodes
 * the reply or uses curl's counters to judge where the request got to. The limits are process-wide
 * atomics read once per exchange, while the two hooks are thread_local, so each thread sets its
 * own. The callbacks get pointers to state on exchangeBody's stack, which stays alive for the
 * whole of curl_easy_perform.
 */
#include "core/HttpPoster.h"

#include "core/Cp1254.h"

#include <QByteArray>
#include <atomic>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// Every thread shares these limits, and each exchange loads them only while setting its options,
// so a change made during a transfer reaches only the exchanges that start after it.
std::atomic<int> gConnectTimeoutMs{HttpPoster::kDefaultConnectTimeoutMs};
std::atomic<int> gTotalTimeoutMs{HttpPoster::kDefaultTotalTimeoutMs};
std::atomic<int> gLowSpeedSeconds{HttpPoster::kDefaultLowSpeedSeconds};
std::atomic<qint64> gReplyLimit{HttpPoster::kDefaultReplyLimit};
// exchangeBody copies both hooks when it starts, so the setters and ScopedThreadHook can replace
// them without touching an exchange already under way.
thread_local HttpPoster::StopTest tStopTest;
thread_local HttpPoster::BeforeSend tBeforeSend;

void initCurlOnce()
{
    // curl_global_init must come before the first curl_easy_init and is not safe to run from two
    // threads at once, so call_once runs it exactly once, from whichever thread makes the first
    // exchange.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The reply body as it arrives, up to a limit: past it the transfer is ended at once
// (curl reports a write error); the bytes up to the limit stay.
struct ReplySink {
    QByteArray body;
    qint64 limit = 0;
    bool overLimit = false;
};

size_t collectBody(char *data, size_t size, size_t count, void *userdata)
{
    auto *sink = static_cast<ReplySink *>(userdata);
    const size_t n = size * count;
    // Example with limit 100: when the body holds 90 bytes, a 30-byte piece gives 120 > 100, so 10
    // bytes are kept and 0 is returned; a 10-byte piece reaches exactly 100, passes, and is kept
    // whole.
    if (qint64(sink->body.size()) + qint64(n) > sink->limit) {
        sink->overLimit = true;
        const qint64 room = sink->limit - qint64(sink->body.size());
        if (room > 0) sink->body.append(data, qsizetype(room));
        return 0;
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

// Asks the stop test; a test that throws counts as "go on".
bool askStop(const HttpPoster::StopTest &test)
{
    // An empty std::function means there is no test.
    if (!test) return false;
    try {
        return test();
    } catch (...) {
        return false;
    }
}

// `stopped` records that the test ended the transfer, so the error text and result.stopped can
// tell it apart from a timeout that ends it the same way.
struct StopState {
    const HttpPoster::StopTest *test = nullptr;
    bool stopped = false;
};

int onProgress(void *userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *state = static_cast<StopState *>(userdata);
    if (!askStop(*state->test)) return 0;
    state->stopped = true;
    return 1; // curl ends the transfer with CURLE_ABORTED_BY_CALLBACK
}

// The before-send step of one exchange: run once, when curl has the connection and is about
// to write the request.
struct BeforeSendState {
    const HttpPoster::BeforeSend *step = nullptr;
    bool ran = false;
    bool heldBack = false;
};

// The stop test treats a throw as "go on", but this step treats a throw as a refusal. The `ran`
// flag keeps the step to one run per exchange even if curl calls again, and any later call repeats
// the first answer.
int onPrerequest(void *userdata, char *, char *, int, int)
{
    auto *state = static_cast<BeforeSendState *>(userdata);
    if (state->ran) return state->heldBack ? CURL_PREREQFUNC_ABORT : CURL_PREREQFUNC_OK;
    state->ran = true;
    bool go = false;
    try {
        go = (*state->step)();
    } catch (...) {
        go = false;
    }
    state->heldBack = !go;
    return go ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// A body written while it is sent goes out in pieces of this size (curl's upload buffer):
// large enough that a long request takes few calls and writes, small enough to stay in the cache.
constexpr long kWrittenBodyChunk = 256 * 1024;

// The count the writer returns is how many bytes curl sends from this call.
size_t writeBody(char *to, size_t size, size_t count, void *userdata)
{
    const auto *write = static_cast<const HttpPoster::BodyWriter *>(userdata);
    try {
        return (*write)(to, size * count);
    } catch (...) {
        return CURL_READFUNC_ABORT;
    }
}

// These deleters let unique_ptr free the handle and the header list on every return path of
// exchangeBody, the early failures included.
struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// The charset parameter of a Content-Type value, lower case ("" when none).
QByteArray charsetOf(const char *contentType)
{
    // Example: "text/xml; Charset=\"UTF-8\"; x=1" is lowered, the text after "charset=" (8
    // characters) is cut at ';' and trimmed, and the quotes are stripped, giving "utf-8".
    if (!contentType) return {};
    const QByteArray ct = QByteArray(contentType).toLower();
    const qsizetype at = ct.indexOf("charset=");
    if (at < 0) return {};
    QByteArray cs = ct.mid(at + 8);
    const qsizetype end = cs.indexOf(';');
    if (end >= 0) cs.truncate(end);
    cs = cs.trimmed();
    if (cs.size() >= 2 && cs.startsWith('"') && cs.endsWith('"')) cs = cs.mid(1, cs.size() - 2);
    return cs;
}

// The request's headers: the XML content type, and "Expect:", which switches off the
// 100-continue round trip that curl adds to large bodies. Null when out of memory.
curl_slist *RequestHeaders()
{
    // When only the second append fails, the list is kept with the content type alone.
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
    if (headers) {
        curl_slist *more = curl_slist_append(headers, "Expect:");
        if (more) headers = more;
    }
    return headers;
}

// Every option of the exchange; false when curl refuses one.
// The body is `bodySize` bytes: `bodyBytes` when it is held whole, else written by `write`.
bool SetExchangeOptions(CURL *c, char *errorBuffer, const QByteArray &urlBytes, qint64 bodySize, const char *bodyBytes,
                        const HttpPoster::BodyWriter *write, curl_slist *headers, ReplySink &sink, StopState &stop,
                        BeforeSendState &before)
{
    // The size is set explicitly, so curl sends bodySize bytes instead of measuring bodyBytes as a
    // C string. PROTOCOLS_STR makes any other scheme fail. NOSIGNAL keeps the timeouts from
    // relying on signals while several threads transfer. LOW_SPEED_LIMIT of 1 byte/s over
    // LOW_SPEED_TIME seconds ends a transfer that moves nothing for that long.
    bool ok = curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData()) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_POST, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodySize)) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collectBody) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(gConnectTimeoutMs.load())) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(gTotalTimeoutMs.load())) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(gLowSpeedSeconds.load())) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    // With a writer, curl pulls the body through writeBody in pieces and bodyBytes is null;
    // without one, POSTFIELDS points at the caller's bytes, which must stay valid until the
    // transfer ends.
    if (ok && write)
        ok = curl_easy_setopt(c, CURLOPT_READFUNCTION, &writeBody) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_READDATA, write) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kWrittenBodyChunk) == CURLE_OK;
    else if (ok)
        ok = curl_easy_setopt(c, CURLOPT_POSTFIELDS, bodyBytes) == CURLE_OK;
    // stop.test and before.step must be non-null, and exchangeBody always sets them. The callbacks
    // are installed only when a hook exists, so an exchange without hooks pays for neither.
    if (ok && *stop.test)
        ok = curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (ok && *before.step)
        ok = curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &onPrerequest) == CURLE_OK &&
             curl_easy_setopt(c, CURLOPT_PREREQDATA, &before) == CURLE_OK;
    return ok;
}

// A failed transfer: whether the peer may hold the whole request. It may when curl wrote the
// request line and the last body byte to the socket, or when a reply had begun (the peer
// read the request).
PostOutcome FailedTransferOutcome(CURL *c, qint64 bodySize)
{
    curl_off_t uploaded = 0;
    long requestSize = 0;
    long headerSize = 0;
    long status = 0;
    // Info that curl cannot give reads as zero, which counts as "not sent" unless the other values
    // show otherwise.
    if (curl_easy_getinfo(c, CURLINFO_SIZE_UPLOAD_T, &uploaded) != CURLE_OK) uploaded = 0;
    if (curl_easy_getinfo(c, CURLINFO_REQUEST_SIZE, &requestSize) != CURLE_OK) requestSize = 0;
    if (curl_easy_getinfo(c, CURLINFO_HEADER_SIZE, &headerSize) != CURLE_OK) headerSize = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) status = 0;
    // Example: with a 500-byte body, requestSize 120 and uploaded 500 give SentNoAnswer, while
    // uploaded 300 with no reply header gives NotSent. With an empty body, any request written
    // counts as sent.
    const bool bodyOut = requestSize > 0 && uploaded >= curl_off_t(bodySize);
    const bool replyBegun = headerSize > 0 || status != 0;
    return bodyOut || replyBegun ? PostOutcome::SentNoAnswer : PostOutcome::NotSent;
}

// Why a transfer failed.
QString FailedTransferError(const StopState &stop, const BeforeSendState &before, const ReplySink &sink,
                            const char *errorBuffer, CURLcode code)
{
    // The causes are tried in this order, so an abort the stop test asked for reads as a stop
    // rather than as curl's generic abort message.
    if (stop.stopped) return QStringLiteral("stop requested");
    if (before.heldBack) return QStringLiteral("request held back before it was sent");
    if (sink.overLimit) return QStringLiteral("reply longer than %1 bytes").arg(sink.limit);
    return QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
}

} // namespace

// Expects charset in lower case, as charsetOf gives it. A byte order mark is dropped only on the
// UTF-8 path.
QString HttpPoster::decodeBody(const QByteArray &body, const QByteArray &charset)
{
    if (charset == "windows-1254" || charset == "cp1254" || charset == "iso-8859-9" || charset == "latin5")
        return FromCp1254(body);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii") return QString::fromLatin1(body);
    if (body.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(body.constData() + 3, body.size() - 3);
    return QString::fromUtf8(body);
}

HttpPoster::StopTest HttpPoster::setStopTest(StopTest test)
{
    // The old hook is moved out and returned, so ScopedThreadHook can put it back when its scope
    // ends.
    StopTest previous = std::move(tStopTest);
    tStopTest = std::move(test);
    return previous;
}

HttpPoster::BeforeSend HttpPoster::setBeforeSend(BeforeSend step)
{
    BeforeSend previous = std::move(tBeforeSend);
    tBeforeSend = std::move(step);
    return previous;
}

QString HttpPoster::post(const QString &url, const QString &body) { return exchange(url, body).reply; }

bool HttpPoster::tryPost(const QString &url, const QString &body, QString &replyText)
{
    PostResult r = exchange(url, body);
    if (r.outcome != PostOutcome::Answered) return false;
    // `replyText` is written only on Answered; on failure the caller's value stays as it was.
    replyText = std::move(r.reply);
    return true;
}

// The UTF-8 temporary lives until this whole return statement ends, and so outlasts the transfer
// that reads its bytes.
PostResult HttpPoster::exchange(const QString &url, const QString &body) { return exchangeUtf8(url, body.toUtf8()); }

PostResult HttpPoster::exchangeUtf8(const QString &url, const QByteArray &body)
{
    return exchangeBody(url, body.size(), body.constData(), nullptr);
}

PostResult HttpPoster::exchangeWritten(const QString &url, qint64 size, const BodyWriter &write)
{
    // The writer is passed by address; the reference keeps it alive until exchangeBody returns.
    return exchangeBody(url, size, nullptr, &write);
}

PostResult HttpPoster::exchangeBody(const QString &url, qint64 bodySize, const char *bodyBytes, const BodyWriter *write)
{
    PostResult result;
    // The reply starts as "-1" and the outcome as NotSent, so every early return below reports a
    // failure that sent nothing.
    result.reply = failure();
    if (url.isEmpty()) {
        result.error = QStringLiteral("URL is empty");
        return result;
    }
    // The thread's stop test as it stands now: a test that replaces it meanwhile does not
    // reach this exchange.
    const StopTest stopTest = tStopTest;
    // The test is asked before any handle exists, so a stop that was already requested connects
    // nothing.
    if (askStop(stopTest)) {
        result.stopped = true;
        result.error = QStringLiteral("stop requested");
        return result;
    }
    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("curl could not start");
        return result;
    }

    const QByteArray urlBytes = url.toUtf8();
    ReplySink sink;
    sink.limit = gReplyLimit.load();
    std::unique_ptr<curl_slist, SlistDeleter> headerList(RequestHeaders());
    if (!headerList) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    StopState stop;
    stop.test = &stopTest;
    const BeforeSend beforeSend = tBeforeSend;
    BeforeSendState before;
    before.step = &beforeSend;
    // Zero-filled, so FailedTransferError can tell whether curl wrote a message into it.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    if (!SetExchangeOptions(c, errorBuffer, urlBytes, bodySize, bodyBytes, write, headerList.get(), sink, stop,
                            before)) {
        result.error = QStringLiteral("curl refused an option");
        return result;
    }

    const CURLcode code = curl_easy_perform(c);
    char *contentType = nullptr;
    // The Content-Type is read even when the transfer failed, so a partial body still carries its
    // charset. charsetOf copies the text before the handle is freed.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &contentType) != CURLE_OK) contentType = nullptr;
    result.charset = charsetOf(contentType);
    if (code == CURLE_OK) {
        result.outcome = PostOutcome::Answered;
        result.reply = decodeBody(sink.body, result.charset);
        result.body = std::move(sink.body);
        return result;
    }
    result.body = std::move(sink.body);
    // A held-back request is NotSent without reading curl's counters, since the step refused
    // before any request byte was written.
    result.outcome = before.heldBack ? PostOutcome::NotSent : FailedTransferOutcome(c, bodySize);
    result.stopped = stop.stopped;
    result.heldBack = before.heldBack;
    result.error = FailedTransferError(stop, before, sink, errorBuffer, code);
    return result;
}

void HttpPoster::setTimeouts(int connectMs, int totalMs)
{
    // The values are not checked here; they go to curl as they are, as long.
    gConnectTimeoutMs = connectMs;
    gTotalTimeoutMs = totalMs;
}

void HttpPoster::setLowSpeedSeconds(int seconds) { gLowSpeedSeconds = seconds; }
void HttpPoster::setReplyLimit(qint64 bytes) { gReplyLimit = bytes; }

void HttpPoster::resetTimeouts()
{
    // Restores all four limits, the reply limit included, through the same setters.
    setTimeouts(kDefaultConnectTimeoutMs, kDefaultTotalTimeoutMs);
    setLowSpeedSeconds(kDefaultLowSpeedSeconds);
    setReplyLimit(kDefaultReplyLimit);
}

int HttpPoster::connectTimeoutMs() { return gConnectTimeoutMs; }
int HttpPoster::totalTimeoutMs() { return gTotalTimeoutMs; }
int HttpPoster::lowSpeedSeconds() { return gLowSpeedSeconds; }
qint64 HttpPoster::replyLimit() { return gReplyLimit; }
