/*
 * Builds the navigation panel on the left of the main window: a logo picture above a one-column
 * tree whose nodes carry a key and an image index in item data roles. A click, or Enter or Space
 * caught by the event filter, goes to TreeView1_NodeClick, which applies the ERP guard, toggles
 * parent nodes and sends leaf keys through openByKey to a show procedure. Most show procedures go
 * through ShowWorkForm and then highlight the opened window's leaf with ShowLeaf or ShowLeafOf.
 * m_leafWindow records which window owns the highlight, so that a window's destruction or tab
 * change moves or clears only its own highlight.
 */
#include "shell/frmAna.h"

#include "core/AppState.h"
#include "core/PageAddresses.h"
#include "core/Services.h"
#include "shell/BrowserView.h"
#include "shell/DockedWindow.h"
#include "shell/Pictures.h"
#include "shell/Twips.h"
#include "shell/frmBrw.h"
#include "shell/frmMDI.h"

#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>

namespace {
// The tree never indents its children less than an image and its gap.
constexpr int kMinimumIndentation = 19;

// The navigation tree. Its highlight (the selection) marks the leaf of the open work window and
// moves only when the navigation opens a window: the mouse and the keys move the cursor (the
// current node) alone, so looking through the tree opens and closes nothing.
class NavigationTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Qt calls this with a null event when selection changes through setCurrentItem, so ShowLeaf
    // can still select. Mouse and key input pass an event and get NoUpdate.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event) const override
    {
        if (event) return QItemSelectionModel::NoUpdate;
        return QTreeWidget::selectionCommand(index, event);
    }
};

// The leaves of the windows the navigation opens, by window name; a tabbed window has one
// per tab.
const QHash<QString, QStringList> &windowLeaves()
{
    // Keys are window object names. A list's position is the tab index of that window's SSTab1, so
    // frmAyarlar on tab 1 maps to "Kovaset". This matches AyarlarGoster(1) in openByKey.
    static const QHash<QString, QStringList> leaves{
        {QStringLiteral("frmRapor"),
         {QStringLiteral("RapMesaj"), QStringLiteral("RapTarih"), QStringLiteral("RapNumara")}},
        {QStringLiteral("frmAyarlar"),
         {QStringLiteral("HesapAyar"), QStringLiteral("Kovaset"), QStringLiteral("Interaktif")}},
        {QStringLiteral("frmInteractiveSMS"), {QStringLiteral("GelenMesaj"), QStringLiteral("GeriDonus")}},
        {QStringLiteral("frmBakiyeGonder"), {QStringLiteral("BakiyeGonder")}},
        {QStringLiteral("frmGrupMesaj"), {QStringLiteral("GrupMesaj")}},
        {QStringLiteral("frmYetkiliMesaj"), {QStringLiteral("YetkiliMesaj")}},
        {QStringLiteral("frmChkMesaj"), {QStringLiteral("ChkMesaj")}},
        {QStringLiteral("frmHizliMesaj"), {QStringLiteral("HizliMesaj")}},
        {QStringLiteral("frmSablonlar"), {QStringLiteral("Sablonlar")}},
    };
    return leaves;
}

// Enter on the numeric keypad carries KeypadModifier, so that case is allowed too. Any other
// modifier, such as Shift+Space, gives false.
bool isOpenKey(const QKeyEvent *e)
{
    return e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier
               ? e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space
               : false;
}
} // namespace

// The text is built once as a function-local static and shown whenever a guarded node is clicked
// while gErpConfigured is false.
const QString &frmAna::ErpGuardMessage()
{
    static const QString text =
        QStringLiteral("Programı kullanmaya başlamadan önce Orvek® veritabanına ait sunucu bilgilerini Ayarlar -> "
                       "Hesap ayarları menüsündeki Sunucu bilgileri bölümüne giriniz.");
    return text;
}

