/*
 * Drives the four recipient windows (account cards, account groups, contact persons, open
 * balances) through the main window against a copy of the sample ERP data. The tests check what
 * each window shows on opening, how a failed load leaves it and how its layout follows the main
 * window. They also cover the 160-character message counter, the field menu, the template picker,
 * the filter condition lines and the send hand-over behind the next button. Each test builds a
 * fresh RecipientFixture, opens a window by clicking its navigation node, then works its child
 * controls by object name and reads the prompts the main window recorded. Global state is set
 * before opening: gCompanyCode picks the company and gErpServer the server. The send handler is
 * static, so the fixture clears it on destruction.
 */
#include "core/AppState.h"
#include "core/ErpQueries.h"
#include "core/Templates.h"
#include "messaging/ErpDataControl.h"
#include "messaging/RecipientWindows.h"
#include "messaging/frmSablon.h"
#include "shell/DataGrid.h"
#include "shell/Twips.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmMDI.h"
#include "shell/frmPop.h"
#include "tests/support/Controls.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {
// A copy of the sample ERP stand-in in `folder` (the sample is built once).
QString copyOfSample(const QString &folder)
{
    // Function-local static: the sample is built on the first call and reused afterwards, while
    // each call copies it into its own folder, so one test's added rows never reach another test.
    static const ErpSampleCopies sample;
    return sample.copyInto(folder);
}

// The main window over the sample ERP stand-in, company 01, with the navigation tree open.
struct RecipientFixture {
    MainWindowFixture main;
    QTemporaryDir dir;
    // Member order matters: dir is constructed before erp, whose initialiser reads dir.path(); erp
    // declared above dir would read the path of an unconstructed QTemporaryDir.
    ErpStandIn erp{copyOfSample(dir.path() + QStringLiteral("/erp"))};

    RecipientFixture()
    {
        // The windows read the company code when they load, so tests may still change gCompanyCode
        // or gErpServer after the fixture is built and before calling open.
        erp.configure();
        gCompanyCode = QStringLiteral("01");
        // Every branch is expanded so each leaf named in the tests can be reached by clickNode.
        Control<QTreeWidget>(main.ana(), "TreeView1")->expandAll();
    }
    // The send handler is static and outlives any window; clearing it here keeps a handler set in
    // one test from enabling "İleri >>" in the next.
    ~RecipientFixture() { RecipientWindow::setSendHandler(nullptr); }

    // Opens a window from its navigation node, as the operator does.
    RecipientWindow *open(const QString &node, const QString &className)
    {
        main.clickNode(node);
        // qobject_cast gives null when no form of that class was loaded or it is not a
        // RecipientWindow; callers check the result with QVERIFY.
        return qobject_cast<RecipientWindow *>(WorkForms::find(className));
    }
};

// Fixed start of the message shown when a filter is refused; the server's own error text follows
// it, so tests compare only with startsWith.
const QString kFilterMessage = QStringLiteral(
    "Sorgulama yapılamadı. Filtreleme işleminde kullandığınız alanların veri tiplerini kontrol ediniz.\r\n"
    "Sistemin ürettiği hata mesajı : ");

// Header captions of every model column, in model order, to compare with the query's column names.
QStringList headerNames(const QTableView *view)
{
    QStringList names;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        names << view->model()->headerData(c, Qt::Horizontal).toString();
    return names;
}

QStringList comboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

QStringList listLines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// Captions of the actions in the shared frmPop field menu, which a window fills with its column
// names.
QStringList menuCaptions()
{
    QStringList captions;
    for (QAction *a : frmPop::instance()->AltmnuAry()) captions << a->text();
    return captions;
}

// The colour a control draws its text in.
QColor textColour(const QWidget *w) { return w->palette().color(w->foregroundRole()); }

// Adds one condition line through the frame's controls.
void addLine(RecipientWindow *w, QRadioButton *type, const QString &field, const QString &op, const QString &value)
{
    // The type option is clicked first because that click refills Combo2 with the type's operators
    // and clears its choice; an operator picked earlier would be lost.
    QTest::mouseClick(type, Qt::LeftButton);
    Control<QComboBox>(w, "Combo1")->setCurrentText(field);
    Control<QComboBox>(w, "Combo2")->setCurrentText(op);
    // Dates go into txtTarih, shown only for Option3; it is cleared and the cursor set to 0 so the
    // digits are typed from the start, e.g. "15031980" becomes the line value "#15/03/1980#".
    if (type == Control<QRadioButton>(w, "Option3")) {
        Control<QLineEdit>(w, "txtTarih")->clear();
        Control<QLineEdit>(w, "txtTarih")->setCursorPosition(0);
        QTest::keyClicks(Control<QLineEdit>(w, "txtTarih"), value);
    } else {
        Control<QLineEdit>(w, "txtDeger")->setText(value);
    }
    // Command6 adds the line to List1 or, when an input is missing, warns and adds nothing.
    QTest::mouseClick(Control<QPushButton>(w, "Command6"), Qt::LeftButton);
}
} // namespace

// QtTest runs these private slots in declaration order; each name_data slot supplies the rows its
// matching slot runs once for.
class TestRecipientWindows : public QObject {
    Q_OBJECT
private slots:
    void windowAgainstStandIn_data();
    void windowAgainstStandIn();
    void queryWithoutRows();
    void failedLoad_data();
    void failedLoad();
    void layoutFollowsMainWindow();
    void openingSizeShowsEveryColumn_data();
    void openingSizeShowsEveryColumn();
    void counter_data();
    void counter();
    void counterCountsTypedLineBreakAsTwo();
    void fieldMenuInsertsPlaceholder();
    void templatePickReplacesMessage();
    void conditionLines();
    void numberBoxTakesDigitsOnly();
    void filterAppliedRefusedAndRemoved();
    void removingLines();
    void removeNeedsASelectedLine();
    void numberBoxLetsTabMoveOn();
    void sendHandlerBehindNextButton();
};

