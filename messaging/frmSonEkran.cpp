/*
 * Builds the send screen, lays its controls out in twips from the screen's size, and runs a send
 * of the list that an opener fills through beginFilling, appendRecipient, setAddedCount and
 * endFilling. The flags m_filling, m_cancelled and m_sending gate the three buttons through
 * updateButtons, and the click handlers check them again. While filling, the total label is
 * refreshed by a single-shot timer rather than on each row. On "Gönder" the account, credit and
 * originator are checked, the whole list goes to the gateway as one basket, and the reply is
 * judged. An accepted send is then logged, its over-limit numbers are exported, and the report
 * window opens.
 */
#include "messaging/frmSonEkran.h"

#include "core/AppState.h"
#include "core/DateText.h"
#include "core/Gateway.h"
#include "core/PageAddresses.h"
#include "core/Services.h"
#include "core/SpreadsheetExport.h"
#include "messaging/SendList.h"
#include "messaging/SendRoad.h"
#include "messaging/SendSteps.h"
#include "reports/frmRapor.h"
#include "shell/BrowserView.h"
#include "shell/Controls.h"
#include "shell/OffThread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

#include <exception>
#include <optional>
#include <utility>

namespace {
// The caption cmdVazgec_Click compares against to tell a press that stops the filling from a press
// that closes the screen.
const QString kVazgec = QStringLiteral("Vazgeç");
const QString kKapat = QStringLiteral("Kapat");

// Design sizes (twips) of the controls that the layout does not size.
constexpr int kGridLeft = 120;
constexpr int kGridTop = 120;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kLstCikartWidth = 1395;
// "Listeden çıkart" stands between the grid and the separator line (its top at g + 175, the
// line at g + 465): it ends a little above the line instead of running through it.
constexpr int kLstCikartHeight = 270;
constexpr int kFrame1Height = 1290;
constexpr int kFrame2Height = 30;
constexpr int kNetHeight = 780;
constexpr int kBrowserHeight = 1500;

// Falls back to a fixed text when what() is empty, so the error box never shows a blank message.
QString describe(const std::exception &e)
{
    const QString d = QString::fromStdString(e.what());
    return d.isEmpty() ? QStringLiteral("Bilinmeyen hata") : d;
}
} // namespace

// Every control below the grid hangs off the grid height g = h - 4250. For example, w = s = 9000,
// h = 8000 and vazgecWidth = 1095 give a grid of 8755 x 3750 and a message column of 7250. The
// remaining tops are cmdLstCikart 3925, Frame2 4215, Frame1 4275, lblNet 5655, the buttons 5775
// and the browser 6450. cmdGonder's left is 6605 and cmdVazgec's is 7780.
SonEkranLayout SonEkranArrangement(int w, int h, int s, int vazgecWidth)
{
    SonEkranLayout l;
    l.DataGrid1 = TwRect{kGridLeft, kGridTop, s - 245, h - 4250};
    l.messageColumnWidth = s - 1750;
    const int g = l.DataGrid1.height;
    l.cmdLstCikart = TwRect{w - 1450, g + 175, kLstCikartWidth, kLstCikartHeight};
    l.Frame1 = TwRect{kGridLeft, g + 525, w - 245, kFrame1Height};
    l.Frame2 = TwRect{kGridLeft, g + 465, w - 245, kFrame2Height};
    l.cmdGonder = TwRect{w - vazgecWidth - 1300, g + 2025, kButtonWidth, kButtonHeight};
    l.cmdVazgec = TwRect{w - 1220, g + 2025, vazgecWidth, kButtonHeight};
    l.lblNet = TwRect{kGridLeft, g + 1905, w - vazgecWidth - 1300 - 240, kNetHeight};
    l.WebBrowser1 = TwRect{kGridLeft, h - 1550, w - 225, kBrowserHeight};
    return l;
}

frmSonEkran::frmSonEkran()
{
    setObjectName(QStringLiteral("frmSonEkran"));
    buildControls();
}

frmSonEkran::~frmSonEkran() = default;

QString frmSonEkran::NetWarningText()
{
    return QStringLiteral(" Mesaj merkeziyle bağlantı kurulamıyor. Bilgisayarınız, güvenlik duvarı "
                          "denetiminde olabilir.SMS göndermek için internete bağlı olmanız "
                          "gerekmektedir ! Lütfen güvenlik ayarlarınızı kontrol ediniz.");
}

