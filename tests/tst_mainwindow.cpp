/*
 * Drives the main window through MainWindowFixture, which builds the frame (frmMDI) with its
 * navigation panel (frmAna) and a first browser window (frmBrw). The fixture also records prompts,
 * browser navigations, desktop shell requests and how often the program was ended. Tests act as
 * the operator does, by clicking or keying tree nodes, triggering menu actions and resizing the
 * frame, and then ask WorkForms which windows are loaded, shown, replaced or gone. A leaf opens
 * one docked window in the frame's work area and unloads the others. Without ERP settings the
 * message, interactive and report nodes refuse with a prompt. The last tests check what closing
 * the frame, Kapat and ReleaseWindows each close, end and delete.
 */
#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/PageAddresses.h"
#include "interactive/frmInteractiveGraf.h"
#include "interactive/frmInteractiveSMS.h"
#include "reports/frmRapor.h"
#include "settings/frmAyarlar.h"
#include "shell/BrowserView.h"
#include "shell/DockedWindow.h"
#include "shell/StartupWindows.h"
#include "shell/Twips.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmBekle.h"
#include "shell/frmBrw.h"
#include "shell/frmHakkinda.h"
#include "shell/frmMDI.h"
#include "shell/frmPop.h"
#include "tests/support/Controls.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The windows of other folders that the navigation opens by name; these tests open a plain
// docked window in their place.
const QStringList kByName = {"frmHizliMesaj", "frmBakiyeGonder", "frmYetkiliMesaj",
                             "frmChkMesaj",   "frmGrupMesaj",    "frmSablonlar"};

// Empty docked window that initTestCase registers under each kByName name, so the navigation has a
// window to open under that name.
class PlainWorkWindow : public DockedWindow {
    Q_OBJECT
public:
    explicit PlainWorkWindow(const QString &name) { setObjectName(name); }
};

// A work set member that records its close handler.
QStringList g_closed;
// Tool window whose close handler appends its object name to g_closed.
// closingMainWindowEndsEverything uses it to see that closing the frame ran an adopted window's
// own close step.
class ClosingWindow : public QWidget {
    Q_OBJECT
public:
    explicit ClosingWindow(const QString &name) : QWidget(nullptr, Qt::Tool) { setObjectName(name); }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        g_closed << objectName();
        e->accept();
    }
};

// One tree node as treeRows reads it: the parent's key (empty for a root), the node's own key, its
// caption and its image index.
struct Row {
    QString parent, key, caption;
    int image;
};

// Walks the tree in pre-order, each root followed by its children, so the list order matches the
// display order of a fully expanded tree.
QList<Row> treeRows(QTreeWidget *tree)
{
    QList<Row> rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem *i = *it;
        rows << Row{i->parent() ? i->parent()->data(0, frmAna::kKeyRole).toString() : QString(),
                    i->data(0, frmAna::kKeyRole).toString(), i->text(0), i->data(0, frmAna::kImageRole).toInt()};
    }
    return rows;
}

// Formats a row as parent/key "caption" image, for example MesajIslem/HizliMesaj "Hızlı mesaj
// gönder" 9, so a failed comparison shows which node differs.
QString rowText(const Row &r) { return QStringLiteral("%1/%2 \"%3\" %4").arg(r.parent, r.key, r.caption).arg(r.image); }

// Finds one of the frame's actions by object name; returns nullptr when none matches.
QAction *action(frmMDI *mdi, const char *name) { return mdi->findChild<QAction *>(QString::fromLatin1(name)); }

// Account of the given kind. Passing erp false makes the fixture start without ERP settings, which
// turns on the guard on ERP nodes.
MainWindowFixture::Account account(const QString &kind, bool erp = true)
{
    MainWindowFixture::Account a;
    a.kind = kind;
    a.erpConfigured = erp;
    return a;
}

// Returns the current index of the window's SSTab1 tab widget, or -1 when the window is null or
// has no such widget.
int currentTab(QWidget *w)
{
    auto *tabs = w ? w->findChild<QTabWidget *>(QStringLiteral("SSTab1")) : nullptr;
    return tabs ? tabs->currentIndex() : -1;
}

// Moves the tree's cursor to `item` with the arrow keys, as the operator does.
bool arrowTo(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The loop stops after at most 40 presses, so an item the cursor never reaches cannot hang the
    // test. The direction comes from comparing the on-screen tops of the target row and the
    // current row.
    for (int i = 0; i < 40 && tree->currentItem() != item; ++i) {
        const bool below = tree->visualItemRect(item).top() > tree->visualItemRect(tree->currentItem()).top();
        QTest::keyClick(tree, below ? Qt::Key_Down : Qt::Key_Up);
    }
    return tree->currentItem() == item;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test function and every data row, so g_closed holds only the closes of the
    // current one.
    void init() { g_closed.clear(); }

    void navigationTree_data();
    void navigationTree();
    void firstPageIsSignedInWebClient_data();
    void firstPageIsSignedInWebClient();
    void leafOpensItsWindowAlone_data();
    void leafOpensItsWindowAlone();
    void openingTheSameWindowReloadsIt();
    void keysOpenALeafAsAClickDoes_data();
    void keysOpenALeafAsAClickDoes();
    void keysOnRootsAndGuardedNodes();
    void highlightFollowsTheOpenWindow();
    void rootsToggle();
    void erpGuard_data();
    void erpGuard();
    void browserPagesUnencoded_data();
    void browserPagesUnencoded();
    void layout();
    void nodesThatDoNotFitShowTheirCaption();
    void menus_data();
    void menus();
    void helpTopics_data();
    void helpTopics();
    void helpFileShipsBesideTheProgram();
    void kapatEndsWithoutCloseStep();
    void closingMainWindowEndsEverything();
    void closingWithNoConnectionOpened();
    void aboutBox_data();
    void aboutBox();
    void shellTabs_data();
    void shellTabs();
    void interactiveWindowUnloadsPlaceholderMenu();
    void releaseWindowsAtTheEnd_data();
    void releaseWindowsAtTheEnd();
    void reportWindowLoadClearsCancelFlag_data();
    void reportWindowLoadClearsCancelFlag();
};

void TestMainWindow::initTestCase()
{
    // Each factory captures its name, so the navigation builds a PlainWorkWindow under that name.
    for (const QString &name : kByName) WorkForms::registerFactory(name, [name] { return new PlainWorkWindow(name); });
}

void TestMainWindow::cleanupTestCase()
{
    // Registers nullptr for the same names after the last test.
    for (const QString &name : kByName) WorkForms::registerFactory(name, nullptr);
}

void TestMainWindow::navigationTree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("hosted gateway") << "Brenvik";
    QTest::newRow("on-site server") << "Ambrel";
}