// The panel is a child of the main window's work area. Its positions and sizes are given in twips
// through the Twips helpers.
frmAna::frmAna(frmMDI *mainWindow) : QWidget(mainWindow->workArea()), m_mdi(mainWindow)
{
    setObjectName(QStringLiteral("frmAna"));
    frOrvekLogo = new QFrame(this);
    frOrvekLogo->setObjectName(QStringLiteral("frOrvekLogo"));
    SetGeometryTw(frOrvekLogo, TwRect{0, -90, 2775, 1215});
    Image1 = new QLabel(frOrvekLogo);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The frame stands above the panel's top edge (its border is hidden there); the picture
    // fills the part that shows.
    SetGeometryTw(Image1, TwRect{0, 90, 2775, 1215 - 90});
    // The pixmap is scaled to the label's size, so it must be set after the geometry above.
    Image1->setPixmap(LogoPicture(Image1->size()));

    // The subclass keeps mouse and key input from moving the selection, so only ShowLeaf changes
    // the highlight.
    TreeView1 = new NavigationTree(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    // Only the node click expands and collapses, so the guard can stop it.
    TreeView1->setItemsExpandable(false);
    // Double-click expansion is also turned off, so a double click cannot open a guarded parent
    // node.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setIconSize(QSize(16, 16));
    // The tree starts just below the visible part of the logo. Its height of 7000 twips is only
    // initial, because fitTreeToPanel sets the real height on every resize.
    SetGeometryTw(TreeView1, TwRect{0, 1155, 2775, 7000});
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { TreeView1_NodeClick(item); });
    // Resize events of the viewport reach eventFilter, which recomputes which captions need a
    // tooltip.
    TreeView1->viewport()->installEventFilter(this);
    // Enter and Space on a node do what a click does.
    TreeView1->installEventFilter(this);
    // A work window shown by anyone (also the send screen showing the reports) takes the
    // highlight to its leaf.
    connect(m_mdi, &frmMDI::WorkWindowShown, this, [this](QWidget *window) {
        // A window that already holds the highlight is skipped, so its leaf is not looked up a
        // second time.
        if (window != m_leafWindow) ShowLeafOf(window);
    });
    WorkForms::adopt(this);
}

bool frmAna::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::Resize) UpdateNodeTips();
    if (watched == TreeView1 && event->type() == QEvent::KeyPress && isOpenKey(static_cast<QKeyEvent *>(event))) {
        // Auto-repeat presses are dropped so that holding Enter opens the window only once. The
        // key is still consumed, so the tree's own handling never sees it.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat()) TreeView1_NodeClick(TreeView1->currentItem());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// m_leafWindow is set even when no leaf is found. A window without a leaf therefore still owns the
// now empty highlight, and a later tab change or destruction of a previous window leaves it alone.
void frmAna::ShowLeaf(QWidget *window, const QString &key)
{
    m_leafWindow = window;
    QTreeWidgetItem *leaf = window && !key.isEmpty() ? node(key) : nullptr;
    if (!leaf) {
        TreeView1->clearSelection();
        return;
    }
    // Ancestors are expanded from code, which works while itemsExpandable is false, so the leaf's
    // row is visible to select and scroll to.
    for (QTreeWidgetItem *p = leaf->parent(); p; p = p->parent()) p->setExpanded(true);
    TreeView1->setCurrentItem(leaf);
    TreeView1->scrollToItem(leaf);
    // A window that goes without a successor takes its highlight with it.
    connect(window, &QObject::destroyed, this, &frmAna::LeafWindowGone, Qt::UniqueConnection);
}

// Only the current owner clears the highlight. A window destroyed after another one took the
// highlight changes nothing.
void frmAna::LeafWindowGone(QObject *window)
{
    if (window == m_leafWindow) ShowLeaf(nullptr, QString());
}

QString frmAna::OpenLeaf() const
{
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    // Anything but exactly one selected item gives an empty key.
    return selected.size() == 1 ? selected.first()->data(0, kKeyRole).toString() : QString();
}

// Estimates each row's width as its indentation plus the delegate's size hint for icon and
// caption. For example, at indentation 19 with root decoration, a child row needs 2 × 19 = 38 plus
// its caption width. If that caption is 150 px wide and the viewport is 180 px wide, the row needs
// 188 px and gets a tooltip.
void frmAna::UpdateNodeTips()
{
    QStyleOptionViewItem option;
    option.initFrom(TreeView1->viewport());
    option.font = TreeView1->font();
    option.decorationSize = TreeView1->iconSize();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const int visibleWidth = TreeView1->viewport()->width();
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *item = *it;
        // With root decoration, even top-level rows are shifted by one indentation step.
        int depth = TreeView1->rootIsDecorated() ? 1 : 0;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) ++depth;
        const QModelIndex index = TreeView1->indexFromItem(item);
        const int needed =
            depth * TreeView1->indentation() + TreeView1->itemDelegateForIndex(index)->sizeHint(option, index).width();
        // An empty string removes any earlier tooltip once the caption fits again.
        item->setToolTip(0, needed > visibleWidth ? item->text(0) : QString());
    }
}