void frmSonEkran::buildControls()
{
    // The model holds the rows; the grid only views them, so rows change only through
    // appendRecipient and cmdLstCikart_Click.
    Adodc1 = new SendListModel(this);
    Adodc1->setObjectName(QStringLiteral("Adodc1"));

    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setModel(Adodc1);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setWordWrap(false);
    // Fixed row heights: a growing list costs no measuring of its rows.
    DataGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DataGrid1->verticalHeader()->setDefaultSectionSize(tw(255));
    DataGrid1->verticalHeader()->hide();
    DataGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DataGrid1->setColumnWidth(0, tw(1500));

    cmdLstCikart = new QPushButton(QStringLiteral("Listeden çıkart"), this);
    cmdLstCikart->setObjectName(QStringLiteral("cmdLstCikart"));
    // Placeholder geometry at the design size; ArrangeControls moves the button into place.
    SetGeometryTw(cmdLstCikart, TwRect{0, 0, kLstCikartWidth, kLstCikartHeight});

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::HLine);
    Frame2->setFrameShadow(QFrame::Sunken);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    SetGeometryTw(Frame1, TwRect{kGridLeft, 0, 8600, kFrame1Height});

    Label1 = MakeLabel(Frame1, "Label1", QStringLiteral("Gönderen :"), TwRect{120, 165, 1600, 255});
    cbGonderen = new QComboBox(Frame1);
    cbGonderen->setObjectName(QStringLiteral("cbGonderen"));
    cbGonderen->setEditable(false);
    SetGeometryTw(cbGonderen, TwRect{1800, 120, 2400, 315});
    Label2 = MakeLabel(Frame1, "Label2", QStringLiteral("Toplam mesaj :"), TwRect{120, 585, 1600, 255});
    lblToplam = MakeLabel(Frame1, "lblToplam", QString(), TwRect{1800, 585, 2400, 255});
    Label3 = MakeLabel(Frame1, "Label3", QStringLiteral("Mevcut krediniz :"), TwRect{120, 945, 1600, 255});
    lblKontor = MakeLabel(Frame1, "lblKontor", QString(), TwRect{1800, 945, 2400, 255});

    chkIleriTarih = new QCheckBox(QStringLiteral("İleri tarihe gönderim yap"), Frame1);
    chkIleriTarih->setObjectName(QStringLiteral("chkIleriTarih"));
    SetGeometryTw(chkIleriTarih, TwRect{4560, 120, 3000, 315});
    DTPicker1 = new QDateEdit(Frame1);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DTPicker1->setCalendarPopup(true);
    SetGeometryTw(DTPicker1, TwRect{4560, 525, 1500, 315});
    DTPicker2 = new QTimeEdit(Frame1);
    DTPicker2->setObjectName(QStringLiteral("DTPicker2"));
    DTPicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    SetGeometryTw(DTPicker2, TwRect{6180, 525, 1200, 315});
    Label4 = MakeLabel(Frame1, "Label4", QStringLiteral("Sistem tarihiniz:"), TwRect{4560, 945, 1500, 255});
    Label5 = MakeLabel(Frame1, "Label5", QString(), TwRect{6120, 945, 2400, 255});

    cmdGonder = new QPushButton(QStringLiteral("Gönder"), this);
    cmdGonder->setObjectName(QStringLiteral("cmdGonder"));
    SetGeometryTw(cmdGonder, TwRect{0, 0, kButtonWidth, kButtonHeight});
    cmdVazgec = new QPushButton(kVazgec, this);
    cmdVazgec->setObjectName(QStringLiteral("cmdVazgec"));
    // This width is what ArrangeControls reads back through WidthTw(cmdVazgec) as vazgecWidth.
    SetGeometryTw(cmdVazgec, TwRect{0, 0, kButtonWidth, kButtonHeight});

    lblNet = new QLabel(NetWarningText(), this);
    lblNet->setObjectName(QStringLiteral("lblNet"));
    lblNet->setWordWrap(true);
    lblNet->setStyleSheet(QStringLiteral("color: red;"));
    // Stays hidden until Form_Activate finds an incomplete account reply or a refused send asks
    // for the warning.
    lblNet->setVisible(false);

    WebBrowser1 = BrowserView::create(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    // Started by setAddedCount while filling, so lblToplam changes at most once per
    // kFlushIntervalMs however fast rows arrive.
    m_countTimer = new QTimer(this);
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(SendListModel::kFlushIntervalMs);
    connect(m_countTimer, &QTimer::timeout, this, &frmSonEkran::showAddedCount);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Drives the clock in Label5; Form_Load starts it and Form_QueryUnload stops it.
    Timer1->setInterval(1000);

    connect(cmdGonder, &QPushButton::clicked, this, &frmSonEkran::cmdGonder_Click);
    connect(cmdLstCikart, &QPushButton::clicked, this, &frmSonEkran::cmdLstCikart_Click);
    connect(cmdVazgec, &QPushButton::clicked, this, &frmSonEkran::cmdVazgec_Click);
    connect(Timer1, &QTimer::timeout, this, &frmSonEkran::Timer1_Timer);
}

