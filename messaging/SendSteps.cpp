/*
 * The send steps the send screen and the quick message window share. It covers reading the account
 * reply, the confirmation, schedule and credit tests, filling the gateway basket from the send
 * list, and judging the send reply. It also writes the log and template rows after an accepted
 * send. JudgeReply turns a parsed reply into a box that JudgeSendReply supplies texts for.
 * SentLogRow builds the log row that SendScreenLogRow and WriteSentRows use, and
 * FinishAcceptedSend chains WriteSentRows with the list of notices the window shows. A folder
 * given to SetDocumentsFolder replaces the system documents folder for the over-limit file.
 */
#include "messaging/SendSteps.h"

#include "core/AppState.h"
#include "core/DateText.h"
#include "core/Gateway.h"
#include "core/HttpPoster.h"
#include "core/OrvekError.h"
#include "core/SentLog.h"
#include "core/Templates.h"
#include "messaging/SendList.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Empty until SetDocumentsFolder sets it; while empty, DocumentsFolder falls back to the system
// documents folder, then the home folder.
QString g_documentsFolder;

// A page of a web server or proxy, whatever the letter case of its tag ("<HTML>", "<html lang=...>").
bool holdsPage(const QString &reply) { return reply.contains(QLatin1String("<html"), Qt::CaseInsensitive); }
} // namespace

bool IsAccountReply(const QString &reply)
{
    // reached alone also passes a reply that is wholly a gateway code such as a single code line,
    // or a page tagged in lower case, because ReadSendScreenAccount only refuses "<HTML>" in
    // capitals; these two tests refuse both.
    return ReadSendScreenAccount(reply).reached && !IsWholeGatewayCode(reply) && !holdsPage(reply);
}

SendScreenAccount ReadSendScreenAccount(const QString &reply)
{
    SendScreenAccount account;
    // An empty reply, "01", "-1" or an upper-case "<HTML>" leaves reached false and credit and
    // originators empty.
    if (reply.isEmpty() || reply == QLatin1String("01") || reply == QLatin1String("-1") ||
        reply.contains(QLatin1String("<HTML>")))
        return account;
    account.reached = true;
    // A line runs up to its line feed, with a carriage return just before the feed dropped, so
    // "150\r\n" and "150\n" both give "150".
    const auto line = [&reply](qsizetype from, qsizetype to) {
        qsizetype end = to;
        if (end > from && reply.at(end - 1) == QLatin1Char('\r')) --end;
        return reply.mid(from, end - from);
    };
    qsizetype lf = reply.indexOf(QLatin1Char('\n'));
    // A reply without any line feed is reached but has no credit and no originators.
    if (lf < 0) return account;
    account.credit = line(0, lf);
    // Each further line that a line feed ends becomes one originator, in reply order; text after
    // the last feed is dropped. Example: "150\r\nABC\r\nXYZ" gives credit "150" and the
    // originators {"ABC"}.
    for (qsizetype from = lf + 1; (lf = reply.indexOf(QLatin1Char('\n'), from)) >= 0; from = lf + 1)
        account.originators << line(from, lf);
    return account;
}

QString SendConfirmationText(int count, const QString &originator, bool later, const QDate &date, const QTime &time)
{
    if (!later)
        return QStringLiteral("Mesajınız ") + QString::number(count) + QStringLiteral(" kişiye ") + originator +
               QStringLiteral(" originator bilgisiyle gönderilecektir. Devam etmek istiyor musunuz?");
    return QStringLiteral("Mesajınız ") + QString::number(count) + QStringLiteral(" kişiye, ") + ToTurkishDate(date) +
           QStringLiteral(" saat ") + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" de ") + originator +
           QStringLiteral(" originator bilgisiyle gönderilecektir. Devam etmek istiyor musunuz?");
}