void TestMainWindow::navigationTree()
{
    QFETCH(QString, kind);
    MainWindowFixture fx(account(kind));
    // The expected tree in display order, with its image indexes; both kinds share these 20 nodes.
    QList<Row> expected = {
        {"", "MesajIslem", "Mesaj İşlemleri", 1},
        {"MesajIslem", "HizliMesaj", "Hızlı mesaj gönder", 9},
        {"MesajIslem", "BakiyeGonder", "Bakiye hatırlat", 9},
        {"MesajIslem", "YetkiliMesaj", "Yetkililere mesaj gönder", 9},
        {"MesajIslem", "ChkMesaj", "Müşterilere mesaj gönder", 9},
        {"MesajIslem", "GrupMesaj", "Gruplara mesaj gönder", 9},
        {"MesajIslem", "Sablonlar", "Şablonlar", 9},
        {"", "InteraktifIslem", "İnteraktif SMS İşlemleri", 3},
        {"InteraktifIslem", "GelenMesaj", "Gelen mesajlar", 12},
        {"InteraktifIslem", "GeriDonus", "Geri dönüş ayarları", 9},
        {"", "Ayarlar", "Ayarlar", 7},
        {"Ayarlar", "HesapAyar", "Hesap ayarları", 4},
        {"Ayarlar", "Kovaset", "Otomatik mesajlar", 11},
        {"Ayarlar", "Interaktif", "İnteraktif SMS", 3},
        {"", "Raporlar", "Raporlar", 6},
        {"Raporlar", "RapMesaj", "Gönderim bazında rapor", 9},
        {"Raporlar", "RapTarih", "Tarih bazında rapor", 8},
        {"Raporlar", "RapNumara", "Numara bazında rapor", 1},
        {"", "Servisler", "Servisler", 10},
        {"Servisler", "OnLineServisler", "On-Line Servisler", 10},
    };
    // Only the hosted kind gets the credit top-up leaf, placed last under Servisler.
    if (kind == QLatin1String("Brenvik")) expected << Row{"Servisler", "KontorYukle", "Kontör Yükleme", 13};
    QStringList want, got;
    for (const Row &r : expected) want << rowText(r);
    QTreeWidget *tree = Control<QTreeWidget>(fx.ana(), "TreeView1");
    for (const Row &r : treeRows(tree)) got << rowText(r);
    QCOMPARE(got, want);

    QTreeWidgetItem *services = fx.ana()->node("Servisler");
    QCOMPARE(services->child(services->childCount() - 1)->data(0, frmAna::kKeyRole).toString(),
             kind == QLatin1String("Brenvik") ? QStringLiteral("KontorYukle") : QStringLiteral("OnLineServisler"));
    // At start only Servisler is expanded.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QCOMPARE(tree->topLevelItem(i)->isExpanded(), tree->topLevelItem(i) == services);
    // The cursor starts on the leaf of the browser window opened at start, and that leaf shows an
    // icon.
    QCOMPARE(tree->currentItem(), fx.ana()->node("OnLineServisler"));
    QVERIFY(!tree->currentItem()->icon(0).isNull());
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::firstPageIsSignedInWebClient_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("hosted gateway") << "Brenvik";
    QTest::newRow("on-site server") << "Ambrel";
}

void TestMainWindow::firstPageIsSignedInWebClient()
{
    QFETCH(QString, kind);
    MainWindowFixture fx(account(kind));
    // Built with the client code and the user name for either kind.
    const QString first = WebClientAddress("B001", "demo");
    // One navigation at start: the browser window loads the signed-in web client once, and
    // gBrowserUrl records the same address.
    QCOMPARE(fx.browser.navigations, QStringList({first}));
    QCOMPARE(gBrowserUrl, first);
    // frmBrw is the only loaded work window, and its owner is the frame.
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
    frmBrw *brw = WorkForms::find<frmBrw>();
    QVERIFY(brw->isVisible());
    QCOMPARE(brw->frmMDIForm.data(), fx.mdi());

    // "On-Line Servisler" afterwards opens the page of the kind.
    fx.clickNode("OnLineServisler");
    // The leaf's address depends on the kind. A kind text that does not parse gives
    // GatewayKind::None.
    QCOMPARE(fx.browser.navigations.last(),
             WebClientAddressFor(ParseGatewayKind(kind).value_or(GatewayKind::None), "B001", "demo"));
    QCOMPARE(gBrowserUrl, fx.browser.navigations.last());
}

void TestMainWindow::leafOpensItsWindowAlone_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    QTest::newRow("HizliMesaj") << "HizliMesaj"
                                << "frmHizliMesaj" << -1;
    QTest::newRow("BakiyeGonder") << "BakiyeGonder"
                                  << "frmBakiyeGonder" << -1;
    QTest::newRow("YetkiliMesaj") << "YetkiliMesaj"
                                  << "frmYetkiliMesaj" << -1;
    QTest::newRow("ChkMesaj") << "ChkMesaj"
                              << "frmChkMesaj" << -1;
    QTest::newRow("GrupMesaj") << "GrupMesaj"
                               << "frmGrupMesaj" << -1;
    QTest::newRow("Sablonlar") << "Sablonlar"
                               << "frmSablonlar" << -1;
    QTest::newRow("GelenMesaj") << "GelenMesaj"
                                << "frmInteractiveSMS" << 0;
    QTest::newRow("GeriDonus") << "GeriDonus"
                               << "frmInteractiveSMS" << 1;
    QTest::newRow("HesapAyar") << "HesapAyar"
                               << "frmAyarlar" << 0;
    QTest::newRow("Kovaset") << "Kovaset"
                             << "frmAyarlar" << 1;
    QTest::newRow("Interaktif") << "Interaktif"
                                << "frmAyarlar" << 2;
    QTest::newRow("RapMesaj") << "RapMesaj"
                              << "frmRapor" << 0;
    QTest::newRow("RapTarih") << "RapTarih"
                              << "frmRapor" << 1;
    QTest::newRow("RapNumara") << "RapNumara"
                               << "frmRapor" << 2;
    QTest::newRow("OnLineServisler") << "OnLineServisler"
                                     << "frmBrw" << -1;
    QTest::newRow("KontorYukle") << "KontorYukle"
                                 << "frmBrw" << -1;
}

