/*
 * Tests the settings work form (frmAyarlar) through the main window. The tests cover opening it
 * from the tree onto the right tab, its design captions and states, and filling it from stored
 * parameters and fake gateway replies. They also cover the save path and its refusals, the period
 * key filter, the name placeholders and character counter, the template picker, the server
 * buttons, waiting off the GUI thread, closing, centring and whether captions fit. Each test
 * builds a SettingsWindow, opens the form by clicking a tree node, drives its controls and then
 * checks what the fixture recorded: prompts, parameter writes, program launches and gateway
 * request bodies. Tests that watch a box while it is shown install a Prompt handler just for the
 * save and reset it right after, so later boxes go back to the fixture's record.
 */
#include "core/AppState.h"
#include "core/Base64.h"
#include "core/Startup.h"
#include "messaging/frmSablon.h"
#include "settings/frmAyarlar.h"
#include "shell/OffThread.h"
#include "shell/Twips.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmBrw.h"
#include "shell/frmMDI.h"
#include "tests/support/Controls.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/SettingsServers.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Text of the box a completed save shows; the tests compare against it to tell a full save from
// one stopped part way.
const QString kSaved = QStringLiteral("Kullanıcı bilgileriniz başarıyla kaydedildi.");

// The main window signed in as Brenvik demo / B001, the settings servers, and ERP settings and
// a check period stored, so that an untouched window saves completely.
struct SettingsWindow {
    // Declared first on purpose: members are built in declaration order, and servers is built from
    // fx.folder, so fx must exist before it.
    MainWindowFixture fx;
    SettingsServers servers{fx.folder};
    // A QPointer, so that once the form is closed and deleted the pointer reads as null, which
    // leavingDropsEdits checks.
    QPointer<frmAyarlar> w;

    SettingsWindow()
    {
        // The ERP server and database parameters are stored through the base64 codec, which the
        // fill evidently decodes, since txtSunucuAdi and txtVtAdi come back as the plain server
        // name and "ORVEK".
        const base64 codec;
        fx.folder.exec("UPDATE tbl_param SET deger=? WHERE parametre='OrvekServer'",
                       {codec.Encode(servers.erpServer())});
        fx.folder.exec("UPDATE tbl_param SET deger=? WHERE parametre='OrvekDatabase'", {codec.Encode("ORVEK")});
        // A stored period of 5 is what txtDk shows after the fill; without it the untouched window
        // would be refused at save for a missing period.
        fx.folder.exec("UPDATE tbl_param SET deger='5' WHERE parametre='IntPeriyot'");
        // Standing reply to gateway action "4": the first line is the credit and the following
        // lines fill the originator lists, giving two items here, ORVEK and TALVANE.
        servers.gateway.setReply(QStringLiteral("4"), QStringLiteral("1500\nORVEK\nTALVANE\n"));
    }
    // Opens the form the way the operator does, by clicking the tree leaf with the given key. It
    // returns null if no frmAyarlar got loaded, so QVERIFY(s.open()) fails at once rather than
    // crashing later.
    frmAyarlar *open(const QString &key = QStringLiteral("HesapAyar"))
    {
        // Expands every branch first so the leaf to be clicked is shown whatever branch it sits
        // under.
        Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
        fx.clickNode(key);
        w = WorkForms::find<frmAyarlar>();
        return w;
    }
    // Command3 is the "Kaydet" button, so this runs the form's full save path.
    void save() { QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton); }
    // Collects the UserName element of every gateway request whose Action is "4", in send order.
    // With the optBrenvik account the name is user and client code joined by a hyphen
    // ("demo-B001"); with the Ambrel account it is the bare user ("yerel"). Counting entries shows
    // how many account queries a fill, test or refill made.
    QStringList getInfoUsers() const
    {
        QStringList users;
        for (const QString &b : servers.gateway.bodies())
            if (FakeGateway::element(b, QStringLiteral("Action")) == QLatin1String("4"))
                users << FakeGateway::element(b, QStringLiteral("UserName"));
        return users;
    }
};

// Types text key by key, letters outside Latin-1 included.
void typeText(QWidget *w, const QString &text)
{
    // Each character goes as its own press and release with Key_unknown and the character as event
    // text. A letter such as 'ş', which has no Qt key code, still reaches the widget's text input
    // and the form's key filter.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Returns the caption of a button, the text of a label or the title of a group box, and an empty
// string for any other widget; captionsFitAtDefaultSize relies on the empty case to skip widgets
// with no caption.
QString text(QWidget *w)
{
    if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
    if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
    if (auto *g = qobject_cast<QGroupBox *>(w)) return g->title();
    return QString();
}
} // namespace

// QtTest runs each private slot in declaration order; a slot with a _data partner runs once per
// row that the partner adds.
class TestFrmAyarlar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensOnTab_data();
    void opensOnTab();
    void designCaptions_data();
    void designCaptions();
    void fillShowsAccountAndGreetings();
    void fillAmbrelAccount();
    void fillFailureShownOnce();
    void firstInstallRoad();
    void saveCompletes();
    void accountChangeRefills();
    void stoppedSaveBoxThenTabThenFocus_data();
    void stoppedSaveBoxThenTabThenFocus();
    void periodBoxTakesDigitsOnly();
    void namePlaceholdersAndCounter();
    void templatePicker();
    void serverButtons();
    void creditQueryLeavesTheWindowRunning();
    void leavingDropsEdits();
    void blockStaysCentred();
    void switchToAmbrel();
    void captionsFitAtDefaultSize();
};

// Clears every proxy variable so requests to the local fake servers are not handed to a proxy
// named in the environment.
void TestFrmAyarlar::initTestCase()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

// Each row pairs a tree leaf key with the index of the tab the form must show once opened from it.
void TestFrmAyarlar::opensOnTab_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<int>("tab");
    QTest::newRow("Hesap ayarları") << "HesapAyar" << 0;
    QTest::newRow("Otomatik mesajlar") << "Kovaset" << 1;
    QTest::newRow("İnteraktif SMS") << "Interaktif" << 2;
}

