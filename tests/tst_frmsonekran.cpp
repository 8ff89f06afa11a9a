/*
 * Runs the send screen frmSonEkran against a fake gateway, a temporary database folder and
 * recorded message boxes, with Qt Test running each private slot of TestFrmSonEkran as one case
 * and each _data slot feeding it rows. SendFixture sets the program-wide globals, opens the screen
 * the way a recipient window does and fills its list. Each case then clicks buttons and checks
 * what was posted, which boxes appeared in which order, and which rows reached the log table, the
 * template table and the journal. finishAcceptedSend calls the completion step directly instead,
 * to cover combinations of failed writes. Globals such as gOverLimitRecipients, the HTTP limits
 * and the progress handlers are changed by single cases, and the ones with a reset call are set
 * back before the case ends.
 */
#include "ServiceAddresses.h"
#include "core/AcceptedWrites.h"
#include "core/AppState.h"
#include "core/DateText.h"
#include "core/HttpPoster.h"
#include "core/OrvekError.h"
#include "core/TimeSlice.h"
#include "messaging/SendList.h"
#include "messaging/SendSteps.h"
#include "messaging/frmSonEkran.h"
#include "reports/frmRapor.h"
#include "shell/BrowserView.h"
#include "shell/DockedWindow.h"
#include "shell/OffThread.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmMDI.h"
#include "tests/support/Controls.h"
#include "tests/support/FakeGateway.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/XlsxReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {
// Multi-line box texts are expected with CR LF between their lines, so the expected strings below
// are joined with this.
const QString kCrLf = QStringLiteral("\r\n");

// The recipient window that opens the send screen (a docked window of the work set).
class frmChkMesaj : public DockedWindow {
    Q_OBJECT
public:
    // Only the object name is set; the window has no controls of its own and serves as the
    // CallerForm that the screen hides and shows again.
    frmChkMesaj() { setObjectName(QStringLiteral("frmChkMesaj")); }
};

// One recipient as the recipient window hands it over: a mobile number, which may be empty, and
// the already merged message text.
struct Row {
    QString number;
    QString text;
};

// Builds the expected Message elements in list order, text before number, without escaping, so
// callers pass texts already normalised as the request carries them, e.g. "Merhaba [Ali]" rather
// than the typed angle brackets.
QString messageElements(const QList<Row> &rows)
{
    QString out;
    for (const Row &r : rows)
        out += QStringLiteral("<Message><Mesgbody>") + r.text + QStringLiteral("</Mesgbody><Number>") + r.number +
               QStringLiteral("</Number></Message>");
    return out;
}

// Wraps message elements into the expected Action 1 request body with the fixture's fixed
// credentials; sdate is empty for an immediate send and day, month, year, hour and minute without
// seconds for a later one, so 07:05:09 ends in "0705".
QString sendBody(const QString &elements, const QString &originator, const QString &sdate)
{
    return QStringLiteral("<MainmsgBody><UserName>demo-B001</UserName><PassWord>parola</PassWord><Action>1</Action>"
                          "<Messages>") +
           elements + QStringLiteral("</Messages><Originator>") + originator + QStringLiteral("</Originator><SDate>") +
           sdate + QStringLiteral("</SDate></MainmsgBody>");
}

// Listening on port 0 lets the system pick a free local port; the listener is closed again, so a
// URL on that port has nothing behind it and a connection to it is expected to be refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// A shown main window, the fake gateway as the account's gateway, the Documents folder in a
// temporary folder, and a recipient window that hands a list over.
struct SendFixture {
    MainWindowFixture main;
    // Answers both the account request (Action 4) and send requests (Action 1), and keeps the body
    // of every request it received for the checks.
    FakeGateway gateway;
    // Documents folder for this case; the over-limit file gitmeyen.xlsx is expected in its root.
    QTemporaryDir docs;
    // QPointer lets cases tell that a window was deleted: it turns null only once deferred deletes
    // are flushed, not when the window is unloaded.
    QPointer<frmChkMesaj> caller;
    QPointer<frmSonEkran> screen;

    // Points the program-wide gateway URL at the fake and sets the company code, send kind and
    // message text that later show up in the log row and the template row; the placeholder in the
    // text is what a saved template must keep.
    SendFixture()
    {
        gGatewayUrl = gateway.url();
        gCompanyCode = QStringLiteral("01");
        gSendKind = QStringLiteral("Müşterilere mesaj gönder");
        gMessageText = QStringLiteral("Merhaba [##Unvan1##]");
        SetDocumentsFolder(docs.path());
    }
    // Unloads every work window first, then flushes deferred deletes so the next case starts with
    // no windows loaded, and clears the Documents folder setting last.
    ~SendFixture()
    {
        UnloadWorkForms();
        MainWindowFixture::flushDeletes();
        SetDocumentsFolder(QString());
    }

    // Opens the screen the way a recipient window does and fills the list.
    frmSonEkran *open(const QList<Row> &rows, bool saveAsTemplate = false)
    {
        // Follows the recipient window's order: the caller is shown, then the screen is shown, and
        // only then is the caller hidden; both share the main window's MDI form.
        caller = WorkForms::get<frmChkMesaj>();
        caller->frmMDIForm = main.mdi();
        caller->Show();
        screen = WorkForms::get<frmSonEkran>();
        screen->CallerForm = caller.data();
        screen->frmMDIForm = main.mdi();
        screen->SaveAsTemplate = saveAsTemplate;
        screen->TemplateKind = QStringLiteral("ChkMesaj");
        screen->Show();
        caller->hide();
        // Rows are appended between beginFilling and endFilling, with setAddedCount getting the
        // running count 1, 2, 3 after each append; the screen is expected to show " 2" as its
        // total for two rows.
        screen->beginFilling();
        int added = 0;
        for (const Row &r : rows) {
            screen->appendRecipient(r.number, r.text);
            screen->setAddedCount(++added);
        }
        screen->endFilling();
        return screen;
    }

    // Keeps only send requests, those whose Action element is 1, dropping the Action 4 account
    // request that an opened screen normally makes.
    QStringList sendBodies() const
    {
        QStringList out;
        for (const QString &b : gateway.bodies())
            if (FakeGateway::element(b, QStringLiteral("Action")) == QLatin1String("1")) out << b;
        return out;
    }

    // Joins the recorded box texts so a failing QVERIFY2 prints every box in the order it
    // appeared.
    QString promptTexts() const { return main.prompts.texts().join(QStringLiteral(" || ")); }
};

// A real mouse click, so a disabled button ignores it, unlike calling a click slot such as
// cmdGonder_Click directly.
void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
// Builds a list in the layout MakeSendList returns from (number, text) pairs, for
// finishAcceptedSend, which bypasses the screen.
RecordSet listOf(const QList<QPair<QString, QString>> &rows)
{
    RecordSet list = MakeSendList();
    for (const auto &r : rows) list.addRow({r.first, r.second});
    return list;
}

// Recipients over the limit as a merge leaves them: the recipient query's own columns.
void fillOverLimit(int rows)
{
    // Starts from an empty RecordSet so the four fields are not appended a second time when cases
    // run one after another.
    gOverLimitRecipients = RecordSet();
    gOverLimitRecipients.appendField(QStringLiteral("HesapKod"), QMetaType::QString, 20);
    gOverLimitRecipients.appendField(QStringLiteral("Unvan1"), QMetaType::QString, 50);
    gOverLimitRecipients.appendField(QStringLiteral("CepTelBKod"), QMetaType::QString, 3);
    gOverLimitRecipients.appendField(QStringLiteral("CepTel"), QMetaType::QString, 7);
    // Row i holds "120.i" and 1000000 + i, so with rows = 3 the last row, i = 2, holds "120.2" and
    // "1000002".
    for (int i = 0; i < rows; ++i)
        gOverLimitRecipients.addRow({QStringLiteral("120.%1").arg(i), QStringLiteral("Şahin'in Dükkânı %1").arg(i),
                                     QStringLiteral("532"), QStringLiteral("%1").arg(1000000 + i)});
}

// Makes the journal beside the database unwritable (a folder stands in its place), so that
// a row that cannot be written after an accepted send is lost to both.
void blockJournal() { QVERIFY(QDir().mkpath(AcceptedWriteJournalPath())); }