void TestMainWindow::leafOpensItsWindowAlone()
{
    QFETCH(QString, key);
    QFETCH(QString, window);
    QFETCH(int, tab);
    MainWindowFixture fx;
    // The interactive window reads the field names of its rule kinds from the ERP database.
    QTemporaryDir erpDir;
    // Only the interactive window needs ERP data: a copy of the sample ERP files is configured as
    // the ERP database and a company code is set. The copy object is static, so it is built once
    // for every row.
    if (window == QLatin1String("frmInteractiveSMS")) {
        static const ErpSampleCopies sample;
        sample.copyInto(erpDir.path());
        ErpStandIn(erpDir.path()).configure();
        gCompanyCode = QStringLiteral("01");
    }
    // Expands every root so that leaves under collapsed roots can be clicked.
    Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
    // Something else open first, with a second, hidden window behind it.
    fx.clickNode(key == QLatin1String("RapNumara") ? "HesapAyar" : "RapNumara");
    // get loads frmInteractiveGraf when it is not loaded. Hidden, it is a second loaded window
    // that the click below must also unload.
    WorkForms::get<frmInteractiveGraf>()->hide();
    // The start browser window is already gone, because the first click replaced it.
    QCOMPARE(WorkForms::loadedWorkForms().size(), 2);

    fx.clickNode(key);
    // The field placeholder menu that a window fills as it loads is no window of its own.
    QStringList loaded = WorkForms::loadedWorkForms();
    loaded.removeAll(QStringLiteral("frmPop"));
    // Clicking a leaf unloads every other window, hidden ones included, and loads only its own;
    // the frmPop menu is set aside first.
    QCOMPARE(loaded, QStringList({window}));
    auto *w = qobject_cast<DockedWindow *>(WorkForms::find(window));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->frmMDIForm.data(), fx.mdi());
    // Docked windows are placed in the frame's work area, not in the frame itself.
    QCOMPARE(w->parentWidget(), fx.mdi()->workArea());
    // A leaf of a shared window also picks its tab; Kovaset, for example, opens frmAyarlar on tab
    // 1.
    if (tab >= 0) QCOMPARE(currentTab(w), tab);
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::openingTheSameWindowReloadsIt()
{
    MainWindowFixture fx;
    QPointer<frmBrw> first = WorkForms::find<frmBrw>();
    fx.clickNode("OnLineServisler");
    fx.clickNode("OnLineServisler");
    // Each click creates a new browser window: one at start plus one per click gives 3.
    QCOMPARE(fx.browser.created, 3);
    // The replaced window is deleted later. flushDeletes runs those deletions, so first can be
    // seen to be gone.
    MainWindowFixture::flushDeletes();
    QVERIFY(first.isNull());
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));

    Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
    fx.clickNode("RapTarih");
    QPointer<QWidget> report = WorkForms::find("frmRapor");
    QCOMPARE(currentTab(report), 1);
    fx.clickNode("RapTarih");
    // Clicking the same leaf again loads its window as a new object, and the new one keeps the
    // leaf's tab.
    QVERIFY(WorkForms::find("frmRapor") != report.data());
    QCOMPARE(currentTab(WorkForms::find("frmRapor")), 1);
}

void TestMainWindow::keysOpenALeafAsAClickDoes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    // Keys and modifiers are stored as ints and cast back. The keypad Enter row adds
    // KeypadModifier, as a real keypad press does.
    QTest::newRow("Return") << "HizliMesaj" << int(Qt::Key_Return) << int(Qt::NoModifier) << "frmHizliMesaj" << -1;
    QTest::newRow("keypad Enter") << "RapTarih" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "frmRapor" << 1;
    QTest::newRow("Space") << "Kovaset" << int(Qt::Key_Space) << int(Qt::NoModifier) << "frmAyarlar" << 1;
    // KontorYukle is the last leaf and exists only for the hosted kind, which is the fixture's
    // default.
    QTest::newRow("last leaf") << "KontorYukle" << int(Qt::Key_Return) << int(Qt::NoModifier) << "frmBrw" << -1;
}

// The arrows move the cursor through the tree without opening or closing anything, the
// highlight stays on the open window's leaf; Enter or Space on a leaf opens its window.
void TestMainWindow::keysOpenALeafAsAClickDoes()
{
    QFETCH(QString, key);
    QFETCH(int, pressed);
    QFETCH(int, modifiers);
    QFETCH(QString, window);
    QFETCH(int, tab);
    MainWindowFixture fx;
    QTreeWidget *tree = Control<QTreeWidget>(fx.ana(), "TreeView1");
    tree->expandAll();
    QPointer<frmBrw> first = WorkForms::find<frmBrw>();

    // Arrowing through the tree opens nothing: the start browser window is still the same object,
    // no navigation is added and the open leaf is still OnLineServisler.
    QVERIFY(arrowTo(tree, fx.ana()->node(key)));
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
    QCOMPARE(WorkForms::find<frmBrw>(), first.data());
    QCOMPARE(fx.browser.navigations.size(), 1);
    QCOMPARE(fx.ana()->OpenLeaf(), QStringLiteral("OnLineServisler"));

    QTest::keyClick(tree, Qt::Key(pressed), Qt::KeyboardModifiers(modifiers));
    QStringList loaded = WorkForms::loadedWorkForms();
    loaded.removeAll(QStringLiteral("frmPop"));
    QCOMPARE(loaded, QStringList({window}));
    QVERIFY(WorkForms::find(window)->isVisible());
    if (tab >= 0) QCOMPARE(currentTab(WorkForms::find(window)), tab);
    // After the key press, the open leaf and the tree cursor both point at the pressed leaf.
    QCOMPARE(fx.ana()->OpenLeaf(), key);
    QCOMPARE(tree->currentItem(), fx.ana()->node(key));
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::keysOnRootsAndGuardedNodes()
{
    // Hosted account without ERP settings, so Raporlar is guarded.
    MainWindowFixture fx(account("Brenvik", false));
    QTreeWidget *tree = Control<QTreeWidget>(fx.ana(), "TreeView1");
    // A root toggles, as a click does.
    QTreeWidgetItem *servisler = fx.ana()->node("Servisler");
    QVERIFY(arrowTo(tree, servisler));
    // Servisler is expanded at start, so Space collapses it and Return expands it again.
    QVERIFY(servisler->isExpanded());
    QTest::keyClick(tree, Qt::Key_Space);
    QVERIFY(!servisler->isExpanded());
    QTest::keyClick(tree, Qt::Key_Return);
    QVERIFY(servisler->isExpanded());
    // The arrows expand nothing; without the ERP server a guarded node says so and stays shut.
    QTreeWidgetItem *reports = fx.ana()->node("Raporlar");
    QVERIFY(arrowTo(tree, reports));
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(!reports->isExpanded());
    QTest::keyClick(tree, Qt::Key_Return);
    // Return on a guarded root shows the guard message once and leaves the root closed; the
    // windows and the open leaf stay as they were.
    QCOMPARE(fx.prompts.texts(), QStringList{frmAna::ErpGuardMessage()});
    QVERIFY(!reports->isExpanded());
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
    QCOMPARE(fx.ana()->OpenLeaf(), QStringLiteral("OnLineServisler"));
}

// The highlight stays on the leaf of the window that is open, whoever opened it, and goes with
// a window that closes without a successor.
void TestMainWindow::highlightFollowsTheOpenWindow()
{
    MainWindowFixture fx;
    frmAna *ana = fx.ana();
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("OnLineServisler"));
    Control<QTreeWidget>(ana, "TreeView1")->expandAll();
    // Opening a window by a click moves the open leaf to that window's leaf.
    fx.clickNode("HizliMesaj");
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("HizliMesaj"));

    // A work window opens the reports (as the send screen does after a send), also under a
    // collapsed root.
    fx.clickNode("Raporlar");
    // Clicking the expanded root collapses it. RaporlarGoster(0) then opens the reports on tab 0,
    // so the open leaf becomes RapMesaj and its root expands again.
    QVERIFY(!ana->node("Raporlar")->isExpanded());
    RaporlarGoster(0);
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("RapMesaj"));
    QVERIFY(ana->node("Raporlar")->isExpanded());
    // The tree cursor follows once the pending events have run.
    QCoreApplication::processEvents();
    QCOMPARE(Control<QTreeWidget>(ana, "TreeView1")->currentItem(), ana->node("RapMesaj"));
    // The tab the operator turns to has its own leaf.
    Control<QTabWidget>(WorkForms::find("frmRapor"), "SSTab1")->setCurrentIndex(2);
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("RapNumara"));

    // OnLineServislerGoster and KontorYukleGoster each set their own leaf, even though both show
    // the same browser window.
    OnLineServislerGoster();
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("OnLineServisler"));
    KontorYukleGoster();
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("KontorYukle"));
    // The operator's guide has no leaf.
    ana->ShowOwnPage(QStringLiteral("file:///tmp/brenvik.html"));
    QCOMPARE(ana->OpenLeaf(), QString());

    fx.clickNode("GrupMesaj");
    QCOMPARE(ana->OpenLeaf(), QStringLiteral("GrupMesaj"));
    // Unloading a window that has no successor clears the open leaf once its deferred deletion has
    // run.
    WorkForms::unload(QStringLiteral("frmGrupMesaj"));
    MainWindowFixture::flushDeletes();
    QCOMPARE(ana->OpenLeaf(), QString());
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::rootsToggle()
{
    MainWindowFixture fx;
    // Each root toggles on one click and back on the next. Roots open no window, and the browser
    // navigates no more than it did at start.
    for (const char *key : {"MesajIslem", "InteraktifIslem", "Ayarlar", "Raporlar", "Servisler"}) {
        QTreeWidgetItem *root = fx.ana()->node(key);
        const bool before = root->isExpanded();
        fx.clickNode(key);
        QCOMPARE(root->isExpanded(), !before);
        fx.clickNode(key);
        QCOMPARE(root->isExpanded(), before);
    }
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
    QCOMPARE(fx.browser.navigations.size(), 1);
}

