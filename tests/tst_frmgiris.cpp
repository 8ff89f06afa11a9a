/*
 * A Qt Test suite that drives the login window frmGiris through its real widgets, keys and mouse
 * clicks. It checks layout and tab order, the rejection of missing input, how the account is saved
 * for each gateway kind, button states while a request waits, error boxes, and every way of
 * cancelling. Each test builds a fresh ProgramFolderFixture and sets the global gateway kind, and
 * most point the global URL at a FakeGateway. Recorders capture boxes, shell calls, the program's
 * end and the main-window caption instead of letting them happen. cleanup restores HttpPoster's
 * timeouts and the global app state after every test, because tests assert on those globals.
 */
#include "core/AppState.h"
#include "core/HttpPoster.h"
#include "core/LocalDb.h"
#include "core/Startup.h"
#include "shell/Twips.h"
#include "shell/frmGiris.h"
#include "tests/support/Controls.h"
#include "tests/support/FakeGateway.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Recorders.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>
#include <memory>

namespace {
// The exact box text expected whenever user name or password is judged missing; missingInput
// compares the recorded box against it.
const QString kMissing = QStringLiteral("Eksik bilgi girişi yaptınız.Lütfen bilgilerinizi kontrol ediniz.");

// The windows that a successful login goes on to, recorded.
struct TailRecorder {
    // The constructor installs a handler that only appends the caption it is given, so a
    // successful login shows up as one entry in mainCaptions instead of a real main window.
    TailRecorder()
    {
        StartupWindows::Handlers h;
        h.showMainWindow = [this](const QString &tail) { mainCaptions << tail; };
        StartupWindows::setHandlers(h);
    }
    // Handlers are reset to empty on destruction, so no later test can call into a recorder whose
    // lambda captured a destroyed this.
    ~TailRecorder() { StartupWindows::setHandlers({}); }
    QStringList mainCaptions;
};

// Uses key clicks, so the edits receive real input. An empty client code is skipped and leaves
// that box untouched, which missingInput relies on when it leaves the client code blank.
void typeAccount(frmGiris &w, const QString &user, const QString &password, const QString &ckey = {})
{
    QTest::keyClicks(Control<QLineEdit>(w, "txtUserName"), user);
    QTest::keyClicks(Control<QLineEdit>(w, "txtPassWord"), password);
    if (!ckey.isEmpty()) QTest::keyClicks(Control<QLineEdit>(w, "txtClientKodu"), ckey);
}

// The shown login window of the hosted kind over a fresh program folder and the fake gateway,
// with the account veli / p / K7 typed; boxes, shell calls, the program's end and the start
// tail are recorded.
struct LoginScene {
    // Members are built in declaration order and destroyed in reverse. The fixture, fake gateway
    // and recorders exist before the window, and the window, declared last, is destroyed first
    // while they still live.
    ProgramFolderFixture fx;
    FakeGateway fake;
    PromptRecorder prompts;
    ShellRecorder shell;
    LifecycleRecorder life;
    TailRecorder tail;
    std::unique_ptr<frmGiris> window;

    LoginScene()
    {
        // Kind and URL are set before the window is constructed, the same order every test here
        // follows.
        gGatewayKind = GatewayKind::Brenvik;
        gGatewayUrl = fake.url();
        window = std::make_unique<frmGiris>();
        window->show();
        typeAccount(*window, QStringLiteral("veli"), QStringLiteral("p"), QStringLiteral("K7"));
    }
};
} // namespace

// Qt Test runs these private slots in declaration order, calls initTestCase once first, and calls
// cleanup after each test function and each of its data rows.
class TestFrmGiris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void layoutAndControls();
    // Each _data slot declares columns and named rows, and the matching test runs once per row and
    // reads them with QFETCH.
    void clientCodeOnlyForHostedKind_data();
    void clientCodeOnlyForHostedKind();
    void tabOrderAndKeys();
    void missingInput_data();
    void missingInput();
    void savesAccountOfKind_data();
    void savesAccountOfKind();
    void buttonsDisabledWhileAsking();
    void unexpectedFailureShowsDescription_data();
    void unexpectedFailureShowsDescription();
    void cancelEndsProgram_data();
    void cancelEndsProgram();
    void cancelWhileLoggingInSendsNothing();
    void vazgecEndsTheWait_data();
    void vazgecEndsTheWait();
    void silentGatewayEndsLikeEveryRequest();
};

