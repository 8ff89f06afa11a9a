#pragma once

// The steps of the quick message window (typed numbers, one text) as plain functions, with
// the texts of its send. The window reads its controls, calls these and shows the results.
// The steps that are the same as the send screen's (account reply, confirmation text, credit
// numbers, schedule forms, the rows of an accepted send) come from messaging/SendSteps.h, the
// stages that show boxes from messaging/SendRoad.h.

#include "core/Gateway.h"
#include "core/SentLog.h"
#include "core/Services.h"
#include "messaging/SendSteps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

inline constexpr const char *kQuickMessageKind = "Hızlı mesaj gönder"; // gSendKind, msg_tip
inline constexpr const char *kQuickTemplateKind = "HizliMesaj";        // sablon_tip
inline constexpr int kQuickNumberSize = 10;                            // a listed number
inline constexpr int kQuickTypedNumberSize = 20;                       // txtGSM

// --- Account reply ------------------------------------------------------------------------

// "Mesaj merkeziyle bağlantı kurulamıyor." (critical icon, empty title).
QString QuickNoConnectionText();

// What a whole reply that is one of the gateway's result codes means, as the credit box
// shows it; "" when the reply is no code. Only a reply without a line feed can be a code: a
// credit line always ends with one.
QString GatewayCodeMeaning(const QString &reply);

struct QuickAccount {
    bool reached = false;    // false: empty, "01", "-1" or an "<HTML>" page (nothing is filled)
    QString credit;          // what the credit box shows, the trailing blank included
    QStringList originators; // in reply order
};
// The reply of GetInfo: the credit is the text before the first line feed (the whole reply
// when it holds none, so a reply without originators still shows its credit), every further
// line that a line feed ends is one originator. A result code in place of the credit shows
// its meaning instead.
QuickAccount ReadQuickAccount(const QString &reply);

// --- Numbers --------------------------------------------------------------------------------

// The number box's key filter: a digit, a separator a number is written with (blank, brackets,
// "-", ".", ",", "+") or the erase key (8) passes; every other character code becomes 0.
int QuickGsmKey(int keyAscii);

// The ten digits a typed number stands for: its digits (GsmNumberDigits: separators and blanks
// gone) without the trunk "0" or the country code "90" that stands before ten digits. Any
// other number keeps every digit it was typed with, so the check refuses it rather than cut
// it to ten; "" when anything but digits and separators was typed.
QString QuickTypedNumber(const QString &typed);

enum class QuickNumberCheck { Empty, Wrong, Duplicate, Accepted };
struct QuickNumber {
    QuickNumberCheck check = QuickNumberCheck::Empty;
    QString number; // what goes into the list (Accepted) or is found there (Duplicate)
};
// "Ekle": an empty (or blank) box; a number that does not come to ten digits or begins with
// "0" (QuickTypedNumber); a number already listed (its ten digits compared). Any other ten
// digits are accepted, whatever their prefix.
QuickNumber CheckQuickNumber(const QString &typed, const QStringList &listed);
// The message of a refused number (information icon, empty title); "" for Accepted.
QString QuickNumberMessage(QuickNumberCheck check);

// What the count box shows: the count followed by one blank.
QString QuickCountText(int count);

// --- Send -----------------------------------------------------------------------------------

// "Sil" on an empty list and without a selection (information icon, empty title).
QString QuickRemoveEmptyText();
QString QuickRemoveNoSelectionText();
// "Gönder" without numbers, and with an empty text or a text of one blank.
QString QuickNoNumbersText();
QString QuickNoTextText();
bool IsMissingQuickText(const QString &text);
// The confirmation's title (question icon, Yes/No).
QString QuickConfirmationTitle();

enum class QuickCreditCheck { Enough, NotEnough, Unreadable };
// The credit box against the count box, both read as numbers; equal values pass. A credit
// that is no number (a code's meaning, a page of text) is Unreadable.
QuickCreditCheck CheckQuickCredit(const QString &creditText, const QString &countText);
// Texts of the credit test (information icon, title "Brenvik Uyarı").
QString QuickNoCreditText();
QString QuickUnreadableCreditText();

// Puts the one text into the basket once per number, in list order. Throws OrvekError when
// the basket refuses a row.
void FillQuickBasket(Gateway &gateway, const QString &text, const QStringList &numbers);

// The quick message's judgement (JudgeReply with its boxes): Blocked keeps the window with
// its list and text.
using QuickReplyKind = GatewayReplyKind;
struct QuickReplyJudgement : ReplyJudgement {
    bool keepWindow = false;
};
QuickReplyJudgement JudgeQuickReply(const QString &reply);

// The log row of an accepted quick message: msg_tip "Hızlı mesaj gönder", the gateway kind
// and company of the login, mesaj "İlk Kayıt :" + the text as typed.
SentMessageRow QuickLogRow(const QString &messageId, int count, const QString &typedText, const QString &originator,
                           const QDateTime &sentAt, const QDateTime &sendAt);

using QuickWriteResult = SentRowsResult;
// WriteSentRows of the log row and, when asked, the template row of kind "HizliMesaj"
// holding normalisedText. Never throws.
QuickWriteResult WriteQuickSend(const SentMessageRow &logRow, bool saveAsTemplate, const QString &normalisedText,
                                const std::function<void()> &waitStep = {});
// The one box that tells the outcome of the rows: a row in the journal (SentLogLaterNotice),
// a row not written (QuickSentNotLoggedText) or the send done (QuickSentText). Only after the
// last does the report window open.
SendNotice QuickSentNotice(const QuickWriteResult &written);
// After an accepted send (information icon, title "Brenvik Uyarı").
QString QuickSentText();
QString QuickSentNotLoggedText();