void TestMainWindow::erpGuard_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("blocked");
    // The guarded nodes are the message, interactive and report roots and all of their leaves. The
    // settings and services nodes below stay usable without ERP settings, which makes 21 nodes in
    // all.
    for (const char *k :
         {"MesajIslem", "HizliMesaj", "BakiyeGonder", "YetkiliMesaj", "ChkMesaj", "GrupMesaj", "Sablonlar",
          "InteraktifIslem", "GelenMesaj", "GeriDonus", "Raporlar", "RapMesaj", "RapTarih", "RapNumara"})
        QTest::newRow(k) << k << true;
    for (const char *k :
         {"Ayarlar", "HesapAyar", "Kovaset", "Interaktif", "Servisler", "OnLineServisler", "KontorYukle"})
        QTest::newRow(k) << k << false;
}

void TestMainWindow::erpGuard()
{
    QFETCH(QString, key);
    QFETCH(bool, blocked);
    MainWindowFixture fx(account("Brenvik", false));
    Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
    QTreeWidgetItem *item = fx.ana()->node(key);
    // Recorded after expandAll, so every root starts out expanded.
    const bool expandedBefore = item->isExpanded();
    QPointer<frmBrw> brw = WorkForms::find<frmBrw>();

    fx.clickNode(key);
    if (blocked) {
        QCOMPARE(fx.prompts.count(), 1);
        QCOMPARE(fx.prompts.last().text, frmAna::ErpGuardMessage());
        // The guard text is checked against ErpGuardMessage and also as a literal. It is the same
        // text LoadSettings shows when the ERP parameters were never saved.
        QCOMPARE(fx.prompts.last().text,
                 QStringLiteral("Programı kullanmaya başlamadan önce Orvek® veritabanına ait sunucu bilgilerini "
                                "Ayarlar -> Hesap ayarları menüsündeki Sunucu bilgileri bölümüne giriniz."));
        QCOMPARE(fx.prompts.last().icon, PromptIcon::Critical);
        QCOMPARE(fx.prompts.last().title, QStringLiteral("Uyarı"));
        // A blocked node changes nothing: it does not toggle, no window opens, the start browser
        // window is kept and no navigation is added.
        QCOMPARE(item->isExpanded(), expandedBefore);
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
        QCOMPARE(WorkForms::find<frmBrw>(), brw.data());
        QCOMPARE(fx.browser.navigations.size(), 1);
    } else {
        QCOMPARE(fx.prompts.count(), 0);
        // Allowed roots toggle, and allowed leaves leave exactly one loaded window.
        if (item->childCount() > 0)
            QCOMPARE(item->isExpanded(), !expandedBefore);
        else
            QCOMPARE(WorkForms::loadedWorkForms().size(), 1);
        // The settings leaves leave frmAyarlar loaded. The two browser leaves are checked by the
        // window count alone.
        if (item->childCount() == 0 && key != QLatin1String("OnLineServisler") && key != QLatin1String("KontorYukle"))
            QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmAyarlar"}));
    }
}

void TestMainWindow::browserPagesUnencoded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("hosted gateway") << "Brenvik";
    QTest::newRow("on-site server") << "Ambrel";
}

