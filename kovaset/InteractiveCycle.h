#pragma once

// The automatic program's interactive fetch-and-answer cycle: it asks the interactive SMS
// service for the new messages ("REC UNREAD"), stores every message of the reply in the inbox
// tbl_int_msgbox, and answers each one through the gateway, with one fixed text (answer mode
// "1") or with a text built from a keyword rule of tbl_int_parametre and the ERP database
// (mode "2"). An answer that the gateway accepted is logged in tbl_giden and, tied to the
// stored message's id, in tbl_int_donus.
//
//   Gateway gateway;                       // the program's one gateway client
//   InteractiveContext ctx = InteractiveContextFromSettings(gateway);
//   ctx.log = [&](const QString &line) { log.write(line); };
//   InteractiveStart(ctx);                 // one cycle; never throws, never shows anything
//
// The cycle works on the local connection (OpenLocalDb) and reads its own settings from
// tbl_param at every run: flg_interaktif, IntKullanici and IntParola (Base64), IntDonusTip,
// Int1Mesaj. Nothing fetched is lost: all messages of a reply are stored first, in one
// transaction, then answered in order; a message that cannot be stored goes to the journal
// and is still answered, its answer rows journaled with it and tied to it when the journal
// is written in. Before each answer's request the message is recorded as answered
// (tbl_int_yanitlanan), so an answer that may have gone out is never sent again. A message
// the cycle is to answer waits for the answer loop's decision (tbl_int_bekleyen, written with
// the message) until the loop has answered it or found that it gets none, and
// AnswerLeftMessages() answers at the next start only what a stop or a crash left waiting.
// A reply that does not come or read whole (cut off, a broken byte,
// stalled after its first bytes) still gives its whole messages, stored and answered as
// usual, and its raw bytes are kept in gathwin-<date-time>.xml beside the database.

#include "core/Gateway.h"
#include "core/GatewayKind.h"
#include "core/RecordSet.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// Runs one SELECT text on the ERP database and returns every row; throws OrvekError when the
// query fails.
using ErpQueryRunner = std::function<RecordSet(const QString &sql)>;

// Runs `work` (which throws OrvekError on failure) in one BEGIN IMMEDIATE transaction on the
// local connection; false, with the driver's description in `error`, when nothing of it was
// kept. A runner may call `work` again after a busy database.
using LocalWriteRunner = std::function<bool(const std::function<void(QSqlDatabase &)> &work, QString &error)>;

struct StoredMessage;

struct InteractiveContext {
    Gateway *gateway = nullptr;
    // The gateway account as the settings loader left it.
    GatewayKind gatewayKind = GatewayKind::None;
    QString userName;
    QString password;
    QString ckey;
    // Current date and time (the stored messages' tarih, the log rows' tarih and gtarih).
    std::function<QDateTime()> now;
    // One line per event: a reply that cannot be read, a message that cannot be stored, an
    // answer the gateway did not accept, the service switched off.
    std::function<void(const QString &)> log;
    ErpQueryRunner runErpQuery;
    // The store of the fetched messages (RunLocalTransaction when empty). The rows of an
    // accepted answer go through WriteAfterAcceptedSend: retried, else journaled.
    LocalWriteRunner runLocalWrite;
    // Asked before the poll and before every answer: true stops the cycle there (the fetched
    // messages are stored all the same, the rest are not answered). None: never stops.
    std::function<bool()> stopRequested;
    // Written in the transaction that records a message as answered, just before its answer's
    // request goes out: kept together with that record or not at all (none: nothing more).
    std::function<void(QSqlDatabase &, const StoredMessage &)> withAnswerRecord;

    // ERP results fetched by value during the running cycle, and the prepared rule lookups
    // (InteractiveStart drops both at its start and end).
    struct ValueSearch;
    QHash<QString, std::shared_ptr<ValueSearch>> valueSearches;
    // The rule lookups, prepared once per cycle.
    struct RuleStatements;
    std::shared_ptr<RuleStatements> ruleStatements;
};