void frmAna::Form_Load()
{
    BuildNavigationTree();
    SetWidthTw(this, kNavigationPanelWidth);
}

// An empty parentKey makes a top-level node. If the parent key is not found, nothing is created
// and nullptr is returned, so parents must be added before their children.
QTreeWidgetItem *frmAna::addNode(const QString &parentKey, const QString &key, const QString &caption, int image)
{
    QTreeWidgetItem *item = nullptr;
    if (parentKey.isEmpty()) {
        item = new QTreeWidgetItem(TreeView1);
    } else {
        QTreeWidgetItem *parent = node(parentKey);
        if (!parent) return nullptr;
        item = new QTreeWidgetItem(parent);
    }
    item->setText(0, caption);
    item->setData(0, kKeyRole, key);
    item->setData(0, kImageRole, image);
    item->setIcon(0, QIcon(NavigationImage(image)));
    return item;
}

// Reads the panel's current height, so the panel must be resized before this runs.
void frmAna::fitTreeToPanel() { SetHeightTw(TreeView1, NavigationTreeHeight(HeightTw(this))); }

// Walks the tree depth-first and returns the first node with a matching key. With duplicate keys,
// later nodes are never found.
QTreeWidgetItem *frmAna::node(const QString &key) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key) return *it;
    return nullptr;
}

void frmAna::BuildNavigationTree()
{
    // The indentation is never less than 19 px, whatever 10 twips comes to on this screen.
    TreeView1->setIndentation(qMax(tw(10), kMinimumIndentation));

    struct Node {
        const char *parent;
        const char *key;
        const char *caption;
        int image;
    };
    // Every parent appears above its children, as addNode requires.
    static const Node nodes[] = {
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
    for (const Node &n : nodes)
        addNode(QString::fromUtf8(n.parent), QString::fromUtf8(n.key), QString::fromUtf8(n.caption), n.image);

    // The first work window: the browser on the signed-in web client, for either kind.
    auto *brw = WorkForms::get<frmBrw>();
    brw->frmMDIForm = m_mdi;
    brw->Show();
    // The address goes into the global gBrowserUrl before navigating; the later browser procedures
    // read the same global.
    gBrowserUrl = WebClientAddress(gCkey, gUserName);
    brw->navigate(gBrowserUrl);

    // Expands Servisler and gives the browser window the OnLineServisler highlight from the start.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const QString key = (*it)->data(0, kKeyRole).toString();
        if (key == QLatin1String("Servisler")) (*it)->setExpanded(true);
        if (key == QLatin1String("OnLineServisler")) ShowLeaf(brw, key);
    }

    // KontorYukle is added only for the Brenvik gateway. Because it is added after the walk above,
    // the walk never sees it.
    if (gGatewayKind == GatewayKind::Brenvik)
        addNode(QStringLiteral("Servisler"), QStringLiteral("KontorYukle"), QStringLiteral("Kontör Yükleme"), 13);
    // Tooltips are computed after the last node is added, so KontorYukle is included.
    UpdateNodeTips();
}