double SendScreenNumber(const QString &text)
{
    // The text is trimmed, then read with the C locale first and the Turkish locale second. "12.5"
    // reads as 12.5 at once; "12,5" fails the first try and gives 12.5 from the second. "1.234"
    // stays 1.234, because the first try already accepts it.
    const QString t = text.trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok) v = QLocale(QLocale::Turkish, QLocale::Turkey).toDouble(t, &ok);
    // A text neither locale reads throws, so HasEnoughCredit throws on a code's meaning or a page
    // rather than answering false.
    if (!ok) throw OrvekError(QStringLiteral("Tür uyuşmazlığı: \"%1\" bir sayı değil.").arg(text));
    return v;
}

bool HasEnoughCredit(const QString &creditText, const QString &totalText)
{
    const double credit = SendScreenNumber(creditText);
    const double total = SendScreenNumber(totalText);
    // Equal values pass: a credit of 100 against a total of 100 gives true.
    return !(credit < total);
}

int FillSendBasket(Gateway &gateway, const RecordSet &sendList)
{
    // Room is reserved for every row, also those skipped below.
    gateway.reserveBasket(sendList.rowCount());
    int added = 0;
    for (int r = 0; r < sendList.rowCount(); ++r) {
        // Read without a QVariant: the texts share the list's blocks.
        const QString number = sendList.text(r, 0);
        // A row without a number is skipped and not counted, so the return value can be lower than
        // the list's row count. The text is cut to Gateway::kMessageSize.
        if (number.isEmpty()) continue;
        gateway.addToBasketAsGsmText(sendList.text(r, 1).left(Gateway::kMessageSize), number);
        ++added;
    }
    return added;
}

QString ScheduledSendText(bool later, const QDate &date, const QTime &time)
{
    // An immediate send gives an empty date for sendsms.
    if (!later) return QString();
    // A scheduled one gives twelve digits, day, month, four-digit year, hour and minute with no
    // separators; seconds are left out.
    return date.toString(QStringLiteral("ddMMyyyy")) + time.toString(QStringLiteral("HHmm"));
}

QDateTime ScheduledSendTime(const QDate &date, const QTime &time)
{
    // Seconds are dropped so the stored send time matches the minute the scheduled text names.
    return QDateTime(date, QTime(time.hour(), time.minute(), 0));
}

ReplyJudgement JudgeReply(const QString &reply, const SendNotice &noConnection, const SendNotice &blocked,
                          const SendNotice &refused)
{
    const GatewaySendReply parsed = ParseSendReply(reply);
    ReplyJudgement j;
    j.kind = parsed.kind;
    // Only an accepted reply carries the message id; every other judgement carries one of the
    // three boxes instead.
    if (j.kind == SendReplyKind::Accepted) {
        j.messageId = parsed.messageId;
        return j;
    }
    // Any kind other than NoConnection and Blocked gets the refused box.
    const SendNotice &box = j.kind == SendReplyKind::NoConnection ? noConnection
                            : j.kind == SendReplyKind::Blocked    ? blocked
                                                                  : refused;
    j.text = box.text;
    j.icon = box.icon;
    j.title = box.title;
    return j;
}

SendReplyJudgement JudgeSendReply(const QString &reply)
{
    const QString uyari = QStringLiteral("Uyarı");
    SendReplyJudgement j;
    // The shared judgement fills the base part; the two flags below are set from its kind.
    static_cast<ReplyJudgement &>(j) = JudgeReply(
        reply,
        {QStringLiteral("Lütfen İnternet Bağlantınızı Kontrol Ediniz.") + kCrLf +
             QStringLiteral("İnternete Bağlı Olmadan SMS Gönderemezsiniz"),
         PromptIcon::Information, uyari},
        {QStringLiteral("SMS Merkezine İlgili Bilgiler Gönderilemiyor") + kCrLf +
             QStringLiteral("Proxy Server veya Firewall Kullanıyorsanız Gerekli Ayarları Yapmalısınız"),
         PromptIcon::Critical, uyari},
        {QStringLiteral("Mesaj Gönderilemedi.") + kCrLf +
             QStringLiteral("Kullanıcı Adı veya Parolanız Hatalı Olabilir.") + kCrLf +
             QStringLiteral("SMS Krediniz Bitmiş Olabilir.") + kCrLf + QStringLiteral("Gönerilecek SMS Olmayabilir."),
         PromptIcon::Critical, QStringLiteral("Brenvik Uyarı")});
    j.showNetWarning = j.kind == SendReplyKind::NoConnection || j.kind == SendReplyKind::Blocked;
    // Both connection kinds show the network warning, but only Blocked keeps the screen.
    j.keepScreen = j.kind == SendReplyKind::Blocked;
    return j;
}