void TestRecipientWindows::openingSizeShowsEveryColumn_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("className");
    QTest::newRow("frmChkMesaj") << "ChkMesaj"
                                 << "frmChkMesaj";
    QTest::newRow("frmGrupMesaj") << "GrupMesaj"
                                  << "frmGrupMesaj";
    QTest::newRow("frmYetkiliMesaj") << "YetkiliMesaj"
                                     << "frmYetkiliMesaj";
    QTest::newRow("frmBakiyeGonder") << "BakiyeGonder"
                                     << "frmBakiyeGonder";
}

// At the main window's opening size a recipient grid shows its designed columns (the ones
// given a width) without scrolling.
void TestRecipientWindows::openingSizeShowsEveryColumn()
{
    QFETCH(QString, node);
    QFETCH(QString, className);
    RecipientFixture fx;
    // Resized before the window opens, so the window takes its size from the main window at its
    // opening size.
    fx.main.mdi()->resize(fx.main.mdi()->OpeningSize());
    RecipientWindow *w = fx.open(node, className);
    QVERIFY(w);
    QCoreApplication::processEvents();
    QTableView *view = Control<DataGrid>(w, "DataGrid1")->view();
    // Only the designed columns are checked: the last index is the smaller of the design-width
    // count and the model's column count, minus one; 8 design widths and 19 columns give index 7.
    const int last = std::min(int(RecipientGridColumnWidths().size()), view->model()->columnCount()) - 1;
    QVERIFY(last >= 0);
    QHeaderView *header = view->horizontalHeader();
    // The right edge of that section must fit in the viewport, so every designed column is visible
    // without horizontal scrolling.
    const int right = header->sectionPosition(last) + header->sectionSize(last);
    QVERIFY2(right <= view->viewport()->width(),
             qPrintable(QStringLiteral("columns %1 px, grid shows %2 px, window %3 px")
                            .arg(right)
                            .arg(view->viewport()->width())
                            .arg(fx.main.mdi()->width())));
}

void TestRecipientWindows::windowAgainstStandIn_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("dataControl");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("duplicateOption");
    // One row per window: its kind key, headings, grid caption with the record total, data control
    // name, column count, whether the duplicate-send option exists, and the first cells of row 0
    // joined by '|'.
    QTest::addColumn<QString>("firstRow"); // the first columns of row 0 as the grid shows them

    QTest::newRow("account cards") << "ChkMesaj"
                                   << "frmChkMesaj"
                                   << "ChkMesaj"
                                   << "Müşterilere mesaj gönder"
                                   << "Cari hesap kartlarındaki bilgilere göre mesaj göndermenizi sağlar."
                                   << "Müşteri bilgileri (Toplam : 5 kayıt)"
                                   << "rsGrup" << 19 << true << "120.001|Çağlar Gıda Ltd. Şti.||Ayşe";
    QTest::newRow("account groups") << "GrupMesaj"
                                    << "frmGrupMesaj"
                                    << "GrupMesaj"
                                    << "Gruplara mesaj gönder"
                                    << "Cari hesap kartlarındaki grup koduna göre mesaj göndermenizi sağlar."
                                    << "Müşteri grup bilgileri (Toplam : 4 kayıt)"
                                    << "rsGrup" << 10 << true << "120.001|Çağlar Gıda Ltd. Şti.||Ayşe";
    QTest::newRow("contact persons") << "YetkiliMesaj"
                                     << "frmYetkiliMesaj"
                                     << "YetkiliMesaj"
                                     << "Yetkililere mesaj gönder"
                                     << "Yetkili kartlarındaki bilgilere göre mesaj göndermenizi sağlar."
                                     << "Müşteri yetkili bilgileri (Toplam : 5 kayıt)"
                                     << "rsGrup" << 23 << true
                                     << "120.001|Çağlar Gıda Ltd. Şti.||Ayşe||Yılmaz|K|15.03.1980";
    QTest::newRow("open balances")
        << "BakiyeGonder"
        << "frmBakiyeGonder"
        << "BakiyeMesaj"
        << "Bakiye gönder"
        << "Finans kayıtlarında bakiyeleri bulunan müşterilerinize bakiye hatırlatması yapmanızı sağlar."
        << "Müşteri bakiye bilgileri (Toplam : 3 kayıt)"
        << "rsBakiye" << 9 << false << "120.001|Çağlar Gıda Ltd. Şti.||Ayşe||Yılmaz|1.250,75";
}