QStringList journalLines()
{
    // A missing or unreadable journal reads as no lines, and empty lines such as one after a
    // trailing line feed are skipped, so each entry counts as one journaled write.
    QFile f(AcceptedWriteJournalPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Records the progress window seam.
struct ProgressRecorder {
    // Holds "show" and "hide" in call order; finishAcceptedSend checks that an export begins with
    // show and ends with hide.
    QStringList calls;
    ProgressRecorder()
    {
        ProgressWindow::Handlers h;
        h.show = [this] { calls << QStringLiteral("show"); };
        h.hide = [this] { calls << QStringLiteral("hide"); };
        ProgressWindow::setHandlers(h);
    }
    // Resets to empty handlers so a later case does not call into this destroyed recorder.
    ~ProgressRecorder() { ProgressWindow::setHandlers({}); }
};
} // namespace

// Qt Test runs each private slot below as one test function; a slot named X_data supplies the rows
// for X, read back with QFETCH.
class TestFrmSonEkran : public QObject {
    Q_OBJECT
private slots:
    void layoutRule();
    void removeButtonClearOfTheSeparator_data();
    void removeButtonClearOfTheSeparator();
    void loadAndFirstActivation();
    void accountReplyFailures_data();
    void accountReplyFailures();
    void finishAcceptedSend_data();
    void finishAcceptedSend();
    void acceptedSendEndToEnd_data();
    void acceptedSendEndToEnd();
    void acceptedSendWithFailedLogWrite();
    void overLimitFileSurvivesLeavingTheScreen();
    void noSecondSendWhileTheExportRuns();
    void failedReplies_data();
    void failedReplies();
    void blockedReplyKeepsListForAnotherTry();
    void sendWithoutReply_data();
    void sendWithoutReply();
    void secondTryAfterNoReplyAsksFirst();
    void busyDatabaseJournalsTheLogRow();
    void accountNotReadSendsNothing_data();
    void accountNotReadSendsNothing();
    void noGatewayKindAsksNothing();
    void creditTest_data();
    void creditTest();
    void emptyOriginatorAsksForOne();
    void emptyListDoesNothing();
    void removingRows();
    void pickersKeepOperatorsTimeThroughConfirmation();
    void fillingDisablesSendAndRemove();
    void cancelThenClose();
    void cancelOnACompleteListCloses();
};

void TestFrmSonEkran::layoutRule()
{
    // SonEkranArrangement takes four sizes and returns each control's geometry; with a width of
    // 9000 the grid and both frames get 9000 - 245 = 8755, the browser 9000 - 225 = 8775, and the
    // send button's left edge 9000 - 1095 - 1300 = 6605.
    const SonEkranLayout l = SonEkranArrangement(9000, 7500, 9000, 1095);
    QCOMPARE(l.DataGrid1.width, 8755);
    QCOMPARE(l.DataGrid1.height, 3250);
    QCOMPARE(l.messageColumnWidth, 7250);
    QCOMPARE(l.cmdLstCikart.left, 7550);
    QCOMPARE(l.cmdLstCikart.top, 3425);
    QCOMPARE(l.Frame2.top, 3715);
    QCOMPARE(l.Frame1.top, 3775);
    QCOMPARE(l.Frame1.width, 8755);
    QCOMPARE(l.Frame2.width, 8755);
    QCOMPARE(l.cmdGonder.left, 9000 - 1095 - 1300);
    QCOMPARE(l.cmdVazgec.left, 7780);
    QCOMPARE(l.cmdGonder.top, 5275);
    QCOMPARE(l.cmdVazgec.top, 5275);
    QCOMPARE(l.lblNet.top, 5155);
    QCOMPARE(l.WebBrowser1.top, 5950);
    QCOMPARE(l.WebBrowser1.width, 8775);

    // A main window too small: the refused sizes are skipped, the screen still opens.
    SendFixture fx;
    // 300 by 200 is too small for the layout, yet the screen must open; after growing to 1000 by
    // 700 the grid width reaches WidthTw(w) - 245, and QTRY_COMPARE waits because the resize
    // reaches the screen through events.
    fx.main.mdi()->resize(300, 200);
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    QVERIFY(w->isVisible());
    fx.main.mdi()->resize(1000, 700);
    QTRY_COMPARE(Control<QTableView>(w, "DataGrid1")->width(), tw(WidthTw(w) - 245));
}

void TestFrmSonEkran::removeButtonClearOfTheSeparator_data()
{
    // Three main window sizes, from large down to 1024 by 700, at which the remove button must
    // still sit clear.
    QTest::addColumn<QSize>("mainWindow");
    QTest::newRow("1600x1000") << QSize(1600, 1000);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1024x700") << QSize(1024, 700);
}

void TestFrmSonEkran::removeButtonClearOfTheSeparator()
{
    QFETCH(QSize, mainWindow);
    SendFixture fx;
    fx.main.mdi()->resize(mainWindow);
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    // Waits for the layout to reach the grid width rule before reading any geometry.
    QTRY_COMPARE(Control<QTableView>(w, "DataGrid1")->width(), tw(WidthTw(w) - 245));
    const QRect button = Control<QPushButton>(w, "cmdLstCikart")->geometry();
    // The casts give the initializer list a single element type so the frames and the grid can be
    // checked in one loop, each failure naming the control it hit.
    for (const QWidget *other : {static_cast<const QWidget *>(Control<QFrame>(w, "Frame2")),
                                 static_cast<const QWidget *>(Control<QFrame>(w, "Frame1")),
                                 static_cast<const QWidget *>(Control<QTableView>(w, "DataGrid1"))})
        QVERIFY2(!button.intersects(other->geometry()), qPrintable(other->objectName()));
    // Still a button that holds its caption.
    QVERIFY(button.height() >= Control<QPushButton>(w, "cmdLstCikart")->fontMetrics().height() + 4);
}

void TestFrmSonEkran::loadAndFirstActivation()
{
    SendFixture fx;
    // Credit and originators that the fake returns to the account request of this case.
    fx.gateway.setCredit(1500);
    fx.gateway.setOriginators({"ORVEK", "TALVANE"});
    frmSonEkran *w = fx.open({{"5321234567", "Merhaba Ali"}, {"5441112233", "Merhaba Ayşe"}});

    // Opening makes exactly one request, the Action 4 account query, and no send.
    QCOMPARE(fx.gateway.bodies(),
             QStringList{"<MainReportRoot><UserName>demo-B001</UserName><PassWord>parola</PassWord><Action>4</Action>"
                         "</MainReportRoot>"});
    // The screen's number labels carry a leading blank, as " 1500" here and " 2" for the total.
    QCOMPARE(Control<QLabel>(w, "lblKontor")->text(), QStringLiteral(" 1500"));
    QCOMPARE(Control<QComboBox>(w, "cbGonderen")->count(), 2);
    // The first originator is preselected and the box cannot be typed into, so the operator picks
    // only from names the gateway reported.
    QCOMPARE(Control<QComboBox>(w, "cbGonderen")->currentText(), QStringLiteral("ORVEK"));
    QVERIFY(!Control<QComboBox>(w, "cbGonderen")->isEditable());
    // The connection warning stays hidden after a usable account reply.
    QVERIFY(!Control<QLabel>(w, "lblNet")->isVisible());
    // One blank between words: the label does its own line breaks.
    QCOMPARE(Control<QLabel>(w, "lblNet")->text(),
             QStringLiteral(" Mesaj merkeziyle bağlantı kurulamıyor. Bilgisayarınız, güvenlik "
                            "duvarı denetiminde olabilir.SMS göndermek için internete bağlı "
                            "olmanız gerekmektedir ! Lütfen güvenlik ayarlarınızı kontrol ediniz."));
    QCOMPARE(Control<QLabel>(w, "lblToplam")->text(), QStringLiteral(" 2"));
    QCOMPARE(w->SendList().rowCount(), 2);
    QCOMPARE(Control<QTableView>(w, "DataGrid1")->model()->rowCount(), 2);
    // Column 1 of row 1 holds the message text of the second recipient.
    QCOMPARE(Control<QTableView>(w, "DataGrid1")
                 ->model()
                 ->data(Control<QTableView>(w, "DataGrid1")->model()->index(1, 1))
                 .toString(),
             QStringLiteral("Merhaba Ayşe"));
    QCOMPARE(Control<QDateEdit>(w, "DTPicker1")->date(), QDate::currentDate());
    // The time picker starts at the current time; 120 seconds leave room for a slow run.
    QVERIFY(qAbs(Control<QTimeEdit>(w, "DTPicker2")->time().secsTo(QTime::currentTime())) < 120);

    // The advertisement pane and the program-wide browser address.
    const QString advert = QString::fromUtf8(ServiceAddresses::kAdvertUrl) + QStringLiteral("?prm=Brenvik");
    // The advertisement address is kAdvertUrl with a query added; the screen is expected to store
    // it in gBrowserUrl as well as load it into its own browser pane.
    QCOMPARE(gBrowserUrl, advert);
    QCOMPARE(BrowserRecorder::lastAddressOf(Control<BrowserView>(w, "WebBrowser1")), advert);
    const QUrl url(advert);
    // Pins the path and query of that address, whatever host kAdvertUrl names.
    QCOMPARE(url.path() + QLatin1Char('?') + url.query(), QStringLiteral("/reklam/?prm=Brenvik"));

    // The clock.
    QVERIFY(Control<QTimer>(w, "Timer1")->isActive());
    QCOMPARE(Control<QTimer>(w, "Timer1")->interval(), 1000);
    // Clearing first means a valid date afterwards can only have come from this Timer1_Timer call.
    Control<QLabel>(w, "Label5")->clear();
    w->Timer1_Timer();
    QVERIFY(FromTurkishDateTime(Control<QLabel>(w, "Label5")->text()).isValid());

    // Another activation (a box closing, the window shown again) asks nothing again.
    w->hide();
    w->Show();
    QCOMPARE(fx.gateway.requestCount(), 1);
    QCOMPARE(fx.main.prompts.count(), 0);
}

void TestFrmSonEkran::accountReplyFailures_data()
{
    // reply is the fake's answer to the account request, credit the expected credit label text,
    // originators the expected entries of the originator box.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QStringList>("originators");
    QTest::newRow("empty") << ""
                           << "" << QStringList{};
    QTest::newRow("01") << "01"
                        << "" << QStringList{};
    QTest::newRow("-1 from the gateway") << "-1"
                                         << "" << QStringList{};
    QTest::newRow("HTML page") << "<HTML><body>Proxy</body></HTML>\n"
                               << "" << QStringList{};
    // Without a line feed even a plain number is not taken as a credit.
    QTest::newRow("no line feed") << "1500"
                                  << "" << QStringList{};
    // A credit line alone fills the credit label but gives no originators, and the warning still
    // shows.
    QTest::newRow("credit, no originator") << "1500\n"
                                           << " 1500" << QStringList{};
}

void TestFrmSonEkran::accountReplyFailures()
{
    QFETCH(QString, reply);
    QFETCH(QString, credit);
    QFETCH(QStringList, originators);
    SendFixture fx;
    fx.gateway.setReply(QStringLiteral("4"), reply);
    frmSonEkran *w = fx.open({{"5321234567", "x"}});
    // Each unusable reply shows the warning label without a box, and the screen stays open.
    QVERIFY(Control<QLabel>(w, "lblNet")->isVisible());
    QCOMPARE(Control<QLabel>(w, "lblKontor")->text(), credit);
    QCOMPARE(Control<QComboBox>(w, "cbGonderen")->count(), originators.size());
    QCOMPARE(fx.main.prompts.count(), 0);
    QVERIFY(w->isVisible());
}

void TestFrmSonEkran::finishAcceptedSend_data()
{
    // The three flags make the log insert, the template insert, or both fail through triggers;
    // overLimit is how many recipients fell over the limit; journalWritable decides whether a
    // failed write can be journaled.
    QTest::addColumn<bool>("saveAsTemplate");
    QTest::addColumn<bool>("logFails");
    QTest::addColumn<bool>("templateFails");
    QTest::addColumn<int>("overLimit");
    QTest::addColumn<QStringList>("boxes"); // "title|text" in order, before the export's own box
    QTest::addColumn<bool>("journalWritable");
    // Each expected box is "title|text", so one QStringList compares titles and texts together and
    // in order.
    const QString notice = QStringLiteral("Brenvik Uyarı|");
    const QString sent = notice + SentText();
    const QString notLogged = notice + SentButNotLoggedText();
    const QString noTemplate = notice + SentButNoTemplateText();
    const QString over = QStringLiteral("Brenvik mesaj gönderimi|") + SentWithOverLimitText();
    const QString later = QStringLiteral("Uyarı|") + SentLogLaterText();
    // Up to "both fail" the journal is blocked, so a failed write is reported as not written, each
    // failure with its own box.
    QTest::newRow("plain") << false << false << false << 0 << QStringList{sent} << false;
    QTest::newRow("with template") << true << false << false << 0 << QStringList{sent} << false;
    QTest::newRow("over limit") << true << false << false << 3 << QStringList{over} << false;
    QTest::newRow("log fails") << false << true << false << 0 << QStringList{notLogged} << false;
    QTest::newRow("log fails, still exported") << false << true << false << 2 << QStringList{notLogged, over} << false;
    QTest::newRow("template fails") << true << false << true << 0 << QStringList{noTemplate} << false;
    QTest::newRow("template fails, exported") << true << false << true << 1 << QStringList{noTemplate, over} << false;
    QTest::newRow("both fail") << true << true << true << 1 << QStringList{notLogged, noTemplate, over} << false;
    // A row that cannot be written now goes to the journal; the box says it follows later.
    QTest::newRow("log journaled") << false << true << false << 0 << QStringList{later} << true;
    // With both writes failing and the journal writable, the single journaled-later box replaces
    // the two failure boxes, and the over-limit box follows.
    QTest::newRow("both journaled, exported") << true << true << true << 1 << QStringList{later, over} << true;
}

void TestFrmSonEkran::finishAcceptedSend()
{
    QFETCH(bool, saveAsTemplate);
    QFETCH(bool, logFails);
    QFETCH(bool, templateFails);
    QFETCH(int, overLimit);
    QFETCH(QStringList, boxes);
    QFETCH(bool, journalWritable);

    // Only a program folder with its database, without screen or gateway: CompleteAcceptedSend is
    // handed an already accepted send directly.
    ProgramFolderFixture fx;
    // Blocked before anything runs, so in the rows where journalWritable is false no failed write
    // can reach the journal.
    if (!journalWritable) blockJournal();
    PromptRecorder prompts;
    ShellRecorder shell;
    ProgressRecorder progress;
    QTemporaryDir docs;
    SetDocumentsFolder(docs.filePath(QStringLiteral("Belgeler"))); // not there yet: made on demand
    // The trigger aborts every insert into that table, making the write fail the way a refused
    // database write does.
    if (logFails) fx.exec("CREATE TRIGGER r1 BEFORE INSERT ON tbl_giden BEGIN SELECT RAISE(ABORT, 'no'); END");
    if (templateFails) fx.exec("CREATE TRIGGER r2 BEFORE INSERT ON tbl_sablonlar BEGIN SELECT RAISE(ABORT, 'no'); END");
    gSendKind = QStringLiteral("Müşterilere mesaj gönder");
    gGatewayKind = GatewayKind::Brenvik;
    gCompanyCode = QStringLiteral("01");
    gMessageText = QStringLiteral("Sayın [##Unvan1##], borcunuz [##Bakiye##] TL'dir.");
    fillOverLimit(overLimit);

    // Two rows: the log keeps the first row's merged text, and the package size is the row count,
    // 2.
    const RecordSet list = listOf({{"5321234567", "Sayın ALİ, borcunuz 5 TL'dir."}, {"5321234568", "x"}});
    AcceptedSend send;
    send.messageId = QStringLiteral("90001");
    send.sendList = &list;
    send.originator = QStringLiteral("ORVEK");
    send.sentAt = QDateTime(QDate(2026, 12, 10), QTime(9, 0, 1));
    // sendAt equal to sentAt marks an immediate send.
    send.sendAt = send.sentAt;
    send.saveAsTemplate = saveAsTemplate;
    send.templateKind = QStringLiteral("ChkMesaj");
    send.messageText = gMessageText;
    const AcceptedSendResult result = frmSonEkran::CompleteAcceptedSend(send, gOverLimitRecipients);

    QCOMPARE(result.logWritten, !logFails);
    QCOMPARE(result.templateWritten, !(saveAsTemplate && templateFails));
    // A failed write is journaled only if the journal can be written; with it blocked the result
    // reports neither written nor journaled.
    QCOMPARE(result.logJournaled, logFails && journalWritable);
    QCOMPARE(result.templateJournaled, saveAsTemplate && templateFails && journalWritable);
    QCOMPARE(result.exportOverLimit, overLimit > 0);
    // One journal line per failed write: the log row, the template row, or both.
    if (journalWritable) QCOMPARE(journalLines().size(), int(logFails) + int(saveAsTemplate && templateFails));

    QStringList shown;
    for (const PromptRecord &r : prompts.records()) {
        // The rule checked here: only boxes with the title of the journaled-later box carry the
        // exclamation icon, every other box is informational.
        QCOMPARE(r.icon, r.title == QStringLiteral("Uyarı") ? PromptIcon::Exclamation : PromptIcon::Information);
        shown << r.title + QLatin1Char('|') + r.text;
    }
    // The export's own completion box comes last whenever any recipient was over the limit.
    if (overLimit > 0) boxes << QStringLiteral("Rendal Yöneticisi|Excel Dosyasına Veri Aktarımı Tamamlanmıştır");
    QCOMPARE(shown, boxes);

    QCOMPARE(fx.scalar("SELECT count(*) FROM tbl_giden").toInt(), logFails ? 0 : 1);
    // The log text is the first recipient's merged message behind a fixed prefix, and paket_boyut
    // is 2 for the two rows.
    if (!logFails)
        QCOMPARE(fx.rows("SELECT msgid,paket_boyut,mesaj,sirket_kod FROM tbl_giden").first(),
                 QVariantList({"90001", 2, "İlk Kayıt :Sayın ALİ, borcunuz 5 TL'dir.", "01"}));
    // A saved template keeps the message text with its placeholders, not a merged text, under the
    // send's message id.
    const auto templates = fx.rows("SELECT msgid,sablon_tip,sablon_p1,sablon_p2 FROM tbl_sablonlar");
    if (saveAsTemplate && !templateFails)
        QCOMPARE(templates, QList<QVariantList>({{"90001", "ChkMesaj", gMessageText, ""}}));
    else
        QVERIFY(templates.isEmpty());

    // The folder set above did not exist yet, so the path is expected inside it and the export has
    // to create the folder.
    const QString file = OverLimitFileName();
    QCOMPARE(file, docs.filePath(QStringLiteral("Belgeler/gitmeyen.xlsx")));
    // With nobody over the limit no file is written and the progress window never appears.
    if (overLimit == 0) {
        QVERIFY(!QFile::exists(file));
        QVERIFY(progress.calls.isEmpty());
    } else {
        QCOMPARE(progress.calls.first(), QStringLiteral("show"));
        QCOMPARE(progress.calls.last(), QStringLiteral("hide"));
        XlsxReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), QStringList{"Sayfa1"});
        const XlsxSheet &sheet = reader.sheet(0);
        // One header row of field names plus one row per recipient; sheet row overLimit is the
        // last one, built by fillOverLimit from index overLimit - 1.
        QCOMPARE(sheet.rowCount(), overLimit + 1);
        QCOMPARE(sheet.rowTexts(0), QStringList({"HesapKod", "Unvan1", "CepTelBKod", "CepTel"}));
        QCOMPARE(sheet.rowTexts(overLimit), QStringList({QStringLiteral("120.%1").arg(overLimit - 1),
                                                         QStringLiteral("Şahin'in Dükkânı %1").arg(overLimit - 1),
                                                         "532", QString::number(1000000 + overLimit - 1)}));
        // Once exported, the file is handed to the shell to open, exactly once.
        QCOMPARE(shell.openedFiles, QStringList{file});
    }
    SetDocumentsFolder(QString());
}