// Besides the opening tab, each row checks that the tab captions stay the same, that frmAyarlar
// becomes the only loaded work form and that opening raises no box.
void TestFrmAyarlar::opensOnTab()
{
    QFETCH(QString, leaf);
    QFETCH(int, tab);
    SettingsWindow s;
    QVERIFY(s.open(leaf));
    QCOMPARE(Control<QTabWidget>(s.w, "SSTab1")->currentIndex(), tab);
    QStringList captions;
    for (int i = 0; i < Control<QTabWidget>(s.w, "SSTab1")->count(); ++i)
        captions << Control<QTabWidget>(s.w, "SSTab1")->tabText(i);
    QCOMPARE(captions, (QStringList{"Genel", "Otomatik mesajlar", "İnteraktif SMS"}));
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList{"frmAyarlar"});
    QCOMPARE(s.fx.prompts.count(), 0);
}

// Rows are written as "objectName|caption". section('|', 0, 0) takes the name, and section('|', 1)
// takes everything after the first bar, so a caption could itself hold a bar and stay whole.
void TestFrmAyarlar::designCaptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QStringList rows{
        "frAyarSecenek|Kullanıcı hesapları",
        "optBrenvik|Mesajları Brenvik kullanıcı hesabıyla gönder",
        "optAmbrel|Mesajları Ambrel kullanıcı hesabıyla gönder",
        "frOrvekHesap|Brenvik Kullanıcı hesabı",
        "frAmbrelHesap|Ambrel Kullanıcı hesabı",
        "chkKaydetOrvek|Bilgilerimi kaydet",
        "Command4|Kontör bilgisi",
        "Command8|Kontör yükle",
        "frSunucuAyar|Sunucu bilgileri",
        "cmdBaglantiSina|Bağlantıyı sına",
        "Frame4|Raporlama",
        "chkAdSoyad|SMS raporlarında Yetkili Ad / Soyad bilgilerini göster. (Önerilmez)",
        "Label31|NOT : Genel sekmesinde yapılan değişiklikler tüm şirket tanımlarını etkiler.",
        "Frame1|Doğum günü tebriği",
        "chkDGun|Doğum günü gelenlere otomatik mesaj gönder.",
        "Label12|Mesaj içeriği:",
        "Label15|/ 160",
        "Command1|Ad - Soyad ekle",
        "Command6|Mesaj şablonu seç",
        "Label22|Seçiniz :",
        "Label14|Gönderen:",
        "chkDGunSablon|Mesajı şablon olarak kaydet",
        "Frame2|Evlilik yıldönümü tebriği",
        "chkEvYil|Evlilik yıldönümü gelenlere otomatik mesaj gönder.",
        "chkEvYilSablon|Mesaj şablon olarak kaydet",
        "Frame3|Kontrol saati",
        "Label30|NOT : Kontrol saatinde yapılan değişiklik tüm şirket tanımlarını etkiler.",
        "Label18|Müşterilerinize interaktif SMS hizmetimizi kullanarak  kampanyalar, çekilişler, anketler "
        "düzenleyebilir, borç sorgulama gibi hizmetler sunabilirsiniz.",
        "Frame6|Hesap ayarları",
        "chkInteraktif|Servisi çalıştır.",
        "Label29|NOT : İnteraktif SMS ayarlarında yaptığınız değişiklikler tüm şirket tanımlarını etkiler.",
        "Command3|Kaydet",
        "Command5|Vazgeç",
    };
    // The object name doubles as the row name, so a failing row reports which control is wrong.
    for (const QString &r : rows)
        QTest::newRow(qPrintable(r.section('|', 0, 0))) << r.section('|', 0, 0) << r.section('|', 1);
}

// Takes the form from WorkForms without clicking a tree node, so the checks look at the form as
// built rather than as filled by open().
void TestFrmAyarlar::designCaptions()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    MainWindowFixture fx;
    auto *w = WorkForms::get<frmAyarlar>();
    auto *control = w->findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(text(control), caption);
    // Design state of the greeting frames: disabled, the template boxes excepted.
    QVERIFY(!Control<QPlainTextEdit>(w, "txtDGunMesaj")->isEnabled() &&
            !Control<QComboBox>(w, "cbEvYilOrg")->isEnabled() && !Control<QPushButton>(w, "Command7")->isEnabled());
    QVERIFY(Control<QCheckBox>(w, "chkDGunSablon")->isEnabled() &&
            Control<QCheckBox>(w, "chkEvYilSablon")->isEnabled());
    // All three password boxes must hide what is typed.
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekParola")->echoMode(), QLineEdit::Password);
    QCOMPARE(Control<QLineEdit>(w, "txtSrvParola")->echoMode(), QLineEdit::Password);
    QCOMPARE(Control<QLineEdit>(w, "txtIntParola")->echoMode(), QLineEdit::Password);
    // The time pickers show seconds; the same HH:mm:ss shape is what a save stores, for example
    // KovasetBasla "09:00:00".
    QCOMPARE(Control<QTimeEdit>(w, "DTPicker1")->displayFormat(), QStringLiteral("HH:mm:ss"));
    // Unloading here means the next data row gets a freshly built form rather than the one this
    // row looked at.
    WorkForms::unload(w);
}

