/*
 * Builds the docked settings window from designed twip rectangles, ties each control to its
 * handler, and carries values between the controls and the SettingsForm functions. On load,
 * FillSettingsForm asks ::FillSettingsForm for a SettingsFill, using the exchanges() set, and
 * applyFill writes it into the controls. On "Kaydet", Command3_Click hands values() and
 * loadedAccount() to SaveSettings and acts on the outcome it returns. The LoadedGateway,
 * LoadedUser and LoadedClientCode fields are the state shared between those two paths: applyFill
 * writes them and loadedAccount reads them back. The constructor has to build all three tabs
 * before it makes any connection, because the build functions are what set the member pointers.
 */
#include "settings/frmAyarlar.h"

#include "core/SmsText.h"
#include "core/Startup.h"
#include "messaging/frmSablon.h"
#include "shell/Controls.h"
#include "shell/OffThread.h"
#include "shell/TextBox.h"
#include "shell/Twips.h"
#include "shell/frmAna.h"
#include "shell/frmMDI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Designed sizes (twips).
constexpr int kTabWidth = 8900;
constexpr int kTabHeight = 7050;
// Size of Frame5. The two buttons sit at lefts 120 and 1440 and are 1200 wide, so the second ends
// at 2640. That leaves 120 of margin inside the 2760 width, the same as on the left.
constexpr int kButtonFrameWidth = 2760;
constexpr int kButtonFrameHeight = 585;
constexpr int kBlockGap = 100; // between the tab control and the button frame

// With password set, the box masks what is typed. txtOrvekParola, txtAmbrelParola, txtSrvParola
// and txtIntParola are built this way.
QLineEdit *lineEdit(QWidget *parent, const char *name, const TwRect &r, bool password = false)
{
    auto *e = MakeTextBox(parent, name, r);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

// The picker uses a 24-hour format with seconds and starts at midnight; it shows that time until
// applyFill sets the stored one.
QTimeEdit *timePicker(QWidget *parent, const char *name, const TwRect &r)
{
    auto *t = NamedControl(new QTimeEdit(parent), name);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    t->setTime(QTime(0, 0, 0));
    SetGeometryTw(t, r);
    return t;
}

void setChecked(QCheckBox *box, bool on) { box->setChecked(on); }

// Unchecks both options of an exclusive pair.
void clearOptions(QRadioButton *a, QRadioButton *b)
{
    // A checked auto-exclusive button ignores setChecked(false). Exclusivity is therefore lifted
    // for the uncheck and restored afterwards, so the pair ends with neither option on. values()
    // then reads this as GatewayKind::None.
    for (QRadioButton *o : {a, b}) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}
} // namespace

frmAyarlar::frmAyarlar()
{
    setObjectName(QStringLiteral("frmAyarlar"));

    // The three build calls below assign every member pointer that the connections further down
    // use, so they must stay ahead of those connections.
    SSTab1 = NamedControl(new QTabWidget(this), "SSTab1");
    auto *general = new QWidget;
    auto *greetings = new QWidget;
    auto *interactive = new QWidget;
    SSTab1->addTab(general, QStringLiteral("Genel"));
    SSTab1->addTab(greetings, QStringLiteral("Otomatik mesajlar"));
    SSTab1->addTab(interactive, QStringLiteral("İnteraktif SMS"));
    SSTab1->setFixedSize(tw(kTabWidth), tw(kTabHeight));
    buildGeneralTab(general);
    buildGreetingsTab(greetings);
    buildInteractiveTab(interactive);

    Frame5 = NamedControl(new QFrame(this), "Frame5");
    Frame5->setFixedSize(tw(kButtonFrameWidth), tw(kButtonFrameHeight));
    Command3 = MakeButton(Frame5, "Command3", QStringLiteral("Kaydet"), TwRect{120, 120, 1200, 345});
    Command5 = MakeButton(Frame5, "Command5", QStringLiteral("Vazgeç"), TwRect{1440, 120, 1200, 345});

    // The tab control and the button frame stand centred, one above the other, as a block.
    auto *layout = new QVBoxLayout(this);
    // With no constraint, the layout does not impose a minimum size on the window. The size stays
    // with the docking, and the layout only places the block inside it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(tw(kBlockGap));
    // Equal stretches above and below the two widgets centre the block vertically. AlignHCenter
    // centres each widget horizontally.
    layout->addStretch(1);
    layout->addWidget(SSTab1, 0, Qt::AlignHCenter);
    layout->addWidget(Frame5, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // In an exclusive pair, checking one option emits toggled(false) on the other and
    // toggled(true) on itself. Reacting only to the true edge runs exactly one handler per switch,
    // and only the handler of the option now on.
    connect(optBrenvik, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optBrenvik_Click();
    });
    connect(optAmbrel, &QRadioButton::toggled, this, [this](bool on) {
        if (on) optAmbrel_Click();
    });
    // toggled carries a bool that these slots do not take. Qt drops the extra argument, and each
    // slot reads isChecked itself.
    connect(chkDGun, &QCheckBox::toggled, this, &frmAyarlar::EnableDGunControls);
    connect(chkEvYil, &QCheckBox::toggled, this, &frmAyarlar::EnableEvYilControls);
    // activated is emitted only for a choice the operator makes. Filling the list in applyFill,
    // including setCurrentIndex(-1), therefore never overwrites lblDGunOrg or lblEvYilOrg.
    connect(cbDGunOrg, qOverload<int>(&QComboBox::activated), this, &frmAyarlar::cbDGunOrg_Click);
    connect(cbEvYilOrg, qOverload<int>(&QComboBox::activated), this, &frmAyarlar::cbEvYilOrg_Click);
    connect(txtDGunMesaj, &QPlainTextEdit::textChanged, this, &frmAyarlar::txtDGunMesaj_Change);
    connect(txtEvYilMesaj, &QPlainTextEdit::textChanged, this, &frmAyarlar::txtEvYilMesaj_Change);
    // Typed keys reach txtDk only after passing through eventFilter below.
    txtDk->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, &frmAyarlar::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmAyarlar::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmAyarlar::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmAyarlar::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &frmAyarlar::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmAyarlar::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &frmAyarlar::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &frmAyarlar::Command8_Click);
    connect(cmdBaglantiSina, &QPushButton::clicked, this, &frmAyarlar::cmdBaglantiSina_Click);

    // Design state: both greeting frames disabled (their template boxes excepted).
    EnableDGunControls();
    EnableEvYilControls();
}