void TestFrmSonEkran::acceptedSendEndToEnd_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<bool>("saveAsTemplate");
    QTest::addColumn<int>("overLimit");
    // One row sends at once with a template and two recipients over the limit, the other sends at
    // a later time with neither.
    QTest::newRow("at once, template, over-limit file") << false << true << 2;
    QTest::newRow("later date, no template, nothing over") << true << false << 0;
}

void TestFrmSonEkran::acceptedSendEndToEnd()
{
    QFETCH(bool, later);
    QFETCH(bool, saveAsTemplate);
    QFETCH(int, overLimit);
    SendFixture fx;
    fx.gateway.setOriginators({"ORVEK", "TALVANE"});
    // Only two columns here, unlike fillOverLimit, so the file is checked to take whatever columns
    // the list has.
    gOverLimitRecipients = RecordSet();
    gOverLimitRecipients.appendField(QStringLiteral("Unvan1"), QMetaType::QString, 50);
    gOverLimitRecipients.appendField(QStringLiteral("CepTel"), QMetaType::QString, 7);
    for (int i = 0; i < overLimit; ++i)
        gOverLimitRecipients.addRow({QStringLiteral("Çınar Ltd. %1").arg(i), QStringLiteral("123456%1").arg(i)});

    // 19 characters of prefix plus 200 make 219, more than the 160 that a request may carry.
    const QString longText = QStringLiteral("Sayın Müşterimiz & ") + QString(200, QLatin1Char('z'));
    // The middle row has no number: it counts among the 3 people in the confirmation and in
    // paket_boyut, but is left out of the request.
    frmSonEkran *w =
        fx.open({{"5441112233", longText}, {"", "numarası olmayan"}, {"5321234567", "Merhaba <Ali>"}}, saveAsTemplate);
    // Index 1 picks the second originator, which the confirmation and the request must then name.
    Control<QComboBox>(w, "cbGonderen")->setCurrentIndex(1);
    const QDate day(2020, 1, 9);
    const QTime time(7, 5, 9);
    if (later) {
        Control<QCheckBox>(w, "chkIleriTarih")->setChecked(true);
        Control<QDateEdit>(w, "DTPicker1")->setDate(day);
        Control<QTimeEdit>(w, "DTPicker2")->setTime(time);
    }
    // A one-second margin on each side of the click bounds the logged time; everything checked
    // below has happened by the time the click returns.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    click(Control<QPushButton>(w, "cmdGonder"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // Confirmation, then the outcome.
    const QVector<PromptRecord> &boxes = fx.main.prompts.records();
    QVERIFY2(boxes.size() >= 2, qPrintable(fx.promptTexts()));
    // The later variant names the picked date and time in the confirmation, the immediate one only
    // the count and the originator.
    QCOMPARE(boxes[0].text, later ? QStringLiteral("Mesajınız 3 kişiye, 09.01.2020 saat 07:05:09 de TALVANE originator "
                                                   "bilgisiyle gönderilecektir. Devam etmek istiyor musunuz?")
                                  : QStringLiteral("Mesajınız 3 kişiye TALVANE originator bilgisiyle gönderilecektir. "
                                                   "Devam etmek istiyor musunuz?"));
    QCOMPARE(boxes[0].icon, PromptIcon::Question);
    QCOMPARE(boxes[0].title, QStringLiteral("Brenvik Mesaj Gönderim Onayı"));
    QCOMPARE(boxes[0].buttons, PromptButtons::YesNo);
    if (overLimit == 0) {
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].text, QStringLiteral("Mesaj Başarı İle Gönderildi."));
        QCOMPARE(boxes[1].title, QStringLiteral("Brenvik Uyarı"));
    } else {
        QCOMPARE(boxes.size(), 3);
        QCOMPARE(boxes[1].text, SentWithOverLimitText());
        QCOMPARE(boxes[1].title, QStringLiteral("Brenvik mesaj gönderimi"));
        QCOMPARE(boxes[2].text, QStringLiteral("Excel Dosyasına Veri Aktarımı Tamamlanmıştır"));
    }

    // One request carries the basket: the first 160 characters, normalised; no empty number.
    const QString cut = QStringLiteral("Sayin Musterimiz - ") + QString(141, QLatin1Char('z'));
    // Non-ASCII letters are turned into plain ones, & into - and angle brackets into square ones,
    // and the text is cut to 160: 19 prefix characters plus 141 z; SDate stays empty for an
    // immediate send.
    QCOMPARE(fx.sendBodies(),
             QStringList{sendBody(messageElements({{"5441112233", cut}, {"5321234567", "Merhaba [Ali]"}}), "TALVANE",
                                  later ? "090120200705" : "")});

    // The log row.
    const auto rows = fx.main.folder.rows(
        "SELECT msgid,msg_tip,gateway,paket_boyut,mesaj,originator,tarih,gtarih,sirket_kod FROM tbl_giden");
    QCOMPARE(rows.size(), 1);
    const QVariantList r = rows.first();
    // The log keeps the full typed text, not the cut one, behind the prefix; paket_boyut is 3 with
    // the numberless row; 100001 is the id of the accepted send.
    QCOMPARE(r.mid(0, 6), QVariantList({"100001", "Müşterilere mesaj gönder", "Brenvik", 3,
                                        QStringLiteral("İlk Kayıt :") + longText, "TALVANE"}));
    const QDateTime tarih = FromIsoText(r[6].toString());
    // The stored time has whole seconds, so before is rounded down to its second before the
    // comparison.
    QVERIFY2(tarih.isValid() && tarih >= before.addMSecs(-before.time().msec()) && tarih <= after,
             qPrintable(r[6].toString()));
    // For a later send gtarih is the picked time with seconds set to 00; otherwise it equals
    // tarih.
    QCOMPARE(r[7].toString(), later ? QStringLiteral("2020-01-09 07:05:00") : r[6].toString());
    QCOMPARE(r[8].toString(), QStringLiteral("01"));

    // The template row: the text as typed, placeholders kept.
    const auto templates = fx.main.folder.rows("SELECT msgid,sablon_tip,sablon_p1,sablon_p2 FROM tbl_sablonlar");
    if (saveAsTemplate)
        QCOMPARE(templates, QList<QVariantList>({{"100001", "ChkMesaj", "Merhaba [##Unvan1##]", ""}}));
    else
        QVERIFY(templates.isEmpty());

    // The over-limit file.
    const QString file = QDir(fx.docs.path()).filePath(QStringLiteral("gitmeyen.xlsx"));
    if (overLimit > 0) {
        XlsxReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(reader.sheet(0).rowCount(), 1 + overLimit);
        QCOMPARE(reader.sheet(0).rowTexts(0), QStringList({"Unvan1", "CepTel"}));
        QCOMPARE(reader.sheet(0).rowTexts(2), QStringList({"Çınar Ltd. 1", "1234561"}));
        QCOMPARE(fx.main.shell.openedFiles, QStringList{file});
    } else {
        QVERIFY(!QFile::exists(file));
    }

    // The report window is the open work window; the recipient window and the screen are gone.
    QVERIFY(gMessageText.isEmpty());
    // A successful send also clears the program-wide message text, and the report window opens
    // under the same MDI form.
    frmRapor *report = WorkForms::find<frmRapor>();
    QVERIFY(report);
    QVERIFY(report->isVisible());
    QCOMPARE(report->frmMDIForm.data(), fx.main.mdi());
    // The navigation tree marks the report's leaf, though the screen, not the tree, showed it.
    QCOMPARE(fx.main.ana()->OpenLeaf(), QStringLiteral("RapMesaj"));
    QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    QVERIFY(!WorkForms::isLoaded<frmChkMesaj>());
    // The screen and the caller were unloaded at once but are deleted later; the pointers turn
    // null only after the flush.
    MainWindowFixture::flushDeletes();
    QVERIFY(fx.screen.isNull());
    QVERIFY(fx.caller.isNull());
}