void TestRecipientWindows::windowAgainstStandIn()
{
    QFETCH(QString, node);
    QFETCH(QString, className);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QString, caption);
    QFETCH(QString, dataControl);
    QFETCH(int, columns);
    QFETCH(bool, duplicateOption);
    QFETCH(QString, firstRow);

    RecipientFixture fx;
    RecipientWindow *w = fx.open(node, className);
    QVERIFY(w);
    // No prompt at all means the query loaded without error.
    QCOMPARE(fx.main.prompts.count(), 0);
    QVERIFY(w->isVisible());
    QStringList loaded = WorkForms::loadedWorkForms();
    // Sorted on both sides so that the comparison does not depend on load order; only this window
    // and the shared frmPop may be loaded.
    loaded.sort();
    QStringList expected = {className, "frmPop"};
    expected.sort();
    QCOMPARE(loaded, expected);
    // The window's frmMDIForm must point at the fixture's MDI form.
    QCOMPARE(w->frmMDIForm.data(), fx.main.mdi());
    QCOMPARE(QString::fromLatin1(w->members().kindKey), kind);

    QCOMPARE(Control<QLabel>(w, "Label6")->text(), title);
    QCOMPARE(Control<QLabel>(w, "Label8")->text(), description);
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->caption(), caption);
    // The window's one data control, under its name.
    const QList<ErpDataControl *> data = w->findChildren<ErpDataControl *>();
    // Exactly one ErpDataControl child; its name differs by kind, rsGrup for three windows and
    // rsBakiye for balances.
    QCOMPARE(data.size(), 1);
    QCOMPARE(data.first()->objectName(), dataControl);

    // Every column of the query, in its order, in the grid, the field list and the field menu.
    const QStringList names = ErpColumnNames(kind);
    // The query's column list for the kind must have the expected size, so a changed query fails
    // here before the grid checks.
    QCOMPARE(names.size(), columns);
    QTableView *view = Control<DataGrid>(w, "DataGrid1")->view();
    QCOMPARE(headerNames(view), names);
    // The grid shows every record the data control holds; the same total appears in the caption.
    QCOMPARE(view->model()->rowCount(), data.first()->RecordCount());
    QCOMPARE(comboItems(Control<QComboBox>(w, "Combo1")), names);
    // The field combo holds every column name but opens with none chosen.
    QCOMPARE(Control<QComboBox>(w, "Combo1")->currentText(), QString());
    QCOMPARE(menuCaptions(), names);

    QStringList shown;
    // Only as many cells as firstRow has fields are read; an empty field between two bars stands
    // for an empty cell, like the third cell of the account rows.
    const int n = int(firstRow.split('|').size());
    for (int c = 0; c < n; ++c) shown << view->model()->index(0, c).data().toString();
    QCOMPARE(shown.join('|'), firstRow);

    // Columns 0 to 7 take the design widths, or what their heading needs when that is more.
    const QVector<int> widths = RecipientGridColumnWidths();
    // A column is never narrower than its header needs: the expected width is the larger of tw of
    // the design width and the header's section size hint.
    for (int c = 0; c < widths.size() && c < columns; ++c)
        QCOMPARE(view->columnWidth(c), std::max(tw(widths[c]), view->horizontalHeader()->sectionSizeHint(c)));

    // The frame as it opens.
    QCOMPARE(Control<QGroupBox>(w, "Frame2")->title(), QStringLiteral("Filtre uygula"));
    QCOMPARE(Control<QGroupBox>(w, "Frame1")->title(), QStringLiteral("Mesaj içeriği"));
    QVERIFY(Control<QRadioButton>(w, "Option1")->isChecked());
    QCOMPARE(comboItems(Control<QComboBox>(w, "Combo2")), QStringList({"=", "<", ">", "<=", ">=", "<>", "like"}));
    QCOMPARE(Control<QComboBox>(w, "Combo2")->currentText(), QString());
    QVERIFY(Control<QLineEdit>(w, "txtDeger")->isVisible());
    QVERIFY(!Control<QLineEdit>(w, "txtTarih")->isVisible());
    QCOMPARE(Control<QListWidget>(w, "List1")->count(), 0);
    // The counter starts at 160, the room left in an empty message.
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), QStringLiteral("160"));
    QCOMPARE(Control<QLabel>(w, "Label1")->text(), QStringLiteral("/ 160"));
    QCOMPARE(Control<QPushButton>(w, "Command4")->text(), QStringLiteral("İleri >>"));
    QVERIFY(!Control<QPushButton>(w, "Command4")->isEnabled()); // no send hand-over installed
    QVERIFY(!Control<QCheckBox>(w, "chkSablonKaydet")->isChecked());
    QCOMPARE(Control<QCheckBox>(w, "chkSablonKaydet")->text(), QStringLiteral("Mesajı şablon olarak kaydet."));
    auto *dup = w->findChild<QCheckBox *>("chkMukerrer");
    // Only the three windows whose row sets duplicateOption carry chkMukerrer; in the balance
    // window findChild returns null.
    QCOMPARE(dup != nullptr, duplicateOption);
    if (dup) {
        QCOMPARE(dup->text(), QStringLiteral("Mükerrer gönderimlerin yapılmasına izin ver."));
        QVERIFY(!dup->isChecked());
        // The option's text is drawn in pure red.
        QCOMPARE(textColour(dup), QColor(255, 0, 0));
    }
}

void TestRecipientWindows::queryWithoutRows()
{
    RecipientFixture fx;
    // A company with no records: the query runs and returns zero rows, unlike company 99 in
    // failedLoad, whose tables are missing.
    fx.erp.addCompany("03", QStringLiteral("Boş Şirket"));
    gCompanyCode = QStringLiteral("03");
    RecipientWindow *w = fx.open("GrupMesaj", "frmGrupMesaj");
    QVERIFY(w);
    QCOMPARE(fx.main.prompts.count(), 0);
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->caption(), QStringLiteral("Müşteri grup bilgileri (Toplam : 0 kayıt)"));
    // With no rows the field combo and field menu still list every column and Command6 stays
    // enabled, unlike a failed load, which leaves them empty and disabled.
    QCOMPARE(comboItems(Control<QComboBox>(w, "Combo1")), ErpColumnNames("GrupMesaj"));
    QCOMPARE(menuCaptions(), ErpColumnNames("GrupMesaj"));
    QVERIFY(Control<QPushButton>(w, "Command6")->isEnabled());
}