// Each rectangle is relative to its parent frame. Both account groups are built enabled; the first
// toggle of optBrenvik or optAmbrel decides which group becomes disabled.
void frmAyarlar::buildGeneralTab(QWidget *page)
{
    frAyarSecenek =
        MakeFrame(page, "frAyarSecenek", QStringLiteral("Kullanıcı hesapları"), TwRect{100, 60, 8580, 3660});
    optBrenvik = NamedControl(
        new QRadioButton(QStringLiteral("Mesajları Brenvik kullanıcı hesabıyla gönder"), frAyarSecenek), "optBrenvik");
    SetGeometryTw(optBrenvik, TwRect{240, 270, 4500, 285});
    optAmbrel = NamedControl(
        new QRadioButton(QStringLiteral("Mesajları Ambrel kullanıcı hesabıyla gönder"), frAyarSecenek), "optAmbrel");
    SetGeometryTw(optAmbrel, TwRect{240, 570, 4500, 285});

    frOrvekHesap = MakeFrame(frAyarSecenek, "frOrvekHesap", QStringLiteral("Brenvik Kullanıcı hesabı"),
                             TwRect{120, 930, 4140, 2160});
    MakeLabel(frOrvekHesap, "OrvekUserLabel", QStringLiteral("Kullanıcı adı :"), TwRect{120, 390, 1380, 255});
    txtOrvekKullanici = lineEdit(frOrvekHesap, "txtOrvekKullanici", TwRect{1560, 360, 2460, 315});
    MakeLabel(frOrvekHesap, "OrvekPasswordLabel", QStringLiteral("Parola :"), TwRect{120, 780, 1380, 255});
    txtOrvekParola = lineEdit(frOrvekHesap, "txtOrvekParola", TwRect{1560, 750, 2460, 315}, true);
    MakeLabel(frOrvekHesap, "OrvekClientCodeLabel", QStringLiteral("Client kodu :"), TwRect{120, 1170, 1380, 255});
    txtOrvekBayiKodu = lineEdit(frOrvekHesap, "txtOrvekBayiKodu", TwRect{1560, 1140, 2460, 315});
    chkKaydetOrvek = MakeCheckBox(frOrvekHesap, "chkKaydetOrvek", QStringLiteral("Bilgilerimi kaydet"),
                                  TwRect{1560, 1560, 2460, 285});

    MakeLabel(frAyarSecenek, "AmbrelUrlLabel", QStringLiteral("Ambrel adresi:"), TwRect{4380, 990, 1380, 255});
    // txtAmbrelYolu is a child of frAyarSecenek, not of frAmbrelHesap. It is still switched on and
    // off with the Ambrel group, through the lists in the option handlers.
    txtAmbrelYolu = lineEdit(frAyarSecenek, "txtAmbrelYolu", TwRect{5820, 960, 2640, 315});
    Label2 = MakeLabel(frAyarSecenek, "Label2",
                       QStringLiteral("Örn. http://192.168.1.10/ambrel/sms.asp veya http://smssunucu/ambrel/sms.asp"),
                       TwRect{4380, 1320, 4080, 420});
    QFont hint = Label2->font();
    hint.setPointSizeF(hint.pointSizeF() * 0.85);
    Label2->setFont(hint);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The dots of "Ö" rise above the font's ascent: room for them above the first line.
    const QFontMetrics hintMetrics(hint);
    // tightBoundingRect().top() is negative above the baseline, so the margin is how far the
    // text's ink rises above the ascent. For example, a top of -14 with an ascent of 12 gives a
    // 2-pixel top margin. Ink that stays inside the ascent gives a negative value, which max
    // clamps to 0.
    Label2->setContentsMargins(
        0, std::max(0, -hintMetrics.tightBoundingRect(Label2->text()).top() - hintMetrics.ascent()), 0, 0);
    frAmbrelHesap = MakeFrame(frAyarSecenek, "frAmbrelHesap", QStringLiteral("Ambrel Kullanıcı hesabı"),
                              TwRect{4380, 1770, 4080, 1320});
    MakeLabel(frAmbrelHesap, "AmbrelUserLabel", QStringLiteral("Kullanıcı adı :"), TwRect{120, 330, 1380, 255});
    txtAmbrelKullanici = lineEdit(frAmbrelHesap, "txtAmbrelKullanici", TwRect{1560, 300, 2400, 315});
    MakeLabel(frAmbrelHesap, "AmbrelPasswordLabel", QStringLiteral("Parola :"), TwRect{120, 690, 1380, 255});
    txtAmbrelParola = lineEdit(frAmbrelHesap, "txtAmbrelParola", TwRect{1560, 660, 2400, 315}, true);
    chkKaydetAmbrel = MakeCheckBox(frAmbrelHesap, "chkKaydetAmbrel", QStringLiteral("Bilgilerimi kaydet"),
                                   TwRect{1560, 990, 2400, 285});

    // Command8 stays visible unless a fill carries creditTopUpVisible, which then decides its
    // visibility.
    Command4 = MakeButton(frAyarSecenek, "Command4", QStringLiteral("Kontör bilgisi"), TwRect{4380, 3180, 1980, 345});
    Command8 = MakeButton(frAyarSecenek, "Command8", QStringLiteral("Kontör yükle"), TwRect{6480, 3180, 1980, 345});

    frSunucuAyar = MakeFrame(page, "frSunucuAyar", QStringLiteral("Sunucu bilgileri"), TwRect{100, 3780, 8580, 1500});
    MakeLabel(frSunucuAyar, "ServerLabel", QStringLiteral("Sunucu adı :"), TwRect{120, 360, 1560, 255});
    txtSunucuAdi = lineEdit(frSunucuAyar, "txtSunucuAdi", TwRect{1740, 330, 2580, 315});
    MakeLabel(frSunucuAyar, "DatabaseLabel", QStringLiteral("Veritabanı adı :"), TwRect{4440, 360, 1560, 255});
    txtVtAdi = lineEdit(frSunucuAyar, "txtVtAdi", TwRect{6060, 330, 2400, 315});
    MakeLabel(frSunucuAyar, "ServerUserLabel", QStringLiteral("Kullanıcı adı :"), TwRect{120, 750, 1560, 255});
    txtSrvKullanici = lineEdit(frSunucuAyar, "txtSrvKullanici", TwRect{1740, 720, 2580, 315});
    MakeLabel(frSunucuAyar, "ServerPasswordLabel", QStringLiteral("Parola :"), TwRect{4440, 750, 1560, 255});
    txtSrvParola = lineEdit(frSunucuAyar, "txtSrvParola", TwRect{6060, 720, 2400, 315}, true);
    cmdBaglantiSina =
        MakeButton(frSunucuAyar, "cmdBaglantiSina", QStringLiteral("Bağlantıyı sına"), TwRect{6480, 1095, 1980, 345});

    Frame4 = MakeFrame(page, "Frame4", QStringLiteral("Raporlama"), TwRect{100, 5340, 8580, 630});
    chkAdSoyad = MakeCheckBox(Frame4, "chkAdSoyad",
                              QStringLiteral("SMS raporlarında Yetkili Ad / Soyad bilgilerini göster. (Önerilmez)"),
                              TwRect{120, 270, 8340, 285});
    // Label31 is placed on the page itself, outside every frame, at the same top as Label30 on the
    // greetings tab.
    Label31 = MakeLabel(page, "Label31",
                        QStringLiteral("NOT : Genel sekmesinde yapılan değişiklikler tüm şirket tanımlarını etkiler."),
                        TwRect{100, 6030, 8580, 255});
}

