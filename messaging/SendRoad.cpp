/*
 * The shared stages of a send, each showing its own boxes. AskAccount and SendBasket run their one
 * gateway call through RunOffThread under the connecting text. Both use the login of the gateway
 * kind and gPassword, and return "" without asking when AsksGateway() is false.
 */
#include "messaging/SendRoad.h"

#include "core/AppState.h"
#include "core/Services.h"
#include "shell/OffThread.h"
#include "shell/WorkArea.h"

QString AskAccount()
{
    if (!AsksGateway()) return QString();
    Gateway gateway;
    const QString login = GatewayUserName();
    // Login and password are read here on the calling thread; the lambda passed to RunOffThread
    // captures these locals by reference.
    const QString password = gPassword;
    return RunOffThread(ConnectingText(), [&] { return gateway.GetInfo(login, password); });
}

bool ConfirmSend(QWidget *window, const SendOrder &order, bool maybeSent, const QString &title)
{
    const auto answeredYes = [&](const QString &question) {
        if (Prompt::show(question, PromptIcon::Question, title, PromptButtons::YesNo) != PromptAnswer::Yes)
            return false;
        // A Yes counts as No when the window was unloaded while the box was open, so the send
        // stops.
        return !WorkForms::isUnloaded(window);
    };
    if (maybeSent && !answeredYes(ResendQuestionText())) return false;
    return answeredYes(order.confirmationText());
}

bool AccountAllowsSend(bool accountRead)
{
    if (accountRead) return true;
    Prompt::show(GatewayUnreachableText(), PromptIcon::Critical, QStringLiteral("Brenvik Uyarı"));
    return false;
}

std::optional<QString> SendBasket(Gateway &gateway, const SendOrder &order, bool &maybeSent)
{
    if (!AsksGateway()) return QString();
    const QString login = GatewayUserName();
    const QString password = gPassword;
    const QString sdate = order.scheduledText();
    const QString reply =
        RunOffThread(ConnectingText(), [&] { return gateway.sendsms(login, password, order.originator, sdate); });
    // Only the poster's failure reply together with SentNoAnswer counts as unknown. Emptying the
    // basket makes the next try fill it anew, and maybeSent makes the next ConfirmSend ask the
    // resend question first.
    if (SendOutcomeUnknown(reply, gateway.lastOutcome())) {
        maybeSent = true;
        gateway.clearsmsbasket();
        Prompt::show(SendOutcomeUnknownText(), PromptIcon::Exclamation, QStringLiteral("Uyarı"));
        return std::nullopt;
    }
    return reply;
}

void RefuseSend(const ReplyJudgement &judged, Gateway &gateway)
{
    Prompt::show(judged.text, judged.icon, judged.title);
    gateway.clearsmsbasket();
}

void ShowSendNotices(const QVector<SendNotice> &notices)
{
    for (const SendNotice &n : notices) Prompt::show(n.text, n.icon, n.title);
}