void TestFrmAyarlar::fillShowsAccountAndGreetings()
{
    SettingsWindow s;
    // A stored birthday text of 170 characters, 10 over the 160 limit, drives the counter below to
    // -10.
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_dgun_mesaj='1', dgun_mesaj=?, dgun_gonderen='ESKI'",
                     {QString(170, QLatin1Char('a'))});
    QVERIFY(s.open(QStringLiteral("Kovaset")));
    frmAyarlar *w = s.w;
    auto *chkDGun = Control<QCheckBox>(w, "chkDGun");
    auto *cbDGunOrg = Control<QComboBox>(w, "cbDGunOrg");
    auto *lblDGunOrg = Control<QLabel>(w, "lblDGunOrg");
    QCOMPARE(s.fx.prompts.count(), 0);
    QVERIFY(Control<QRadioButton>(w, "optBrenvik")->isChecked());
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekKullanici")->text(), QStringLiteral("demo"));
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekBayiKodu")->text(), QStringLiteral("B001"));
    QVERIFY(Control<QCheckBox>(w, "chkKaydetOrvek")->isChecked());
    QVERIFY(Control<QLineEdit>(w, "txtOrvekKullanici")->isEnabled());
    QVERIFY(!Control<QLineEdit>(w, "txtAmbrelYolu")->isEnabled() &&
            !Control<QLineEdit>(w, "txtAmbrelKullanici")->isEnabled());
    QVERIFY(!Control<QPushButton>(w, "Command8")->isHidden());
    QCOMPARE(Control<QLineEdit>(w, "txtSunucuAdi")->text(), s.servers.erpServer());
    QCOMPARE(Control<QLineEdit>(w, "txtDk")->text(), QStringLiteral("5"));
    QCOMPARE(Control<QTimeEdit>(w, "DTPicker1")->time(), QTime(9, 0, 0));
    QCOMPARE(Control<QTimeEdit>(w, "DTPicker2")->time(), QTime(18, 0, 0));
    // The fill sends exactly one account query, for the signed-in user and client code.
    QCOMPARE(s.getInfoUsers(), QStringList{"demo-B001"});

    // The stored greeting opens its frame; the counter shows the overflow in red.
    QVERIFY(chkDGun->isChecked());
    QVERIFY(Control<QPlainTextEdit>(w, "txtDGunMesaj")->isEnabled() && cbDGunOrg->isEnabled() &&
            Control<QPushButton>(w, "Command1")->isEnabled());
    // Counter = 160 minus text length: 160 - 170 = -10, shown in red because it is below zero.
    QCOMPARE(Control<QLabel>(w, "Label24")->text(), QStringLiteral("-10"));
    QCOMPARE(Control<QLabel>(w, "Label24")->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    QVERIFY(!Control<QPlainTextEdit>(w, "txtEvYilMesaj")->isEnabled());
    // The empty anniversary text leaves the full 160, shown in black.
    QCOMPARE(Control<QLabel>(w, "Label25")->text(), QStringLiteral("160"));
    QCOMPARE(Control<QLabel>(w, "Label25")->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));

    // Both lists hold the originators with none chosen; the label shows the stored one.
    for (QComboBox *list : {cbDGunOrg, Control<QComboBox>(w, "cbEvYilOrg")}) {
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(1), QStringLiteral("TALVANE"));
        QCOMPARE(list->currentIndex(), -1);
    }
    // The label keeps the stored originator "ESKI" even though the list does not contain it and
    // shows no selection.
    QCOMPARE(lblDGunOrg->text(), QStringLiteral("ESKI"));
    // LoadedUser, LoadedClientCode and LoadedGateway record the account the fill used, so a later
    // save can tell whether the operator changed it.
    QCOMPARE(w->LoadedUser, QStringLiteral("demo"));
    QCOMPARE(w->LoadedClientCode, QStringLiteral("B001"));
    QCOMPARE(w->LoadedGateway, QStringLiteral("Brenvik"));

    // Only the operator's choice sets the label.
    cbDGunOrg->setCurrentIndex(0);
    QCOMPARE(lblDGunOrg->text(), QStringLiteral("ESKI"));
    emit cbDGunOrg->activated(1);
    QCOMPARE(lblDGunOrg->text(), QStringLiteral("TALVANE"));

    // Unticking closes the frame.
    QTest::mouseClick(chkDGun, Qt::LeftButton, Qt::NoModifier, QPoint(5, chkDGun->height() / 2));
    QVERIFY(!chkDGun->isChecked());
    QVERIFY(!Control<QPlainTextEdit>(w, "txtDGunMesaj")->isEnabled() && !lblDGunOrg->isEnabled() &&
            !Control<QPushButton>(w, "Command6")->isEnabled());
}

void TestFrmAyarlar::fillAmbrelAccount()
{
    SettingsWindow s;
    // Globals are set before open() because the fill reads the signed-in account from them.
    // gFlgKaydet "0" is what leaves chkKaydetAmbrel unticked.
    gGatewayKind = GatewayKind::Ambrel;
    gUserName = QStringLiteral("yerel");
    gCkey = QStringLiteral("kalan");
    gFlgKaydet = QStringLiteral("0");
    QVERIFY(s.open());
    frmAyarlar *w = s.w;
    QVERIFY(Control<QRadioButton>(w, "optAmbrel")->isChecked());
    QCOMPARE(Control<QLineEdit>(w, "txtAmbrelYolu")->text(), s.servers.gateway.url());
    QCOMPARE(Control<QLineEdit>(w, "txtAmbrelKullanici")->text(), QStringLiteral("yerel"));
    QVERIFY(!Control<QCheckBox>(w, "chkKaydetAmbrel")->isChecked());
    QVERIFY(Control<QLineEdit>(w, "txtAmbrelYolu")->isEnabled());
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekKullanici")->text(), QString());
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekBayiKodu")->text(), QString());
    QVERIFY(!Control<QLineEdit>(w, "txtOrvekKullanici")->isEnabled() &&
            !Control<QCheckBox>(w, "chkKaydetOrvek")->isEnabled());
    // The load-credit button is hidden for the Ambrel account and shown for the optBrenvik one.
    QVERIFY(Control<QPushButton>(w, "Command8")->isHidden());
    // The Ambrel account query carries the user alone, and LoadedClientCode stays empty.
    QCOMPARE(s.getInfoUsers(), QStringList{"yerel"});
    QCOMPARE(w->LoadedClientCode, QString());
}

void TestFrmAyarlar::fillFailureShownOnce()
{
    SettingsWindow s;
    // The stored user name and interactive password, and the end time 'öğlen' below, are values
    // the fill cannot use. Three failing values must still raise exactly one critical box.
    s.fx.folder.exec("UPDATE tbl_param SET deger='%%%' WHERE parametre IN ('OrvekUser','IntParola')");
    s.fx.folder.exec("UPDATE tbl_param SET deger='öğlen' WHERE parametre='KovasetBitir'");
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_evyil_mesaj='1', evyil_mesaj='Nice yıllara'");
    QVERIFY(s.open());
    // A single box for all failures; the fill goes on past each one, as the checks after it show.
    QCOMPARE(s.fx.prompts.count(), 1);
    QCOMPARE(s.fx.prompts.last().icon, PromptIcon::Critical);
    QCOMPARE(s.fx.prompts.last().title, QStringLiteral("Brenvik"));
    // Everything after the failures was filled all the same.
    QCOMPARE(Control<QLineEdit>(s.w, "txtVtAdi")->text(), QStringLiteral("ORVEK"));
    QVERIFY(Control<QCheckBox>(s.w, "chkEvYil")->isChecked());
    QCOMPARE(Control<QTimeEdit>(s.w, "DTPicker1")->time(), QTime(9, 0, 0));
    QCOMPARE(s.w->LoadedUser, QStringLiteral("demo"));
}