QString SendFailureText(const QString &description)
{
    return QStringLiteral("Tanımlanamıyan Hata Oluştu. Lütfen Sistem Yöneticinize Başvurun ") + kCrLf +
           QLatin1Char(' ') + description;
}

SentMessageRow SentLogRow(const QString &messageId, const QString &sendKind, int count, const QString &firstText,
                          const QString &originator, const QDateTime &sentAt, const QDateTime &sendAt)
{
    SentMessageRow row;
    row.msgid = messageId;
    row.msg_tip = sendKind;
    // The gateway kind and company code are read from the login's global state when the row is
    // built, not passed in.
    row.gateway = GatewayKindText(gGatewayKind);
    row.paket_boyut = count;
    row.mesaj = QStringLiteral("İlk Kayıt :") + firstText;
    row.originator = originator;
    row.tarih = sentAt;
    row.gtarih = sendAt;
    row.sirket_kod = gCompanyCode;
    return row;
}

SentMessageRow SendScreenLogRow(const QString &messageId, const RecordSet &sendList, const QString &originator,
                                const QDateTime &sentAt, const QDateTime &sendAt)
{
    // The log's text is the first row's Mesaj. An empty list gives a count of 0 and "İlk Kayıt :"
    // with nothing after it.
    const QString first = sendList.rowCount() > 0 ? sendList.value(0, 1).toString() : QString();
    return SentLogRow(messageId, gSendKind, sendList.rowCount(), first, originator, sentAt, sendAt);
}

QString DocumentsFolder()
{
    if (!g_documentsFolder.isEmpty()) return g_documentsFolder;
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() : docs;
}

void SetDocumentsFolder(const QString &folder) { g_documentsFolder = folder; }

QString OverLimitFileName() { return QDir(DocumentsFolder()).filePath(QStringLiteral("gitmeyen.xlsx")); }

QString SentText() { return QStringLiteral("Mesaj Başarı İle Gönderildi."); }

QString SentButNotLoggedText()
{
    return QStringLiteral("Mesaj Başarı İle Gönderildi.") + kCrLf +
           QStringLiteral("Ancak bilgisayarınız üzerindeki bir program veri tabanına veri girişine izin vermiyor") +
           kCrLf + QStringLiteral("Bu sebeple gönderim raporu veri tabanına yazılamadı");
}

QString SentButNoTemplateText()
{
    return QStringLiteral("Mesaj Başarı İle Gönderildi.") + kCrLf +
           QStringLiteral("Ancak mesajınız şablon olarak kaydedilemedi.");
}

QString SentLogLaterText()
{
    return QStringLiteral("Mesaj Başarı İle Gönderildi.") + kCrLf +
           QStringLiteral("Gönderim kaydı şu anda yazılamadı; program yeniden başladığında tamamlanacaktır.");
}

SendNotice SentLogLaterNotice()
{
    return SendNotice{SentLogLaterText(), PromptIcon::Exclamation, QStringLiteral("Uyarı")};
}

QString SentWithOverLimitText()
{
    return QStringLiteral("Mesajınız başarıyla gönderildi.") + kCrLf +
           QStringLiteral(
               "Ancak gönderilecek mesaj içeriği 160 karakterden uzun olan GSM numaralarına mesaj gönderilmedi.") +
           kCrLf + QStringLiteral("Şimdi, mesaj gönderilmeyen GSM numaraları ayrı bir dosya olarak oluşturulacaktır.");
}