// The file of the numbers left out is their only record: leaving the screen during its export,
// and a new merge replacing the program-wide list meanwhile, still give this send's whole list.
void TestFrmSonEkran::overLimitFileSurvivesLeavingTheScreen()
{
    SendFixture fx;
    TimeSlice::setLength(0); // the export lets events run after every row
    gOverLimitRecipients = RecordSet();
    gOverLimitRecipients.appendField(QStringLiteral("Unvan1"));
    for (int i = 0; i < 300; ++i) gOverLimitRecipients.addRow({QStringLiteral("Uzun %1").arg(i)});
    frmSonEkran *w = fx.open({{"5321234567", "a"}}, false);
    // A zero-interval timer fires while the export yields; once at least ten rows are done it
    // unloads every work window and swaps gOverLimitRecipients for a one-row list, and it acts
    // only once.
    QTimer leave;
    leave.setInterval(0);
    bool left = false;
    connect(&leave, &QTimer::timeout, [&] {
        if (left || gProgressDone < 10) return;
        left = true;
        UnloadWorkForms();
        gOverLimitRecipients = RecordSet();
        gOverLimitRecipients.appendField(QStringLiteral("Unvan1"));
        gOverLimitRecipients.addRow({QStringLiteral("Başka gönderim")});
    });
    leave.start();
    click(Control<QPushButton>(w, "cmdGonder"));
    leave.stop();
    // Set to -1 once the click has returned, before the file is read.
    TimeSlice::setLength(-1);
    QVERIFY(left);
    XlsxReader reader;
    QVERIFY2(reader.open(QDir(fx.docs.path()).filePath(QStringLiteral("gitmeyen.xlsx"))), qPrintable(reader.error()));
    // A header plus 300 rows ending in "Uzun 299" show the export kept the list it started with,
    // not the replacement.
    QCOMPARE(reader.sheet(0).rowCount(), 301);
    QCOMPARE(reader.sheet(0).rowTexts(300), QStringList{QStringLiteral("Uzun 299")});
}