void TestFrmAyarlar::firstInstallRoad()
{
    SettingsWindow s;
    // Clearing the company code and name stands for a run with no company chosen yet.
    gCompanyCode.clear();
    gCompanyName.clear();
    QVERIFY(s.open(QStringLiteral("Kovaset")));
    frmAyarlar *w = s.w;
    QCOMPARE(s.fx.prompts.count(), 0);
    // With no company, both greeting frames are disabled, template checkboxes and texts included.
    for (QWidget *c : std::initializer_list<QWidget *>{
             Control<QCheckBox>(w, "chkDGun"), Control<QCheckBox>(w, "chkEvYil"),
             Control<QCheckBox>(w, "chkDGunSablon"), Control<QCheckBox>(w, "chkEvYilSablon"),
             Control<QPlainTextEdit>(w, "txtDGunMesaj"), Control<QPlainTextEdit>(w, "txtEvYilMesaj")})
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(Control<QTimeEdit>(w, "DTPicker1")->time(), QTime(9, 0, 0));

    // Even without a company the save completes. It launches the automatic program at
    // KovasetProgramPath, stores the start time from DTPicker1, and sets the main window caption
    // with an empty company.
    s.save();
    QCOMPARE(s.fx.prompts.texts(), QStringList{kSaved});
    QCOMPARE(s.servers.launches, QStringList{KovasetProgramPath()});
    QCOMPARE(s.servers.param("KovasetBasla"), QStringLiteral("09:00:00"));
    QCOMPARE(s.fx.mdi()->windowTitle(), QStringLiteral("Orvek® Talvane [Kullanıcı : demo Şirket : ]"));
}

void TestFrmAyarlar::saveCompletes()
{
    SettingsWindow s;
    QVERIFY(s.open());
    Control<QCheckBox>(s.w, "chkAdSoyad")->setChecked(true);
    Control<QTimeEdit>(s.w, "DTPicker2")->setTime(QTime(7, 5, 0));
    // Forget the writes made while opening, so writes() below holds only what this save did.
    s.servers.clearWrites();
    // While the box is open, the automatic program already runs again: its permission is
    // "1" and it has been started.
    QStringList boxes;
    QString permissionAtBox;
    // Starts at -1 so a handler that is never called shows up as a mismatch against 1.
    qsizetype launchesAtBox = -1;
    // Runs while the box is up and records the box and the server state at that moment. It shows
    // the run permission is already back to "1" and the program already started before the
    // operator dismisses the box.
    Prompt::setHandler([&](const QString &text, PromptIcon icon, const QString &title, PromptButtons) {
        boxes << text << QString::number(int(icon)) << title;
        permissionAtBox = s.servers.param("flg_kovaset");
        launchesAtBox = s.servers.launches.size();
        return PromptAnswer::Ok;
    });
    s.save();
    Prompt::setHandler({});
    // The icon is compared as its integer value because the handler stored everything in one
    // string list.
    QCOMPARE(boxes, (QStringList{kSaved, QString::number(int(PromptIcon::Information)), QStringLiteral("Brenvik")}));
    QCOMPARE(permissionAtBox, QStringLiteral("1"));
    QCOMPARE(launchesAtBox, 1);
    // After a completed save the cancel button reads "Kapat" instead of "Vazgeç".
    QCOMPARE(Control<QPushButton>(s.w, "Command5")->text(), QStringLiteral("Kapat"));
    QCOMPARE(s.fx.mdi()->windowTitle(), QStringLiteral("Orvek® Talvane [Kullanıcı : demo Şirket : Merkez Ticaret]"));
    QCOMPARE(s.servers.param("flg_raporad"), QStringLiteral("1"));
    // DTPicker2 set to 7:05 is stored as "07:05:00".
    QCOMPARE(s.servers.param("KovasetBitir"), QStringLiteral("07:05:00"));
    const QStringList writes = s.servers.writes();
    // The last two writes must be the permission parameter and then the launch, in that order.
    QCOMPARE(writes.mid(writes.size() - 2), (QStringList{"param flg_kovaset=1", "launch flg_kovaset=1"}));
    // Two account queries: one from the fill and one from the save.
    QCOMPARE(s.getInfoUsers(), (QStringList{"demo-B001", "demo-B001"}));
}