// A context over the program-wide account (gGatewayKind, gUserName, gPassword, gCkey), the
// machine's clock, no log, RunErpQueryReconnectOnce and RunLocalTransaction.
InteractiveContext InteractiveContextFromSettings(Gateway &gateway);

// RunErpQueryReconnectingOnce (core/ErpQueries.h) reading every row (ReadQueryRows). Throws
// OrvekError with the driver's description when the connection does not open or the query
// fails on the reopened connection too.
RecordSet RunErpQueryReconnectOnce(const QString &sql);
// Every row of an executed query, with the query's column names and the driver's values.
RecordSet ReadQueryRows(QSqlQuery &q);

// One try of `work` in InLocalTransaction (core/LocalDb.h): the connection's busy timeout is
// the only wait.
bool RunLocalTransaction(const std::function<void(QSqlDatabase &)> &work, QString &error);

enum class CycleResult {
    ServiceOff,     // flg_interaktif "0": no request
    SettingsFailed, // the local database could not be read: no request, nothing fetched
    ExchangeFailed, // the service could not be reached
    ServiceError,   // a reply beginning with "err": the service is switched off
    NoMessages,     // "ok 08"
    Unreadable,     // no list (no "msgbody" in it) and not well-formed XML: nothing stored, the reply logged
    Incomplete,     // a list that did not come or read whole: its whole messages kept, the raw reply in rawFile
    Fetched,        // a list was read (it may hold no message)
    Stopped,        // a stop was requested before the poll: nothing asked
};

struct CycleOutcome {
    CycleResult result = CycleResult::ServiceOff;
    QString reply;
    int fetched = 0;      // messages in the list (the whole ones of an incomplete list)
    int stored = 0;       // of them stored in tbl_int_msgbox
    int accepted = 0;     // answers the gateway accepted
    int refused = 0;      // answers sent but not accepted
    bool stopped = false; // a stop request ended the answers
    QString rawFile;      // Incomplete: gathwin-<date-time>.xml beside the database ("" when it could not be written)
};

enum class AnswerResult {
    NotSent,           // no answer for this message (no rule, no account, empty text, ...)
    Accepted,          // accepted and logged in tbl_giden and tbl_int_donus
    Journaled,         // accepted; the log rows went to the journal (written at the next start)
    AcceptedNotLogged, // accepted, but the log rows could be written neither to the tables nor the journal
    Refused,           // the gateway refused it or could not be reached: no row
    Stopped,           // not sent: a stop was requested
    NotRecorded,       // not sent: the record before its request could not be written (left for the next start)
};

// One cycle.
CycleOutcome InteractiveStart(InteractiveContext &ctx);

// Answers once, in arrival order, the stored messages of the last 24 hours that an answer
// loop left before it decided on them (a stop or a crash ended it) and that have neither an
// answer row nor an answer that may have gone out. First the journal of accepted writes is
// written in, waiting a few seconds for another program that holds it; while any of it is
// left, nothing is answered and the messages wait for the next start. When the service is
// off, the mode answers nothing or there is no gateway user, the waiting messages are decided
// unanswered.
CycleOutcome AnswerLeftMessages(InteractiveContext &ctx);
// Whether a message waits for a decision at the start (false when it cannot be read).
bool LeftMessagesWaiting(const QDateTime &now);

// A message as its answer names it: its inbox id, or, while it waits in the journal (its
// store failed), the key of its journal line.
struct StoredMessage {
    qint64 id = 0;
    QString journalKey;
};

// The single answer `msg` (Int1Mesaj) to the message `msg2` stored as `message` from GSMNo.
AnswerResult TekMesajGonder(InteractiveContext &ctx, const QString &GSMNo, const QString &msg, const QString &msg2,
                            const StoredMessage &message);
// The keyword-rule answer to the message `msg` stored as `message` from GSMNo.
AnswerResult PrmMesajGonder(InteractiveContext &ctx, const QString &GSMNo, const QString &msg,
                            const StoredMessage &message);

// The SELECT text of a rule's query kind ("BakiyeMesaj", "ChkMesaj", "GrupMesaj",
// "YetkiliMesaj") for gCompanyCode; "" for any other kind.
QString InteractiveErpQuery(const QString &kind);