void TestMainWindow::browserPagesUnencoded()
{
    QFETCH(QString, kind);
    MainWindowFixture::Account a = account(kind);
    // Blanks, &, ? and spaces in the credentials check that each address is built from the raw
    // text without percent-encoding.
    a.user = "ali veli&co";
    a.password = "p?w&x y";
    a.ckey = "K 1&2";
    MainWindowFixture fx(a);
    QCOMPARE(fx.browser.navigations.first(), WebClientAddress("K 1&2", "ali veli&co"));
    // The start page ends in company and Username query items that hold the raw values.
    QVERIFY(fx.browser.navigations.first().endsWith("?company=K 1&2&Username=ali veli&co"));

    fx.clickNode("OnLineServisler");
    QCOMPARE(fx.browser.navigations.last(),
             WebClientAddressFor(ParseGatewayKind(kind).value_or(GatewayKind::None), "K 1&2", "ali veli&co"));

    // The credit page, as the settings and quick message windows' buttons open it for either kind.
    KontorYukleGoster();
    const QString credit = fx.browser.navigations.last();
    QCOMPARE(credit, CreditTopUpAddress("K 1&2", "ali veli&co", "p?w&x y"));
    // The credit page also carries the password, still unencoded.
    QVERIFY(credit.endsWith("?Company=K 1&2&Username=ali veli&co&Password=p?w&x y"));
    QCOMPARE(gBrowserUrl, credit);
    // lastAddressOf gives the address the view itself received, and it must match the recorded
    // navigation.
    QCOMPARE(BrowserRecorder::lastAddressOf(Control<BrowserView>(WorkForms::find<frmBrw>(), "WebBrowser1")), credit);
    // Three navigations in one browser window: the start page, the OnLineServisler click and the
    // credit page.
    QCOMPARE(fx.browser.navigations.size(), 3);
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
}

// At the design width every caption fits, so no node has a tooltip; in a narrower tree the
// long captions get theirs and the short ones none.
void TestMainWindow::nodesThatDoNotFitShowTheirCaption()
{
    MainWindowFixture fx;
    QTreeWidget *tree = Control<QTreeWidget>(fx.ana(), "TreeView1");
    tree->expandAll();
    // Tooltips depend on the laid-out widths, so pending events run before the tooltips are read.
    QCoreApplication::processEvents();
    QStringList tips;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (!(*it)->toolTip(0).isEmpty()) tips << (*it)->text(0);
    QCOMPARE(tips, QStringList());

    // SetWidthTw takes a width in twips. At 1800 the long captions no longer fit, and QTRY_COMPARE
    // waits for the resize to reach the items.
    SetWidthTw(tree, 1800);
    QTRY_COMPARE(fx.ana()->node("ChkMesaj")->toolTip(0), QStringLiteral("Müşterilere mesaj gönder"));
    QCOMPARE(fx.ana()->node("KontorYukle")->toolTip(0), QStringLiteral("Kontör Yükleme"));
    // Ayarlar still fits at 1800, so it gets no tooltip.
    QCOMPARE(fx.ana()->node("Ayarlar")->toolTip(0), QString());

    // Wide again: the tips go.
    SetWidthTw(tree, 2775);
    QTRY_COMPARE(fx.ana()->node("ChkMesaj")->toolTip(0), QString());
}

void TestMainWindow::layout()
{
    MainWindowFixture fx;
    frmMDI *mdi = fx.mdi();
    mdi->resize(1200, 760);
    // Waits until the work area fills the frame below the menu bar.
    QTRY_COMPARE(mdi->workArea()->size().height(), mdi->height() - mdi->menuBar()->height());
    const int cw = mdi->ScaleWidth(), ch = mdi->ScaleHeight();
    // ScaleWidth reports the work area's width in twips, and the layout formulas below use these
    // twip sizes.
    QCOMPARE(cw, toTwips(mdi->workArea()->width()));

    frmAna *ana = fx.ana();
    // The panel sits at the left edge, 2800 twips wide and 5 twips shorter than the work area. The
    // tree starts 1155 twips down and is 1200 twips shorter than the panel.
    QCOMPARE(ana->geometry(), QRect(0, 0, tw(2800), tw(ch - 5)));
    QCOMPARE(Control<QTreeWidget>(ana, "TreeView1")->height(), tw(toTwips(ana->height()) - 1200));
    QCOMPARE(Control<QTreeWidget>(ana, "TreeView1")->pos(), QPoint(0, tw(1155)));

    frmBrw *brw = WorkForms::find<frmBrw>();
    // The browser window starts where the panel ends, 50 twips narrower than the rest of the work
    // area and 60 twips shorter. With a work area 12000 twips wide it would be 12000 - 2850 = 9150
    // twips wide.
    QCOMPARE(brw->geometry(), QRect(tw(2800), 0, tw(cw - 2850), tw(ch - 60)));
    // The browser keeps its width, centred, at full height less 10 twips.
    QCOMPARE(Control<BrowserView>(brw, "WebBrowser1")->width(), tw(frmBrw::kBrowserWidth));
    QCOMPARE(Control<BrowserView>(brw, "WebBrowser1")->x(), tw((toTwips(brw->width()) - frmBrw::kBrowserWidth) / 2));
    QCOMPARE(Control<BrowserView>(brw, "WebBrowser1")->y(), 0);
    QCOMPARE(Control<BrowserView>(brw, "WebBrowser1")->height(), tw(toTwips(brw->height()) - 10));

    // Smaller than the work windows need: the work area keeps its smallest size and scrolls.
    const QSize smallest(tw(frmMDI::kMinimumClientWidth), tw(frmMDI::kMinimumClientHeight));
    mdi->resize(900, 600);
    // The work area holds kMinimumClientWidth by kMinimumClientHeight twips, and the scroller
    // shows both scroll bars.
    QTRY_COMPARE(mdi->workArea()->size(), smallest);
    auto *scroller = Control<QScrollArea>(mdi, "WorkAreaScroller");
    QTRY_VERIFY(scroller->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
    // The windows are still laid out from the work area's full size, not from the part the
    // scroller shows.
    QCOMPARE(brw->geometry(), QRect(tw(2800), 0, tw(mdi->ScaleWidth() - 2850), tw(mdi->ScaleHeight() - 60)));
    QCOMPARE(ana->height(), tw(mdi->ScaleHeight() - 5));

    // Shrunk below the panel (the smallest size lifted): the panel keeps 2800 twips, the
    // browser window keeps the size it could not take.
    mdi->workArea()->setMinimumSize(0, 0);
    const QSize before = brw->size();
    mdi->resize(120, 300);
    QTRY_VERIFY(mdi->ScaleWidth() < 2850);
    QCOMPARE(ana->width(), tw(2800));
    QCOMPARE(brw->width(), before.width());
    QCOMPARE(brw->height(), tw(mdi->ScaleHeight() - 60));
}

void TestMainWindow::menus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("hosted gateway") << "Brenvik";
    QTest::newRow("on-site server") << "Ambrel";
}