namespace {
// The controls of one greeting's frame and their names: the birthday and the anniversary
// frames are built alike.
struct GreetingControls {
    // Each double pointer names a frmAyarlar member that BuildGreetingFrame assigns, and the const
    // char * next to it is the object name given to that control. Aggregate initialisation is
    // positional, so the field order must match the brace lists in buildGreetingsTab.
    QGroupBox **frame;
    const char *frameName;
    QString caption;
    // This is the frame's top on the page, in twips. The frames are 2520 high, so tops of 60 and
    // 2640 leave a gap of 60 between them.
    int top;
    QCheckBox **on;
    const char *onName;
    QString onCaption;
    QLabel **textLabel;
    const char *textLabelName;
    QPlainTextEdit **text;
    const char *textName;
    QLabel **counter;
    const char *counterName;
    QLabel **limit;
    const char *limitName;
    QPushButton **names;
    const char *namesName;
    QPushButton **pick;
    const char *pickName;
    QLabel **chooseLabel;
    const char *chooseLabelName;
    QComboBox **list;
    const char *listName;
    QLabel **chosenLabel;
    const char *chosenLabelName;
    QLabel **chosen;
    const char *chosenName;
    QCheckBox **asTemplate;
    const char *asTemplateName;
    QString asTemplateCaption;
};

// The text with its counter at the left, the buttons and the originator at the right.
void BuildGreetingFrame(QWidget *page, const GreetingControls &t)
{
    // The frame is both stored in the member and kept in f, so that every following control is
    // created inside it.
    QGroupBox *f = *t.frame = MakeFrame(page, t.frameName, t.caption, TwRect{100, t.top, 8580, 2520});
    *t.on = MakeCheckBox(f, t.onName, t.onCaption, TwRect{120, 270, 5400, 285});
    *t.textLabel = MakeLabel(f, t.textLabelName, QStringLiteral("Mesaj içeriği:"), TwRect{120, 600, 1800, 255});
    *t.text = MakeMessageBox(f, t.textName, TwRect{120, 870, 4500, 1260});
    *t.counter = MakeLabel(f, t.counterName, QStringLiteral("160"), TwRect{3300, 2160, 660, 255});
    (*t.counter)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    *t.limit = MakeLabel(f, t.limitName, QStringLiteral("/ 160"), TwRect{3990, 2160, 630, 255});
    *t.names = MakeButton(f, t.namesName, QStringLiteral("Ad - Soyad ekle"), TwRect{4800, 870, 1680, 345});
    *t.pick = MakeButton(f, t.pickName, QStringLiteral("Mesaj şablonu seç"), TwRect{6540, 870, 1920, 345});
    *t.chooseLabel = MakeLabel(f, t.chooseLabelName, QStringLiteral("Seçiniz :"), TwRect{4800, 1350, 1050, 255});
    *t.list = NamedControl(new QComboBox(f), t.listName);
    // The list stays empty until a fill carries originators.
    SetGeometryTw(*t.list, TwRect{5880, 1320, 2580, 315});
    *t.chosenLabel = MakeLabel(f, t.chosenLabelName, QStringLiteral("Gönderen:"), TwRect{4800, 1740, 1050, 255});
    *t.chosen = MakeLabel(f, t.chosenName, QString(), TwRect{5880, 1740, 2580, 255});
    // The chosen originator is shown in bold. Its text comes either from the stored value in
    // applyFill or from a choice in the list.
    QFont bold = (*t.chosen)->font();
    bold.setBold(true);
    (*t.chosen)->setFont(bold);
    *t.asTemplate = MakeCheckBox(f, t.asTemplateName, t.asTemplateCaption, TwRect{4800, 2130, 3660, 285});
}
} // namespace