void frmAna::TreeView1_NodeClick(QTreeWidgetItem *item)
{
    // Enter or Space with no current node arrives here as null and is ignored.
    if (!item) return;
    const QString key = item->data(0, kKeyRole).toString();
    // Uses a plain substring test on the guard list. With the ERP server not configured,
    // "Raporlar" is blocked because it is not in the list. The parent "MesajIslem" is blocked too,
    // so it does not even expand.
    if (!QString::fromLatin1(kGuardList).contains(key, Qt::CaseSensitive) && !gErpConfigured) {
        Prompt::show(ErpGuardMessage(), PromptIcon::Critical, QStringLiteral("Uyarı"));
        return;
    }
    // Parent nodes only toggle, so their keys never reach openByKey.
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    openByKey(key);
}

// Keys not listed here, such as parent keys, do nothing. The tab numbers passed on match the leaf
// order in windowLeaves.
void frmAna::openByKey(const QString &key)
{
    if (key == QLatin1String("HizliMesaj"))
        HizliMesajGoster();
    else if (key == QLatin1String("BakiyeGonder"))
        BakiyeGonderGoster();
    else if (key == QLatin1String("YetkiliMesaj"))
        YetkiliMesajGoster();
    else if (key == QLatin1String("ChkMesaj"))
        ChkMesajGoster();
    else if (key == QLatin1String("GrupMesaj"))
        GrupMesajGoster();
    else if (key == QLatin1String("Sablonlar"))
        SablonlarGoster();
    else if (key == QLatin1String("GelenMesaj"))
        InteraktifGoster(0);
    else if (key == QLatin1String("GeriDonus"))
        InteraktifGoster(1);
    else if (key == QLatin1String("HesapAyar"))
        AyarlarGoster(0);
    else if (key == QLatin1String("Kovaset"))
        AyarlarGoster(1);
    else if (key == QLatin1String("Interaktif"))
        AyarlarGoster(2);
    else if (key == QLatin1String("RapMesaj"))
        RaporlarGoster(0);
    else if (key == QLatin1String("RapTarih"))
        RaporlarGoster(1);
    else if (key == QLatin1String("RapNumara"))
        RaporlarGoster(2);
    else if (key == QLatin1String("OnLineServisler"))
        OnLineServislerGoster();
    else if (key == QLatin1String("KontorYukle"))
        KontorYukleGoster();
}

// The work set is unloaded before the new window is fetched. A name that gives no window, or not a
// DockedWindow, returns nullptr. frmMDIForm is set before Show.
DockedWindow *frmAna::ShowWorkForm(const QString &name)
{
    UnloadWorkForms();
    auto *w = qobject_cast<DockedWindow *>(WorkForms::get(name));
    if (!w) return nullptr;
    w->frmMDIForm = m_mdi;
    w->Show();
    return w;
}

void frmAna::ShowTabbed(const QString &name, short Sekme)
{
    // The QPointer and the isUnloaded check cover a window that is gone or unloaded once Show
    // returns; then the highlight is cleared.
    QPointer<DockedWindow> w = ShowWorkForm(name);
    if (!w || WorkForms::isUnloaded(w)) {
        ShowLeaf(nullptr, QString());
        return;
    }
    auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    // An out-of-range tab number leaves the current tab as it is.
    if (tabs && Sekme >= 0 && Sekme < tabs->count()) tabs->setCurrentIndex(Sekme);
    // The leaf is read from the tab that is actually current, so it stays correct even when Sekme
    // was ignored.
    ShowLeafOf(w);
}

void frmAna::ShowPlain(const QString &name)
{
    DockedWindow *w = ShowWorkForm(name);
    if (w && !WorkForms::isUnloaded(w))
        ShowLeafOf(w);
    else
        ShowLeaf(nullptr, QString());
}