void TestFrmGiris::initTestCase()
{
    // Clears proxy settings from the environment so that no proxy stands between the login
    // requests and the fake gateway's local URL.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TestFrmGiris::cleanup()
{
    // silentGatewayEndsLikeEveryRequest shortens the low-speed limit to 1 s; without this reset,
    // later tests would inherit it. ResetAppState empties globals such as gUserName, which several
    // tests expect to be empty.
    HttpPoster::resetTimeouts();
    ResetAppState();
}

void TestFrmGiris::layoutAndControls()
{
    ProgramFolderFixture fx;
    gGatewayKind = GatewayKind::Brenvik;
    // The globals hold a complete account, so the empty boxes checked below show that the window
    // does not copy them in.
    gUserName = QStringLiteral("ali");
    gPassword = QStringLiteral("gizli");
    gCkey = QStringLiteral("C9");
    frmGiris w;
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Orvek® Talvane - Kullanıcı girişi"));
    QCOMPARE(w.size(), QSize(tw(5505), tw(2295)));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(Control<QLabel>(w, "lblUserName")->text(), QStringLiteral("Kullanıcı adı:"));
    QCOMPARE(Control<QLabel>(w, "lblPassWord")->text(), QStringLiteral("Parola:"));
    QCOMPARE(Control<QLabel>(w, "lblClientKodu")->text(), QStringLiteral("Client kodu:"));
    QCOMPARE(Control<QCheckBox>(w, "chkKaydet")->text(), QStringLiteral("Kullanıcı bilgilerimi kaydet"));
    QCOMPARE(Control<QPushButton>(w, "btnOturumAc")->text(), QStringLiteral("Oturum Aç"));
    QCOMPARE(Control<QPushButton>(w, "btnVazgec")->text(), QStringLiteral("Vazgeç"));
    QVERIFY(Control<QPushButton>(w, "btnOturumAc")->isDefault());
    QVERIFY(Control<QLabel>(w, "imgInfo")->isVisible());
    QVERIFY(!Control<QCheckBox>(w, "chkKaydet")->isChecked());
    // The saved account is not shown.
    QCOMPARE(Control<QLineEdit>(w, "txtUserName")->text(), QString());
    QCOMPARE(Control<QLineEdit>(w, "txtPassWord")->text(), QString());
    QCOMPARE(Control<QLineEdit>(w, "txtClientKodu")->text(), QString());
    // QVERIFY2 reports the missing object name if any listed child is absent.
    for (const char *name : {"imgInfo", "lblUserName", "txtUserName", "lblPassWord", "txtPassWord", "lblClientKodu",
                             "txtClientKodu", "chkKaydet", "btnOturumAc", "btnVazgec"})
        QVERIFY2(w.findChild<QWidget *>(QString::fromLatin1(name)), name);
    QTest::keyClicks(Control<QLineEdit>(w, "txtPassWord"), QStringLiteral("abc"));
    // The password box echoes each typed character as an asterisk: three typed characters display
    // as "***".
    QCOMPARE(Control<QLineEdit>(w, "txtPassWord")->displayText(), QStringLiteral("***"));
    // Picture left, boxes right of it, buttons under the boxes, check box under the picture.
    QVERIFY(Control<QLineEdit>(w, "txtUserName")->x() > Control<QLabel>(w, "imgInfo")->geometry().right());
    QVERIFY(Control<QPushButton>(w, "btnOturumAc")->y() > Control<QLineEdit>(w, "txtClientKodu")->geometry().bottom());
    QVERIFY(Control<QPushButton>(w, "btnOturumAc")->x() < Control<QPushButton>(w, "btnVazgec")->x());
    QVERIFY(Control<QCheckBox>(w, "chkKaydet")->y() > Control<QLabel>(w, "imgInfo")->geometry().bottom());
    // The check box and Vazgeç must lie wholly inside the window's client area, so neither is
    // clipped.
    QVERIFY(QRect(QPoint(0, 0), w.size()).contains(Control<QCheckBox>(w, "chkKaydet")->geometry()));
    QVERIFY(QRect(QPoint(0, 0), w.size()).contains(Control<QPushButton>(w, "btnVazgec")->geometry()));
}

void TestFrmGiris::clientCodeOnlyForHostedKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shown");
    // Brenvik, the hosted kind, shows and enables the client-code label and box; Ambrel hides both
    // and disables the box.
    QTest::newRow("Brenvik") << "Brenvik" << true;
    QTest::newRow("Ambrel") << "Ambrel" << false;
}