const RecordSet &frmSonEkran::SendList() const { return Adodc1->list(); }

// Deferring the model keeps the grid from updating on each appended row.
void frmSonEkran::beginFilling()
{
    m_filling = true;
    Adodc1->setDeferred(true);
    updateButtons();
}

// Clearing the deferral lets the grid catch up. showAddedCount stops any pending timer and shows
// the last count at once.
void frmSonEkran::endFilling()
{
    m_filling = false;
    Adodc1->setDeferred(false);
    showAddedCount();
    updateButtons();
}

void frmSonEkran::appendRecipient(QStringView gsmNo, QStringView mesaj) { Adodc1->appendRow(gsmNo, mesaj); }

void frmSonEkran::reserveRows(int rows) { Adodc1->reserve(rows); }

// Only the first call in a burst starts the timer; later calls just store the count. So 500 calls
// within one interval give a single label update showing 500.
void frmSonEkran::setAddedCount(int count)
{
    m_addedCount = count;
    if (!m_filling)
        showAddedCount();
    else if (!m_countPending) {
        m_countTimer->start();
        m_countPending = true;
    }
}

void frmSonEkran::showAddedCount()
{
    m_countTimer->stop();
    m_countPending = false;
    // A count of -1 means the opener never gave one, and the label keeps its text.
    if (m_addedCount >= 0) lblToplam->setText(QLatin1Char(' ') + QString::number(m_addedCount));
}

// A cancelled list can still have rows removed but cannot be sent. Only a running send disables
// "Vazgeç".
void frmSonEkran::updateButtons()
{
    cmdGonder->setEnabled(!m_filling && !m_cancelled && !m_sending);
    cmdLstCikart->setEnabled(!m_filling && !m_sending);
    cmdVazgec->setEnabled(!m_sending);
}

void frmSonEkran::Form_Load()
{
    DTPicker1->setDate(QDate::currentDate());
    DTPicker2->setTime(QTime::currentTime());
    gBrowserUrl = AdvertisementAddress();
    // The advertisement page is shown in the lower browser area.
    WebBrowser1->Navigate(gBrowserUrl);
    Label5->setText(ToTurkishDateTime(QDateTime::currentDateTime()));
    Timer1->start();
}

void frmSonEkran::Form_Activate()
{
    ArrangeControls();
    // A filled originator list means the account was read on an earlier activation, so later
    // activations only re-lay the controls.
    if (cbGonderen->count() > 0) return;
    const QString reply = AskAccount();
    const SendScreenAccount account = ReadSendScreenAccount(reply);
    // Kept for AccountAllowsSend, which cmdGonder_Click calls before every send.
    m_accountRead = IsAccountReply(reply);
    if (account.credit) lblKontor->setText(QLatin1Char(' ') + *account.credit);
    cbGonderen->addItems(account.originators);
    if (cbGonderen->count() > 0) cbGonderen->setCurrentIndex(0);
    // With an incomplete reply the pickers keep the values from Form_Load and only the warning is
    // added.
    if (!account.complete()) {
        lblNet->setVisible(true);
        return;
    }
    DTPicker1->setDate(QDate::currentDate());
    DTPicker2->setTime(QTime::currentTime());
}

void frmSonEkran::ArrangeControls()
{
    const int w = WidthTw(this);
    const int h = HeightTw(this);
    // The screen's own width serves as the inner width s.
    const SonEkranLayout l = SonEkranArrangement(w, h, w, WidthTw(cmdVazgec));
    SetGeometryTw(DataGrid1, l.DataGrid1);
    // A narrow screen gives a zero or negative width, which is skipped and leaves the column as it
    // was.
    if (l.messageColumnWidth > 0) DataGrid1->setColumnWidth(1, tw(l.messageColumnWidth));
    SetGeometryTw(cmdLstCikart, l.cmdLstCikart);
    SetGeometryTw(Frame1, l.Frame1);
    SetGeometryTw(Frame2, l.Frame2);
    SetGeometryTw(cmdGonder, l.cmdGonder);
    SetGeometryTw(cmdVazgec, l.cmdVazgec);
    SetGeometryTw(lblNet, l.lblNet);
    SetGeometryTw(WebBrowser1, l.WebBrowser1);
}

bool frmSonEkran::Form_QueryUnload()
{
    Timer1->stop();
    // Clearing CallerForm makes later handlers skip the caller window.
    CallerForm = nullptr;
    return false;
}