void TestFrmAyarlar::accountChangeRefills()
{
    SettingsWindow s;
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_dgun_mesaj='1', dgun_mesaj='Merhaba', dgun_gonderen='ORVEK'");
    QVERIFY(s.open());
    const QString captionBefore = s.fx.mdi()->windowTitle();
    // Only the case differs from the loaded "demo", yet it counts as an account change.
    Control<QLineEdit>(s.w, "txtOrvekKullanici")->setText(QStringLiteral("Demo"));
    // Queued replies are used in order: the first answers the account test, the second the refill
    // that follows it.
    s.servers.gateway.queueReply(QStringLiteral("4"), QStringLiteral("900\nORVEK\n")); // the account test
    s.servers.gateway.queueReply(QStringLiteral("4"), QStringLiteral("900\nYENI\n"));  // the refill
    s.save();
    QCOMPARE(s.fx.prompts.count(), 1);
    QCOMPARE(s.fx.prompts.last().icon, PromptIcon::Information);
    QCOMPARE(s.fx.prompts.last().title, QStringLiteral("Brenvik Kullanıcı hesapları"));
    QVERIFY(s.fx.prompts.last().text.startsWith(QStringLiteral("Kullanıcı hesap bilgileriniz başarıyla kaydedildi.")));
    // Three queries: the fill as "demo-B001", then the account test and the refill, both as
    // "Demo-B001".
    QCOMPARE(s.getInfoUsers(), (QStringList{"demo-B001", "Demo-B001", "Demo-B001"}));
    // A save that changed the account stops after the refill and leaves the form on tab 1. The
    // birthday greeting is unticked and disabled and its label cleared, while its text stays.
    QCOMPARE(Control<QTabWidget>(s.w, "SSTab1")->currentIndex(), 1);
    QVERIFY(!Control<QCheckBox>(s.w, "chkDGun")->isChecked());
    QVERIFY(!Control<QPlainTextEdit>(s.w, "txtDGunMesaj")->isEnabled());
    QCOMPARE(Control<QLabel>(s.w, "lblDGunOrg")->text(), QString());
    QCOMPARE(Control<QPlainTextEdit>(s.w, "txtDGunMesaj")->toPlainText(), QStringLiteral("Merhaba"));
    // The originator list now holds what the refill reply returned, so "YENI" is item 0.
    QCOMPARE(Control<QComboBox>(s.w, "cbDGunOrg")->itemText(0), QStringLiteral("YENI"));
    QCOMPARE(s.w->LoadedUser, QStringLiteral("Demo"));
    QCOMPARE(Control<QPushButton>(s.w, "Command5")->text(), QStringLiteral("Kapat"));
    // This stop leaves the permission at "0", launches nothing and keeps the main window caption
    // as it was.
    QCOMPARE(s.servers.param("flg_kovaset"), QStringLiteral("0"));
    QVERIFY(s.servers.launches.isEmpty());
    QCOMPARE(s.fx.mdi()->windowTitle(), captionBefore);

    // The next save finds no change and completes.
    s.save();
    QCOMPARE(s.fx.prompts.last().text, kSaved);
    QCOMPARE(s.servers.launches.size(), 1);
    QCOMPARE(s.fx.mdi()->windowTitle(), QStringLiteral("Orvek® Talvane [Kullanıcı : Demo Şirket : Merkez Ticaret]"));
}

void TestFrmAyarlar::stoppedSaveBoxThenTabThenFocus_data()
{
    // Each row names a setup that makes one value bad, the tab the form opens on, the refusal
    // text, the tab and focused control expected after the box, and whether earlier steps wrote.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("leaf"); // the tab the window is opened on
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("stored"); // the steps before the refusal stored their settings
    QTest::newRow("blank Brenvik user") << "user"
                                        << "Interaktif"
                                        << "Girdiğiniz kullanıcı bilgilerinde hata var. Lütfen kontrol ediniz." << 0
                                        << "txtOrvekKullanici" << false;
    QTest::newRow("birthday without text") << "birthday"
                                           << "Interaktif"
                                           << "Lütfen gönderilecek mesajı giriniz." << 1 << "txtDGunMesaj" << false;
    QTest::newRow("interactive err 01") << "err 01"
                                        << "Kovaset"
                                        << "Hatalı İnteraktif SMS kullanıcı adı/parola" << 2 << "txtIntKullanici"
                                        << true;
    // The operator on "Hesap ayarları" ticks the report option and saves with no period.
    QTest::newRow("period") << "period"
                            << "HesapAyar"
                            << "Kontrol süresi en az 1 dakika olabilir. Lütfen kontrol süresini belirtiniz." << 2
                            << "txtDk" << false;
    QTest::newRow("ERP server") << "erp"
                                << "Interaktif"
                                << "Orvek® veritabanı bağlantısı kurulamıyor.\r\nLütfen sunucu bilgilerinin "
                                   "doğruluğunu kontrol ediniz."
                                << 0 << "txtSunucuAdi" << false;
}

// Checks the order of a refused save. The box appears while the form is still on the tab it was
// opened on; only afterwards does the form switch to the tab holding the bad control and focus it.
void TestFrmAyarlar::stoppedSaveBoxThenTabThenFocus()
{
    QFETCH(QString, setup);
    QFETCH(QString, leaf);
    QFETCH(QString, box);
    QFETCH(int, tab);
    QFETCH(QString, focus);
    QFETCH(bool, stored);
    SettingsWindow s;
    // A stored birthday greeting gives the "birthday" row a ticked frame whose text it can clear.
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_dgun_mesaj='1', dgun_mesaj='Merhaba', dgun_gonderen='ORVEK'");
    QVERIFY(s.open(leaf));
    frmAyarlar *w = s.w;
    const int openedOn = Control<QTabWidget>(w, "SSTab1")->currentIndex();
    // Guards each row: if the form opened on the target tab already, the tab switch could not be
    // observed.
    QVERIFY(openedOn != tab);
    // A pending change that a refusal raised before the write steps must not store.
    Control<QCheckBox>(w, "chkAdSoyad")->setChecked(true);
    // A lone space counts as a blank user name.
    if (setup == QLatin1String("user")) Control<QLineEdit>(w, "txtOrvekKullanici")->setText(QStringLiteral(" "));
    if (setup == QLatin1String("birthday")) Control<QPlainTextEdit>(w, "txtDGunMesaj")->clear();
    if (setup == QLatin1String("err 01")) {
        Control<QLineEdit>(w, "txtIntKullanici")->setText(QStringLiteral("isim"));
        Control<QLineEdit>(w, "txtIntParola")->setText(QStringLiteral("yanlis"));
        // The interactive service answers "err 01", which the form reports as a wrong user name or
        // password and then empties both boxes.
        s.servers.gathwin.setReply(QStringLiteral("err 01"));
    }
    if (setup == QLatin1String("period")) Control<QLineEdit>(w, "txtDk")->clear();
    // A database name the ERP server does not know makes the connection step fail.
    if (setup == QLatin1String("erp")) Control<QLineEdit>(w, "txtVtAdi")->setText(QStringLiteral("YOK"));
    s.servers.clearWrites();

    // -2 is used because -1 is a real QTabWidget answer meaning no tab, so a handler that never
    // ran cannot pass by accident.
    int tabAtBox = -2;
    QString boxText;
    Prompt::setHandler([&](const QString &t, PromptIcon, const QString &, PromptButtons) {
        boxText = t;
        tabAtBox = Control<QTabWidget>(w, "SSTab1")->currentIndex();
        return PromptAnswer::Ok;
    });
    s.save();
    Prompt::setHandler({});
    QCOMPARE(boxText, box);
    QCOMPARE(tabAtBox, openedOn);
    QCOMPARE(Control<QTabWidget>(w, "SSTab1")->currentIndex(), tab);
    // Reads the focus safely when there is none, so a missing focus fails the compare rather than
    // crashing.
    QCOMPARE(w->focusWidget() ? w->focusWidget()->objectName() : QString(), focus);
    QVERIFY(w->focusWidget()->isVisible());
    if (setup == QLatin1String("err 01")) {
        QCOMPARE(Control<QLineEdit>(w, "txtIntKullanici")->text(), QString());
        QCOMPARE(Control<QLineEdit>(w, "txtIntParola")->text(), QString());
    }
    // A refused value changes nothing; a refusal of the service after the earlier steps gives
    // the automatic program its run permission back and starts it again.
    const QStringList writes = s.servers.writes();
    // Only the "err 01" row reaches the interactive step after earlier settings were stored. There
    // the writes end with the permission and a launch; in every other row nothing is written at
    // all.
    if (stored) {
        QCOMPARE(writes.mid(writes.size() - 2), (QStringList{"param flg_kovaset=1", "launch flg_kovaset=1"}));
        QCOMPARE(s.servers.launches.size(), 1);
    } else {
        QCOMPARE(writes, QStringList());
        QVERIFY(s.servers.launches.isEmpty());
    }
    // Whatever the row, the run permission ends at "1".
    QCOMPARE(s.servers.param("flg_kovaset"), QStringLiteral("1"));
}