void TestFrmGiris::clientCodeOnlyForHostedKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, shown);
    ProgramFolderFixture fx;
    // value_or falls back to GatewayKind::None for any name ParseGatewayKind rejects.
    gGatewayKind = ParseGatewayKind(kind).value_or(GatewayKind::None);
    frmGiris w;
    w.show();
    QCOMPARE(Control<QLabel>(w, "lblClientKodu")->isVisible(), shown);
    QCOMPARE(Control<QLineEdit>(w, "txtClientKodu")->isVisible(), shown);
    QCOMPARE(Control<QLineEdit>(w, "txtClientKodu")->isEnabled(), shown);
}

void TestFrmGiris::tabOrderAndKeys()
{
    ProgramFolderFixture fx;
    gGatewayKind = GatewayKind::Brenvik;
    FakeGateway fake;
    // A scripted reply for action "4", so the login started by Enter gets an answer and produces
    // exactly one box.
    fake.setReply(QStringLiteral("4"), QStringLiteral("01"));
    gGatewayUrl = fake.url();
    PromptRecorder prompts;
    LifecycleRecorder life;
    frmGiris w;
    w.show();
    w.activateWindow();
    // Focus checks need the window to be active; otherwise focusWidget can be null.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(Control<QLineEdit>(w, "txtUserName")));
    // The expected focus after each Tab, starting from the user name. After the check box it wraps
    // back to the user name, so six presses close the cycle.
    const QList<QWidget *> order = {Control<QLineEdit>(w, "txtPassWord"),   Control<QLineEdit>(w, "txtClientKodu"),
                                    Control<QPushButton>(w, "btnOturumAc"), Control<QPushButton>(w, "btnVazgec"),
                                    Control<QCheckBox>(w, "chkKaydet"),     Control<QLineEdit>(w, "txtUserName")};
    for (QWidget *next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next->objectName());
    }
    // Enter logs in from any box.
    typeAccount(w, QStringLiteral("ali"), QStringLiteral("p"), QStringLiteral("C9"));
    // Return inside the password box triggers the default button btnOturumAc, giving one request
    // and one box.
    QTest::keyClick(Control<QLineEdit>(w, "txtPassWord"), Qt::Key_Return);
    QCOMPARE(fake.requestCount(), 1);
    QCOMPARE(prompts.count(), 1);
    // Esc is "Vazgeç".
    QTest::keyClick(Control<QLineEdit>(w, "txtUserName"), Qt::Key_Escape);
    QCOMPARE(life.endCount, 1);
    QVERIFY(!w.isVisible());
}

void TestFrmGiris::missingInput_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("empty user") << ""
                                << "p" << false;
    QTest::newRow("empty password") << "ali"
                                    << "" << false;
    // A single blank counts as missing, yet two blanks pass, as the last two rows show. So the
    // check is not a plain trim-to-empty, and a change to it must keep both cases.
    QTest::newRow("user one blank") << " "
                                    << "p" << false;
    QTest::newRow("password one blank") << "ali"
                                        << " " << false;
    QTest::newRow("user two blanks") << "  "
                                     << "p" << true;
    QTest::newRow("password two blanks") << "ali"
                                         << "  " << true;
}