// Both greeting frames are built by one function. The table below supplies, per frame, which
// members receive the controls and the captions that differ.
void frmAyarlar::buildGreetingsTab(QWidget *page)
{
    // clang-format off
    const GreetingControls greetings[] = {
        {&Frame1, "Frame1", QStringLiteral("Doğum günü tebriği"), 60,
         &chkDGun, "chkDGun", QStringLiteral("Doğum günü gelenlere otomatik mesaj gönder."),
         &Label12, "Label12", &txtDGunMesaj, "txtDGunMesaj", &Label24, "Label24", &Label15, "Label15",
         &Command1, "Command1", &Command6, "Command6", &Label22, "Label22", &cbDGunOrg, "cbDGunOrg",
         &Label14, "Label14", &lblDGunOrg, "lblDGunOrg",
         &chkDGunSablon, "chkDGunSablon", QStringLiteral("Mesajı şablon olarak kaydet")},
        {&Frame2, "Frame2", QStringLiteral("Evlilik yıldönümü tebriği"), 2640,
         &chkEvYil, "chkEvYil", QStringLiteral("Evlilik yıldönümü gelenlere otomatik mesaj gönder."),
         &Label13, "Label13", &txtEvYilMesaj, "txtEvYilMesaj", &Label25, "Label25", &Label16, "Label16",
         &Command2, "Command2", &Command7, "Command7", &Label23, "Label23", &cbEvYilOrg, "cbEvYilOrg",
         &Label17, "Label17", &lblEvYilOrg, "lblEvYilOrg",
         &chkEvYilSablon, "chkEvYilSablon", QStringLiteral("Mesaj şablon olarak kaydet")},
    };
    // clang-format on
    for (const GreetingControls &t : greetings) BuildGreetingFrame(page, t);

    // The second greeting frame ends at 2640 + 2520 = 5160, so a top of 5220 keeps the same gap of
    // 60.
    Frame3 = MakeFrame(page, "Frame3", QStringLiteral("Kontrol saati"), TwRect{100, 5220, 8580, 720});
    MakeLabel(Frame3, "CheckHoursLabel", QStringLiteral("Mesaj gönderimleri için veritabanı kontrolünü saat"),
              TwRect{120, 330, 4560, 255});
    // DTPicker1 is read as v.start and DTPicker2 as v.end. The two are not checked against each
    // other here.
    DTPicker1 = timePicker(Frame3, "DTPicker1", TwRect{4710, 300, 1140, 315});
    MakeLabel(Frame3, "CheckHoursDash", QStringLiteral("-"), TwRect{5880, 330, 120, 255});
    DTPicker2 = timePicker(Frame3, "DTPicker2", TwRect{6030, 300, 1140, 315});
    MakeLabel(Frame3, "CheckHoursTail", QStringLiteral("arasında yap."), TwRect{7200, 330, 1260, 255});
    Label30 = MakeLabel(page, "Label30",
                        QStringLiteral("NOT : Kontrol saatinde yapılan değişiklik tüm şirket tanımlarını etkiler."),
                        TwRect{100, 6030, 8580, 255});
}

