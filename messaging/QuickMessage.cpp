/*
 * Helpers for the quick-message screen that follow one send: reading the account reply into credit
 * and originators, vetting typed GSM numbers against the list, checking credit, filling the
 * gateway basket, judging the send reply, writing the log and template rows, and choosing the
 * closing notice. QuickSentNotice reads what WriteQuickSend returns.
 */
#include "messaging/QuickMessage.h"

#include "core/AppState.h"
#include "core/Gateway.h"
#include "core/Normalizers.h"
#include "core/OrvekError.h"
#include "messaging/SendSteps.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QString QuickNoConnectionText() { return QStringLiteral("Mesaj merkeziyle bağlantı kurulamıyor."); }

// Gives empty text for any reply that is not a whole gateway code, so callers read empty as "not a
// code"; "-1" means no connection, "01"/"03" bad user data, "04"/"05" unreachable, and any other
// code, say "02", a credit error naming it.
QString GatewayCodeMeaning(const QString &reply)
{
    if (!IsWholeGatewayCode(reply)) return QString();
    if (reply == QLatin1String("-1")) return QuickNoConnectionText();
    if (reply == QLatin1String("01") || reply == QLatin1String("03"))
        return QStringLiteral("Kullanıcı bilgilerinizde hata var.");
    if (reply == QLatin1String("04") || reply == QLatin1String("05"))
        return QStringLiteral("Bilgiler mesaj merkezine gönderilemiyor.");
    return QStringLiteral("Kontör bilgisi alınamadı (hata kodu %1).").arg(reply);
}

QuickAccount ReadQuickAccount(const QString &reply)
{
    // Stays unreached with empty fields when the reply was not reached; a code reply puts its
    // meaning in credit and leaves originators empty.
    QuickAccount account;
    const SendScreenAccount read = ReadSendScreenAccount(reply);
    if (!read.reached) return account;
    account.reached = true;
    const QString meaning = GatewayCodeMeaning(reply);
    if (!meaning.isEmpty()) {
        account.credit = meaning;
        return account;
    }
    // The credit read, or the whole reply when none was read, followed by one space.
    account.credit = read.credit.value_or(reply) + QLatin1Char(' ');
    account.originators = read.originators;
    return account;
}

int QuickGsmKey(int keyAscii)
{
    // Backspace and digits pass; another key passes only as an ASCII number separator, the range
    // check keeping other codes out of QChar; any other key becomes 0.
    if (keyAscii == 8 || (keyAscii >= '0' && keyAscii <= '9')) return keyAscii;
    return keyAscii > 0 && keyAscii < 128 && IsGsmNumberSeparator(QChar(keyAscii)) ? keyAscii : 0;
}

QString QuickTypedNumber(const QString &typed)
{
    // With kQuickNumberSize as N, N+1 digits starting with 0 lose the 0 and N+2 digits starting
    // with 90 lose the 90; any other length stays as the typed digits.
    const QString digits = GsmNumberDigits(typed);
    if (digits.size() == kQuickNumberSize + 1 && digits.startsWith(QLatin1Char('0'))) return digits.mid(1);
    if (digits.size() == kQuickNumberSize + 2 && digits.startsWith(QLatin1String("90"))) return digits.mid(2);
    return digits;
}

QuickNumber CheckQuickNumber(const QString &typed, const QStringList &listed)
{
    // Blank input is judged before parsing; a number that is not exactly N digits or still starts
    // with 0 is Wrong; the duplicate test compares the normalised number exactly, so listed must
    // hold normalised numbers.
    if (typed.trimmed().isEmpty()) return {QuickNumberCheck::Empty, QString()};
    const QString number = QuickTypedNumber(typed);
    if (number.size() != kQuickNumberSize || number.startsWith(QLatin1Char('0')))
        return {QuickNumberCheck::Wrong, QString()};
    if (listed.contains(number, Qt::CaseSensitive)) return {QuickNumberCheck::Duplicate, number};
    return {QuickNumberCheck::Accepted, number};
}

QString QuickNumberMessage(QuickNumberCheck check)
{
    switch (check) {
    case QuickNumberCheck::Empty:
        return QStringLiteral("Lütfen GSM numarası giriniz.");
    case QuickNumberCheck::Wrong:
        return QStringLiteral("Girdiğiniz GSM numarası hatalı. Lütfen tekrar deneyiniz.");
    case QuickNumberCheck::Duplicate:
        return QStringLiteral("Bu numara listede mevcut");
    case QuickNumberCheck::Accepted:
        // Accepted has no message, giving empty text.
        break;
    }
    return QString();
}

QString QuickCountText(int count) { return QString::number(count) + QLatin1Char(' '); }

QString QuickRemoveEmptyText() { return QStringLiteral("Listede GSM numarası bulunamadı."); }