void TestRecipientWindows::failedLoad_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("gridTitle");
    // Each window twice: once with the server unreachable, giving the connection message, and once
    // with the server answering but the query failing, giving the stage message, group or balance.
    const QString connect = QStringLiteral("Orvek veritabanıyla bağlantı kurulamıyor.");
    const QString group = QStringLiteral("Grup bilgileri görüntülenemiyor.");
    const QString balance = QStringLiteral("Bakiye bilgileri görüntülenemiyor.");
    struct W {
        const char *node, *cls, *grid;
        QString stage;
    };
    const W windows[] = {{"ChkMesaj", "frmChkMesaj", "Müşteri bilgileri", group},
                         {"GrupMesaj", "frmGrupMesaj", "Müşteri grup bilgileri", group},
                         {"YetkiliMesaj", "frmYetkiliMesaj", "Müşteri yetkili bilgileri", group},
                         {"BakiyeGonder", "frmBakiyeGonder", "Müşteri bakiye bilgileri", balance}};
    for (const W &w : windows) {
        QTest::addRow("%s, server unreachable", w.cls)
            << w.node << w.cls << true << connect << QString::fromUtf8(w.grid);
        QTest::addRow("%s, query fails", w.cls) << w.node << w.cls << false << w.stage << QString::fromUtf8(w.grid);
    }
}

void TestRecipientWindows::failedLoad()
{
    QFETCH(QString, node);
    QFETCH(QString, className);
    QFETCH(bool, unreachable);
    QFETCH(QString, text);
    QFETCH(QString, gridTitle);

    RecipientFixture fx;
    if (unreachable)
        gErpServer = QStringLiteral("sqlite:") + fx.dir.path() + QStringLiteral("/no-server");
    else
        gCompanyCode = QStringLiteral("99"); // the server answers, the company's tables are missing

    RecipientWindow *w = fx.open(node, className);
    QVERIFY(w);
    QCOMPARE(fx.main.prompts.count(), 1);
    // The text is compared whole, so a failed load shows no server error text, unlike the failed
    // re-query in filterAppliedRefusedAndRemoved.
    QCOMPARE(fx.main.prompts.last().text, text);
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Critical);
    QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Brenvik"));
    QVERIFY(w->loadFailed());

    // Shown, empty, and every control disabled.
    QVERIFY(w->isVisible());
    const QList<QWidget *> controls = w->findChildren<QWidget *>();
    // A lower bound on the child count keeps the loop below from passing over an empty or partial
    // list.
    QVERIFY(controls.size() > 25);
    for (QWidget *c : controls) QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->caption(), gridTitle);
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->view()->model()->rowCount(), 0);
    QCOMPARE(Control<QComboBox>(w, "Combo1")->count(), 0);
    // The shared menu keeps a single empty caption: the failed window does not fill it with column
    // names.
    QCOMPARE(menuCaptions(), QStringList({QString()})); // not refilled

    // Even a send hand-over does not enable "İleri >>" on a window without rows; another leaf
    // replaces the window.
    RecipientWindow::setSendHandler([](RecipientWindow &) {});
    QVERIFY(!Control<QPushButton>(w, "Command4")->isEnabled());
    // QPointer becomes null once the window is deleted, which lets the test see that the next leaf
    // destroys it.
    QPointer<RecipientWindow> failed = w;
    fx.main.clickNode("OnLineServisler");
    // Only frmBrw is loaded afterwards: the failed window and frmPop are both gone from the list.
    QCOMPARE(WorkForms::loadedWorkForms(), QStringList({"frmBrw"}));
    // The replaced window is deleted later; pending deletes must be flushed before the QPointer
    // can read null.
    MainWindowFixture::flushDeletes();
    QVERIFY(failed.isNull());
}

void TestRecipientWindows::layoutFollowsMainWindow()
{
    // The rules, from the window's client size in twips.
    const RecipientLayout l = RecipientLayout::compute(9150, 8940);
    QCOMPARE(l.frame3Width, 8975);
    QCOMPARE(l.frame2Left, 9150 - 3015 - 75);
    QCOMPARE(l.frame2Top, 855 - 75);
    QCOMPARE(l.frame2Height, 8940 - 1900 - 1590);
    QCOMPARE(l.command2Top, l.frame2Height - 590);
    QCOMPARE(l.list1Height, l.frame2Height - 3240 - 590);
    QCOMPARE(l.frame1Top, 8940 - 2600);
    QCOMPARE(l.gridTop, 870);
    QCOMPARE(l.gridWidth, l.frame2Left - 195);
    QCOMPARE(l.gridHeight, 8940 - 1900 - 1680);
    QCOMPARE(l.label7Left, 8975 - 540 - 495 - 105);
    QCOMPARE(l.label1Left, 8975 - 540 - 45);
    QCOMPARE(l.command4Top, 8940 - 645);
    QCOMPARE(l.command4Left, 9150 - 1215 - 75);
    // The design keeps the frames apart: filter frame and grid end above the message frame,
    // the grid left of the filter frame.
    QVERIFY(l.frame2Top + l.frame2Height < l.frame1Top);
    QVERIFY(l.gridTop + l.gridHeight < l.frame1Top);
    QVERIFY(90 + l.gridWidth < l.frame2Left);

    // Applied after every resize of the main window.
    RecipientFixture fx;
    RecipientWindow *w = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    QVERIFY(w);
    // A larger size and then a smaller one, so both growing and shrinking are checked.
    for (const QSize size : {QSize(1100, 800), QSize(900, 650)}) {
        fx.main.mdi()->resize(size);
        // QTRY waits for the resize to reach the window, which spans the MDI scale width less 2850
        // and sits 2800 from the left at the top.
        QTRY_COMPARE(w->width(), tw(fx.main.mdi()->ScaleWidth() - 2850));
        QCOMPARE(w->height(), tw(fx.main.mdi()->ScaleHeight() - 60));
        QCOMPARE(w->pos(), QPoint(tw(2800), 0));
        // The expected layout is computed from the window's actual size in twips, so each check
        // ties a control to the rules, not to fixed pixels.
        const RecipientLayout r = RecipientLayout::compute(WidthTw(w), HeightTw(w));
        QCOMPARE(Control<QGroupBox>(w, "Frame2")->geometry().topLeft(), QPoint(tw(r.frame2Left), tw(r.frame2Top)));
        QCOMPARE(Control<QGroupBox>(w, "Frame2")->height(), tw(r.frame2Height));
        QCOMPARE(Control<DataGrid>(w, "DataGrid1")->geometry(),
                 QRect(tw(90), tw(r.gridTop), tw(r.gridWidth), tw(r.gridHeight)));
        QCOMPARE(Control<QGroupBox>(w, "Frame1")->y(), tw(r.frame1Top));
        QCOMPARE(Control<QGroupBox>(w, "Frame1")->width(), tw(r.frame1Width));
        QCOMPARE(Control<QLabel>(w, "Label7")->x(), tw(r.label7Left));
        QCOMPARE(Control<QPushButton>(w, "Command4")->pos(), QPoint(tw(r.command4Left), tw(r.command4Top)));
        QCOMPARE(Control<QListWidget>(w, "List1")->height(), tw(r.list1Height));
    }
}