void frmAyarlar::buildInteractiveTab(QWidget *page)
{
    Frame7 = MakeFrame(page, "Frame7", QString(), TwRect{100, 60, 8580, 1020});
    Label18 =
        MakeLabel(Frame7, "Label18",
                  QStringLiteral("Müşterilerinize interaktif SMS hizmetimizi kullanarak  kampanyalar, çekilişler, "
                                 "anketler düzenleyebilir, borç sorgulama gibi hizmetler sunabilirsiniz."),
                  TwRect{120, 180, 8340, 720});
    Label18->setWordWrap(true);

    Frame6 = MakeFrame(page, "Frame6", QStringLiteral("Hesap ayarları"), TwRect{100, 1170, 8580, 2160});
    MakeLabel(Frame6, "IntUserLabel", QStringLiteral("Kullanıcı adı :"), TwRect{120, 390, 1560, 255});
    txtIntKullanici = lineEdit(Frame6, "txtIntKullanici", TwRect{1740, 360, 2700, 315});
    MakeLabel(Frame6, "IntPasswordLabel", QStringLiteral("Parola :"), TwRect{120, 780, 1560, 255});
    txtIntParola = lineEdit(Frame6, "txtIntParola", TwRect{1740, 750, 2700, 315}, true);
    MakeLabel(Frame6, "PeriodLabel", QStringLiteral("İnteraktif SMS kullanıcı hesabını her"),
              TwRect{120, 1230, 3540, 255});
    // txtDk is the narrow box whose typed characters eventFilter screens. Its text is stored and
    // read back as a string: v.period.
    txtDk = lineEdit(Frame6, "txtDk", TwRect{3720, 1200, 600, 315});
    MakeLabel(Frame6, "PeriodTail", QStringLiteral("dakikada bir kontrol et."), TwRect{4380, 1230, 3000, 255});
    chkInteraktif =
        MakeCheckBox(Frame6, "chkInteraktif", QStringLiteral("Servisi çalıştır."), TwRect{120, 1650, 3300, 285});

    Frame8 = MakeFrame(page, "Frame8", QString(), TwRect{100, 3420, 8580, 660});
    Label29 =
        MakeLabel(Frame8, "Label29",
                  QStringLiteral("NOT : İnteraktif SMS ayarlarında yaptığınız değişiklikler tüm şirket tanımlarını "
                                 "etkiler."),
                  TwRect{120, 240, 8340, 285});
}

// --- Load and layout ----------------------------------------------------------------------

void frmAyarlar::Form_Load() { FillSettingsForm(); }

// activate() redoes the layout at once, so the block is recentred within the size the docking has
// just given the window.
void frmAyarlar::ArrangeControls()
{
    // The docking (width, height, left, top) is the base's; the layout centres the block.
    if (QLayout *l = layout()) l->activate();
}

// --- Filling ------------------------------------------------------------------------------

void frmAyarlar::FillSettingsForm() { applyFill(::FillSettingsForm(exchanges())); }