QString QuickRemoveNoSelectionText() { return QStringLiteral("Lütfen silmek istediğiniz GSM numarasını seçiniz."); }

QString QuickNoNumbersText() { return QStringLiteral("Mesaj gönderilecek GSM numarası bulunamadı."); }

QString QuickNoTextText() { return QStringLiteral("Lütfen göndermek istediğiniz mesajı yazınız."); }

// Only empty text or exactly one space counts as missing; two spaces or a newline do not.
bool IsMissingQuickText(const QString &text) { return text.isEmpty() || text == QLatin1String(" "); }

QString QuickConfirmationTitle() { return QStringLiteral("Brenvik Mesaj gönderim onayı"); }

QuickCreditCheck CheckQuickCredit(const QString &creditText, const QString &countText)
{
    // Only an OrvekError turns into Unreadable; any other exception reaches the caller.
    try {
        return HasEnoughCredit(creditText, countText) ? QuickCreditCheck::Enough : QuickCreditCheck::NotEnough;
    } catch (const OrvekError &) {
        return QuickCreditCheck::Unreadable;
    }
}

QString QuickNoCreditText() { return QStringLiteral("Mesaj göndermek için yeterli krediniz yok"); }

QString QuickUnreadableCreditText()
{
    return QStringLiteral("Hesabınızdaki kontör bilgisi okunamadı.") + kCrLf +
           QStringLiteral("Bu sebeple mesajınız gönderilmedi.");
}

void FillQuickBasket(Gateway &gateway, const QString &text, const QStringList &numbers)
{
    // Reserves room for every number, then adds each in list order with the same text; the list is
    // not deduplicated here.
    gateway.reserveBasket(int(numbers.size()));
    for (const QString &number : numbers) gateway.addtosmsbasket(text, number);
}

QuickReplyJudgement JudgeQuickReply(const QString &reply)
{
    const SendNotice unreached{QStringLiteral("Mesaj merkezine ilgili bilgiler gönderilemiyor") + kCrLf +
                                   QStringLiteral("Bir güvenlik uygulaması programın mesaj merkezine bağlanmasını "
                                                  "engelleyebilir."),
                               PromptIcon::Critical, QStringLiteral("Uyarı")};
    QuickReplyJudgement j;
    // Assigns only the ReplyJudgement part, the unreached notice filling two slots and the last
    // notice covering a failed send; keepWindow is set after, true only for a Blocked reply.
    static_cast<ReplyJudgement &>(j) = JudgeReply(reply, unreached, unreached,
                                                  {QStringLiteral("Mesaj gönderilemedi.") + kCrLf +
                                                       QStringLiteral("Kullanıcı adı veya parolanız hatalı olabilir.") +
                                                       kCrLf + QStringLiteral("SMS krediniz bitmiş olabilir.") + kCrLf +
                                                       QStringLiteral("Gönderilecek mesaj olmayabilir."),
                                                   PromptIcon::Critical, QStringLiteral("Brenvik Uyarı")});
    j.keepWindow = j.kind == QuickReplyKind::Blocked;
    return j;
}

SentMessageRow QuickLogRow(const QString &messageId, int count, const QString &typedText, const QString &originator,
                           const QDateTime &sentAt, const QDateTime &sendAt)
{
    return SentLogRow(messageId, QString::fromUtf8(kQuickMessageKind), count, typedText, originator, sentAt, sendAt);
}

QuickWriteResult WriteQuickSend(const SentMessageRow &logRow, bool saveAsTemplate, const QString &normalisedText,
                                const std::function<void()> &waitStep)
{
    // The template row is written under the quick template kind; waitStep is passed on as given.
    return WriteSentRows(logRow, saveAsTemplate, QString::fromLatin1(kQuickTemplateKind), normalisedText, waitStep);
}

SendNotice QuickSentNotice(const QuickWriteResult &written)
{
    // A row in the journal speaks first unless the other row is lost altogether.
    if (written.journaled() && (written.logWritten || written.logJournaled) &&
        (written.templateWritten || written.templateJournaled))
        return SentLogLaterNotice();
    // Reached when nothing was journaled or a row was neither written nor journaled; the text then
    // depends only on ok().
    const QString title = QStringLiteral("Brenvik Uyarı");
    if (!written.ok()) return SendNotice{QuickSentNotLoggedText(), PromptIcon::Information, title};
    return SendNotice{QuickSentText(), PromptIcon::Information, title};
}

QString QuickSentText() { return QStringLiteral("Mesaj başarı ile gönderildi."); }

QString QuickSentNotLoggedText()
{
    return QStringLiteral("Mesaj başarıyla gönderildi.") + kCrLf +
           QStringLiteral("Ancak bilgisayarınız üzerindeki bir program veri tabanına veri girişine izin vermiyor.") +
           kCrLf + QStringLiteral("Bu sebeple gönderim raporu veri tabanına yazılamadı");
}