void TestRecipientWindows::counter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    // Worked counts: "ğüşıöçİ" is 7 letters, 160 - 7 = 153; "ab\ncd" is 4 letters plus 2 for the
    // break, 154; 159 letters and a break make 161, shown as -1 in red; the 12-character
    // placeholder leaves 148.
    QTest::newRow("empty") << ""
                           << "160" << false;
    QTest::newRow("exactly 160") << QString(160, 'a') << "0" << false;
    QTest::newRow("161") << QString(161, 'a') << "-1" << true;
    QTest::newRow("Turkish letters count one each") << QStringLiteral("ğüşıöçİ") << "153" << false;
    QTest::newRow("line break counts two") << "ab\ncd"
                                           << "154" << false;
    QTest::newRow("159 and a line break") << QString(159, 'a') + "\n"
                                          << "-1" << true;
    QTest::newRow("placeholder as typed") << "[##Unvan1##]"
                                          << "148" << false;
}

void TestRecipientWindows::counter()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    RecipientFixture fx;
    RecipientWindow *w = fx.open("ChkMesaj", "frmChkMesaj");
    QVERIFY(w);
    Control<QPlainTextEdit>(w, "txtMesaj")->setPlainText(QString(200, 'x')); // red first, so black has to come back
    Control<QPlainTextEdit>(w, "txtMesaj")->setPlainText(text);
    // Red (255,0,0) only below zero; exactly 160 characters shows 0 in black.
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), shown);
    QCOMPARE(textColour(Control<QLabel>(w, "Label7")), red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    QCOMPARE(Control<QLabel>(w, "Label1")->text(), QStringLiteral("/ 160"));
    // The hand-over reads the text with CR LF breaks.
    QCOMPARE(w->messageText(), QString(text).replace("\n", "\r\n"));
}

void TestRecipientWindows::counterCountsTypedLineBreakAsTwo()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("BakiyeGonder", "frmBakiyeGonder");
    QVERIFY(w);
    QTest::keyClicks(Control<QPlainTextEdit>(w, "txtMesaj"), "ab");
    // Typed "ab" leaves 158; Return and "c" take 2 + 1 more, giving 155, and the hand-over then
    // gets the break as CR LF.
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), QStringLiteral("158"));
    QTest::keyClick(Control<QPlainTextEdit>(w, "txtMesaj"), Qt::Key_Return);
    QTest::keyClicks(Control<QPlainTextEdit>(w, "txtMesaj"), "c");
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), QStringLiteral("155"));
    QCOMPARE(w->messageText(), QStringLiteral("ab\r\nc"));
}

void TestRecipientWindows::fieldMenuInsertsPlaceholder()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    QVERIFY(w);
    Control<QPlainTextEdit>(w, "txtMesaj")->setPlainText("Sayın ");
    // Command1 opens the shared field menu aimed at this window and its message box, as the two
    // pointer checks confirm.
    QTest::mouseClick(Control<QPushButton>(w, "Command1"), Qt::LeftButton);
    frmPop *pop = frmPop::instance();
    QTRY_VERIFY(Control<QMenu>(pop, "mnuGizli")->isVisible());
    QCOMPARE(pop->TargetForm.data(), w);
    QCOMPARE(pop->TargetTextBox.data(), Control<QPlainTextEdit>(w, "txtMesaj"));
    // The menu's actions follow the column order, so a column's index picks its action.
    const int item = int(ErpColumnNames("YetkiliMesaj").indexOf("Unvan1"));
    pop->AltmnuAry().at(item)->trigger();
    Control<QMenu>(pop, "mnuGizli")->hide();
    // The placeholder goes in at the cursor, which setPlainText left at the start, so it precedes
    // "Sayın "; 12 + 6 characters leave 142.
    QCOMPARE(Control<QPlainTextEdit>(w, "txtMesaj")->toPlainText(), QStringLiteral("[##Unvan1##]Sayın "));
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), QString::number(160 - 12 - 6));
}