// Controls are written in this order: the gateway option, the account groups, the lists, the
// remaining fields, the greetings, the hours and the loaded account. The failure box comes last,
// so it appears over a fully filled form.
void frmAyarlar::applyFill(const SettingsFill &fill)
{
    const SettingsValues &v = fill.values;
    // Setting each control raises its handler, as the operator's change would.
    if (v.option == GatewayKind::Brenvik)
        optBrenvik->setChecked(true);
    else if (v.option == GatewayKind::Ambrel)
        optAmbrel->setChecked(true);
    else
        clearOptions(optBrenvik, optAmbrel);
    // Only the group of the gateway in use is filled; the other keeps what it shows.
    if (v.option == GatewayKind::Brenvik) {
        txtOrvekKullanici->setText(v.orvekUser);
        txtOrvekParola->setText(v.orvekPassword);
        txtOrvekBayiKodu->setText(v.orvekClientCode);
        setChecked(chkKaydetOrvek, v.saveOrvek);
    } else if (v.option == GatewayKind::Ambrel) {
        txtAmbrelYolu->setText(v.ambrelUrl);
        txtAmbrelKullanici->setText(v.ambrelUser);
        txtAmbrelParola->setText(v.ambrelPassword);
        setChecked(chkKaydetAmbrel, v.saveAmbrel);
    }
    // The lists are rebuilt only when the fill carries originators; otherwise they keep their
    // items. Index -1 leaves neither list showing a choice, while the stored originator reaches
    // the bold labels separately below.
    if (fill.originators) {
        for (QComboBox *list : {cbDGunOrg, cbEvYilOrg}) {
            list->clear();
            list->addItems(*fill.originators);
            list->setCurrentIndex(-1);
        }
    }
    // Without a value in the fill, Command8 keeps its current visibility.
    if (fill.creditTopUpVisible) Command8->setVisible(*fill.creditTopUpVisible);

    setChecked(chkAdSoyad, v.reportNames);
    txtSunucuAdi->setText(v.server);
    txtVtAdi->setText(v.database);
    txtSrvKullanici->setText(v.serverUser);
    txtSrvParola->setText(v.serverPassword);
    txtIntKullanici->setText(v.interactiveUser);
    txtIntParola->setText(v.interactivePassword);
    txtDk->setText(v.period);
    setChecked(chkInteraktif, v.interactiveOn);

    // setChecked emits toggled only when the state changes. If it does not change, the frame
    // controls already match that state from the previous enable call.
    setChecked(chkDGun, v.birthdayOn);
    SetTextBoxText(txtDGunMesaj, v.birthdayText);
    lblDGunOrg->setText(v.birthdayOriginator);
    setChecked(chkEvYil, v.anniversaryOn);
    SetTextBoxText(txtEvYilMesaj, v.anniversaryText);
    lblEvYilOrg->setText(v.anniversaryOriginator);
    // When greetings are unavailable, all four checkboxes are disabled and only the two template
    // boxes are also unchecked. chkDGun and chkEvYil keep the state filled above.
    for (QCheckBox *box : {chkDGun, chkEvYil, chkDGunSablon, chkEvYilSablon}) box->setEnabled(fill.greetingsAvailable);
    if (!fill.greetingsAvailable) {
        chkDGunSablon->setChecked(false);
        chkEvYilSablon->setChecked(false);
    }

    DTPicker1->setTime(v.start);
    DTPicker2->setTime(v.end);

    // The gateway is kept as text, and loadedAccount parses it back. These three fields hold what
    // the fill loaded, not what the operator has typed since, which lets the save compare the two.
    LoadedGateway = GatewayKindText(fill.loaded.gateway);
    LoadedUser = fill.loaded.user;
    LoadedClientCode = fill.loaded.clientCode;

    if (fill.failure) Prompt::show(fill.failure->text, fill.failure->icon, fill.failure->title);
}

// Every checkbox counts as on unless it is Unchecked, so a partially checked state reads as true.
// Each text is read as shown, whether or not its control is disabled.
SettingsValues frmAyarlar::values() const
{
    SettingsValues v;
    // With neither option checked, for example after clearOptions, the gateway is reported as
    // GatewayKind::None.
    v.option = optBrenvik->isChecked()  ? GatewayKind::Brenvik
               : optAmbrel->isChecked() ? GatewayKind::Ambrel
                                        : GatewayKind::None;
    v.orvekUser = txtOrvekKullanici->text();
    v.orvekPassword = txtOrvekParola->text();
    v.orvekClientCode = txtOrvekBayiKodu->text();
    v.saveOrvek = chkKaydetOrvek->checkState() != Qt::Unchecked;
    v.ambrelUrl = txtAmbrelYolu->text();
    v.ambrelUser = txtAmbrelKullanici->text();
    v.ambrelPassword = txtAmbrelParola->text();
    v.saveAmbrel = chkKaydetAmbrel->checkState() != Qt::Unchecked;
    v.server = txtSunucuAdi->text();
    v.database = txtVtAdi->text();
    v.serverUser = txtSrvKullanici->text();
    v.serverPassword = txtSrvParola->text();
    v.reportNames = chkAdSoyad->checkState() != Qt::Unchecked;
    v.birthdayOn = chkDGun->checkState() != Qt::Unchecked;
    v.birthdayText = TextBoxText(txtDGunMesaj);
    v.birthdayOriginator = lblDGunOrg->text();
    v.birthdayTemplate = chkDGunSablon->checkState() != Qt::Unchecked;
    v.anniversaryOn = chkEvYil->checkState() != Qt::Unchecked;
    v.anniversaryText = TextBoxText(txtEvYilMesaj);
    v.anniversaryOriginator = lblEvYilOrg->text();
    v.anniversaryTemplate = chkEvYilSablon->checkState() != Qt::Unchecked;
    v.start = DTPicker1->time();
    v.end = DTPicker2->time();
    v.interactiveUser = txtIntKullanici->text();
    v.interactivePassword = txtIntParola->text();
    v.period = txtDk->text();
    v.interactiveOn = chkInteraktif->checkState() != Qt::Unchecked;
    return v;
}

LoadedAccount frmAyarlar::loadedAccount() const
{
    LoadedAccount a;
    // If LoadedGateway holds text that ParseGatewayKind does not accept, such as an empty string,
    // the account's gateway falls back to GatewayKind::None.
    a.gateway = ParseGatewayKind(LoadedGateway).value_or(GatewayKind::None);
    a.user = LoadedUser;
    a.clientCode = LoadedClientCode;
    return a;
}