void TestMainWindow::menus()
{
    QFETCH(QString, kind);
    MainWindowFixture fx(account(kind));
    frmMDI *mdi = fx.mdi();
    QCOMPARE(mdi->windowTitle(), QStringLiteral("Orvek® Talvane"));
    const QList<QAction *> top = mdi->menuBar()->actions();
    // There are only two top menus. The help menu holds the about box, the help topics and the
    // product site, whose caption is the site's host.
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("&Program"));
    QCOMPARE(top[1]->text(), QStringLiteral("&Yardım"));
    QStringList help;
    for (QAction *a : top[1]->menu()->actions()) help << a->objectName() + "=" + a->text();
    QCOMPARE(help, QStringList(
                       {"miHakkinda=Orvek® Talvane Hakkında", "miF1=Yardım Ko&nuları", "miWEB=" + ProductSiteHost()}));
    QCOMPARE(action(mdi, "miKapat")->text(), QStringLiteral("&Kapat"));

    // The site address is built from the kind and the fixture's account, which has user demo,
    // password parola and client code B001.
    action(mdi, "miWEB")->trigger();
    QCOMPARE(fx.shell.openedUrls, QStringList({ProductSiteAddress(ParseGatewayKind(kind).value_or(GatewayKind::None),
                                                                  "demo", "parola", "B001")}));
    // A shell that fails at the product site says nothing.
    fx.shell.result = false;
    action(mdi, "miWEB")->trigger();
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::helpTopics_data()
{
    QTest::addColumn<QString>("folderName"); // the program folder inside the fixture's
    QTest::addColumn<bool>("filePresent");
    QTest::addColumn<QString>("opener");       // "opens", "refuses", "gives up later"
    QTest::addColumn<QString>("shownAddress"); // %F = the fixture's folder; "" = not shown
    QTest::newRow("desktop program opens it") << "" << true << "opens"
                                              << "";
    // refuses: the shell answers false at once, so the browser window shows the file's address.
    QTest::newRow("no opener") << "" << true << "refuses"
                               << "file://%F/brenvik.html";
    // gives up later: the shell first accepts, then declines, and the guide is shown only after
    // decline().
    QTest::newRow("opener finds no program for HTML") << "" << true << "gives up later"
                                                      << "file://%F/brenvik.html";
    // The blank, the # and the non-ASCII letter of the folder name are percent-encoded in the file
    // address.
    QTest::newRow("folder name with blank, # and Turkish letters") << "Yardım #1" << true << "refuses"
                                                                   << "file://%F/Yard%C4%B1m%20%231/brenvik.html";
    // No file: the shell is never asked, and a critical box names the path that was looked for.
    QTest::newRow("file missing") << "" << false << "refuses"
                                  << "";
}

// "Yardım Konuları" never does nothing: the desktop's program shows the guide, or else the
// browser window does; a missing guide is said in a box.
void TestMainWindow::helpTopics()
{
    QFETCH(QString, folderName);
    QFETCH(bool, filePresent);
    QFETCH(QString, opener);
    QFETCH(QString, shownAddress);
    MainWindowFixture fx;
    QString folder = fx.folder.folder();
    if (!folderName.isEmpty()) {
        folder = QDir(folder).filePath(folderName);
        QVERIFY(QDir().mkpath(folder));
        // Points the program at the subfolder, so the guide is looked for there.
        SetProgramFolder(folder);
    }
    const QString path = QDir(folder).filePath(QStringLiteral("brenvik.html"));
    if (filePresent) {
        QFile page(path);
        // An empty file is enough, because only its presence is checked.
        QVERIFY(page.open(QIODevice::WriteOnly));
    }
    Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
    fx.clickNode("HizliMesaj"); // the work window the operator was in
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmHizliMesaj"}));
    const int navigations = fx.browser.navigations.size();
    // The shell's answer is set before the action, and it is false only in the refuses row.
    fx.shell.result = opener != QLatin1String("refuses");

    action(fx.mdi(), "miF1")->trigger();
    if (opener == QLatin1String("gives up later")) {
        // Nothing is shown before the opener gives up, the guide once it does.
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmHizliMesaj"}));
        // decline() makes the pending open fail after the request was accepted.
        fx.shell.decline();
    }

    // The shell is asked to open the file path only when the file exists.
    QCOMPARE(fx.shell.openedFiles, filePresent ? QStringList({path}) : QStringList());
    if (shownAddress.isEmpty()) {
        QCOMPARE(fx.browser.navigations.size(), navigations);
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmHizliMesaj"}));
    } else {
        shownAddress.replace(QStringLiteral("%F"), fx.folder.folder());
        QCOMPARE(fx.browser.navigations.mid(navigations), QStringList({shownAddress}));
        // Showing the guide replaces the work window with the browser window, which receives
        // exactly one new address.
        QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
        auto *brw = WorkForms::find<frmBrw>();
        QCOMPARE(BrowserRecorder::lastAddressOf(Control<BrowserView>(brw, "WebBrowser1")), shownAddress);
        QVERIFY(brw->isVisible());
    }
    if (filePresent) {
        QCOMPARE(fx.prompts.count(), 0);
    } else {
        QCOMPARE(fx.prompts.count(), 1);
        QCOMPARE(fx.prompts.last().text, "Yardım dosyası bulunamadı.\r\nAranan dosya: " + path);
        QCOMPARE(fx.prompts.last().icon, PromptIcon::Critical);
        QCOMPARE(fx.prompts.last().title, QStringLiteral("Uyarı"));
    }

    // An opener that gives up once the main window has gone shows nothing.
    if (opener == QLatin1String("opens") && filePresent) {
        fx.shell.result = true;
        action(fx.mdi(), "miF1")->trigger();
        // Deleting the frame before decline() checks that a late failure no longer reaches any
        // browser window.
        delete fx.mdi();
        fx.shell.decline();
        QCOMPARE(fx.browser.navigations.size(), navigations);
    }
}

// The build puts the operator's guide beside the executables and the shipped database, where
// "Yardım Konuları" looks for it.
void TestMainWindow::helpFileShipsBesideTheProgram()
{
    // ORVEK_SHIPPED_DB is the path of the shipped database, defined at build time; the guide must
    // sit in the same folder.
    QFile help(QFileInfo(QStringLiteral(ORVEK_SHIPPED_DB)).dir().filePath(QString::fromLatin1(kHelpFileName)));
    QVERIFY2(help.open(QIODevice::ReadOnly), qPrintable(help.fileName()));
    const QString page = QString::fromUtf8(help.readAll());
    QVERIFY(page.contains(QStringLiteral("<html lang=\"tr\">")));
    // Each topic must appear in the guide. The page is read as UTF-8, so the Turkish letters
    // match.
    for (const char *topic : {"Oturum açma",
                              "Şirket seçimi",
                              "süzme",
                              "Alan ekle",
                              "Gönderim",
                              "şablonları",
                              "Hızlı mesaj",
                              "Bir SMS gönderimine ait rapor",
                              "İki tarih arasındaki SMS raporları",
                              "Bir GSM numarasına ait SMS raporları",
                              "Durum süzgeci",
                              "Excel'e gönder",
                              "Kaydet",
                              "Otomatik mesajlar",
                              "Tüm Mesajlara Tek Cevap Gönder",
                              "Anahtar kelime",
                              "İnteraktif SMS - Sorgula ve Grafik",
                              "kovaset.log",
                              "Kovaset /Uninstall",
                              "brenvik-kovaset.desktop"})
        QVERIFY2(page.contains(QString::fromUtf8(topic)), topic);
}