void TestFrmAyarlar::periodBoxTakesDigitsOnly()
{
    SettingsWindow s;
    QVERIFY(s.open(QStringLiteral("Interaktif")));
    QLineEdit *dk = Control<QLineEdit>(s.w, "txtDk");
    dk->clear();
    dk->setFocus();
    // Of "1a-. ,2ş" only the digits 1 and 2 get through, giving "12".
    typeText(dk, QStringLiteral("1a-. ,2ş"));
    QCOMPARE(dk->text(), QStringLiteral("12"));
    // Backspace still works on filtered text: "12" becomes "1".
    QTest::keyClick(dk, Qt::Key_Backspace);
    QCOMPARE(dk->text(), QStringLiteral("1"));
    // The filter passes code 8 (backspace) unchanged and turns any other non-digit, such as 'x',
    // into 0, which drops the key.
    QCOMPARE(s.w->txtDk_KeyPress(8), 8);
    QCOMPARE(s.w->txtDk_KeyPress('x'), 0);
    // A paste is not filtered; the save then refuses the period.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QTest::keyClick(dk, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dk->text(), QStringLiteral("1x"));
    s.save();
    QCOMPARE(s.fx.prompts.last().text,
             QStringLiteral("Kontrol süresi en az 1 dakika olabilir. Lütfen kontrol süresini belirtiniz."));
}

void TestFrmAyarlar::namePlaceholdersAndCounter()
{
    SettingsWindow s;
    // The anniversary text holds a CRLF line break, which the counter below must count as two.
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_dgun_mesaj='1', dgun_mesaj='Merhaba', "
                     "flg_evyil_mesaj='1', evyil_mesaj=?",
                     {QStringLiteral("a\r\nb")});
    QVERIFY(s.open(QStringLiteral("Kovaset")));
    frmAyarlar *w = s.w;
    auto *txtDGunMesaj = Control<QPlainTextEdit>(w, "txtDGunMesaj");
    auto *txtEvYilMesaj = Control<QPlainTextEdit>(w, "txtEvYilMesaj");
    // A line break counts two.
    QCOMPARE(Control<QLabel>(w, "Label25")->text(), QStringLiteral("156"));

    // Cursor at 0, so the placeholders go at the very start.
    QTextCursor c = txtDGunMesaj->textCursor();
    c.setPosition(0);
    txtDGunMesaj->setTextCursor(c);
    QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
    // The inserted "[##Adi##] [##Soyadi##]" has no trailing space and is 22 characters long.
    QCOMPARE(txtDGunMesaj->toPlainText(), QStringLiteral("[##Adi##] [##Soyadi##]Merhaba"));
    // After inserting, the cursor sits at the end of the whole text, not just after the insertion,
    // and focus returns to the text box.
    QCOMPARE(txtDGunMesaj->textCursor().position(), txtDGunMesaj->toPlainText().size());
    QCOMPARE(w->focusWidget(), txtDGunMesaj);
    // "[##Adi##] [##Soyadi##]Merhaba" is 22 + 7 = 29 characters, leaving 131.
    QCOMPARE(Control<QLabel>(w, "Label24")->text(), QString::number(160 - 29));

    // A selection is not replaced: the placeholders go before it.
    c = txtEvYilMesaj->textCursor();
    // In the plain text "a\nb", positions 2 to 3 select the "b".
    c.setPosition(2);
    c.setPosition(3, QTextCursor::KeepAnchor);
    txtEvYilMesaj->setTextCursor(c);
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(txtEvYilMesaj->toPlainText(), QStringLiteral("a\n[##Adi##] [##Soyadi##]b"));
    c = txtEvYilMesaj->textCursor();
    // A selection made backwards, anchor 1 and cursor 0, over "a"; the placeholders still go at
    // its start.
    c.setPosition(1);
    c.setPosition(0, QTextCursor::KeepAnchor);
    txtEvYilMesaj->setTextCursor(c);
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(txtEvYilMesaj->toPlainText(), QStringLiteral("[##Adi##] [##Soyadi##]a\n[##Adi##] [##Soyadi##]b"));
    // Two placeholders of 22 on top of the 4 counted for "a\r\nb": 160 - 4 - 44 = 112.
    QCOMPARE(Control<QLabel>(w, "Label25")->text(), QString::number(160 - 4 - 2 * 22));
}