void TestFrmSonEkran::acceptedSendWithFailedLogWrite()
{
    SendFixture fx;
    // The trigger refuses every log insert and blockJournal leaves the row no place to go.
    fx.main.folder.exec("CREATE TRIGGER refuse BEFORE INSERT ON tbl_giden BEGIN SELECT RAISE(ABORT, 'kilitli'); END");
    blockJournal();
    gOverLimitRecipients = RecordSet();
    gOverLimitRecipients.appendField(QStringLiteral("Unvan1"));
    gOverLimitRecipients.addRow({QStringLiteral("Uzun Mesajlı")});
    frmSonEkran *w = fx.open({{"5321234567", "a"}}, true);
    click(Control<QPushButton>(w, "cmdGonder"));
    QStringList texts = fx.main.prompts.texts();
    // Box 0 is the confirmation, box 1 reports the send that was not logged, box 2 the recipients
    // over the limit.
    QCOMPARE(texts.value(1), SentButNotLoggedText());
    QCOMPARE(texts.value(2), SentWithOverLimitText());
    // The template is written on its own, and the recipients over the limit are still exported.
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_sablonlar").toInt(), 1);
    QVERIFY(QFile::exists(QDir(fx.docs.path()).filePath(QStringLiteral("gitmeyen.xlsx"))));
    // No report window; the recipient window stays loaded and hidden, the text is kept.
    QVERIFY(!WorkForms::isLoaded<frmRapor>());
    QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    QVERIFY(WorkForms::isLoaded<frmChkMesaj>());
    QVERIFY(!fx.caller->isVisible());
    QCOMPARE(gMessageText, QStringLiteral("Merhaba [##Unvan1##]"));
}

void TestFrmSonEkran::noSecondSendWhileTheExportRuns()
{
    SendFixture fx;
    gOverLimitRecipients = RecordSet();
    gOverLimitRecipients.appendField(QStringLiteral("Unvan1"));
    gOverLimitRecipients.addRow({QStringLiteral("Uzun Mesajlı")});
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    // The export lets the message loop run; the operator clicks again meanwhile.
    QStringList enabled;
    ProgressWindow::Handlers h;
    h.show = [&] {
        if (!enabled.isEmpty()) return; // the operator clicks once
        enabled << QStringLiteral("%1%2%3")
                       .arg(Control<QPushButton>(w, "cmdGonder")->isEnabled())
                       .arg(Control<QPushButton>(w, "cmdLstCikart")->isEnabled())
                       .arg(Control<QPushButton>(w, "cmdVazgec")->isEnabled());
        // Calling the slots directly skips the buttons' disabled state, so the screen itself has
        // to ignore them while its export runs.
        w->cmdGonder_Click();
        w->cmdVazgec_Click();
        w->cmdLstCikart_Click();
    };
    ProgressWindow::setHandlers(h);
    click(Control<QPushButton>(w, "cmdGonder"));
    ProgressWindow::setHandlers({});
    // "000": all three buttons were disabled during the export.
    QCOMPARE(enabled, QStringList{"000"});
    // One request, one log row, no cancel flag and an opened report window show that none of the
    // three calls took effect.
    QCOMPARE(fx.sendBodies().size(), 1);
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 1);
    QVERIFY(!gCancelRequested);
    QVERIFY(WorkForms::isLoaded<frmRapor>());
}

void TestFrmSonEkran::failedReplies_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("net");
    // Expected box for a send the gateway refused.
    const QString refused = "Mesaj Gönderilemedi." + kCrLf + "Kullanıcı Adı veya Parolanız Hatalı Olabilir." + kCrLf +
                            "SMS Krediniz Bitmiş Olabilir." + kCrLf + "Gönerilecek SMS Olmayabilir.";
    // Expected box for the replies 04 and 05.
    const QString blocked = "SMS Merkezine İlgili Bilgiler Gönderilemiyor" + kCrLf +
                            "Proxy Server veya Firewall Kullanıyorsanız Gerekli Ayarları Yapmalısınız";
    const int crit = int(PromptIcon::Critical);
    // Columns: the send reply, the box text, its icon as int, its title, whether the screen stays
    // loaded, and whether the warning label then shows.
    QTest::newRow("-1 as a reply") << "-1"
                                   << "Lütfen İnternet Bağlantınızı Kontrol Ediniz." + kCrLf +
                                          "İnternete Bağlı Olmadan SMS Gönderemezsiniz"
                                   << int(PromptIcon::Information) << "Uyarı" << false << true;
    // Only 04 and 05 keep the screen and its list for another try; every other failure in this
    // table closes it.
    QTest::newRow("04") << "04" << blocked << crit << "Uyarı" << true << true;
    QTest::newRow("05") << "05" << blocked << crit << "Uyarı" << true << true;
    QTest::newRow("01") << "01" << refused << crit << "Brenvik Uyarı" << false << false;
    QTest::newRow("03") << "03" << refused << crit << "Brenvik Uyarı" << false << false;
    QTest::newRow("13") << "13" << refused << crit << "Brenvik Uyarı" << false << false;
    // An id reply as short as id:5 is treated like a refusal.
    QTest::newRow("small id") << "id:5" << refused << crit << "Brenvik Uyarı" << false << false;
    QTest::newRow("empty") << "" << refused << crit << "Brenvik Uyarı" << false << false;
    QTest::newRow("HTML page") << "<HTML>Hata</HTML>" << refused << crit << "Brenvik Uyarı" << false << false;
}