void frmSonEkran::Timer1_Timer() { Label5->setText(ToTurkishDateTime(QDateTime::currentDateTime())); }

Gateway &frmSonEkran::sendGateway()
{
    // Created on the first send and kept, so every send from this screen reuses one gateway.
    if (!m_sendGateway) m_sendGateway = std::make_unique<Gateway>();
    return *m_sendGateway;
}

void frmSonEkran::goToFirstRow()
{
    // An empty list has no row 0, so the current index is left unset.
    if (Adodc1->rowCount() > 0) DataGrid1->setCurrentIndex(Adodc1->index(0, 0));
}

namespace {

// The credit and the originator; the originator when they pass, else unset after the
// refusal's box. A credit or total that is no number throws (the send's failure box).
std::optional<QString> CheckedOriginator(const QString &credit, const QString &total, QComboBox *originators)
{
    // Each refusal shows its own box; an empty originator also puts focus on the combo box so it
    // can be chosen.
    if (!HasEnoughCredit(credit, total)) {
        Prompt::show(QStringLiteral("SMS Göndermek İçin Yeterli Krediniz Yok"), PromptIcon::Information,
                     QStringLiteral("Brenvik Uyarı"));
        return std::nullopt;
    }
    const QString originator = originators->currentText();
    if (originator.isEmpty()) {
        Prompt::show(QStringLiteral("SMS Göndermek İçin Gönderen Bölümünü Seçmelisiniz"), PromptIcon::Information,
                     QStringLiteral("Uyarı"));
        originators->setFocus();
        return std::nullopt;
    }
    return originator;
}

// What the accepted send writes: its log row, its template, the numbers left out.
AcceptedSend AcceptedSendOf(const QString &messageId, const RecordSet &list, const SendOrder &order,
                            const QDateTime &sentAt, bool saveAsTemplate, const QString &templateKind)
{
    // The send points at the list rather than holding rows, so the list must outlive it. The
    // message text is taken from gMessageText at this moment.
    AcceptedSend send;
    send.messageId = messageId;
    send.sendList = &list;
    send.originator = order.originator;
    send.sentAt = sentAt;
    send.sendAt = order.sendAt(sentAt);
    send.saveAsTemplate = saveAsTemplate;
    send.templateKind = templateKind;
    send.messageText = gMessageText;
    return send;
}

// The accepted send's rows and the file of the numbers left out; then the basket emptied.
AcceptedSendResult CompleteSend(const AcceptedSend &send, Gateway &gateway)
{
    // The numbers left out are written to their file even when the operator leaves the screen
    // meanwhile: from a list of the send's own, which a merge started from another window
    // cannot replace. The send takes it over: nothing reads it after an accepted send.
    const RecordSet overLimit = std::move(gOverLimitRecipients);
    // The over-limit export is stopped only when the program ends, not when this screen closes.
    const AcceptedSendResult result =
        frmSonEkran::CompleteAcceptedSend(send, overLimit, [] { return Lifecycle::ended(); });
    // The basket is emptied only after the rows and the file are written.
    gateway.clearsmsbasket();
    return result;
}

} // namespace