void TestFrmAyarlar::templatePicker()
{
    SettingsWindow s;
    // A stored anniversary text "eski" that the chosen template must replace.
    s.fx.folder.exec("UPDATE tbl_kovaset_ayar SET flg_evyil_mesaj='1', evyil_mesaj='eski'");
    s.fx.folder.exec("INSERT INTO tbl_sablonlar(msgid,sablon_tip,sablon_p1) VALUES('00','EvYilMesaj','Nice mutlu "
                     "yıllara [##Adi##]')");
    QVERIFY(s.open(QStringLiteral("Kovaset")));
    QString caption;
    // Clicking Command7 does not return while the picker is up, so this handler is queued to run
    // from the event loop that keeps turning meanwhile. It reads the picker's caption and clicks
    // its Command1 to take the template. If no picker is found it returns, and the empty caption
    // fails the compare.
    QTimer::singleShot(0, [&] {
        frmSablon *p = WorkForms::find<frmSablon>();
        if (!p) return;
        caption = p->windowTitle();
        QTest::mouseClick(Control<QPushButton>(p, "Command1"), Qt::LeftButton);
    });
    QTest::mouseClick(Control<QPushButton>(s.w, "Command7"), Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Mesaj şablonları - Evlilik yıldönümü tebriği"));
    QCOMPARE(Control<QPlainTextEdit>(s.w, "txtEvYilMesaj")->toPlainText(),
             QStringLiteral("Nice mutlu yıllara [##Adi##]"));
    // "Nice mutlu yıllara [##Adi##]" is 28 characters, so the counter shows 132.
    QCOMPARE(Control<QLabel>(s.w, "Label25")->text(), QString::number(160 - 28));
}

void TestFrmAyarlar::serverButtons()
{
    SettingsWindow s;
    QVERIFY(s.open());
    frmAyarlar *w = s.w;
    // The connection test must not store anything, which the empty writes() below confirms after
    // both tries.
    s.servers.clearWrites();
    QTest::mouseClick(Control<QPushButton>(w, "cmdBaglantiSina"), Qt::LeftButton);
    QCOMPARE(s.fx.prompts.last().text, QStringLiteral("Bağlantı kuruldu."));
    QCOMPARE(s.fx.prompts.last().icon, PromptIcon::Information);
    // With a database name the server lacks, the same button gives the critical "could not
    // connect" box.
    Control<QLineEdit>(w, "txtVtAdi")->setText(QStringLiteral("YOK"));
    QTest::mouseClick(Control<QPushButton>(w, "cmdBaglantiSina"), Qt::LeftButton);
    QCOMPARE(s.fx.prompts.last().text,
             QStringLiteral("Bağlantı kurulamadı. Lütfen sunucu bilgilerinizi kontrol ediniz."));
    QCOMPARE(s.fx.prompts.last().icon, PromptIcon::Critical);
    QCOMPARE(s.fx.prompts.last().title, QStringLiteral("Brenvik"));
    QCOMPARE(s.servers.writes(), QStringList());

    // The credit of the account in use, not of the boxes.
    Control<QLineEdit>(w, "txtOrvekKullanici")->setText(QStringLiteral("baska"));
    s.servers.gateway.setReply(QStringLiteral("4"), QStringLiteral("321\nORVEK\n"));
    QTest::mouseClick(Control<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(s.fx.prompts.last().text, QStringLiteral("Mevcut kontörünüz : 321"));
    QCOMPARE(s.fx.prompts.last().icon, PromptIcon::Information);
    QCOMPARE(s.fx.prompts.last().title, QString());
    QCOMPARE(s.getInfoUsers().last(), QStringLiteral("demo-B001"));
}

void TestFrmAyarlar::creditQueryLeavesTheWindowRunning()
{
    SettingsWindow s;
    QVERIFY(s.open());
    // Counts 5 ms timer ticks that land while an OffThreadWait is running; ticks only arrive if
    // the event loop keeps turning during the credit query.
    int ticksDuringWait = 0;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, [&] {
        if (OffThreadWait::runningCount() > 0) ++ticksDuringWait;
    });
    // A reply held back 400 ms gives room for up to about 80 ticks, so requiring more than 5 only
    // proves the loop was not blocked.
    s.servers.gateway.setReply(QStringLiteral("4"), FakeReply::delayed(400, QStringLiteral("321\nORVEK\n")));
    timer.start();
    QTest::mouseClick(Control<QPushButton>(s.w, "Command4"), Qt::LeftButton);
    timer.stop();
    QCOMPARE(s.fx.prompts.last().text, QStringLiteral("Mevcut kontörünüz : 321"));
    QVERIFY2(ticksDuringWait > 5, qPrintable(QString::number(ticksDuringWait)));
    // No wait may be left running once the box has been shown.
    QCOMPARE(OffThreadWait::runningCount(), 0);
}

void TestFrmAyarlar::leavingDropsEdits()
{
    {
        SettingsWindow s;
        QVERIFY(s.open());
        Control<QLineEdit>(s.w, "txtDk")->setText(QStringLiteral("99"));
        s.servers.clearWrites();
        // Command5 ("Vazgeç") closes the form, drops the edited period without writing it and
        // raises no box. flushDeletes runs the deferred deletion so the QPointer turns null, and
        // frmBrw is loaded again.
        QTest::mouseClick(Control<QPushButton>(s.w, "Command5"), Qt::LeftButton);
        MainWindowFixture::flushDeletes();
        QVERIFY(s.w.isNull());
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList{"frmBrw"});
        QCOMPARE(s.servers.writes(), QStringList());
        QCOMPARE(s.fx.prompts.count(), 0);
    }
    {
        SettingsWindow s;
        QVERIFY(s.open());
        // Command8 ("Kontör yükle") also closes the form and brings frmBrw back.
        QTest::mouseClick(Control<QPushButton>(s.w, "Command8"), Qt::LeftButton);
        MainWindowFixture::flushDeletes();
        QVERIFY(s.w.isNull());
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList{"frmBrw"});
    }
}