void TestRecipientWindows::templatePickReplacesMessage()
{
    RecipientFixture fx;
    // Two templates of different kinds; the picker opened from the contact window must list only
    // the YetkiliMesaj one.
    InsertTemplate("ChkMesaj", QStringLiteral("Başka türün şablonu"), "00");
    InsertTemplate("YetkiliMesaj", QStringLiteral("Sayın [##YetkiliAdi##],\r\nbakiyeniz hazır."), "00");
    RecipientWindow *w = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    QVERIFY(w);
    Control<QPlainTextEdit>(w, "txtMesaj")->setPlainText("eski metin");

    QString caption;
    QStringList rows;
    // The zero-delay timer acts on the template picker while the click on Command5 below has not
    // yet returned: it records the title and rows, selects row 0 and confirms with Command1. If
    // the picker is not shown, the lambda does nothing and the comparisons fail.
    QTimer::singleShot(0, [&] {
        frmSablon *p = WorkForms::find<frmSablon>();
        if (!p || !p->isVisible()) return;
        caption = p->windowTitle();
        for (int i = 0; i < p->rsSablon().rowCount(); ++i) rows << p->rsSablon().value(i, 0).toString();
        Control<DataGrid>(p, "DataGrid1")->setCurrentRow(0);
        QTest::mouseClick(Control<QPushButton>(p, "Command1"), Qt::LeftButton);
    });
    QTest::mouseClick(Control<QPushButton>(w, "Command5"), Qt::LeftButton);
    // The picker's title joins its fixed heading with this window's heading.
    QCOMPARE(caption, QStringLiteral("Mesaj şablonları - Yetkililere mesaj gönder"));
    QCOMPARE(rows, QStringList({QStringLiteral("Sayın [##YetkiliAdi##],\r\nbakiyeniz hazır.")}));
    // The whole text replaced, placeholders as stored; the counter follows (CR LF counts two).
    QCOMPARE(w->messageText(), QStringLiteral("Sayın [##YetkiliAdi##],\r\nbakiyeniz hazır."));
    // The stored text is 41 characters with its CR LF counted as two, so 160 - 41 = 119 remain.
    QCOMPARE(Control<QLabel>(w, "Label7")->text(), QString::number(160 - 41));
    // The picker is unloaded once a template is taken.
    QVERIFY(!WorkForms::isLoaded("frmSablon"));
}

void TestRecipientWindows::conditionLines()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    QVERIFY(w);
    auto *Command6 = Control<QPushButton>(w, "Command6");
    auto *Combo2 = Control<QComboBox>(w, "Combo2");

    // Each missing input: its warning, titled "Uyarı", the focus on it, and no line.
    Control<QPlainTextEdit>(w, "txtMesaj")->setFocus();
    // Each click finds the first missing input in the order field, operator, value, warns about it
    // and moves the focus there; filling it lets the next click reach the next check.
    QTest::mouseClick(Command6, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), Control<QComboBox>(w, "Combo1"));
    Control<QComboBox>(w, "Combo1")->setCurrentText("YetkiliAdi");
    QTest::mouseClick(Command6, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), Combo2);
    Combo2->setCurrentText("like");
    QTest::mouseClick(Command6, Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), Control<QLineEdit>(w, "txtDeger"));
    QCOMPARE(fx.main.prompts.texts(), QStringList({"Alan Adı Seçiniz", "Operatör Seçiniz", "Lütfen Değer Giriniz"}));
    for (const PromptRecord &r : fx.main.prompts.records()) {
        QCOMPARE(r.icon, PromptIcon::Information);
        QCOMPARE(r.title, QStringLiteral("Uyarı"));
    }
    QCOMPARE(Control<QListWidget>(w, "List1")->count(), 0);
    fx.main.prompts.clear();

    // Before any type is clicked the seven operators stay, "<" on text included.
    Combo2->setCurrentText("<");
    Control<QLineEdit>(w, "txtDeger")->setText("O'Brien *");
    // This line goes in with "<" on a text field, and its value is put between single quotes
    // unchanged, giving "YetkiliAdi < 'O'Brien *'".
    QTest::mouseClick(Command6, Qt::LeftButton);
    // A click on the option already chosen gives its operators too.
    Control<QPlainTextEdit>(w, "txtMesaj")->setFocus();
    // Clicking Option1 narrows Combo2 to the three text operators, clears its choice and moves the
    // focus to it.
    QTest::mouseClick(Control<QRadioButton>(w, "Option1"), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), Combo2);
    QCOMPARE(comboItems(Combo2), QStringList({"=", "<>", "like"}));
    QCOMPARE(Combo2->currentText(), QString());
    // A number line keeps its value bare ("MedeniHali >= 2"), and the number type offers six
    // operators, without like.
    addLine(w, Control<QRadioButton>(w, "Option2"), "MedeniHali", ">=", "2");
    QCOMPARE(comboItems(Combo2), QStringList({"=", "<", ">", "<=", ">=", "<>"}));
    // Typed "15031980" becomes "DogumTarihi <> #15/03/1980#", and the date box replaces the value
    // box.
    addLine(w, Control<QRadioButton>(w, "Option3"), "DogumTarihi", "<>", "15031980");
    QVERIFY(Control<QLineEdit>(w, "txtTarih")->isVisible());
    QVERIFY(!Control<QLineEdit>(w, "txtDeger")->isVisible());
    // An untouched date box counts as empty.
    Control<QLineEdit>(w, "txtTarih")->clear();
    QTest::mouseClick(Command6, Qt::LeftButton);
    QCOMPARE(fx.main.prompts.texts(), QStringList({"Lütfen Değer Giriniz"}));
    addLine(w, Control<QRadioButton>(w, "Option1"), "Unvan1", "=", "Işık Tekstil A.Ş.");
    QCOMPARE(comboItems(Combo2), QStringList({"=", "<>", "like"}));
    // The value box kept what "Sayı" left in it until the line above replaced it.
    QCOMPARE(listLines(Control<QListWidget>(w, "List1")),
             QStringList({"YetkiliAdi < 'O'Brien *'", "MedeniHali >= 2", "DogumTarihi <> #15/03/1980#",
                          "Unvan1 = 'Işık Tekstil A.Ş.'"}));
    // Adding lines filters nothing yet.
    QCOMPARE(Control<ErpDataControl>(w, w->members().dataControl)->RecordCount(), 5);
}