// The gateway and interactive-service requests run off the window thread, the window painting
// behind the progress window; the ERP trial stays on it, as every ERP step does.
SettingsExchanges frmAyarlar::exchanges() const
{
    // The set starts from the direct exchanges. Only getInfo and listGathwin are replaced; every
    // other member stays as direct() made it.
    SettingsExchanges ex = SettingsExchanges::direct();
    // The current getInfo is copied into direct before it is overwritten. A wrapper that called
    // ex.getInfo instead would call itself. The inner lambda captures the arguments by reference,
    // which holds only because RunOffThread yields its result before this call returns.
    ex.getInfo = [direct = ex.getInfo](const QString &url, const QString &user, const QString &password) {
        return RunOffThread(ConnectingText(), [&] { return direct(url, user, password); });
    };
    ex.listGathwin = [direct = ex.listGathwin](const QString &user, const QString &password, const QString &list) {
        return RunOffThread(ConnectingText(), [&] { return direct(user, password, list); });
    };
    return ex;
}

// --- Small handlers -----------------------------------------------------------------------

void frmAyarlar::optBrenvik_Click()
{
    // Exactly one group is usable at a time. These lists name the same four controls of each group
    // as optAmbrel_Click, with the roles swapped.
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtOrvekKullanici, txtOrvekParola, txtOrvekBayiKodu, chkKaydetOrvek})
        w->setEnabled(true);
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtAmbrelYolu, txtAmbrelKullanici, txtAmbrelParola, chkKaydetAmbrel})
        w->setEnabled(false);
}

void frmAyarlar::optAmbrel_Click()
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtAmbrelYolu, txtAmbrelKullanici, txtAmbrelParola, chkKaydetAmbrel})
        w->setEnabled(true);
    for (QWidget *w :
         std::initializer_list<QWidget *>{txtOrvekKullanici, txtOrvekParola, txtOrvekBayiKodu, chkKaydetOrvek})
        w->setEnabled(false);
}

void frmAyarlar::EnableDGunControls()
{
    const bool on = chkDGun->isChecked();
    // Neither chkDGun nor chkDGunSablon is in the list. The greeting can therefore be switched
    // back on, and the template box keeps its own enabled state, which applyFill sets.
    for (QWidget *w : std::initializer_list<QWidget *>{Label12, txtDGunMesaj, Label15, Label24, Label14, lblDGunOrg,
                                                       Label22, cbDGunOrg, Command6, Command1})
        w->setEnabled(on);
}

void frmAyarlar::EnableEvYilControls()
{
    const bool on = chkEvYil->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{Label13, txtEvYilMesaj, Label16, Label25, Label17, lblEvYilOrg,
                                                       Label23, cbEvYilOrg, Command7, Command2})
        w->setEnabled(on);
}

// The index comes from activated, so it always names an item the operator chose, and the label
// takes that item's text.
void frmAyarlar::cbDGunOrg_Click(int index) { lblDGunOrg->setText(cbDGunOrg->itemText(index)); }
void frmAyarlar::cbEvYilOrg_Click(int index) { lblEvYilOrg->setText(cbEvYilOrg->itemText(index)); }

void frmAyarlar::showCounter(QPlainTextEdit *box, QLabel *counter)
{
    // A negative result from SettingsCounterValue turns the counter red, while zero and above stay
    // black. The colour is set in both the Active and Inactive groups, so it holds when the window
    // loses focus. The Disabled group is left alone.
    const int left = SettingsCounterValue(TextBoxText(box));
    counter->setText(QString::number(left));
    QPalette p = counter->palette();
    const QColor colour = left >= 0 ? QColor(Qt::black) : QColor(Qt::red);
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    counter->setPalette(p);
}

void frmAyarlar::txtDGunMesaj_Change() { showCounter(txtDGunMesaj, Label24); }
void frmAyarlar::txtEvYilMesaj_Change() { showCounter(txtEvYilMesaj, Label25); }

// QuickNumberKey returns the code to keep, or 0; eventFilter drops the key on 0.
int frmAyarlar::txtDk_KeyPress(int KeyAscii) { return QuickNumberKey(KeyAscii); }

bool frmAyarlar::eventFilter(QObject *watched, QEvent *event)
{
    // Typed characters only: the erase, delete and arrow keys and the Ctrl shortcuts (a paste
    // among them) keep their usual work.
    if (watched == txtDk && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys with empty text, such as the arrows, pass through untouched, as does anything
        // pressed with Ctrl.
        if (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            const ushort code = key->text().at(0).unicode();
            // Codes below 32 (Backspace, Enter, Tab) and 127 are never filtered. For any other
            // character, a return of 0 consumes the event, so txtDk never sees the key.
            if (code >= 32 && code != 127 && txtDk_KeyPress(code) == 0) return true;
        }
    }
    // Every other event and object goes to the base's filter.
    return DockedWindow::eventFilter(watched, event);
}