bool SendOutcomeUnknown(const QString &reply, PostOutcome outcome)
{
    return reply == HttpPoster::failure() && outcome == PostOutcome::SentNoAnswer;
}

QString SendOutcomeUnknownText()
{
    return QStringLiteral("Mesaj merkezinden yanıt alınamadı. Mesajlarınız gönderilmiş olabilir.") + kCrLf +
           QStringLiteral("Yeniden göndermeden önce Raporlar bölümünde \"İki tarih arasındaki SMS raporları\" ya da "
                          "\"Bir GSM numarasına ait SMS raporları\" sekmesinden kontrol ediniz.");
}

QString ResendQuestionText()
{
    return QStringLiteral("Bu liste gönderilmiş olabilir. Yine de göndermek istiyor musunuz?");
}

AcceptedRowsWrite WriteAcceptedRows(const QVector<JournalRow> &rows, const std::function<void()> &waitStep)
{
    const AcceptedWriteResult r =
        WriteAfterAcceptedSend([&](QSqlDatabase &db) { InsertJournalRows(db, rows); }, rows, waitStep);
    // Written means the rows reached the database, journaled that they were kept for a later
    // write; neither means they were not kept.
    return AcceptedRowsWrite{r == AcceptedWriteResult::Written, r == AcceptedWriteResult::Journaled};
}

SentRowsResult WriteSentRows(const SentMessageRow &logRow, bool saveAsTemplate, const QString &templateKind,
                             const QString &templateText, const std::function<void()> &waitStep)
{
    SentRowsResult result;
    // The log row is always written first. The template row is written only when asked, holding
    // templateText and tied to the log row's msgid.
    const AcceptedRowsWrite log = WriteAcceptedRows(SentMessageJournalRows({logRow}), waitStep);
    result.logWritten = log.written;
    result.logJournaled = log.journaled;
    if (saveAsTemplate) {
        const AcceptedRowsWrite tpl = WriteAcceptedRows(
            {TemplateInsertRow(templateKind, templateText, logRow.msgid, TemplateLayout::SplitEmptyP2)}, waitStep);
        result.templateWritten = tpl.written;
        result.templateJournaled = tpl.journaled;
    }
    return result;
}

AcceptedSendResult FinishAcceptedSend(const AcceptedSend &send, const std::function<void()> &waitStep)
{
    AcceptedSendResult result;
    // A send without a list is logged as an empty one: count 0 and no first text.
    static const RecordSet kEmpty = MakeSendList();
    const RecordSet &list = send.sendList ? *send.sendList : kEmpty;
    static_cast<SentRowsResult &>(result) =
        WriteSentRows(SendScreenLogRow(send.messageId, list, send.originator, send.sentAt, send.sendAt),
                      send.saveAsTemplate, send.templateKind, send.messageText, waitStep);

    const QString notice = QStringLiteral("Brenvik Uyarı");
    const auto tell = [&](const QString &text, const QString &title) {
        result.notices.append(SendNotice{text, PromptIcon::Information, title});
    };
    // Notices are appended in a fixed order: the journal notice, then the unlogged text, then the
    // missing template text.
    if (result.journaled()) result.notices.append(SentLogLaterNotice());
    if (!result.logWritten && !result.logJournaled) tell(SentButNotLoggedText(), notice);
    if (!result.templateWritten && !result.templateJournaled) tell(SentButNoTemplateText(), notice);
    // The plain success text shows only when both rows reached the database and no recipient was
    // over the limit.
    if (result.logWritten && result.templateWritten && !send.overLimit) tell(SentText(), notice);
    if (send.overLimit) {
        // The over-limit text has its own title and sets exportOverLimit for the caller.
        tell(SentWithOverLimitText(), QStringLiteral("Brenvik mesaj gönderimi"));
        result.exportOverLimit = true;
    }
    return result;
}