void TestFrmAyarlar::blockStaysCentred()
{
    SettingsWindow s;
    QVERIFY(s.open());
    // Two main window sizes; after each resize processEvents lets the form lay itself out again
    // before geometry is read.
    for (const QSize size : {QSize(1400, 900), QSize(1100, 760)}) {
        s.fx.mdi()->resize(size);
        QCoreApplication::processEvents();
        frmAyarlar *w = s.w;
        const QRect tab = Control<QTabWidget>(w, "SSTab1")->geometry();
        const QRect buttons = Control<QFrame>(w, "Frame5")->geometry();
        // The tab keeps its fixed size of 8900 by 7050 twips converted by tw, whatever the window
        // size.
        QCOMPARE(tab.size(), QSize(tw(8900), tw(7050)));
        // Centred to within 1 px, to allow for integer division when the free space is odd.
        QVERIFY2(qAbs(tab.left() - (w->width() - tab.width()) / 2) <= 1, qPrintable(QString::number(tab.left())));
        QVERIFY(qAbs(buttons.left() - (w->width() - buttons.width()) / 2) <= 1);
        // QRect::bottom() is top + height - 1, so the +1 gives the first row below the tab; the
        // button frame must start exactly 100 twips later.
        QCOMPARE(buttons.top() - (tab.bottom() + 1), tw(100));
        // Tab, gap and button frame are centred vertically together as one block.
        const int block = tab.height() + tw(100) + buttons.height();
        QVERIFY2(qAbs(tab.top() - (w->height() - block) / 2) <= 1, qPrintable(QString::number(tab.top())));
    }
}

void TestFrmAyarlar::switchToAmbrel()
{
    SettingsWindow s;
    QVERIFY(s.open());
    frmAyarlar *w = s.w;
    auto *optAmbrel = Control<QRadioButton>(w, "optAmbrel");
    // Clicks near the left edge, on the radio indicator, which enables the Ambrel boxes and
    // disables the optBrenvik ones.
    QTest::mouseClick(optAmbrel, Qt::LeftButton, Qt::NoModifier, QPoint(5, optAmbrel->height() / 2));
    QVERIFY(optAmbrel->isChecked());
    QVERIFY(Control<QLineEdit>(w, "txtAmbrelYolu")->isEnabled() &&
            !Control<QLineEdit>(w, "txtOrvekKullanici")->isEnabled());
    // An address on the fake gateway server with its own path, so the requests below can be
    // matched to what was typed.
    const QString address = s.servers.gateway.server().url(QStringLiteral("/yerel/sms.asp"));
    Control<QLineEdit>(w, "txtAmbrelYolu")->setText(address);
    Control<QLineEdit>(w, "txtAmbrelKullanici")->setText(QStringLiteral("yerel"));
    Control<QLineEdit>(w, "txtAmbrelParola")->setText(QStringLiteral("gizli"));
    s.save();
    QCOMPARE(s.fx.prompts.count(), 1);
    QCOMPARE(s.fx.prompts.last().title, QStringLiteral("Brenvik Kullanıcı hesapları"));
    QCOMPARE(gGatewayKind, GatewayKind::Ambrel);
    QCOMPARE(gGatewayUrl, address);
    // The save takes the Ambrel kind and the typed address into the globals and clears gCkey.
    QCOMPARE(gCkey, QString());
    // Filled again from the new account: the test and the refill went to the typed address.
    QCOMPARE(s.getInfoUsers(), (QStringList{"demo-B001", "yerel", "yerel"}));
    const auto requests = s.servers.gateway.requests();
    QCOMPARE(requests.at(1).path, QByteArray("/yerel/sms.asp"));
    QCOMPARE(requests.at(2).path, QByteArray("/yerel/sms.asp"));
    QVERIFY(optAmbrel->isChecked());
    QVERIFY(Control<QPushButton>(w, "Command8")->isHidden());
    // The refill shows the optBrenvik user "demo" again although that option stays unchecked and
    // its load-credit button hidden.
    QCOMPARE(Control<QLineEdit>(w, "txtOrvekKullanici")->text(), QStringLiteral("demo"));
    QCOMPARE(w->LoadedGateway, QStringLiteral("Ambrel"));
    QCOMPARE(Control<QTabWidget>(w, "SSTab1")->currentIndex(), 1);
    // The gateway choice is also stored in tbl_ayarlar as flg_gw "1".
    QCOMPARE(s.fx.folder.scalar("SELECT flg_gw FROM tbl_ayarlar").toString(), QStringLiteral("1"));
}

void TestFrmAyarlar::captionsFitAtDefaultSize()
{
    // At the main window's design size every caption shows whole and every control lies
    // inside its frame.
    MainWindowFixture fx;
    // The form is shown directly with the main window as its frmMDIForm, so it is measured at the
    // main window's design size without any resize.
    auto *w = WorkForms::get<frmAyarlar>();
    w->frmMDIForm = fx.mdi();
    w->Show();
    auto *SSTab1 = Control<QTabWidget>(w, "SSTab1");
    QVERIFY(SSTab1->geometry().right() < w->width() && SSTab1->x() >= 0);
    QVERIFY(Control<QFrame>(w, "Frame5")->geometry().bottom() < w->height());
    for (int t = 0; t < SSTab1->count(); ++t) {
        SSTab1->setCurrentIndex(t);
        // Lets the newly shown tab lay out before its children are measured.
        QCoreApplication::processEvents();
        for (QWidget *c : SSTab1->widget(t)->findChildren<QWidget *>()) {
            // Children whose names start with "qt_" belong to Qt's own widgets and are not the
            // form's controls.
            if (c->objectName().startsWith(QLatin1String("qt_"))) continue;
            QWidget *p = c->parentWidget();
            // Checks against the direct parent, so a control nested in a frame is measured against
            // that frame.
            QVERIFY2(c->geometry().right() < p->width() && c->geometry().bottom() < p->height(),
                     qPrintable(c->objectName()));
            // A word-wrapped label only needs enough height for its wrapped text at its current
            // width, so its width is not compared to its size hint.
            if (auto *l = qobject_cast<QLabel *>(c); l && l->wordWrap()) {
                QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(c->objectName()));
                continue;
            }
            // Only labels and buttons with a caption are checked for width: their size hint must
            // not be wider than the control.
            if (!qobject_cast<QLabel *>(c) && !qobject_cast<QAbstractButton *>(c)) continue;
            if (text(c).isEmpty()) continue;
            QVERIFY2(
                c->sizeHint().width() <= c->width(),
                qPrintable(
                    QStringLiteral("%1: %2 > %3").arg(c->objectName()).arg(c->sizeHint().width()).arg(c->width())));
        }
    }
}

QTEST_MAIN(TestFrmAyarlar)
#include "tst_frmayarlar.moc"