void TestRecipientWindows::numberBoxTakesDigitsOnly()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("ChkMesaj", "frmChkMesaj");
    QVERIFY(w);
    auto *txtDeger = Control<QLineEdit>(w, "txtDeger");
    // "Ab1" is typed before Option2 and stays; after Option2 only digits pass, so of "2-3,4.x5"
    // just 2345 is added.
    QTest::keyClicks(txtDeger, "Ab1");
    QTest::mouseClick(Control<QRadioButton>(w, "Option2"), Qt::LeftButton);
    QTest::keyClicks(txtDeger, "2-3,4.x5");
    QCOMPARE(txtDeger->text(), QStringLiteral("Ab12345"));
    // Backspace still works under the digit rule.
    QTest::keyClick(txtDeger, Qt::Key_Backspace);
    QCOMPARE(txtDeger->text(), QStringLiteral("Ab1234"));
    // Option1 lifts the rule again, so "-y" is accepted.
    QTest::mouseClick(Control<QRadioButton>(w, "Option1"), Qt::LeftButton);
    QTest::keyClicks(txtDeger, "-y");
    QCOMPARE(txtDeger->text(), QStringLiteral("Ab1234-y"));
}

void TestRecipientWindows::filterAppliedRefusedAndRemoved()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    QVERIFY(w);
    auto *Command2 = Control<QPushButton>(w, "Command2");
    auto *DataGrid1 = Control<DataGrid>(w, "DataGrid1");
    const QString title = QStringLiteral("Müşteri yetkili bilgileri (Toplam : %1 kayıt)");
    QTableView *view = DataGrid1->view();
    QHeaderView *header = view->horizontalHeader();
    header->resizeSection(1, 333); // the operator's width survives filtering

    // "Filtrele" with no line does nothing.
    QTest::mouseClick(Command2, Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton);
    QCOMPARE(DataGrid1->caption(), title.arg(5));

    // Without letter case i, ı, I and İ are one letter: 'ı*' is İsmail and Irmak.
    addLine(w, Control<QRadioButton>(w, "Option1"), "YetkiliAdi", "like", "ı*");
    QTest::mouseClick(Command2, Qt::LeftButton);
    QCOMPARE(DataGrid1->caption(), title.arg(2));
    QCOMPARE(view->model()->rowCount(), 2);
    QStringList names{view->model()->index(0, 3).data().toString(), view->model()->index(1, 3).data().toString()};
    names.sort();
    QCOMPARE(names, QStringList({"Irmak", "İsmail"}));
    QCOMPARE(header->sectionSize(1), 333);

    // Two lines must both hold: women born before 1980.
    Control<QListWidget>(w, "List1")->clear();
    // The lower-case "k" matches the stored "K": letter case is ignored here too.
    addLine(w, Control<QRadioButton>(w, "Option1"), "Cinsiyet", "=", "k");
    addLine(w, Control<QRadioButton>(w, "Option3"), "DogumTarihi", "<", "01011980");
    QTest::mouseClick(Command2, Qt::LeftButton);
    QCOMPARE(DataGrid1->caption(), title.arg(1));
    QCOMPARE(view->model()->index(0, 3).data().toString(), QStringLiteral("Çiğdem"));
    QCOMPARE(fx.main.prompts.count(), 0);

    // A refused line: the message names it; the filter and the count in force stay.
    addLine(w, Control<QRadioButton>(w, "Option1"), "Unvan1", "=", "O'Brien");
    QTest::mouseClick(Command2, Qt::LeftButton);
    QCOMPARE(fx.main.prompts.count(), 1);
    QVERIFY2(fx.main.prompts.last().text.startsWith(kFilterMessage), qPrintable(fx.main.prompts.last().text));
    QVERIFY(fx.main.prompts.last().text.contains("3."));
    QCOMPARE(fx.main.prompts.last().icon, PromptIcon::Critical);
    QCOMPARE(fx.main.prompts.last().title, QStringLiteral("Brenvik"));
    QCOMPARE(DataGrid1->caption(), title.arg(1));
    QCOMPARE(view->model()->rowCount(), 1);
    QCOMPARE(Control<QListWidget>(w, "List1")->count(), 3);

    // "Filtre kaldır" runs the query again: a row added on the server meanwhile shows.
    fx.erp.addContact("01", {{"Sirket", "120.004"},
                             {"Adi", QStringLiteral("Oya")},
                             {"Soyadi", QStringLiteral("Şen")},
                             {"Cinsiyet", "K"},
                             {"CepTelBKod", "555"},
                             {"CepTel", "1010101"}});
    QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton);
    QCOMPARE(DataGrid1->caption(), title.arg(6));
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(Control<QListWidget>(w, "List1")->count(), 3); // the lines stay
    QCOMPARE(header->sectionSize(1), 333);

    // The two good lines again filter the fresh rows.
    delete Control<QListWidget>(w, "List1")->takeItem(2);
    QTest::mouseClick(Command2, Qt::LeftButton);
    QCOMPARE(DataGrid1->caption(), title.arg(1));

    // When the query cannot run again, the rows held stay, all shown, and the caption counts them.
    gCompanyCode = QStringLiteral("99");
    fx.main.prompts.clear();
    QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton);
    QCOMPARE(fx.main.prompts.count(), 1);
    QVERIFY(
        fx.main.prompts.last().text.startsWith("Grup bilgileri görüntülenemiyor.\r\nSistemin ürettiği hata mesajı : "));
    QCOMPARE(DataGrid1->caption(), title.arg(6));
    QCOMPARE(view->model()->rowCount(), 6);

    // Every opening starts afresh: no lines, no filter, an empty value box.
    gCompanyCode = QStringLiteral("01");
    // Text left in the old window's value box must not carry over to the next opening.
    Control<QLineEdit>(w, "txtDeger")->setText("kalan");
    RecipientWindow *again = fx.open("YetkiliMesaj", "frmYetkiliMesaj");
    // Opening again yields a new window object, not the old one, and it counts the six rows now on
    // the server.
    QVERIFY(again && again != w);
    QCOMPARE(Control<QListWidget>(again, "List1")->count(), 0);
    QCOMPARE(Control<QLineEdit>(again, "txtDeger")->text(), QString());
    QCOMPARE(Control<DataGrid>(again, "DataGrid1")->caption(), title.arg(6));
}