void frmAyarlar::insertPlaceholders(QPlainTextEdit *box)
{
    // At the start of the selection; the selected text stays.
    QTextCursor cursor = box->textCursor();
    // The insertion point is the start of the selection. The placeholders go in front of the
    // selected text without replacing it.
    const int at = cursor.selectionStart();
    cursor.clearSelection();
    cursor.setPosition(at);
    cursor.insertText(QString::fromLatin1(kNamePlaceholders));
    // The cursor then moves to the end of the whole text, not to just after the insertion, and
    // focus returns to the box for further typing.
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    box->setFocus();
}

void frmAyarlar::Command1_Click() { insertPlaceholders(txtDGunMesaj); }
void frmAyarlar::Command2_Click() { insertPlaceholders(txtEvYilMesaj); }

void frmAyarlar::pickTemplate(const char *kind, const QString &title, QPlainTextEdit *box)
{
    WorkForms::KeepAlive keep(this);
    // The box's text is replaced only when Pick returns a value; without one, the box keeps what
    // it had.
    if (const auto text = frmSablon::Pick(QString::fromLatin1(kind), title, this)) SetTextBoxText(box, *text);
}

void frmAyarlar::Command6_Click() { pickTemplate("DGunMesaj", QStringLiteral("Doğum günü tebriği"), txtDGunMesaj); }
void frmAyarlar::Command7_Click()
{
    pickTemplate("EvYilMesaj", QStringLiteral("Evlilik yıldönümü tebriği"), txtEvYilMesaj);
}

void frmAyarlar::Command5_Click() { OnLineServislerGoster(); }
void frmAyarlar::Command8_Click() { KontorYukleGoster(); }

// --- Server handlers ----------------------------------------------------------------------

void frmAyarlar::focusControl(const QString &name)
{
    // An empty name leaves focus where it is. findChild searches all descendants by object name,
    // which is why every control here is created with one.
    if (name.isEmpty()) return;
    if (auto *w = findChild<QWidget *>(name)) w->setFocus();
}

void frmAyarlar::Command3_Click()
{
    WorkForms::KeepAlive keep(this);
    const SettingsSaveOutcome out = SaveSettings(values(), loadedAccount(), exchanges());
    // The caption changes before the branch below, so even a stopped save can turn "Vazgeç" into
    // "Kapat".
    if (out.closeCaption) Command5->setText(QStringLiteral("Kapat"));
    const auto show = [&out] {
        if (out.box) Prompt::show(out.box->text, out.box->icon, out.box->title);
    };
    switch (out.end) {
    case SettingsSaveOutcome::End::Stopped:
        show();
        // Once the window has been unloaded while the box was up, no control is touched.
        if (WorkForms::isUnloaded(this)) return;
        if (out.clearInteractiveAccount) {
            txtIntKullanici->clear();
            txtIntParola->clear();
        }
        // A negative tab leaves the current tab as it is.
        if (out.tab >= 0) SSTab1->setCurrentIndex(out.tab);
        focusControl(out.focus);
        return;
    case SettingsSaveOutcome::End::AccountReset:
        // setChecked(false) emits no toggled on a box that is already unchecked. The enable calls
        // are made explicitly, so both frames end disabled either way.
        lblDGunOrg->clear();
        chkDGun->setChecked(false);
        EnableDGunControls();
        lblEvYilOrg->clear();
        chkEvYil->setChecked(false);
        EnableEvYilControls();
        show();
        if (WorkForms::isUnloaded(this)) return;
        // The form is refilled after the box, checked again for unloading, and then shows tab 1
        // with its greetings.
        FillSettingsForm();
        if (WorkForms::isUnloaded(this)) return;
        SSTab1->setCurrentIndex(1);
        return;
    case SettingsSaveOutcome::End::Completed:
        // frmMDIForm is used while it still points to a window; otherwise frmMDI::instance() is
        // used. If both are null, the title is left alone.
        if (frmMDI *mdi = frmMDIForm ? frmMDIForm.data() : frmMDI::instance())
            mdi->setWindowTitle(QString::fromUtf8(frmMDI::kDesignCaption) + MainCaptionTail());
        {
            // The automatic program runs again before the box: an operator who leaves the box
            // open does not hold the greetings and answers up.
            const std::optional<SettingsBox> failure = FinishSettingsSave(out.runPermissionBefore);
            show();
            if (failure) Prompt::show(failure->text, failure->icon, failure->title);
        }
        return;
    }
}

void frmAyarlar::cmdBaglantiSina_Click()
{
    // The test uses the four server boxes as they stand, whether or not they have been saved.
    const SettingsBox box = TestErpConnection(txtSunucuAdi->text(), txtVtAdi->text(), txtSrvKullanici->text(),
                                              txtSrvParola->text(), exchanges());
    Prompt::show(box.text, box.icon, box.title);
}

void frmAyarlar::Command4_Click()
{
    // The query's reply is turned into a box and shown whether the query succeeded or not.
    const SettingsBox box = CreditQueryBox(CreditQueryReply(exchanges()));
    Prompt::show(box.text, box.icon, box.title);
}
