#pragma once

// The stages of a send that the send screen and the quick message window share, in the order
// they run. Each shows its own boxes; the window reads its controls into a SendOrder, calls
// these and keeps only its own texts (its credit test, the judgement of the reply, the boxes
// after an accepted send) and the steps it alone has:
//
//     const SendOrder order{count, cbGonderen->currentText(), later, date, time};
//     if (!ConfirmSend(this, order, m_maybeSent, title)) return;
//     if (!AccountAllowsSend(m_accountRead)) return;
//     ...                                     // the window's credit test and its basket
//     const std::optional<QString> reply = SendBasket(gateway, order, m_maybeSent);
//     if (!reply) return;
//     const QDateTime sentAt = QDateTime::currentDateTime();
//     ...                                     // judged: RefuseSend, or the rows written
//     ShowSendNotices(notices);               //   (WriteSentRows) and their boxes

#include "core/Gateway.h"
#include "messaging/SendSteps.h"

#include <QString>
#include <QVector>
#include <optional>

class QWidget;

// The account reply a window loads its credit and originators from: GetInfo with the login
// of the gateway kind, off the window thread. "" for an account of no known gateway kind
// (AsksGateway: nothing is asked).
QString AskAccount();

// The questions before a send, Yes/No under the window's title: ResendQuestionText() first
// when a send of this list may have gone out without a reply (maybeSent), then the order's
// confirmation. True when every answer was Yes and the window is still there.
bool ConfirmSend(QWidget *window, const SendOrder &order, bool maybeSent, const QString &title);

// The account step: false after GatewayUnreachableText()'s box (critical icon, title
// "Brenvik Uyarı") when the window's account reply held no account information.
bool AccountAllowsSend(bool accountRead);

// The one sendsms of the basket, off the window thread; none for an account of no known
// gateway kind (the reply is then ""). Unset when its outcome is unknown: the gateway may
// have the messages, so maybeSent is set, the basket emptied and SendOutcomeUnknownText()
// shown (exclamation icon, title "Uyarı"); the window keeps its list as it is.
std::optional<QString> SendBasket(Gateway &gateway, const SendOrder &order, bool &maybeSent);

// A reply other than an accepted send: the window's box for it, then the basket emptied.
void RefuseSend(const ReplyJudgement &judged, Gateway &gateway);

// The boxes that tell the outcome of an accepted send, in order.
void ShowSendNotices(const QVector<SendNotice> &notices);