void TestMainWindow::kapatEndsWithoutCloseStep()
{
    MainWindowFixture fx;
    OpenLocalDb();
    action(fx.mdi(), "miKapat")->trigger();
    // Kapat ends the program once through the fixture's recorder.
    QCOMPARE(fx.life.endCount, 1);
    // No close step ran: the connection is as it was, the work windows too.
    QVERIFY(LocalDb().isOpen());
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
}

void TestMainWindow::closingMainWindowEndsEverything()
{
    MainWindowFixture fx;
    ErpStandIn erp(fx.folder.folder() + "/erp");
    erp.fillSample();
    // Both the local and the ERP connection are open, so the close can be seen to close both of
    // them.
    erp.configure();
    OpenLocalDb();
    OpenErpDb();
    QVERIFY(LocalDb().isOpen() && ErpDb().isOpen());

    action(fx.mdi(), "miHakkinda")->trigger();
    QPointer<frmHakkinda> about = WorkForms::find<frmHakkinda>();
    QVERIFY(about && about->isVisible());
    QPointer<frmBekle> progress = frmBekle::instance();
    progress->show();
    QVERIFY(progress->isVisible());
    QPointer<frmPop> menu = frmPop::instance();
    auto *picker = new ClosingWindow("frmSablon");
    picker->show();
    WorkForms::adopt(picker, "frmSablon");
    // frmHakkinda is loaded yet missing from this list, so the about box is tracked apart from
    // these windows.
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBekle", "frmBrw", "frmPop", "frmSablon"}));

    // Closing the frame closes both connections, ends the program once, runs the adopted window's
    // close handler and unloads every window.
    fx.mdi()->close();
    QVERIFY(!LocalDb().isOpen());
    QVERIFY(!ErpDb().isOpen());
    QCOMPARE(fx.life.endCount, 1);
    QCOMPARE(g_closed, QStringList({"frmSablon"}));
    QVERIFY(WorkForms::loadedWorkForms().isEmpty());
    QVERIFY(!frmBekle::isLoaded());
    QVERIFY(!frmPop::isLoaded());
    QVERIFY(!WorkForms::isLoaded<frmHakkinda>());
    // Unloaded windows are deleted later; after flushDeletes every pointer is null.
    MainWindowFixture::flushDeletes();
    QVERIFY(about.isNull());
    QVERIFY(progress.isNull());
    QVERIFY(menu.isNull());
}

void TestMainWindow::closingWithNoConnectionOpened()
{
    MainWindowFixture fx;
    // Either no local connection exists or it is closed, so the close finds nothing to close and
    // must still end the program without a prompt.
    QVERIFY(!QSqlDatabase::contains(kLocalConnection) || !LocalDb().isOpen());
    fx.mdi()->close();
    QCOMPARE(fx.life.endCount, 1);
    QCOMPARE(fx.prompts.count(), 0);
}

void TestMainWindow::aboutBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("ckey");
    QTest::addColumn<bool>("clientCodeShown");
    QTest::newRow("hosted gateway") << "Brenvik"
                                    << "B001" << true;
    // The hosted kind shows the client code labels even when the code is empty; the on-site kind
    // hides them.
    QTest::newRow("hosted gateway, empty client code") << "Brenvik"
                                                       << "" << true;
    QTest::newRow("on-site server") << "Ambrel"
                                    << "B001" << false;
}

void TestMainWindow::aboutBox()
{
    QFETCH(QString, kind);
    QFETCH(QString, ckey);
    QFETCH(bool, clientCodeShown);
    MainWindowFixture::Account a = account(kind);
    a.ckey = ckey;
    MainWindowFixture fx(a);
    action(fx.mdi(), "miHakkinda")->trigger();
    frmHakkinda *about = WorkForms::find<frmHakkinda>();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QVERIFY(about->isWindow());
    // The size and the button geometry are given in twips.
    QCOMPARE(about->size(), QSize(tw(5190), tw(4575)));
    QCOMPARE(Control<QLabel>(about, "Label1")->text(), QStringLiteral("Orvek® Talvane 1.0"));
    QCOMPARE(Control<QLabel>(about, "lblKullaniciAdi")->text(), QStringLiteral("Kullanıcı adı"));
    QCOMPARE(Control<QLabel>(about, "lblKullanici")->text(), QStringLiteral("demo"));
    QCOMPARE(Control<QLabel>(about, "lblBayiKodu")->text(), QStringLiteral("Client kodu"));
    QCOMPARE(Control<QLabel>(about, "lblBayiKodu")->isVisible(), clientCodeShown);
    QCOMPARE(Control<QLabel>(about, "lblBayi")->isVisible(), clientCodeShown);
    if (clientCodeShown) QCOMPARE(Control<QLabel>(about, "lblBayi")->text(), ckey);
    QCOMPARE(Control<QPushButton>(about, "Command1")->text(), QStringLiteral("Kapat"));
    QCOMPARE(Control<QPushButton>(about, "Command1")->geometry(), QRect(tw(1920), tw(4080), tw(1335), tw(375)));
    // Label2 carries some text and sits inside Frame1.
    QVERIFY(!Control<QLabel>(about, "Label2")->text().isEmpty());
    QCOMPARE(Control<QLabel>(about, "Label2")->parentWidget(), Control<QGroupBox>(about, "Frame1"));

    // Not a work window: navigation leaves it open. Opened again, it is the same box with the
    // values of its first load.
    fx.clickNode("OnLineServisler");
    // Changing gUserName while the box stays loaded does not refresh it.
    gUserName = "baska";
    action(fx.mdi(), "miHakkinda")->trigger();
    QCOMPARE(WorkForms::find<frmHakkinda>(), about);
    QCOMPARE(Control<QLabel>(about, "lblKullanici")->text(), QStringLiteral("demo"));

    // "Kapat" unloads it; the next opening loads it afresh.
    QPointer<frmHakkinda> old = about;
    // Kapat unloads the box. After flushDeletes the old object is gone, and the next opening reads
    // gUserName again.
    QTest::mouseClick(Control<QPushButton>(about, "Command1"), Qt::LeftButton);
    QVERIFY(!WorkForms::isLoaded<frmHakkinda>());
    MainWindowFixture::flushDeletes();
    QVERIFY(old.isNull());
    action(fx.mdi(), "miHakkinda")->trigger();
    QCOMPARE(Control<QLabel>(WorkForms::find<frmHakkinda>(), "lblKullanici")->text(), QStringLiteral("baska"));
    // Its close box is a full unload too.
    WorkForms::find<frmHakkinda>()->close();
    QVERIFY(!WorkForms::isLoaded<frmHakkinda>());
    // So is Esc, wherever the focus stands in it.
    for (bool onButton : {false, true}) {
        action(fx.mdi(), "miHakkinda")->trigger();
        frmHakkinda *box = WorkForms::find<frmHakkinda>();
        QVERIFY(box && box->isVisible());
        // Esc is sent once to the box and once to its button, and it unloads the box in both
        // cases.
        QTest::keyClick(onButton ? static_cast<QWidget *>(Control<QPushButton>(box, "Command1")) : box, Qt::Key_Escape);
        QVERIFY2(!WorkForms::isLoaded<frmHakkinda>(), onButton ? "focus on Kapat" : "focus on the box");
    }
}