void TestFrmSonEkran::failedReplies()
{
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(bool, stays);
    QFETCH(bool, net);
    SendFixture fx;
    fx.gateway.setReply(QStringLiteral("1"), reply);
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}});
    click(Control<QPushButton>(w, "cmdGonder"));
    // Two boxes: the confirmation and the outcome.
    QCOMPARE(fx.main.prompts.count(), 2);
    QCOMPARE(fx.main.prompts.last().text, text);
    QCOMPARE(int(fx.main.prompts.last().icon), icon);
    QCOMPARE(fx.main.prompts.last().title, title);
    QCOMPARE(fx.sendBodies().size(), 1);
    // No failed reply writes a log row.
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 0);
    QVERIFY(!WorkForms::isLoaded<frmRapor>());
    // The recipient window stays loaded and hidden either way.
    QVERIFY(WorkForms::isLoaded<frmChkMesaj>());
    QVERIFY(!fx.caller->isVisible());
    QCOMPARE(WorkForms::isLoaded<frmSonEkran>(), stays);
    if (stays) {
        QVERIFY(w->isVisible());
        QCOMPARE(Control<QLabel>(w, "lblNet")->isVisible(), net);
        QCOMPARE(w->SendList().rowCount(), 2);
        QVERIFY(Control<QPushButton>(w, "cmdGonder")->isEnabled());
    } else {
        // A closed screen is deleted later; flushing lets the QPointer show that it is gone.
        MainWindowFixture::flushDeletes();
        QVERIFY(fx.screen.isNull());
    }
}

void TestFrmSonEkran::blockedReplyKeepsListForAnotherTry()
{
    SendFixture fx;
    // Only the next send request gets 05; the second gets the fake's default reply, which the
    // single log row below shows was accepted.
    fx.gateway.queueReply(QStringLiteral("1"), QStringLiteral("05"));
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}});
    click(Control<QPushButton>(w, "cmdGonder"));
    click(Control<QPushButton>(w, "cmdGonder"));
    // The second request carries the list once: the basket was emptied after the refusal.
    const QStringList bodies = fx.sendBodies();
    QCOMPARE(bodies.size(), 2);
    // Identical bodies with two Message elements show the retry did not append the list a second
    // time.
    QCOMPARE(bodies[1], bodies[0]);
    QCOMPARE(bodies[1].count(QStringLiteral("<Message>")), 2);
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 1);
    QVERIFY(WorkForms::isLoaded<frmRapor>());
}

namespace {
// Ways a gateway fails to answer a send: it reads and stays silent, closes after reading, sends a
// byte a second, never accepts the connection, or refuses it.
enum class Peer { Silent, ClosesAfterBody, Trickles, NeverAccepts, Refuses };

// Watches the window thread while a send waits: a timer that must keep firing, the progress
// window it sees, and a click on "Gönder" that must not get through.
struct WaitWatch {
    // Counts timer ticks; more than 3 shows the window thread kept running during the wait.
    int ticks = 0;
    bool progressShown = false;
    QString progressText;
    // Number of off-thread waits running at tick 3; one is expected.
    int waits = 0;
    // Counts clicked signals of the send button, the first click included; a disabled button emits
    // none.
    int clicksThrough = 0;
    bool shownNow = false;
    QString status;
    QTimer timer;
    explicit WaitWatch(QPushButton *send)
    {
        ProgressWindow::Handlers h;
        h.show = [this] { shownNow = true; };
        h.hide = [this] { shownNow = false; };
        h.setStatus = [this](const QString &text) { status = text; };
        ProgressWindow::setHandlers(h);
        QObject::connect(send, &QPushButton::clicked, [this] { ++clicksThrough; });
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, send] {
            // Acts once, at tick 3 and only while an off-thread wait runs: it records the wait
            // count and the progress window's state and text, then clicks send.
            if (++ticks != 3 || OffThreadWait::runningCount() == 0) return;
            waits = OffThreadWait::runningCount();
            progressShown = shownNow;
            progressText = status;
            QTest::mouseClick(send, Qt::LeftButton);
        });
        timer.start();
    }
    // Resets the handlers so later cases do not reach this destroyed watch.
    ~WaitWatch() { ProgressWindow::setHandlers({}); }
};
} // namespace

void TestFrmSonEkran::sendWithoutReply_data()
{
    QTest::addColumn<int>("peer");
    QTest::addColumn<bool>("maybeSent");
    QTest::addColumn<bool>("stalls"); // the exchange lasts until a time limit ends it
    // maybeSent marks the rows where the body could have reached the gateway, so the screen cannot
    // know whether the message went out.
    QTest::newRow("reads the body, never answers") << int(Peer::Silent) << true << true;
    QTest::newRow("closes after the body") << int(Peer::ClosesAfterBody) << true << false;
    QTest::newRow("trickles a byte a second") << int(Peer::Trickles) << true << true;
    QTest::newRow("never accepts") << int(Peer::NeverAccepts) << false << true;
    QTest::newRow("refuses the connection") << int(Peer::Refuses) << false << false;
}

void TestFrmSonEkran::sendWithoutReply()
{
    QFETCH(int, peer);
    QFETCH(bool, maybeSent);
    QFETCH(bool, stalls);
    SendFixture fx;
    // Made before the switch so the never-accepts row can point the gateway URL at it.
    FullBacklogListener backlog;
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}});
    // Short limits keep the stalling rows to a few seconds; resetTimeouts sets them back once the
    // click returns.
    HttpPoster::setTimeouts(1000, 2500);
    HttpPoster::setLowSpeedSeconds(1);
    switch (Peer(peer)) {
    case Peer::Silent:
        fx.gateway.setReply(QStringLiteral("1"), FakeReply::silent());
        break;
    case Peer::ClosesAfterBody:
        fx.gateway.setReply(QStringLiteral("1"), FakeReply::closed());
        break;
    case Peer::Trickles:
        fx.gateway.setReply(QStringLiteral("1"), FakeReply::trickle(QStringLiteral("ID:123456"), 1000));
        break;
    case Peer::NeverAccepts:
        QVERIFY(backlog.isListening());
        // Replaces the fake's URL, so in this row and the next no request reaches the fake.
        gGatewayUrl = backlog.url(QStringLiteral("/sms/com.strova"));
        break;
    case Peer::Refuses:
        gGatewayUrl = FakeHttpServer::refusedUrl(QStringLiteral("/sms/com.strova"));
        break;
    }
    // Set up after the switch and before the click, so its tick 3 falls during this send's wait.
    WaitWatch watch(Control<QPushButton>(w, "cmdGonder"));
    click(Control<QPushButton>(w, "cmdGonder"));
    watch.timer.stop();
    HttpPoster::resetTimeouts();

    // The window thread ran meanwhile, behind the progress window, and took no click.
    if (stalls) {
        // Only stalling exchanges last long enough for tick 3 to fall inside the wait.
        QVERIFY2(watch.ticks > 3, qPrintable(QString::number(watch.ticks)));
        QCOMPARE(watch.waits, 1);
        QVERIFY(watch.progressShown);
        QCOMPARE(watch.progressText, ConnectingText());
    }
    QCOMPARE(watch.clicksThrough, 1); // the click that sent, no other
    QVERIFY(!watch.shownNow);

    // Two boxes: the confirmation and the outcome.
    QCOMPARE(fx.main.prompts.count(), 2);
    const PromptRecord &box = fx.main.prompts.last();
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 0);
    QVERIFY(!WorkForms::isLoaded<frmRapor>());
    QVERIFY(WorkForms::isLoaded<frmChkMesaj>());
    QVERIFY(!fx.caller->isVisible());
    if (maybeSent) {
        QCOMPARE(fx.sendBodies().size(), 1);
        QCOMPARE(box.text, SendOutcomeUnknownText());
        QCOMPARE(box.icon, PromptIcon::Exclamation);
        QCOMPARE(box.title, QStringLiteral("Uyarı"));
        // Everything stays as it was for a look at the reports.
        QVERIFY(WorkForms::isLoaded<frmSonEkran>());
        QVERIFY(w->isVisible());
        QCOMPARE(w->SendList().rowCount(), 2);
        QVERIFY(Control<QPushButton>(w, "cmdGonder")->isEnabled());
        QVERIFY(!Control<QLabel>(w, "lblNet")->isVisible());
        QCOMPARE(gMessageText, QStringLiteral("Merhaba [##Unvan1##]"));
    } else {
        // When nothing can have arrived, the connection box shows and the screen closes.
        QCOMPARE(box.text, "Lütfen İnternet Bağlantınızı Kontrol Ediniz." + kCrLf +
                               "İnternete Bağlı Olmadan SMS Gönderemezsiniz");
        QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    }
}