// Checks flags and the list, confirms, then runs the account, credit and originator checks. It
// sends the basket, judges the reply, and either refuses or completes the send.
void frmSonEkran::cmdGonder_Click()
{
    // The list is complete only once the opener has finished filling it; a send that runs
    // (its export lets the message loop run) takes no second click.
    if (m_filling || m_cancelled || m_sending) return;
    const RecordSet &list = SendList();
    if (list.rowCount() == 0) return;

    const SendOrder order{list.rowCount(), cbGonderen->currentText(), chkIleriTarih->isChecked(), DTPicker1->date(),
                          DTPicker2->time()};
    // m_maybeSent lets the confirmation warn that an earlier send of this list got no reply.
    if (!ConfirmSend(this, order, m_maybeSent, QStringLiteral("Brenvik Mesaj Gönderim Onayı"))) return;

    // The operation lets the handler notice that the screen was closed while the message loop ran.
    WorkOperation op(this);
    m_sending = true;
    updateButtons();
    // Resets m_sending on every return and after an exception, re-enabling the buttons.
    const auto sendingEnds = qScopeGuard([this] {
        m_sending = false;
        updateButtons();
    });
    Gateway &gateway = sendGateway();
    try {
        if (!AccountAllowsSend(m_accountRead)) return;
        // The labels hold a leading blank before the number; a value that is no number throws into
        // the catch below.
        if (!CheckedOriginator(lblKontor->text(), lblToplam->text(), cbGonderen)) return;
        FillSendBasket(gateway, list);
        const std::optional<QString> reply = SendBasket(gateway, order, m_maybeSent);
        // No reply ends the send here, leaving the screen open.
        if (!reply) return;
        const QDateTime sentAt = QDateTime::currentDateTime();

        const SendReplyJudgement judged = JudgeSendReply(*reply);
        if (judged.kind != SendReplyKind::Accepted) {
            if (judged.showNetWarning) lblNet->setVisible(true);
            RefuseSend(judged, gateway);
            // The screen closes unless the judgement keeps it or the operation is already
            // stopping.
            if (!judged.keepScreen && !op.mustStop()) Unload();
            return;
        }
        goToFirstRow();
        const AcceptedSendResult result =
            CompleteSend(AcceptedSendOf(judged.messageId, list, order, sentAt, SaveAsTemplate, TemplateKind), gateway);
        // The export lets the message loop run: the operator may have left the screen.
        if (op.mustStop()) return;
        // Only a written log clears the message, opens the report and closes the caller; otherwise
        // the screen unloads alone.
        if (result.logWritten) {
            gMessageText.clear();
            openReportWindow();
            if (CallerForm) WorkForms::unload(CallerForm);
        }
        Unload();
    } catch (const std::exception &e) {
        Prompt::show(SendFailureText(describe(e)), PromptIcon::Critical, QStringLiteral("Uyarı"));
        // The basket is emptied so the next click fills a fresh one; the screen stays open.
        gateway.clearsmsbasket();
        goToFirstRow();
    }
}

AcceptedSendResult frmSonEkran::CompleteAcceptedSend(AcceptedSend send, const RecordSet &overLimitRecipients,
                                                     const std::function<bool()> &mustStop)
{
    // The over-limit state comes from whether any recipient was left out, for example 3 rows gives
    // true and 0 gives false.
    send.overLimit = overLimitRecipients.rowCount() > 0;
    const AcceptedSendResult result = FinishAcceptedSend(send, PaintingWaitStep);
    ShowSendNotices(result.notices);
    if (result.exportOverLimit) {
        // The documents folder is created if missing, so the export has somewhere to write.
        QDir().mkpath(DocumentsFolder());
        ProgressWindow::show();
        // Processing events before and after the export lets the progress window paint and then
        // disappear.
        QCoreApplication::processEvents();
        ExportToExcel(overLimitRecipients, OverLimitFileName(), overLimitRecipients.fieldNames(), mustStop);
        QCoreApplication::processEvents();
        ProgressWindow::hide();
    }
    return result;
}

void frmSonEkran::openReportWindow()
{
    frmRapor *report = WorkForms::get<frmRapor>();
    // Without an opener-given main window the report uses frmMDI::instance().
    report->frmMDIForm = frmMDIForm ? frmMDIForm.data() : frmMDI::instance();
    report->Show();
}

void frmSonEkran::cmdLstCikart_Click()
{
    if (m_filling || m_sending) return;
    if (Prompt::show(
            QStringLiteral("Seçtiğiniz kaydı mesaj gönderim listesinden çıkartmak istediğinizden emin misiniz?"),
            PromptIcon::Question, QStringLiteral("Brenvik SMS Gönderimi"), PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The modal box lets events run, so the screen may have been unloaded before the answer came
    // back.
    if (WorkForms::isUnloaded(this)) return;
    const QModelIndex current = DataGrid1->currentIndex();
    if (!current.isValid()) return;
    Adodc1->removeRow(current.row());
    // The total shown (and compared with the credit) is the list as it now stands.
    setAddedCount(SendList().rowCount());
}

void frmSonEkran::cmdVazgec_Click()
{
    if (m_sending) return;
    try {
        // "Vazgeç" stops a filling that still runs and becomes "Kapat". Once the list is
        // complete there is nothing left to stop, and the same press closes the screen.
        if (cmdVazgec->text() == kVazgec && m_filling) {
            // The opener's filling loop reads this flag and stops.
            gCancelRequested = true;
            cmdVazgec->setText(kKapat);
            m_cancelled = true;
            updateButtons();
            return;
        }
        if (CallerForm) {
            // A docked caller is shown through DockedWindow::Show; any other widget through
            // QWidget::show.
            if (auto *docked = qobject_cast<DockedWindow *>(CallerForm.data()))
                docked->Show();
            else
                CallerForm->show();
        }
        // The flag is cleared so the next filling from the caller is not stopped at once.
        gCancelRequested = false;
        Unload();
    } catch (const std::exception &e) {
        Prompt::show(describe(e), PromptIcon::Critical, QStringLiteral("Brenvik"));
    }
}