void TestFrmGiris::missingInput()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    ProgramFolderFixture fx;
    gGatewayKind = GatewayKind::Brenvik;
    FakeGateway fake;
    fake.setReply(QStringLiteral("4"), QStringLiteral("01"));
    gGatewayUrl = fake.url();
    PromptRecorder prompts;
    LifecycleRecorder life;
    frmGiris w;
    w.show();
    // The client code is not examined.
    typeAccount(w, user, password);
    // Focus is put elsewhere first, so the later focus check shows that the window itself moves
    // focus back to txtUserName after the box.
    Control<QLineEdit>(w, "txtPassWord")->setFocus();
    QTest::mouseClick(Control<QPushButton>(w, "btnOturumAc"), Qt::LeftButton);
    QCOMPARE(fake.requestCount(), sent ? 1 : 0);
    // Exactly one box either way: the missing-input box when nothing is sent, otherwise the box
    // that answers the scripted reply.
    QCOMPARE(prompts.count(), 1);
    if (!sent) {
        QCOMPARE(prompts.last().text, kMissing);
        QCOMPARE(prompts.last().icon, PromptIcon::Critical);
        QCOMPARE(prompts.last().title, QStringLiteral("Brenvik Kullanıcı girişi"));
        QCOMPARE(w.focusWidget(), static_cast<QWidget *>(Control<QLineEdit>(w, "txtUserName")));
    }
    // After either outcome the login button is usable again and the program has not ended.
    QVERIFY(Control<QPushButton>(w, "btnOturumAc")->isEnabled());
    QCOMPARE(life.endCount, 0);
}

void TestFrmGiris::savesAccountOfKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QVariantList>("row"); // kullanici_adi..flg_gw
    // A placeholder for the fake gateway's URL, which is only known at run time; it is replaced at
    // the start of the test.
    const QString url = QStringLiteral("URL");
    QTest::newRow("Brenvik ticked") << "Brenvik" << true
                                    << QVariantList{"veli", "p'2", "K7", "1", "eski", "e", "0", "0", "http://eski"};
    QTest::newRow("Brenvik unticked") << "Brenvik" << false
                                      << QVariantList{"veli", "p'2", "K7", "0", "eski", "e", "0", "0", "http://eski"};
    // Ambrel leaves ali, p1, C9, 0 alone. It writes veli and p'2 into the _i columns, with
    // flg_kaydet_i following the tick, and sets flg_gw to 1 and url_ambrel to the gateway URL,
    // even when unticked.
    QTest::newRow("Ambrel ticked") << "Ambrel" << true
                                   << QVariantList{"ali", "p1", "C9", "0", "veli", "p'2", "1", "1", url};
    QTest::newRow("Ambrel unticked") << "Ambrel" << false
                                     << QVariantList{"ali", "p1", "C9", "0", "veli", "p'2", "0", "1", url};
}