void TestRecipientWindows::removingLines()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("ChkMesaj", "frmChkMesaj");
    QVERIFY(w);
    auto *List1 = Control<QListWidget>(w, "List1");
    addLine(w, Control<QRadioButton>(w, "Option1"), "HesapKodu", "=", "120.001");
    addLine(w, Control<QRadioButton>(w, "Option1"), "HesapKodu", "=", "120.001"); // the same line twice is kept twice
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    // Both identical lines hold for the same rows, so three of five accounts remain.
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->caption(), QStringLiteral("Müşteri bilgileri (Toplam : 3 kayıt)"));

    // "Sil" with no line selected does nothing.
    List1->setCurrentRow(-1);
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(List1->count(), 2);
    QCOMPARE(fx.main.prompts.count(), 0);

    // Removing the selected line leaves none selected, so a second "Sil" removes nothing.
    List1->setCurrentRow(0);
    // The first click removes row 0 and leaves nothing selected; the second click therefore leaves
    // the other line.
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(List1->count(), 1);

    // With every line gone the filter stays: "Filtrele" and "Filtre kaldır" do nothing.
    List1->setCurrentRow(0);
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(List1->count(), 0);
    // Neither button changes the grid here: Command3 does not run the query again with the list
    // empty.
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(w, "Command3"), Qt::LeftButton);
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->caption(), QStringLiteral("Müşteri bilgileri (Toplam : 3 kayıt)"));
    QCOMPARE(Control<DataGrid>(w, "DataGrid1")->view()->model()->rowCount(), 3);
}

void TestRecipientWindows::removeNeedsASelectedLine()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("ChkMesaj", "frmChkMesaj");
    QVERIFY(w);
    auto *List1 = Control<QListWidget>(w, "List1");
    addLine(w, Control<QRadioButton>(w, "Option1"), "HesapKodu", "=", "120.001");
    addLine(w, Control<QRadioButton>(w, "Option1"), "HesapKodu", "=", "120.002");
    // The keyboard focus entering the list makes a line current without selecting it.
    List1->setFocus(Qt::TabFocusReason);
    QVERIFY(List1->selectedItems().isEmpty());
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(List1->count(), 2);
    // A line unselected again (Ctrl+click) is not removed either.
    List1->setCurrentRow(1);
    List1->item(1)->setSelected(false);
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(List1->count(), 2);
    // The selected line goes, whichever is current.
    List1->setCurrentRow(0);
    // Row 0 is selected, then row 1 made current without touching the selection; Command7 removes
    // row 0, the selected one, leaving "120.002".
    List1->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    QTest::mouseClick(Control<QPushButton>(w, "Command7"), Qt::LeftButton);
    QCOMPARE(listLines(List1), QStringList({"HesapKodu = '120.002'"}));
    QCOMPARE(fx.main.prompts.count(), 0);
}

void TestRecipientWindows::numberBoxLetsTabMoveOn()
{
    RecipientFixture fx;
    RecipientWindow *w = fx.open("ChkMesaj", "frmChkMesaj");
    QVERIFY(w);
    auto *txtDeger = Control<QLineEdit>(w, "txtDeger");
    // Under Option2's digit rule, Tab and Shift+Tab still move the focus on, and neither key
    // leaves a character in the box, which stays empty.
    QTest::mouseClick(Control<QRadioButton>(w, "Option2"), Qt::LeftButton);
    txtDeger->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), txtDeger);
    QTest::keyClick(txtDeger, Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != txtDeger);
    txtDeger->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), txtDeger);
    QTest::keyClick(txtDeger, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(QApplication::focusWidget() != txtDeger);
    QCOMPARE(txtDeger->text(), QString());
}

void TestRecipientWindows::sendHandlerBehindNextButton()
{
    RecipientFixture fx;
    QStringList calls;
    // The handler records the window's name, its row count and the text handed over, then hides
    // the window.
    RecipientWindow::setSendHandler([&calls](RecipientWindow &w) {
        calls << QStringLiteral("%1:%2:%3").arg(w.objectName()).arg(w.recordSet().rowCount()).arg(w.messageText());
        w.hide();
    });
    RecipientWindow *w = fx.open("GrupMesaj", "frmGrupMesaj");
    QVERIFY(w);
    // Enabled because the handler was installed before the window opened.
    QVERIFY(Control<QPushButton>(w, "Command4")->isEnabled());
    addLine(w, Control<QRadioButton>(w, "Option1"), "YetkiliAdi", "=", "Ayşe");
    QTest::mouseClick(Control<QPushButton>(w, "Command2"), Qt::LeftButton);
    Control<QPlainTextEdit>(w, "txtMesaj")->setPlainText("Merhaba\n[##Unvan1##]");
    QTest::mouseClick(Control<QPushButton>(w, "Command4"), Qt::LeftButton);
    // One call: the filter left one row, and the text's line break reaches the handler as CR LF.
    QCOMPARE(calls, QStringList({"frmGrupMesaj:1:Merhaba\r\n[##Unvan1##]"}));
    QVERIFY(!w->isVisible());
    // Shown again it keeps its rows, filter, lines and text.
    w->Show();
    QVERIFY(w->isVisible());
    QCOMPARE(w->recordSet().rowCount(), 1);
    QCOMPARE(Control<QListWidget>(w, "List1")->count(), 1);
    QCOMPARE(Control<QPlainTextEdit>(w, "txtMesaj")->toPlainText(), QStringLiteral("Merhaba\n[##Unvan1##]"));
}

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestRecipientWindows)
#include "tst_recipientwindows.moc"