void TestFrmSonEkran::secondTryAfterNoReplyAsksFirst()
{
    SendFixture fx;
    // Short limits so the silent reply ends quickly; reset straight after the first click.
    HttpPoster::setTimeouts(1000, 20000);
    HttpPoster::setLowSpeedSeconds(1);
    fx.gateway.queueReply(QStringLiteral("1"), FakeReply::silent());
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}});
    click(Control<QPushButton>(w, "cmdGonder"));
    HttpPoster::resetTimeouts();
    QCOMPARE(fx.main.prompts.last().text, SendOutcomeUnknownText());

    // No: nothing more is asked or sent.
    fx.main.prompts.clear();
    // Only the next box gets No; later boxes get the recorder's default answer, which the Yes part
    // below relies on.
    fx.main.prompts.setNextAnswer(PromptAnswer::No);
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.main.prompts.count(), 1);
    QCOMPARE(fx.main.prompts.last().text, ResendQuestionText());
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Question);
    QCOMPARE(fx.main.prompts.last().buttons, PromptButtons::YesNo);
    QCOMPARE(fx.sendBodies().size(), 1);
    QVERIFY(w->isVisible());

    // Yes: the usual confirmation, then the same list once.
    fx.main.prompts.clear();
    click(Control<QPushButton>(w, "cmdGonder"));
    // Three boxes: the resend question, the usual confirmation, and the success text.
    QCOMPARE(fx.main.prompts.count(), 3);
    QCOMPARE(fx.main.prompts.records()[0].text, ResendQuestionText());
    QCOMPARE(fx.main.prompts.records()[1].buttons, PromptButtons::YesNo);
    QCOMPARE(fx.main.prompts.records()[2].text, SentText());
    const QStringList bodies = fx.sendBodies();
    QCOMPARE(bodies.size(), 2);
    // The retry posts the same body as the first try.
    QCOMPARE(bodies[1], bodies[0]);
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 1);
    QVERIFY(WorkForms::isLoaded<frmRapor>());
}

void TestFrmSonEkran::busyDatabaseJournalsTheLogRow()
{
    SendFixture fx;
    // Accepted writes retry for 400 ms before giving up; set back to 0 after the click.
    SetAcceptedWriteRetryMs(400);
    frmSonEkran *w = fx.open({{"5321234567", "a"}}, true);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    {
        // Holds a write lock on the database during the click, so both the log insert and the
        // template insert wait and then fail.
        WriteLockHolder lock(fx.main.folder.dbPath());
        const int before = ticks;
        timer.start();
        click(Control<QPushButton>(w, "cmdGonder"));
        timer.stop();
        // The window thread kept running while the write waited for the lock.
        QVERIFY(ticks > before);
    }
    SetAcceptedWriteRetryMs(0);
    QCOMPARE(fx.main.prompts.count(), 2);
    QCOMPARE(fx.main.prompts.last().text, SentLogLaterText());
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Exclamation);
    QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Uyarı"));
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 0);
    QCOMPARE(journalLines().size(), 2); // the log row and the template row
    QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    QVERIFY(WorkForms::isLoaded<frmChkMesaj>());

    // The next start writes them in, once.
    ReplayAcceptedWriteJournal();
    // Replaying twice must still write each row once and leave the journal empty, so a second
    // replay adds nothing.
    ReplayAcceptedWriteJournal();
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_giden").toInt(), 1);
    QCOMPARE(fx.main.folder.scalar("SELECT count(*) FROM tbl_sablonlar").toInt(), 1);
    QVERIFY(journalLines().isEmpty());
}

void TestFrmSonEkran::accountNotReadSendsNothing_data()
{
    QTest::addColumn<QString>("reply"); // of the activation's account request
    QTest::addColumn<bool>("refused");  // nothing listens on the gateway's port
    QTest::addColumn<bool>("netWarning");
    QTest::newRow("connection refused") << "" << true << true;
    QTest::newRow("-1 from the gateway") << "-1" << false << true;
    QTest::newRow("01") << "01" << false << true;
    QTest::newRow("a code") << "04" << false << true;
    QTest::newRow("HTML page") << "<HTML><body>Proxy</body></HTML>\n" << false << true;
    // A lower-case page leaves the warning hidden, yet the send below still ends in the
    // unreachable box.
    QTest::newRow("lower-case page") << "<!DOCTYPE html>\n<html lang=\"tr\">\n<body>Proxy</body>\n</html>\n"
                                     << false << false;
}

void TestFrmSonEkran::accountNotReadSendsNothing()
{
    QFETCH(QString, reply);
    QFETCH(bool, refused);
    QFETCH(bool, netWarning);
    SendFixture fx;
    // Either nothing listens on the gateway URL, or the fake gives the row's reply to the account
    // request.
    if (refused)
        gGatewayUrl = QStringLiteral("http://127.0.0.1:%1/sms/com.strova").arg(closedPort());
    else
        fx.gateway.setReply(QStringLiteral("4"), reply);
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    QCOMPARE(Control<QLabel>(w, "lblNet")->isVisible(), netWarning);
    QCOMPARE(fx.main.prompts.count(), 0);

    // By the send the gateway answers again, but no credit was read: the connection box, not
    // an unexpected failure over an empty credit; nothing is sent and the screen stays.
    fx.gateway.clearScript();
    gGatewayUrl = fx.gateway.url();
    click(Control<QPushButton>(w, "cmdGonder"));
    // The confirmation first, then the unreachable box.
    QCOMPARE(fx.main.prompts.count(), 2);
    QCOMPARE(fx.main.prompts.records()[0].buttons, PromptButtons::YesNo);
    const PromptRecord &box = fx.main.prompts.last();
    QCOMPARE(box.text, GatewayUnreachableText());
    QCOMPARE(box.icon, PromptIcon::Critical);
    QCOMPARE(box.title, QStringLiteral("Brenvik Uyarı"));
    QCOMPARE(fx.sendBodies().size(), 0);
    QVERIFY(w->isVisible());
    QCOMPARE(w->SendList().rowCount(), 1);
    QVERIFY(Control<QPushButton>(w, "cmdGonder")->isEnabled());
}

void TestFrmSonEkran::noGatewayKindAsksNothing()
{
    SendFixture fx;
    // With no gateway kind the screen makes no request at all, neither at opening nor at send, and
    // shows the warning.
    gGatewayKind = GatewayKind::None;
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    QCOMPARE(fx.gateway.requestCount(), 0);
    QVERIFY(Control<QLabel>(w, "lblNet")->isVisible());
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.gateway.requestCount(), 0);
    QCOMPARE(fx.main.prompts.last().text, GatewayUnreachableText());
    QVERIFY(w->isVisible());
}

void TestFrmSonEkran::creditTest_data()
{
    QTest::addColumn<int>("credit");
    QTest::addColumn<bool>("sent");
    // Three recipients: a credit of 3 is enough, 2 or 0 is not.
    QTest::newRow("equal to the total") << 3 << true;
    QTest::newRow("one less") << 2 << false;
    QTest::newRow("answered 0") << 0 << false;
}

void TestFrmSonEkran::creditTest()
{
    QFETCH(int, credit);
    QFETCH(bool, sent);
    SendFixture fx;
    fx.gateway.setCredit(credit);
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}, {"5321234569", "c"}});
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.sendBodies().size(), sent ? 1 : 0);
    if (!sent) {
        QCOMPARE(fx.main.prompts.last().text, QStringLiteral("SMS Göndermek İçin Yeterli Krediniz Yok"));
        QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Information);
        QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Brenvik Uyarı"));
        QVERIFY(w->isVisible());
    }
}

void TestFrmSonEkran::emptyOriginatorAsksForOne()
{
    SendFixture fx;
    // Credit 10, then an empty line and one name; the empty line yields a first, empty originator,
    // so the box holds 2 entries with the empty one selected.
    fx.gateway.setReply(QStringLiteral("4"), QStringLiteral("10\n\nORVEK\n"));
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    QCOMPARE(Control<QComboBox>(w, "cbGonderen")->count(), 2);
    QVERIFY(!Control<QLabel>(w, "lblNet")->isVisible());
    // An active main window lets the originator box take keyboard focus after the box closes;
    // QTRY_VERIFY waits for it.
    fx.main.mdi()->activateWindow();
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.main.prompts.count(), 2);
    QCOMPARE(fx.main.prompts.records()[0].text,
             QStringLiteral("Mesajınız 1 kişiye  originator bilgisiyle gönderilecektir. Devam etmek istiyor musunuz?"));
    // The empty originator leaves two blanks in the confirmation; after Yes the screen asks for an
    // originator and sends nothing.
    QCOMPARE(fx.main.prompts.last().text, QStringLiteral("SMS Göndermek İçin Gönderen Bölümünü Seçmelisiniz"));
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Information);
    QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Uyarı"));
    QTRY_VERIFY(Control<QComboBox>(w, "cbGonderen")->hasFocus());
    QCOMPARE(fx.sendBodies().size(), 0);
}