void frmAna::ShowLeafOf(QWidget *window)
{
    // Work windows are named after their class (a stand-in of a test after the window it stands for).
    const QStringList leaves = windowLeaves().value(window->objectName());
    // A window with no entry in the table leaves the existing highlight untouched.
    if (leaves.isEmpty()) return;
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    // A tab index past the end of the list, or -1, gives an empty key, and ShowLeaf then clears
    // the selection.
    ShowLeaf(window, leaves.value(tabs ? tabs->currentIndex() : 0));
    // Each tab has a leaf of its own: the highlight follows the tab the operator is on.
    if (!tabs || tabs->property("followedByTree").toBool()) return;
    // The property marks the tab widget, so its currentChanged signal is connected only once
    // however often the window is highlighted.
    tabs->setProperty("followedByTree", true);
    QPointer<QWidget> followed = window;
    connect(tabs, &QTabWidget::currentChanged, this, [this, followed, leaves](int index) {
        // Tab changes move the highlight only while this window still exists, still owns the
        // highlight and has not been unloaded.
        if (followed && followed == m_leafWindow && !WorkForms::isUnloaded(followed))
            ShowLeaf(followed, leaves.value(index));
    });
}

// Navigates to gBrowserUrl, so callers set that global first. Windows that are not frmBrw, or are
// unloaded, are left alone.
void frmAna::NavigateBrowser(DockedWindow *browserWindow)
{
    auto *brw = qobject_cast<frmBrw *>(browserWindow);
    if (brw && !WorkForms::isUnloaded(brw)) brw->navigate(gBrowserUrl);
}

void frmAna::OnLineServislerGoster()
{
    DockedWindow *w = ShowWorkForm(QStringLiteral("frmBrw"));
    // The address is chosen by gateway kind here, unlike the WebClientAddress used when the tree
    // is built.
    gBrowserUrl = WebClientAddressFor(gGatewayKind, gCkey, gUserName);
    NavigateBrowser(w);
    ShowLeaf(w, QStringLiteral("OnLineServisler"));
}

// Fetches frmBrw directly after unloading the work set, instead of going through ShowWorkForm.
void frmAna::KontorYukleGoster()
{
    UnloadWorkForms();
    gBrowserUrl = CreditTopUpAddress(gCkey, gUserName, gPassword);
    auto *brw = WorkForms::get<frmBrw>();
    brw->frmMDIForm = m_mdi;
    brw->Show();
    NavigateBrowser(brw);
    ShowLeaf(brw, QStringLiteral("KontorYukle"));
}

void frmAna::ShowOwnPage(const QString &address)
{
    DockedWindow *w = ShowWorkForm(QStringLiteral("frmBrw"));
    gBrowserUrl = address;
    NavigateBrowser(w);
    // The program's own pages have no leaf, so the highlight is cleared. frmBrw has no
    // windowLeaves entry, so WorkWindowShown does not bring one back.
    ShowLeaf(nullptr, QString());
}

// For example, RaporlarGoster(2) opens frmRapor on its third tab and highlights RapNumara.
void frmAna::RaporlarGoster(short Sekme) { ShowTabbed(QStringLiteral("frmRapor"), Sekme); }
void frmAna::AyarlarGoster(short Sekme) { ShowTabbed(QStringLiteral("frmAyarlar"), Sekme); }
void frmAna::InteraktifGoster(short Sekme) { ShowTabbed(QStringLiteral("frmInteractiveSMS"), Sekme); }
void frmAna::BakiyeGonderGoster() { ShowPlain(QStringLiteral("frmBakiyeGonder")); }
void frmAna::GrupMesajGoster() { ShowPlain(QStringLiteral("frmGrupMesaj")); }
void frmAna::YetkiliMesajGoster() { ShowPlain(QStringLiteral("frmYetkiliMesaj")); }
void frmAna::ChkMesajGoster() { ShowPlain(QStringLiteral("frmChkMesaj")); }
void frmAna::HizliMesajGoster() { ShowPlain(QStringLiteral("frmHizliMesaj")); }
void frmAna::SablonlarGoster() { ShowPlain(QStringLiteral("frmSablonlar")); }

void OnLineServislerGoster()
{
    // These free functions act only through a panel that find returns, and do nothing when it
    // returns none.
    if (frmAna *ana = WorkForms::find<frmAna>()) ana->OnLineServislerGoster();
}

void KontorYukleGoster()
{
    if (frmAna *ana = WorkForms::find<frmAna>()) ana->KontorYukleGoster();
}

void RaporlarGoster(short Sekme)
{
    if (frmAna *ana = WorkForms::find<frmAna>()) ana->RaporlarGoster(Sekme);
}