void TestFrmGiris::savesAccountOfKind()
{
    QFETCH(QString, kind);
    QFETCH(bool, ticked);
    QFETCH(QVariantList, row);
    ProgramFolderFixture fx;
    // Every column starts with a value different from the typed account, so each column shows
    // whether the login wrote it.
    fx.exec("UPDATE tbl_ayarlar SET kullanici_adi='ali', parola='p1', ckey='C9', flg_kaydet='0', "
            "kullanici_adi_i='eski', parola_i='e', flg_kaydet_i='0', url_ambrel='http://eski', flg_gw='0'");
    FakeGateway fake;
    gGatewayKind = ParseGatewayKind(kind).value_or(GatewayKind::None);
    gGatewayUrl = fake.url();
    // A preset client code, so the Ambrel rows can show it is left as it was.
    gCkey = QStringLiteral("önceki");
    if (row.last() == QVariant("URL")) row.last() = fake.url();
    PromptRecorder prompts;
    ShellRecorder shell;
    LifecycleRecorder life;
    TailRecorder tail;
    frmGiris w;
    w.show();
    // The apostrophe in the password checks that the value reaches the database and the globals
    // unchanged.
    typeAccount(w, QStringLiteral("veli"), QStringLiteral("p'2"), QStringLiteral("K7"));
    Control<QCheckBox>(w, "chkKaydet")->setChecked(ticked);
    QTest::mouseClick(Control<QPushButton>(w, "btnOturumAc"), Qt::LeftButton);

    // With no reply scripted, the fake's answer lets the login through, and no box appears.
    QCOMPARE(prompts.count(), 0);
    QCOMPARE(fx.rows("SELECT kullanici_adi, parola, ckey, flg_kaydet, kullanici_adi_i, parola_i, flg_kaydet_i, "
                     "flg_gw, url_ambrel FROM tbl_ayarlar")
                 .first(),
             row);
    QCOMPARE(gFlgKaydet, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(gUserName, QStringLiteral("veli"));
    QCOMPARE(gPassword, QStringLiteral("p'2"));
    // The client code is the typed one only for the hosted kind.
    QCOMPARE(gCkey, kind == QLatin1String("Brenvik") ? QStringLiteral("K7") : QStringLiteral("önceki"));
    // A successful login hands on exactly one caption built from the user name, with the Şirket
    // part empty here.
    QCOMPARE(tail.mainCaptions, QStringList{" [Kullanıcı : veli Şirket : ]"});
    QVERIFY(!w.isVisible());
    // The window hides on success but the program does not end.
    QCOMPARE(life.endCount, 0);
}

void TestFrmGiris::buttonsDisabledWhileAsking()
{
    ProgramFolderFixture fx;
    gGatewayKind = GatewayKind::Ambrel;
    FakeGateway fake;
    fake.setReply(QStringLiteral("4"), QStringLiteral("04"));
    gGatewayUrl = fake.url();
    LifecycleRecorder life;
    frmGiris w;
    w.show();
    QList<bool> enabledAtMessage;
    // Runs while the box is up, recording both buttons' state at that moment, then answers Ok as
    // if the box had been read.
    Prompt::setHandler([&](const QString &, PromptIcon, const QString &, PromptButtons) {
        enabledAtMessage << Control<QPushButton>(w, "btnOturumAc")->isEnabled()
                         << Control<QPushButton>(w, "btnVazgec")->isEnabled();
        return PromptAnswer::Ok;
    });
    typeAccount(w, QStringLiteral("veli"), QStringLiteral("p"));
    QTest::mouseClick(Control<QPushButton>(w, "btnOturumAc"), Qt::LeftButton);
    // Removed before the test returns, because the handler captures the window and the list by
    // reference.
    Prompt::setHandler(nullptr);
    // Exactly one request went out, with this XML body carrying the typed user name and password
    // and action 4.
    QCOMPARE(fake.bodies(), QStringList{"<MainReportRoot><UserName>veli</UserName><PassWord>p</PassWord>"
                                        "<Action>4</Action></MainReportRoot>"});
    // Disabled from the request until the message has been read, then ready again.
    QCOMPARE(enabledAtMessage, QList<bool>({false, false}));
    QVERIFY(Control<QPushButton>(w, "btnOturumAc")->isEnabled());
    QVERIFY(Control<QPushButton>(w, "btnVazgec")->isEnabled());
}

void TestFrmGiris::unexpectedFailureShowsDescription_data()
{
    QTest::addColumn<QString>("breaking");
    QTest::addColumn<bool>("accountSaved");
    // Dropping tbl_ayarlar makes the account save fail, so gUserName stays empty. Dropping
    // tbl_param lets the save finish and the globals fill, so the failure comes later, before the
    // main window.
    QTest::newRow("account save") << "DROP TABLE tbl_ayarlar" << false;
    QTest::newRow("start tail") << "DROP TABLE tbl_param" << true;
}

// The login's error handler: the description alone, no icon, and both buttons left disabled,
// so that closing the window, which ends the program, is the only way on.
void TestFrmGiris::unexpectedFailureShowsDescription()
{
    QFETCH(QString, breaking);
    QFETCH(bool, accountSaved);
    LoginScene s;
    s.fx.exec(breaking);
    // section(' ', 2) takes the third space-separated word, so "DROP TABLE tbl_param" gives
    // "tbl_param", which the box text must contain.
    const QString table = breaking.section(' ', 2);
    frmGiris &w = *s.window;
    QTest::mouseClick(Control<QPushButton>(w, "btnOturumAc"), Qt::LeftButton);
    QCOMPARE(s.prompts.count(), 1);
    QVERIFY2(s.prompts.last().text.contains(table), qPrintable(s.prompts.last().text));
    // The box must carry the database error's own text, not the text that begins with
    // "Tanımlanamayan".
    QVERIFY2(!s.prompts.last().text.startsWith(QLatin1String("Tanımlanamayan")), qPrintable(s.prompts.last().text));
    QCOMPARE(s.prompts.last().icon, PromptIcon::None);
    QCOMPARE(s.prompts.last().title, QStringLiteral("Brenvik"));
    QVERIFY(w.isVisible());
    QVERIFY(!Control<QPushButton>(w, "btnOturumAc")->isEnabled());
    QVERIFY(!Control<QPushButton>(w, "btnVazgec")->isEnabled());
    QVERIFY(s.tail.mainCaptions.isEmpty());
    QVERIFY(s.shell.startedPrograms.isEmpty());
    QCOMPARE(gUserName.isEmpty(), !accountSaved);
    QCOMPARE(s.life.endCount, 0);

    // Closing the window is the way on after the failure, and it ends the program exactly once.
    w.close();
    QCOMPARE(s.life.endCount, 1);
}

void TestFrmGiris::cancelEndsProgram_data()
{
    QTest::addColumn<QString>("how");
    // Four ways to cancel. Each must end the program once, hide the window, send nothing and show
    // no box.
    QTest::newRow("Vazgeç") << "button";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("close box") << "close";
    QTest::newRow("Enter on Vazgeç") << "enterOnButton";
}

void TestFrmGiris::cancelEndsProgram()
{
    QFETCH(QString, how);
    LoginScene s;
    frmGiris &w = *s.window;
    if (how == QLatin1String("button"))
        QTest::mouseClick(Control<QPushButton>(w, "btnVazgec"), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(Control<QLineEdit>(w, "txtUserName"), Qt::Key_Escape);
    else if (how == QLatin1String("enterOnButton")) {
        // A focused button takes Enter itself: the default button does not log in.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        Control<QPushButton>(w, "btnVazgec")->setFocus();
        QTest::keyClick(Control<QPushButton>(w, "btnVazgec"), Qt::Key_Return);
    } else
        QVERIFY(w.close());
    QCOMPARE(s.life.endCount, 1);
    QVERIFY(!w.isVisible());
    QCOMPARE(s.fake.requestCount(), 0);
    QCOMPARE(s.prompts.count(), 0);
    QVERIFY(s.tail.mainCaptions.isEmpty());
}

// An Esc that waits in the queue when "Oturum Aç" is clicked ends the program in the click's
// first yield: no request goes out, nothing is saved, no main window.
void TestFrmGiris::cancelWhileLoggingInSendsNothing()
{
    LoginScene s;
    frmGiris &w = *s.window;
    // postEvent only queues the Esc. It is delivered when the click's handling first yields to the
    // event loop, before any request goes out.
    QCoreApplication::postEvent(Control<QLineEdit>(w, "txtUserName"),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseClick(Control<QPushButton>(w, "btnOturumAc"), Qt::LeftButton);
    QCOMPARE(s.life.endCount, 1);
    QCOMPARE(s.fake.requestCount(), 0);
    QCOMPARE(s.prompts.count(), 0);
    // An empty gUserName shows that no account was saved.
    QVERIFY(gUserName.isEmpty());
    QVERIFY(s.tail.mainCaptions.isEmpty());
    QVERIFY(s.shell.startedPrograms.isEmpty());
}

void TestFrmGiris::vazgecEndsTheWait_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Vazgeç clicked") << "click";
    QTest::newRow("Esc") << "escape";
    QTest::newRow("Space on Vazgeç") << "space";
}

// A gateway that takes the request and never answers: "Vazgeç" stays live during the wait and
// ends it at once. No box, no login, nothing saved; the window stays for a new try.
void TestFrmGiris::vazgecEndsTheWait()
{
    QFETCH(QString, how);
    LoginScene s;
    // A known saved row, checked unchanged after the wait has been cancelled.
    s.fx.exec("UPDATE tbl_ayarlar SET kullanici_adi='eski', flg_kaydet='0'");
    // The gateway takes the request and never answers, so the login sits waiting until Vazgeç ends
    // the wait.
    s.fake.setReply(QStringLiteral("4"), FakeReply::silent());
    frmGiris &w = *s.window;
    auto *ok = Control<QPushButton>(w, "btnOturumAc");
    auto *vazgec = Control<QPushButton>(w, "btnVazgec");
    QList<bool> enabledDuringWait;
    // A std::function, so the lambda can reschedule itself by name. It polls every 10 ms until the
    // fake has seen the request.
    std::function<void()> pressWhenAsked = [&] {
        // The request is under way once the gateway has it.
        if (s.fake.requestCount() == 0) {
            QTimer::singleShot(10, pressWhenAsked);
            return;
        }
        // The snapshot during the wait must be {false, true}: login disabled, Vazgeç live.
        enabledDuringWait << ok->isEnabled() << vazgec->isEnabled();
        // Through the window, as the window system hands the program its input.
        QWindow *window = w.windowHandle();
        const auto centre = [&w](QWidget *c) { return c->mapTo(&w, c->rect().center()); };
        // A click on the disabled login button and a stray A key come first. They must not send a
        // second request or change either box, as the request count and the box texts checked
        // below show.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(ok));
        QTest::keyClick(window, Qt::Key_A);
        if (how == QLatin1String("click")) {
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre(vazgec));
        } else if (how == QLatin1String("escape")) {
            Control<QLineEdit>(w, "txtPassWord")->setFocus();
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            vazgec->setFocus();
            QTest::keyClick(window, Qt::Key_Space);
        }
    };
    // The zero-delay timer fires only once the click below enters an event loop while waiting.
    // mouseClick returns after Vazgeç has ended that wait.
    QTimer::singleShot(0, pressWhenAsked);
    QTest::mouseClick(ok, Qt::LeftButton);

    QCOMPARE(enabledDuringWait, QList<bool>({false, true}));
    QCOMPARE(s.prompts.count(), 0);
    QCOMPARE(s.life.endCount, 0);
    QVERIFY(w.isVisible());
    QVERIFY(ok->isEnabled());
    QVERIFY(vazgec->isEnabled());
    QCOMPARE(s.fake.requestCount(), 1);
    QVERIFY(s.tail.mainCaptions.isEmpty());
    QVERIFY(s.shell.startedPrograms.isEmpty());
    QVERIFY(gUserName.isEmpty());
    QCOMPARE(s.fx.rows("SELECT kullanici_adi, flg_kaydet FROM tbl_ayarlar").first(), (QVariantList{"eski", "0"}));
    QCOMPARE(Control<QLineEdit>(w, "txtUserName")->text(), QStringLiteral("veli"));
    QCOMPARE(Control<QLineEdit>(w, "txtPassWord")->text(), QStringLiteral("p"));

    // The next try logs in; "Vazgeç" ends the program again once nothing is asked.
    s.fake.clearScript();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(s.prompts.count(), 0);
    QCOMPARE(s.tail.mainCaptions, QStringList{" [Kullanıcı : veli Şirket : ]"});
    QCOMPARE(gUserName, QStringLiteral("veli"));
}

// The login's request has the limits of every other one: 30 s in which no byte moves end it
// (1 s here), with the connection box.
void TestFrmGiris::silentGatewayEndsLikeEveryRequest()
{
    LoginScene s;
    s.fake.setReply(QStringLiteral("4"), FakeReply::silent());
    // Shortens the low-speed limit to 1 s so the silent gateway trips it quickly; cleanup restores
    // the default.
    HttpPoster::setLowSpeedSeconds(1);
    QTest::mouseClick(Control<QPushButton>(*s.window, "btnOturumAc"), Qt::LeftButton);
    // Exactly one box, the connection error, from the same limit every other request has.
    QCOMPARE(s.prompts.texts(),
             QStringList{"Bağlantı hatası! Lütfen internet bağlantınızı kontrol ediniz.\r\nİnternet Bağlantınız "
                         "kapalı olabilir ya da bir güvenlik uygulaması internet bağlantınızı kontrol ediyor "
                         "olabilir."});
    // After the timeout both buttons are usable again and the program keeps running.
    QVERIFY(Control<QPushButton>(*s.window, "btnOturumAc")->isEnabled());
    QVERIFY(Control<QPushButton>(*s.window, "btnVazgec")->isEnabled());
    QCOMPARE(s.life.endCount, 0);
}

// Builds the application object and runs the slots of TestFrmGiris; the moc include supplies their
// meta-object code.
QTEST_MAIN(TestFrmGiris)
#include "tst_frmgiris.moc"