void TestFrmSonEkran::emptyListDoesNothing()
{
    SendFixture fx;
    frmSonEkran *w = fx.open({});
    // Forgets the account request so the count below covers only what the click did.
    fx.gateway.clearRequests();
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.main.prompts.count(), 0);
    QCOMPARE(fx.gateway.requestCount(), 0);
    QVERIFY(w->isVisible());
}

void TestFrmSonEkran::removingRows()
{
    SendFixture fx;
    // A credit of 2 is too little for three rows but enough once one row is removed.
    fx.gateway.setCredit(2);
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}, {"5321234569", "c"}});
    const QString question =
        QStringLiteral("Seçtiğiniz kaydı mesaj gönderim listesinden çıkartmak istediğinizden emin misiniz?");

    // No current row: asked, nothing removed.
    click(Control<QPushButton>(w, "cmdLstCikart"));
    QCOMPARE(fx.main.prompts.last().text, question);
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Question);
    QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Brenvik SMS Gönderimi"));
    QCOMPARE(fx.main.prompts.last().buttons, PromptButtons::YesNo);
    QCOMPARE(w->SendList().rowCount(), 3);

    // Makes row 1, the middle recipient, current before removing.
    Control<QTableView>(w, "DataGrid1")->setCurrentIndex(Control<QTableView>(w, "DataGrid1")->model()->index(1, 0));
    fx.main.prompts.setNextAnswer(PromptAnswer::No);
    click(Control<QPushButton>(w, "cmdLstCikart"));
    QCOMPARE(w->SendList().rowCount(), 3);
    // The default answer this time removes the middle row, leaving the first and the third.
    click(Control<QPushButton>(w, "cmdLstCikart"));
    QCOMPARE(w->SendList().rowCount(), 2);
    QCOMPARE(w->SendList().value(0, 0).toString(), QStringLiteral("5321234567"));
    QCOMPARE(w->SendList().value(1, 0).toString(), QStringLiteral("5321234569"));
    // The total follows the list ...
    QCOMPARE(Control<QLabel>(w, "lblToplam")->text(), QStringLiteral(" 2"));

    // ... so a credit of 2 covers the two rows left, and the package size logs them.
    fx.main.prompts.clear();
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(
        fx.main.prompts.records()[0].text,
        QStringLiteral("Mesajınız 2 kişiye ORVEK originator bilgisiyle gönderilecektir. Devam etmek istiyor musunuz?"));
    QVERIFY(!fx.main.prompts.texts().contains(QStringLiteral("SMS Göndermek İçin Yeterli Krediniz Yok")));
    QCOMPARE(fx.sendBodies().size(), 1);
    QCOMPARE(fx.sendBodies().first().count(QStringLiteral("<Message>")), 2);
    // paket_boyut logs the two rows that were left.
    QCOMPARE(fx.main.folder.scalar("SELECT paket_boyut FROM tbl_giden").toInt(), 2);
}

void TestFrmSonEkran::pickersKeepOperatorsTimeThroughConfirmation()
{
    SendFixture fx;
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    // A later send three days ahead at 23:59:00; refusing the confirmation must leave both pickers
    // as the operator set them.
    Control<QCheckBox>(w, "chkIleriTarih")->setChecked(true);
    const QDate day = QDate::currentDate().addDays(3);
    Control<QDateEdit>(w, "DTPicker1")->setDate(day);
    Control<QTimeEdit>(w, "DTPicker2")->setTime(QTime(23, 59, 0));
    fx.main.prompts.setNextAnswer(PromptAnswer::No);
    click(Control<QPushButton>(w, "cmdGonder"));
    QCOMPARE(fx.sendBodies().size(), 0);
    QCOMPARE(Control<QDateEdit>(w, "DTPicker1")->date(), day);
    QCOMPARE(Control<QTimeEdit>(w, "DTPicker2")->time(), QTime(23, 59, 0));
    click(Control<QPushButton>(w, "cmdGonder"));
    // SDate is the day as ddMMyyyy followed by 2359, and gtarih the same moment with seconds 00.
    QCOMPARE(FakeGateway::element(fx.sendBodies().value(0), QStringLiteral("SDate")),
             day.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("2359"));
    QCOMPARE(fx.main.folder.scalar("SELECT gtarih FROM tbl_giden").toString(),
             day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:00"));
}

void TestFrmSonEkran::fillingDisablesSendAndRemove()
{
    SendFixture fx;
    frmSonEkran *w = fx.open({{"5321234567", "a"}});
    // Filling again on a filled screen disables send and remove but leaves cancel usable.
    w->beginFilling();
    QVERIFY(!Control<QPushButton>(w, "cmdGonder")->isEnabled());
    QVERIFY(!Control<QPushButton>(w, "cmdLstCikart")->isEnabled());
    QVERIFY(Control<QPushButton>(w, "cmdVazgec")->isEnabled());
    w->cmdGonder_Click();
    w->cmdLstCikart_Click();
    QCOMPARE(fx.main.prompts.count(), 0);
    QCOMPARE(fx.sendBodies().size(), 0);
    // Values that the list cannot hold are refused without a trace.
    QVERIFY_THROWS_EXCEPTION(OrvekError, w->appendRecipient(QStringLiteral("05321234567"), QStringLiteral("x")));
    // The number is longer than the ten-digit ones used elsewhere; the append throws OrvekError
    // and the count stays at 1.
    QCOMPARE(w->SendList().rowCount(), 1);
    w->endFilling();
    QVERIFY(Control<QPushButton>(w, "cmdGonder")->isEnabled());
    QVERIFY(Control<QPushButton>(w, "cmdLstCikart")->isEnabled());
}

void TestFrmSonEkran::cancelThenClose()
{
    SendFixture fx;
    // Opened empty so the fill below runs while the screen is showing.
    frmSonEkran *w = fx.open({});
    w->beginFilling();
    w->appendRecipient(QStringLiteral("5321234567"), QStringLiteral("a"));
    w->setAddedCount(1);
    QCOMPARE(Control<QPushButton>(w, "cmdVazgec")->text(), QStringLiteral("Vazgeç"));
    // The first press during filling only asks the filler to stop: gCancelRequested is set, the
    // caption changes and send is disabled.
    click(Control<QPushButton>(w, "cmdVazgec"));
    QVERIFY(gCancelRequested);
    QCOMPARE(Control<QPushButton>(w, "cmdVazgec")->text(), QStringLiteral("Kapat"));
    QVERIFY(!Control<QPushButton>(w, "cmdGonder")->isEnabled());
    w->endFilling();
    // A partly filled list can no longer be sent; rows can still be removed.
    QVERIFY(!Control<QPushButton>(w, "cmdGonder")->isEnabled());
    QVERIFY(Control<QPushButton>(w, "cmdLstCikart")->isEnabled());
    w->cmdGonder_Click();
    QCOMPARE(fx.main.prompts.count(), 0);

    // The second press closes the screen: the flag is cleared, the caller shown again, the screen
    // unloaded with CallerForm and frmMDIForm cleared and Timer1 stopped.
    click(Control<QPushButton>(w, "cmdVazgec"));
    QVERIFY(!gCancelRequested);
    QVERIFY(fx.caller->isVisible());
    QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    // The unloaded screen is not deleted until the flush below, so its members can still be read.
    QVERIFY(fx.screen->CallerForm.isNull());
    QVERIFY(fx.screen->frmMDIForm.isNull());
    QVERIFY(!Control<QTimer>(fx.screen, "Timer1")->isActive());
    MainWindowFixture::flushDeletes();
    QVERIFY(fx.screen.isNull());
}

void TestFrmSonEkran::cancelOnACompleteListCloses()
{
    // Nothing is filling any more: one press of "Vazgeç" goes back to the recipient window.
    SendFixture fx;
    frmSonEkran *w = fx.open({{"5321234567", "a"}, {"5321234568", "b"}});
    // Nothing is filling after open, so the first press closes instead of asking the filler to
    // stop.
    QVERIFY(!w->isFilling());
    QCOMPARE(Control<QPushButton>(w, "cmdVazgec")->text(), QStringLiteral("Vazgeç"));
    click(Control<QPushButton>(w, "cmdVazgec"));
    QVERIFY(!WorkForms::isLoaded<frmSonEkran>());
    QVERIFY(fx.caller->isVisible());
    QVERIFY(!gCancelRequested);
    QCOMPARE(fx.main.prompts.count(), 0);
    QCOMPARE(fx.sendBodies().size(), 0);
}

// QTEST_MAIN supplies main, creating the application object and running every test slot; the moc
// include is needed because Q_OBJECT classes are defined in this file.
QTEST_MAIN(TestFrmSonEkran)
#include "tst_frmsonekran.moc"