void TestMainWindow::shellTabs_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("frmRapor") << "frmRapor"
                              << QStringList({"Bir SMS gönderimine ait rapor", "İki tarih arasındaki SMS raporları",
                                              "Bir GSM numarasına ait SMS raporları"});
    QTest::newRow("frmInteractiveSMS") << "frmInteractiveSMS"
                                       << QStringList({"&İşlemler / Mesajlar", "&Geri Dönüş Ayarları"});
    QTest::newRow("frmInteractiveGraf") << "frmInteractiveGraf" << QStringList({"Bulunan Kayıtlar", "Grafik Gösterim"});
}

void TestMainWindow::shellTabs()
{
    QFETCH(QString, window);
    QFETCH(QStringList, tabs);
    MainWindowFixture fx;
    // get loads the window when it is not loaded.
    QWidget *w = WorkForms::get(window);
    QVERIFY(w);
    auto *tab = w->findChild<QTabWidget *>("SSTab1");
    QVERIFY(tab);
    QStringList captions;
    for (int i = 0; i < tab->count(); ++i) captions << tab->tabText(i);
    QCOMPARE(captions, tabs);
    // The shells hold no buttons that would pretend to work; the report and interactive
    // windows are no shells any more.
    if (window != QLatin1String("frmRapor") && !window.startsWith(QLatin1String("frmInteractive")))
        QCOMPARE(w->findChildren<QPushButton *>().size(), 0);
    if (auto *graf = qobject_cast<frmInteractiveGraf *>(w)) {
        graf->show();
        // DMSXpButton1 unloads frmInteractiveGraf.
        QTest::mouseClick(Control<QPushButton>(graf, "DMSXpButton1"), Qt::LeftButton);
        QVERIFY(!WorkForms::isLoaded<frmInteractiveGraf>());
    }
    // Unloads whatever is left so the next row starts clean.
    WorkForms::unload(window);
}

void TestMainWindow::interactiveWindowUnloadsPlaceholderMenu()
{
    MainWindowFixture fx;
    Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
    // Opening GelenMesaj loads frmInteractiveSMS and, with it, the frmPop placeholder menu.
    fx.clickNode("GelenMesaj");
    QPointer<frmPop> menu = frmPop::instance();
    WorkForms::unload<frmInteractiveSMS>();
    // Unloading the interactive window also unloads the menu, and the menu object is deleted on
    // flush.
    QVERIFY(!frmPop::isLoaded());
    QVERIFY(!WorkForms::isLoaded("frmPop"));
    MainWindowFixture::flushDeletes();
    QVERIFY(menu.isNull());
}

void TestMainWindow::releaseWindowsAtTheEnd_data()
{
    QTest::addColumn<bool>("byKapat");
    QTest::newRow("ended by Kapat") << true;
    QTest::newRow("closed by its close box") << false;
}

void TestMainWindow::releaseWindowsAtTheEnd()
{
    QFETCH(bool, byKapat);
    MainWindowFixture fx;
    QPointer<frmMDI> mdi = fx.mdi();
    QPointer<frmBrw> brw = WorkForms::find<frmBrw>();
    QPointer<QWidget> view = Control<BrowserView>(brw, "WebBrowser1");
    action(mdi, "miHakkinda")->trigger();
    QPointer<frmHakkinda> about = WorkForms::find<frmHakkinda>();
    QPointer<frmBekle> progress = frmBekle::instance();
    QPointer<frmPop> menu = frmPop::instance();
    // Kapat ends the program but leaves every window alive. The close-box row closes the frame
    // instead.
    if (byKapat) {
        action(mdi, "miKapat")->trigger();
        QVERIFY(brw && view && about && WorkForms::isLoaded<frmBrw>());
    } else {
        mdi->close();
    }
    QCOMPARE(fx.life.endCount, 1);

    // The event loop has ended: nothing is left for it to delete, above all no browser page.
    ReleaseWindows();
    // ReleaseWindows deletes at once, with no flushDeletes, the frame, every window and the
    // browser view.
    QVERIFY(mdi.isNull());
    QVERIFY(brw.isNull());
    QVERIFY(view.isNull());
    QVERIFY(about.isNull());
    QVERIFY(progress.isNull());
    QVERIFY(menu.isNull());
    QVERIFY(WorkForms::loadedWorkForms().isEmpty());
}

void TestMainWindow::reportWindowLoadClearsCancelFlag_data()
{
    QTest::addColumn<bool>("byNavigation");
    QTest::newRow("from the tree") << true;
    QTest::newRow("shown by the send screen") << false;
}

void TestMainWindow::reportWindowLoadClearsCancelFlag()
{
    QFETCH(bool, byNavigation);
    MainWindowFixture fx;
    // The flag is set beforehand so the load can be seen to clear it.
    gCancelRequested = true;
    if (byNavigation) {
        Control<QTreeWidget>(fx.ana(), "TreeView1")->expandAll();
        fx.clickNode("RapTarih");
    } else {
        // The send-screen path: get the window, set its owning frame, then Show it.
        auto *report = WorkForms::get<frmRapor>();
        report->frmMDIForm = fx.mdi();
        report->Show();
    }
    QVERIFY(WorkForms::isLoaded<frmRapor>());
    QVERIFY(!gCancelRequested);
    // Showing the loaded window again is no new load.
    gCancelRequested = true;
    // A second Show on the already loaded window leaves the flag set.
    WorkForms::find<frmRapor>()->Show();
    QVERIFY(gCancelRequested);
    // Reset so that later tests do not start with a cancel request.
    gCancelRequested = false;
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
