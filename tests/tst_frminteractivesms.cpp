/*
 * Tests for the interactive SMS work window, driven through the main window and its menu tree.
 * `Env` builds each test's world: a program folder, a private copy of the sample ERP data and
 * company 01 signed in. Its helpers write messages, answers and keyword rules straight into the
 * local tables, as another program would. Helpers below read the window's grid, list, combos and
 * menus, and judge whether the rule editor is locked or editing. Every slot builds its own `Env`,
 * and the keyword dialog and chart window are driven by single-shot timers queued before the click
 * that opens them modally.
 */
#include "core/AppState.h"
#include "core/ErpQueries.h"
#include "core/InteractiveRules.h"
#include "core/LocalDb.h"
#include "interactive/InteractiveInbox.h"
#include "interactive/frmInteractiveGraf.h"
#include "interactive/frmInteractiveSMS.h"
#include "interactive/frmInteractiveSMSprm.h"
#include "shell/DataGrid.h"
#include "shell/TextBox.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmPop.h"
#include "tests/support/Controls.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/XlsxReader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using Row = QVariantList;
// Exact text the answer-mode save must report; `answerModeSaved` compares the recorded prompts
// against it.
const QString kSaved = QStringLiteral("İşlem Başarı İle Kaydedildi");
// Expected when a typed keyword already exists, whether as another company's rule, the shared
// `noprm` rule or this company's own rule (see `newRule_data`).
const QString kDuplicate = QStringLiteral(
    "Bu alan için tanımlama, diğer şirket tanımları ya da oturum açtığınız şirket tanımı için daha önce yapılmış.");
// Expected after a rule save or rule delete that the database aborts with a trigger.
const QString kRuleError = QStringLiteral("Tanımlanamayan hata oluştu. Lütfen sistem yöneticinize başvurun.");
// Expected twice when the ERP server cannot be reached; the embedded `\r\n` is part of the
// comparison, so it must match exactly.
const QString kErpDown =
    QStringLiteral("Orvek® veritabanıyla bağlantı kurulamıyor.\r\nLütfen daha sonra tekrar deneyiniz.");

// The main window over a fresh program folder and a copy of the sample ERP stand-in,
// company 01 signed in.
struct Env {
    // Owns the main window, the program folder fixture and the prompt recorder that the tests read
    // instead of real message boxes.
    MainWindowFixture main;
    // Holds this test's own copy of the sample ERP data, so writes never reach the shared sample;
    // it is removed when `Env` goes away.
    QTemporaryDir erpDir;
    // File dialog stub; `exportGatesAndFile` sets the name it hands back next, or an empty name to
    // act as a cancel.
    FileDialogStub files;
    // With `erpUp` false, the ERP server is pointed at a path under the copy, which
    // `erpDownDisablesWindow` expects the window to treat as unreachable.
    explicit Env(bool erpUp = true)
    {
        // Static, so the sample copies are prepared once per test process and shared by all tests;
        // each `Env` then copies them into its own folder.
        static const ErpSampleCopies sample;
        sample.copyInto(erpDir.path());
        // Runs before the override below, so when `erpUp` is false the unreachable address is the
        // last value this constructor writes to `gErpServer`.
        ErpStandIn(erpDir.path()).configure();
        if (!erpUp) gErpServer = QStringLiteral("sqlite:") + erpDir.path() + QStringLiteral("/yok");
        // Rules whose last column is '01' are this company's own, '-1' marks shared rows and '02'
        // another company's, as the rule tests show.
        gCompanyCode = QStringLiteral("01");
    }
    ProgramFolderFixture &db() { return main.folder; }
    PromptRecorder &prompts() { return main.prompts; }

    // Expands the whole tree so the leaf node can be clicked, then returns the work window the
    // click opened, or null if none was found. The default leaf opens on the inbox tab (index 0);
    // "GeriDonus" opens tab 1.
    frmInteractiveSMS *open(const char *leaf = "GelenMesaj")
    {
        Control<QTreeWidget>(main.ana(), "TreeView1")->expandAll();
        main.clickNode(QString::fromLatin1(leaf));
        auto *w = WorkForms::find<frmInteractiveSMS>();
        // Waits so that visibility and geometry checks hold; if the window is never exposed it
        // only warns and still returns it.
        if (w && !QTest::qWaitForWindowExposed(w)) qWarning("interactive window not exposed");
        return w;
    }

    // A message as the automatic program stores it, through its own connection.
    qint64 message(const QString &tarih, const QString &gsm, const QString &msg)
    {
        // Written through the fixture's connection, so an open window sees the row only on its
        // next load or `Timer1_Timer` call.
        db().exec("INSERT INTO tbl_int_msgbox (tarih, gsmno, msg) VALUES (?,?,?)", {tarih, gsm, msg});
        // Takes the highest id as the new row's id; the tests then compare grid order against
        // these ids.
        return db().scalar("SELECT MAX(id) FROM tbl_int_msgbox").toLongLong();
    }
    void answer(qint64 id, const QString &text)
    {
        // Answers are keyed by the message id; `opensOnInboxWithSelectedMessage` expects the first
        // answer inserted for a message to be the one shown.
        db().exec("INSERT INTO tbl_int_donus (gelenid, donusmesaj) VALUES (?,?)", {id, text});
    }
    // `values` is spliced in as raw SQL, so callers write quoted literals and bare NULL. Columns
    // run: keyword, type, kind, column, value type, text, check flag, not-found text, company.
    // `editAndSave` shows the second column follows Option5 ('1') or Option2 ('0'), the sixth
    // `Text5`, the seventh `Check1` and the eighth `Text4`.
    void rule(const QString &values) { db().exec("INSERT INTO tbl_int_parametre VALUES (" + values + ")"); }
    Row ruleRow(const QString &keyword)
    {
        const auto r = db().rows("SELECT * FROM tbl_int_parametre WHERE parametre = ?", {keyword});
        // An empty `Row` means no rule with that keyword; `deleteRule` relies on this through
        // `isEmpty`.
        return r.isEmpty() ? Row() : r.first();
    }
    // Ordered by rowid so before/after snapshots compare in insertion order and any added or
    // changed row shows up.
    QList<Row> rules() { return db().rows("SELECT * FROM tbl_int_parametre ORDER BY rowid"); }
};

// A rule row as texts, Null as "NULL".
QStringList cells(const Row &row)
{
    QStringList out;
    // Null becomes "NULL" so that a Null column and an empty string stay distinguishable;
    // `newRule` expects both in the same row.
    for (const QVariant &v : row) out << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return out;
}

void click(QPushButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

QList<qint64> gridIds(frmInteractiveSMS *w)
{
    QList<qint64> ids;
    // Reads the window's record set rather than the view. Column 0 is the id, which the grid
    // hides.
    for (int i = 0; i < w->rsMsgBox().rowCount(); ++i) ids << w->rsMsgBox().value(i, 0).toLongLong();
    return ids;
}

qint64 selectedId(frmInteractiveSMS *w)
{
    const int row = Control<DataGrid>(w, "DataGrid1")->currentRow();
    // -1 when the grid has no current row, as after the inbox is emptied.
    return row < 0 ? -1 : w->rsMsgBox().value(row, 0).toLongLong();
}

QStringList listTexts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList comboTexts(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

QStringList menuCaptions()
{
    QStringList out;
    // Captions of the shared field menu, which the tests expect to match `ErpColumnNames` for the
    // kind currently chosen in `Combo1`.
    for (QAction *a : frmPop::instance()->AltmnuAry()) out << a->text();
    return out;
}

void pickKind(frmInteractiveSMS *w, const QString &kind)
{
    // A failed `QVERIFY` here returns only from this helper; the calling test goes on and fails at
    // its own checks.
    const int i = Control<QComboBox>(w, "Combo1")->findText(kind);
    QVERIFY(i >= 0);
    Control<QComboBox>(w, "Combo1")->setCurrentIndex(i);
    // `setCurrentIndex` alone does not emit `activated`, which Qt raises only for user choices, so
    // it is emitted by hand to run the window's handler as a user's pick would.
    emit Control<QComboBox>(w, "Combo1")->activated(i);
}

void selectRule(frmInteractiveSMS *w, const QString &keyword)
{
    // An exact, case-sensitive match, so callers pass the keyword as the list shows it.
    const auto items = Control<QListWidget>(w, "List1")->findItems(keyword, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    Control<QListWidget>(w, "List1")->setCurrentItem(items.first());
}

bool locked(frmInteractiveSMS *w)
{
    // Locked means the list and its buttons 1, 4 and 2 are all enabled, while every rule field and
    // button 5 are disabled and button 7 reads "Değiştir".
    const bool listSide =
        Control<QListWidget>(w, "List1")->isEnabled() && Control<QPushButton>(w, "DMSXpButton1")->isEnabled() &&
        Control<QPushButton>(w, "DMSXpButton4")->isEnabled() && Control<QPushButton>(w, "DMSXpButton2")->isEnabled();
    // Starts false and ORs, so a single enabled field is enough to make the editor not locked.
    bool fields = false;
    for (QWidget *c : std::initializer_list<QWidget *>{
             Control<QRadioButton>(w, "Option2"), Control<QRadioButton>(w, "Option5"), Control<QComboBox>(w, "Combo1"),
             Control<QComboBox>(w, "Combo2"), Control<QComboBox>(w, "Combo3"), Control<QPlainTextEdit>(w, "Text5"),
             Control<QCheckBox>(w, "Check1"), Control<QPlainTextEdit>(w, "Text4"),
             Control<QPushButton>(w, "DMSXpButton5")})
        fields = fields || c->isEnabled();
    return listSide && !fields && Control<QPushButton>(w, "DMSXpButton7")->text() == QStringLiteral("Değiştir");
}

bool editing(frmInteractiveSMS *w)
{
    // The mirror of `locked`: any enabled list-side control already rules out editing.
    const bool listSide =
        Control<QListWidget>(w, "List1")->isEnabled() || Control<QPushButton>(w, "DMSXpButton1")->isEnabled() ||
        Control<QPushButton>(w, "DMSXpButton4")->isEnabled() || Control<QPushButton>(w, "DMSXpButton2")->isEnabled();
    // Starts true and ANDs, so every field must be enabled; button 7 must read "Kaydet" and be
    // enabled too.
    bool fields = true;
    for (QWidget *c : std::initializer_list<QWidget *>{
             Control<QRadioButton>(w, "Option2"), Control<QRadioButton>(w, "Option5"), Control<QComboBox>(w, "Combo1"),
             Control<QComboBox>(w, "Combo2"), Control<QComboBox>(w, "Combo3"), Control<QPlainTextEdit>(w, "Text5"),
             Control<QCheckBox>(w, "Check1"), Control<QPlainTextEdit>(w, "Text4"),
             Control<QPushButton>(w, "DMSXpButton5")})
        fields = fields && c->isEnabled();
    return !listSide && fields && Control<QPushButton>(w, "DMSXpButton7")->text() == QStringLiteral("Kaydet") &&
           Control<QPushButton>(w, "DMSXpButton7")->isEnabled();
}

// Runs `step` on the keyword dialog once "Yeni" has shown it.
void onKeywordDialog(std::function<void(frmInteractiveSMSprm *)> step)
{
    // Queued before the click that opens the modal dialog. The dialog's own event loop then runs
    // it, so `step` sees the dialog active. If another modal is up, that modal is closed so the
    // test cannot hang waiting on it.
    QTimer::singleShot(0, [step] {
        auto *d = qobject_cast<frmInteractiveSMSprm *>(QApplication::activeModalWidget());
        if (!d) {
            qWarning("no keyword dialog");
            if (QWidget *m = QApplication::activeModalWidget()) m->close();
            return;
        }
        step(d);
    });
}

void addRule(frmInteractiveSMS *w, const QString &typed)
{
    // The step must be queued before the click, because the click does not return until the dialog
    // is closed.
    onKeywordDialog([typed](frmInteractiveSMSprm *d) {
        QTest::keyClicks(Control<QLineEdit>(d, "Text1"), typed);
        QTest::mouseClick(Control<QPushButton>(d, "DMSXpButton1"), Qt::LeftButton);
    });
    // Button 1 of the window is "Yeni", which opens the keyword dialog.
    click(Control<QPushButton>(w, "DMSXpButton1"));
}

// Sends text as the operator's typing does: every character a key event carrying it.
void typeText(QWidget *box, const QString &text)
{
    box->setFocus();
    // Each event carries the character as its text with `Key_unknown` as its key. Characters
    // without a Qt key code, such as ğ and ş, therefore still reach the box's input filter.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// Slots run in declaration order, but each builds its own `Env`, so none depends on another's
// data.
class TestFrmInteractiveSMS : public QObject {
    Q_OBJECT
private slots:
    void opensOnInboxWithSelectedMessage();
    void refreshKeepsTheMessage_data();
    void refreshKeepsTheMessage();
    void newMessagesKeepColumnsFitted_data();
    void newMessagesKeepColumnsFitted();
    void answerModeShown_data();
    void answerModeShown();
    void answerModeSaved_data();
    void answerModeSaved();
    void failingSaveShowsAndKeepsCaption();
    void answerBoxesTakeNoEnterAndAtMost160();
    void exportGatesAndFile();
    void newRule_data();
    void newRule();
    void keywordDialogKeysAndPaste();
    void editAndSave();
    void savingSharedAndOwnRules();
    void editorStartsFromNewRuleValues();
    void failedSaveReloadsRule();
    void deleteRule();
    void erpDownDisablesWindow();
    void chartWindowOpensModally();
};

void TestFrmInteractiveSMS::opensOnInboxWithSelectedMessage()
{
    Env env;
    // `a` is the older message and `b` the newer; `b` gets two answers so the test can check which
    // one is shown.
    const qint64 a = env.message("2026-03-05 09:15:30", "905321234567", "BAKIYE 120.001");
    const qint64 b = env.message("2026-03-06 10:00:00", "5051112233", "bilgi");
    env.answer(b, "ilk cevap");
    env.answer(b, "ikinci cevap");
    frmInteractiveSMS *w = env.open();
    QVERIFY(w);
    QCOMPARE(Control<QTabWidget>(w, "SSTab1")->currentIndex(), 0);
    QCOMPARE(env.prompts().count(), 0);
    // Newest first: `b`'s later stamp puts it above `a`.
    QCOMPARE(gridIds(w), QList<qint64>({b, a}));
    QTableView *view = Control<DataGrid>(w, "DataGrid1")->view();
    QVERIFY(view->isColumnHidden(0));
    QAbstractItemModel *m = view->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tarih"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("GsmNo"));
    QCOMPARE(m->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Mesaj"));
    // Row 1 is `a`; the stored "2026-03-05 09:15:30" must be shown day-first with dots.
    QCOMPARE(m->data(m->index(1, 1)).toString(), QStringLiteral("05.03.2026 09:15:30"));
    // The record set must hold a real date-time, not the stored text; the export later relies on
    // date cells.
    QVERIFY(w->rsMsgBox().value(0, 1).typeId() == QMetaType::QDateTime);
    QVERIFY(view->editTriggers() == QAbstractItemView::NoEditTriggers);
    // The newest message is the current one, with the first answer sent to it.
    QCOMPARE(selectedId(w), b);
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text3")), QStringLiteral("bilgi"));
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text1")), QStringLiteral("ilk cevap"));
    // Another row: its text, and no answer empties the answer box.
    Control<DataGrid>(w, "DataGrid1")->setCurrentRow(1);
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text3")), QStringLiteral("BAKIYE 120.001"));
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text1")), QString());
    QVERIFY(Control<QTimer>(w, "Timer1")->isActive());
    // The refresh runs every 6000 ms; the other tests call `Timer1_Timer` directly instead of
    // waiting for it.
    QCOMPARE(Control<QTimer>(w, "Timer1")->interval(), 6000);
    // The rule editor: its list with the default rule shown, locked.
    QCOMPARE(listTexts(Control<QListWidget>(w, "List1")), QStringList({"noprm"}));
    QCOMPARE(w->List1Tag(), QStringLiteral("noprm"));
    QVERIFY(locked(w));
    QCOMPARE(comboTexts(Control<QComboBox>(w, "Combo1")),
             QStringList({"BakiyeMesaj", "YetkiliMesaj", "ChkMesaj", "GrupMesaj"}));
    QCOMPARE(comboTexts(Control<QComboBox>(w, "Combo2")), ErpColumnNames("BakiyeMesaj"));
    QCOMPARE(comboTexts(Control<QComboBox>(w, "Combo3")), QStringList({"Metin", "Sayı"}));
    // The field menu follows the first kind in `Combo1`.
    QCOMPARE(menuCaptions(), ErpColumnNames("BakiyeMesaj"));
}

void TestFrmInteractiveSMS::refreshKeepsTheMessage_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("new messages") << "new";
    QTest::newRow("selected message deleted") << "deleteSelected";
    QTest::newRow("other message deleted") << "deleteOther";
    QTest::newRow("inbox emptied") << "deleteAll";
    QTest::newRow("answer arrives") << "answer";
    QTest::newRow("older stamp") << "older";
}

void TestFrmInteractiveSMS::refreshKeepsTheMessage()
{
    QFETCH(QString, change);
    Env env;
    const qint64 a = env.message("2026-03-05 09:00:00", "1", "birinci");
    const qint64 b = env.message("2026-03-05 10:00:00", "2", "ikinci");
    const qint64 c = env.message("2026-03-05 11:00:00", "3", "üçüncü");
    env.answer(b, "b'ye cevap");
    frmInteractiveSMS *w = env.open();
    // The grid shows c, b, a, so row 1 is `b`.
    Control<DataGrid>(w, "DataGrid1")->setCurrentRow(1); // b
    QCOMPARE(selectedId(w), b);
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text1")), QStringLiteral("b'ye cevap"));

    // Unless a case below changes them, `b` must stay selected with its own text and answer after
    // the refresh.
    qint64 expected = b;
    QString text = QStringLiteral("ikinci"), answer = QStringLiteral("b'ye cevap");
    if (change == "new") {
        env.message("2026-03-05 12:00:00", "4", "dördüncü");
        env.message("2026-03-05 12:00:01", "5", "beşinci");
    } else if (change == "deleteSelected") {
        env.db().exec("DELETE FROM tbl_int_msgbox WHERE id = ?", {b});
        // The newest row `c` is expected, not `a`, even though `a` moves into `b`'s old row index.
        expected = c;
        text = QStringLiteral("üçüncü");
        // `c` has no answer, so the answer box must empty.
        answer.clear();
    } else if (change == "deleteOther") {
        env.db().exec("DELETE FROM tbl_int_msgbox WHERE id = ?", {c});
    } else if (change == "deleteAll") {
        env.db().exec("DELETE FROM tbl_int_msgbox");
        // No selection; the boxes keep `b`'s text and answer, since an empty inbox leaves them as
        // they were.
        expected = -1;
    } else if (change == "answer") {
        // The old answer is removed first so that the late one is `b`'s only answer, and thus the
        // one shown.
        env.db().exec("DELETE FROM tbl_int_donus");
        env.answer(b, "geç gelen cevap");
        answer = QStringLiteral("geç gelen cevap");
    } else if (change == "older") {
        // An older stamp sorts below every row, so `b` keeps its place and selection.
        env.message("2026-03-01 08:00:00", "6", "eski damga");
    }
    w->Timer1_Timer();
    QCOMPARE(gridIds(w).size(), int(env.db().scalar("SELECT COUNT(*) FROM tbl_int_msgbox").toInt()));
    QList<qint64> stored;
    // Sorted by stamp, then id, both newest first: the order the grid must show after each kind of
    // change.
    for (const Row &r : env.db().rows("SELECT id FROM tbl_int_msgbox ORDER BY tarih DESC, id DESC"))
        stored << r[0].toLongLong();
    QCOMPARE(gridIds(w), stored);
    QCOMPARE(selectedId(w), expected);
    // The boxes show the selected message; an empty inbox leaves them as they were.
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text3")), text);
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text1")), answer);
    QCOMPARE(env.prompts().count(), 0);
    // `a` only pads the grid so that `b` has a message below it.
    Q_UNUSED(a);
}

void TestFrmInteractiveSMS::newMessagesKeepColumnsFitted_data()
{
    QTest::addColumn<QString>("gsm");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<bool>("wider");
    QTest::newRow("fits") << "4"
                          << "kısa" << false;
    // Repeated three times so the message column must widen; the "fits" row adds text no wider
    // than the rows already there.
    QTest::newRow("long text") << "4" << QString("BAKIYE hesabımın son durumunu öğrenmek istiyorum ").repeated(3)
                               << true;
    QTest::newRow("long number") << "+90 532 123 45 67 / dahili 1234567890"
                                 << "kısa" << true;
}

void TestFrmInteractiveSMS::newMessagesKeepColumnsFitted()
{
    QFETCH(QString, gsm);
    QFETCH(QString, msg);
    QFETCH(bool, wider);
    Env env;
    env.message("2026-03-05 09:00:00", "1", "birinci");
    env.message("2026-03-05 10:00:00", "2", "ikinci");
    frmInteractiveSMS *w = env.open();
    auto *grid = w->findChild<DataGrid *>("DataGrid1");
    QVERIFY(grid);
    const auto widths = [grid] {
        QList<int> out;
        // Only the visible columns, from the date through the message; the hidden id column is
        // left out.
        for (int c = kInboxTarih; c <= kInboxMsg; ++c) out << grid->view()->columnWidth(c);
        return out;
    };
    const QList<int> before = widths();
    const qint64 id = env.message("2026-03-05 11:00:00", gsm, msg);
    w->Timer1_Timer();
    QCOMPARE(gridIds(w).value(0), id);
    // The widths after the new rows are the ones a whole new fit gives.
    const QList<int> after = widths();
    // Refits from the current content; equal widths mean the refresh had already fitted the new
    // rows.
    grid->fitColumns();
    QCOMPARE(after, widths());
    // Widths may change only when the new row needs more room.
    QCOMPARE(after != before, wider);
}

void TestFrmInteractiveSMS::answerModeShown_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("text");
    // IntDonusTip maps 0 to Option4, 1 to Option1 and 2 to Option3; any other value, including
    // empty, checks none of them.
    QTest::newRow("0 none") << "0"
                            << "Option4"
                            << "";
    QTest::newRow("1 one text") << "1"
                                << "Option1"
                                << "Mesajınız alındı, teşekkürler";
    QTest::newRow("2 rules") << "2"
                             << "Option3"
                             << "Mesajınız alındı, teşekkürler";
    QTest::newRow("5 unknown") << "5"
                               << ""
                               << "Mesajınız alındı, teşekkürler";
    QTest::newRow("empty") << ""
                           << ""
                           << "Mesajınız alındı, teşekkürler";
}

void TestFrmInteractiveSMS::answerModeShown()
{
    QFETCH(QString, mode);
    QFETCH(QString, checked);
    QFETCH(QString, text);
    Env env;
    // Written before `open` so the window's load reads the changed values.
    env.db().exec("UPDATE tbl_param SET deger = ? WHERE parametre = 'IntDonusTip'", {mode});
    env.db().exec("UPDATE tbl_param SET deger = 'Mesajınız alındı, teşekkürler' WHERE parametre = 'Int1Mesaj'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    // "GeriDonus" opens the window on its second tab.
    QCOMPARE(Control<QTabWidget>(w, "SSTab1")->currentIndex(), 1);
    QCOMPARE(Control<QRadioButton>(w, "Option1")->isChecked(), checked == "Option1");
    QCOMPARE(Control<QRadioButton>(w, "Option3")->isChecked(), checked == "Option3");
    QCOMPARE(Control<QRadioButton>(w, "Option4")->isChecked(), checked == "Option4");
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text2")), text);
}

void TestFrmInteractiveSMS::answerModeSaved_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mode");
    QTest::newRow("none keeps the text too") << "Option4"
                                             << "0";
    QTest::newRow("one text") << "Option1"
                              << "1";
    QTest::newRow("rules") << "Option3"
                           << "2";
    // With no option clicked, mode "0" must be saved.
    QTest::newRow("nothing chosen") << ""
                                    << "0";
}

void TestFrmInteractiveSMS::answerModeSaved()
{
    QFETCH(QString, option);
    QFETCH(QString, mode);
    Env env;
    // Starts from '7', a value no option stands for, so the saved mode can only have come from the
    // option clicked.
    env.db().exec("UPDATE tbl_param SET deger = '7' WHERE parametre = 'IntDonusTip'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    if (!option.isEmpty()) w->findChild<QRadioButton *>(option)->click();
    // A quote and a CR-LF pair check that the text is stored verbatim.
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text2"),
                   QStringLiteral("Sayın müşterimiz, 'talebiniz' alındı\r\nİyi günler"));
    // Before a save, button 3 reads "Vazgeç"; after a successful save it must read "Kapat".
    QCOMPARE(Control<QPushButton>(w, "DMSXpButton3")->text(), QStringLiteral("Vazgeç"));
    click(Control<QPushButton>(w, "DMSXpButton2"));
    QCOMPARE(env.prompts().texts(), QStringList({kSaved}));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Information);
    QCOMPARE(env.prompts().last().title, QStringLiteral("Uyarı"));
    QCOMPARE(Control<QPushButton>(w, "DMSXpButton3")->text(), QStringLiteral("Kapat"));
    QCOMPARE(env.db().scalar("SELECT deger FROM tbl_param WHERE parametre = 'IntDonusTip'").toString(), mode);
    QCOMPARE(env.db().scalar("SELECT deger FROM tbl_param WHERE parametre = 'Int1Mesaj'").toString(),
             QStringLiteral("Sayın müşterimiz, 'talebiniz' alındı\r\nİyi günler"));
}

void TestFrmInteractiveSMS::failingSaveShowsAndKeepsCaption()
{
    Env env;
    frmInteractiveSMS *w = env.open("GeriDonus");
    // The trigger aborts only the Int1Mesaj update; the check at the end shows IntDonusTip must
    // also keep its value.
    env.db().exec("CREATE TRIGGER fail_write BEFORE UPDATE ON tbl_param WHEN NEW.parametre = 'Int1Mesaj' "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    Control<QRadioButton>(w, "Option1")->click();
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text2"), QStringLiteral("tek cevap"));
    click(Control<QPushButton>(w, "DMSXpButton2"));
    QCOMPARE(env.prompts().count(), 1);
    // A fixed first line, followed by the database's own error text.
    QVERIFY(env.prompts().last().text.startsWith(QStringLiteral("Tanımlanamayan bir hata oluştu.\r\n")));
    QVERIFY(env.prompts().last().text.contains(QStringLiteral("disk full")));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Critical);
    QCOMPARE(env.prompts().last().title, QStringLiteral("Uyarı"));
    // The caption stays "Vazgeç" because nothing was saved.
    QCOMPARE(Control<QPushButton>(w, "DMSXpButton3")->text(), QStringLiteral("Vazgeç"));
    // Neither value was written.
    QCOMPARE(env.db().scalar("SELECT deger FROM tbl_param WHERE parametre = 'IntDonusTip'").toString(),
             QStringLiteral("0"));
}

void TestFrmInteractiveSMS::answerBoxesTakeNoEnterAndAtMost160()
{
    Env env;
    frmInteractiveSMS *w = env.open("GeriDonus");
    // Button 7 switches the rule editor to editing so that `Text5` and `Text4` take input; `Text2`
    // sits on the same tab.
    click(Control<QPushButton>(w, "DMSXpButton7")); // editing: the rule's boxes take input
    for (QPlainTextEdit *box : {Control<QPlainTextEdit>(w, "Text2"), Control<QPlainTextEdit>(w, "Text5"),
                                Control<QPlainTextEdit>(w, "Text4")}) {
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("ab"));
        // Neither Return nor Enter may add a line, so "ab" and "cd" join as "abcd".
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QTest::keyClicks(box, QStringLiteral("cd"));
        QCOMPARE(TextBoxText(box), QStringLiteral("abcd"));
        // A paste over the limit is cut at 160 (a line break counts two).
        QApplication::clipboard()->setText(QString(100, QLatin1Char('x')) + QStringLiteral("\n") +
                                           QString(100, QLatin1Char('y')));
        box->paste();
        // Worked count: "abcd" is 4, the 100 x's make 104, CR-LF makes 106, so only 54 y's fit
        // before 160.
        QCOMPARE(TextBoxText(box).size(), 160);
        QVERIFY(TextBoxText(box).startsWith(QStringLiteral("abcd") + QString(100, QLatin1Char('x')) +
                                            QStringLiteral("\r\n")));
    }
}

void TestFrmInteractiveSMS::exportGatesAndFile()
{
    Env env;
    frmInteractiveSMS *w = env.open();
    QTemporaryDir out;
    const QString file = out.filePath("gelen.xlsx");
    // Empty inbox.
    click(Control<QPushButton>(w, "DMSXpButton6"));
    QCOMPARE(env.prompts().texts(), QStringList({"İnteraktif SMS hesabınıza gelen bir mesaj yok."}));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Information);
    env.prompts().clear();

    const qint64 a = env.message("2026-03-05 09:15:30", "905321234567", "bakiye");
    // `a` only reaches the grid on this refresh; the next call must put `b` above it.
    w->Timer1_Timer();
    // A message that comes later is put above the one shown: the file has them as shown.
    const qint64 b = env.message("2026-03-06 10:00:00", "5051112233", "bilgi 'x'");
    w->Timer1_Timer();
    QCOMPARE(gridIds(w), QList<qint64>({b, a}));
    // Refused at the question, then at the file dialog: nothing is written.
    env.prompts().setNextAnswer(PromptAnswer::No);
    click(Control<QPushButton>(w, "DMSXpButton6"));
    QCOMPARE(env.prompts().last().text,
             QStringLiteral("Mesaj raporlarını Excel'e kopyalamak istediğinizden emin misiniz?"));
    QCOMPARE(env.prompts().last().buttons, PromptButtons::YesNo);
    QCOMPARE(env.prompts().last().title, QStringLiteral("Uyarı"));
    // The question on this second click is not refused; the empty name returned by the dialog stub
    // must stop the export before a file is written.
    env.files.setNextFileName(QString());
    click(Control<QPushButton>(w, "DMSXpButton6"));
    QVERIFY(!QFile::exists(file));

    env.prompts().clear();
    env.files.setNextFileName(file);
    // While the export yields, neither a second export nor the query window can start.
    QList<bool> startsEnabled;
    // A zero-interval timer fires only if the export yields to the event loop; if it never yields,
    // `startsEnabled` stays empty and the compare below fails.
    QTimer during;
    during.setInterval(0);
    connect(&during, &QTimer::timeout, [&] {
        // Only the first tick is recorded, taken while the export is still running.
        if (startsEnabled.isEmpty())
            startsEnabled << Control<QPushButton>(w, "DMSXpButton6")->isEnabled()
                          << Control<QPushButton>(w, "DMSXpButton8")->isEnabled();
    });
    during.start();
    click(Control<QPushButton>(w, "DMSXpButton6"));
    during.stop();
    QCOMPARE(startsEnabled, QList<bool>({false, false}));
    // After the export, buttons 6 and 8 must be enabled again.
    QVERIFY(Control<QPushButton>(w, "DMSXpButton6")->isEnabled() &&
            Control<QPushButton>(w, "DMSXpButton8")->isEnabled());
    QCOMPARE(env.prompts().count(), 2); // the question and the completion box
    QCOMPARE(w->ExportColumns(), QStringList({"id", "tarih", "gsmno", "msg"}));
    XlsxReader reader;
    QVERIFY2(reader.open(file), qPrintable(reader.error()));
    const XlsxSheet &sheet = reader.sheet(0);
    QCOMPARE(sheet.rowTexts(0), QStringList({"id", "tarih", "gsmno", "msg"}));
    // A header row and then the two messages.
    QCOMPARE(sheet.rowCount(), 3);
    // Rows follow the grid order, `b` before `a`, and ids are written as numbers.
    QCOMPARE(sheet.cell(1, 0).number, double(b));
    QCOMPARE(sheet.cell(2, 0).number, double(a));
    // The stamp must be a date cell; `dateText` turns its serial number back into text for the
    // compare.
    QVERIFY(sheet.cell(1, 1).isDate());
    QCOMPARE(XlsxReader::dateText(sheet.cell(1, 1).number, "dd.MM.yyyy HH:mm:ss"),
             QStringLiteral("06.03.2026 10:00:00"));
    // The phone number is written as text, not as a number.
    QCOMPARE(sheet.cell(1, 2).text, QStringLiteral("5051112233"));
    QCOMPARE(sheet.cell(1, 3).text, QStringLiteral("bilgi 'x'"));
}

void TestFrmInteractiveSMS::newRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QString>("shown"); // the rule selected afterwards
    // Typed keywords are stored in capitals; `inserted` is false when the keyword already exists,
    // and `shown` is the rule selected afterwards.
    QTest::newRow("new, lower case") << "abc1"
                                     << "ABC1" << true << "ABC1";
    QTest::newRow("other company's") << "sube"
                                     << "SUBE" << false << "MERKEZ";
    // The sample's lowercase `noprm` still refuses a typed "noprm", whose capitalised form is
    // NOPRM.
    QTest::newRow("own, shown after the message") << "noprm"
                                                  << "NOPRM" << false << "MERKEZ";
    QTest::newRow("own rule") << "merkez"
                              << "MERKEZ" << false << "MERKEZ";
    // An ASCII 'I' is expected, not a dotted capital İ, whatever the locale.
    QTest::newRow("i becomes I") << "bilgi"
                                 << "BILGI" << true << "BILGI";
}

void TestFrmInteractiveSMS::newRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, keyword);
    QFETCH(bool, inserted);
    QFETCH(QString, shown);
    Env env;
    // SUBE belongs to company 02, so it is not listed, yet it still blocks the keyword.
    env.rule("'SUBE','1','GrupMesaj','GrupKod','Metin','a','1','b','02'");
    env.rule("'MERKEZ','1','ChkMesaj','Kod1','Sayı','Sayın [##Unvan1##]','1','yok','01'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    // MERKEZ is selected first, so a refused add can be seen to leave that selection in place.
    selectRule(w, "MERKEZ");
    const QList<Row> before = env.rules();
    addRule(w, typed);
    // `NewKeyword` is set to the capitalised keyword whether or not the rule is added.
    QCOMPARE(w->NewKeyword, keyword);
    if (!inserted) {
        QCOMPARE(env.prompts().texts(), QStringList({kDuplicate}));
        QCOMPARE(env.prompts().last().icon, PromptIcon::Information);
        QCOMPARE(env.prompts().last().title, QStringLiteral("Uyarı"));
        QCOMPARE(env.rules(), before);
    } else {
        QCOMPARE(env.prompts().count(), 0);
        // A new rule starts as type 0, kind BakiyeMesaj, an empty column, Metin, Null text, check
        // '0', Null not-found text and company 01.
        QCOMPARE(cells(env.ruleRow(keyword)),
                 QStringList({keyword, "0", "BakiyeMesaj", "", "Metin", "NULL", "0", "NULL", "01"}));
        // SUBE is left out of the list because it belongs to company 02.
        QCOMPARE(listTexts(Control<QListWidget>(w, "List1")), QStringList({"noprm", "MERKEZ", keyword}));
    }
    QCOMPARE(Control<QListWidget>(w, "List1")->currentItem()->text(), shown);
    QCOMPARE(w->List1Tag(), shown);
    QVERIFY(locked(w));
    if (inserted) {
        QVERIFY(Control<QRadioButton>(w, "Option2")->isChecked());
        QCOMPARE(Control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("BakiyeMesaj"));
        QCOMPARE(comboTexts(Control<QComboBox>(w, "Combo2")), ErpColumnNames("BakiyeMesaj"));
        // The stored column is empty, yet the editor shows HesapKodu.
        QCOMPARE(Control<QComboBox>(w, "Combo2")->currentText(), QStringLiteral("HesapKodu"));
        QCOMPARE(Control<QComboBox>(w, "Combo3")->currentText(), QStringLiteral("Metin"));
        QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text5")), QString());
        QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text4")), QString());
        QVERIFY(!Control<QCheckBox>(w, "Check1")->isChecked());
    } else {
        // The refusal must leave MERKEZ's own values in the editor.
        QVERIFY(Control<QRadioButton>(w, "Option5")->isChecked());
        QCOMPARE(Control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("ChkMesaj"));
        QCOMPARE(Control<QComboBox>(w, "Combo2")->currentText(), QStringLiteral("Kod1"));
        QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text5")), QStringLiteral("Sayın [##Unvan1##]"));
    }
}

void TestFrmInteractiveSMS::keywordDialogKeysAndPaste()
{
    Env env;
    frmInteractiveSMS *w = env.open("GeriDonus");
    const QList<Row> before = env.rules();
    bool checked = false;
    // Keys: blanks, punctuation and Turkish letters are dropped, the 21st character too, and
    // the line under the box says so; a paste with a blank is refused; an empty box keeps
    // the dialog, whether "Tamam" or Enter asks.
    onKeywordDialog([&](frmInteractiveSMSprm *d) {
        auto *Text1 = Control<QLineEdit>(d, "Text1");
        QCOMPARE(d->windowTitle(), QStringLiteral("Parametre Girişi"));
        QCOMPARE(Control<QLabel>(d, "Label1")->text(), QStringLiteral("Parametre Ekle"));
        QCOMPARE(Control<QLabel>(d, "Label3")->text(), QStringLiteral("Alan Seçiniz :"));
        auto *rule = Control<QLabel>(d, "KeywordRule");
        QCOMPARE(rule->text(),
                 QStringLiteral("Yalnız A–Z harfleri ve rakamlar; boşluk ve Türkçe harf (Ç, Ğ, İ, Ö, Ş, Ü) alınmaz."));
        QVERIFY(rule->isVisible());
        const QRect box = Text1->geometry();
        // The rule line must sit under the box and start at its left edge.
        QVERIFY(rule->geometry().top() >= box.bottom() && rule->geometry().left() == box.left());
        QVERIFY(Text1->text().isEmpty());
        // "Tamam" and then Enter on the empty box each give one prompt, and the dialog stays open.
        QTest::mouseClick(Control<QPushButton>(d, "DMSXpButton1"), Qt::LeftButton);
        QTest::keyClick(Text1, Qt::Key_Return);
        QCOMPARE(env.prompts().texts(),
                 QStringList({"Parametre alanı boş geçilemez", "Parametre alanı boş geçilemez"}));
        QCOMPARE(env.prompts().last().icon, PromptIcon::Information);
        QVERIFY(d->isVisible());
        typeText(Text1, QStringLiteral("ab c-ğ.ş'1"));
        // Space, dash, ğ, dot, ş and apostrophe are all dropped from "ab c-ğ.ş'1".
        QCOMPARE(Text1->text(), QStringLiteral("abc1"));
        QApplication::clipboard()->setText(QStringLiteral("x y"));
        Text1->paste();
        // A paste holding a blank is refused as a whole, not stripped.
        QCOMPARE(Text1->text(), QStringLiteral("abc1"));
        QApplication::clipboard()->setText(QStringLiteral("DEF"));
        Text1->paste();
        QCOMPARE(Text1->text(), QStringLiteral("abc1DEF"));
        QTest::keyClicks(Text1, QString(30, QLatin1Char('z')));
        // "abc1DEF" is 7 characters, so only 13 of the 30 z's fit under the 20-character limit.
        QCOMPARE(Text1->text().size(), 20);
        // Escape is "Vazgeç": nothing is handed over.
        QTest::keyClick(Text1, Qt::Key_Escape);
        checked = true;
    });
    click(Control<QPushButton>(w, "DMSXpButton1"));
    QVERIFY(checked);
    // A cancelled dialog hands over no keyword and adds no rule.
    QVERIFY(w->NewKeyword.isEmpty());
    QCOMPARE(env.rules(), before);
    // "Vazgeç" after typing hands over nothing either.
    onKeywordDialog([](frmInteractiveSMSprm *d) {
        QTest::keyClicks(Control<QLineEdit>(d, "Text1"), QStringLiteral("abc"));
        QTest::mouseClick(Control<QPushButton>(d, "DMSXpButton2"), Qt::LeftButton);
    });
    click(Control<QPushButton>(w, "DMSXpButton1"));
    QVERIFY(w->NewKeyword.isEmpty());
    QCOMPARE(env.rules(), before);
    // Still the two empty-box prompts from the first dialog; cancelling adds none.
    QCOMPARE(env.prompts().count(), 2);
    // Enter is "Tamam": the keyword goes over in capitals.
    onKeywordDialog([](frmInteractiveSMSprm *d) {
        QTest::keyClicks(Control<QLineEdit>(d, "Text1"), QStringLiteral("abc1"));
        QTest::keyClick(Control<QLineEdit>(d, "Text1"), Qt::Key_Return);
    });
    click(Control<QPushButton>(w, "DMSXpButton1"));
    QCOMPARE(w->NewKeyword, QStringLiteral("ABC1"));
    QCOMPARE(env.rules().size(), before.size() + 1);
    // A successful add shows no prompt.
    QCOMPARE(env.prompts().count(), 2);
}

void TestFrmInteractiveSMS::editAndSave()
{
    Env env;
    env.rule("'ABC1','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'01'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    auto *Text5 = Control<QPlainTextEdit>(w, "Text5");
    auto *Combo2 = Control<QComboBox>(w, "Combo2");
    selectRule(w, "ABC1");
    QVERIFY(locked(w));
    // Button 7 toggles the editor: "Değiştir" starts editing, "Kaydet" saves and locks it again.
    click(Control<QPushButton>(w, "DMSXpButton7"));
    QVERIFY(editing(w));
    // Starting an edit must put the focus in `Text5`.
    QCOMPARE(QApplication::focusWidget(), Text5);
    SetTextBoxText(Text5, QStringLiteral("silinecek"));
    // Another kind: its columns in the list and in the field menu, the first chosen, the
    // answer emptied.
    pickKind(w, "GrupMesaj");
    QCOMPARE(comboTexts(Combo2), ErpColumnNames("GrupMesaj"));
    QCOMPARE(menuCaptions(), ErpColumnNames("GrupMesaj"));
    QCOMPARE(Combo2->currentText(), QStringLiteral("HesapKodu"));
    // Choosing another kind empties the answer text typed before it.
    QCOMPARE(TextBoxText(Text5), QString());
    Control<QRadioButton>(w, "Option5")->click();
    Combo2->setCurrentIndex(Combo2->findText("GrupKod"));
    Control<QComboBox>(w, "Combo3")->setCurrentIndex(Control<QComboBox>(w, "Combo3")->findText("Sayı"));
    // "Alan ekle" puts a placeholder at the caret.
    SetTextBoxText(Text5, QStringLiteral("Grubunuz: 'x' "));
    // The placeholder goes in at the caret, so the caret is moved to the end first.
    Text5->moveCursor(QTextCursor::End);
    click(Control<QPushButton>(w, "DMSXpButton5"));
    // Picks GrupKodAck by its index in that kind's column list, as choosing it from the field menu
    // would.
    frmPop::instance()->AltmnuAry_Click(ErpColumnNames("GrupMesaj").indexOf("GrupKodAck"));
    // Hides the menu so no popup stays open after the pick.
    Control<QMenu>(frmPop::instance(), "mnuGizli")->hide();
    QCOMPARE(TextBoxText(Text5), QStringLiteral("Grubunuz: 'x' [##GrupKodAck##]"));
    Control<QCheckBox>(w, "Check1")->setChecked(true);
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text4"), QString());
    click(Control<QPushButton>(w, "DMSXpButton7"));
    QVERIFY(locked(w));
    // The emptied `Text4` is saved as an empty string, not Null.
    QCOMPARE(env.ruleRow("ABC1"),
             Row({"ABC1", "1", "GrupMesaj", "GrupKod", "Sayı", "Grubunuz: 'x' [##GrupKodAck##]", "1", "", "01"}));
    // The editor keeps the values as entered.
    QCOMPARE(Control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("GrupMesaj"));
    QCOMPARE(env.prompts().count(), 0);
}

void TestFrmInteractiveSMS::savingSharedAndOwnRules()
{
    Env env;
    env.rule("'ORTAK','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'-1'");
    env.rule("'SUBE','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'02'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    // ORTAK, a shared '-1' rule, is listed; SUBE, a '02' rule, is not.
    QCOMPARE(listTexts(Control<QListWidget>(w, "List1")), QStringList({"noprm", "ORTAK"}));
    // 'noprm' is saved as the shared row.
    click(Control<QPushButton>(w, "DMSXpButton7"));
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text4"), QStringLiteral("Kaydınız bulunamadı"));
    Control<QCheckBox>(w, "Check1")->setChecked(true);
    click(Control<QPushButton>(w, "DMSXpButton7"));
    // The editor's shown values are saved, including HesapKodu for the column left empty in the
    // sample.
    QCOMPARE(env.ruleRow("noprm"),
             Row({"noprm", "0", "BakiyeMesaj", "HesapKodu", "Metin", "", "1", "Kaydınız bulunamadı", "-1"}));
    // A shared rule other than 'noprm' is listed but not the company's to save.
    selectRule(w, "ORTAK");
    click(Control<QPushButton>(w, "DMSXpButton7"));
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text5"), QStringLiteral("değişmez"));
    click(Control<QPushButton>(w, "DMSXpButton7"));
    // The ORTAK edit goes through the editor, yet its text stays Null in the table.
    QVERIFY(env.ruleRow("ORTAK")[5].isNull());
    // The other company's rule is untouched.
    QCOMPARE(cells(env.ruleRow("SUBE")),
             QStringList({"SUBE", "0", "BakiyeMesaj", "", "Metin", "NULL", "0", "NULL", "02"}));
    QCOMPARE(env.prompts().count(), 0);
}

void TestFrmInteractiveSMS::editorStartsFromNewRuleValues()
{
    Env env;
    env.rule("'BIR','1','YetkiliMesaj','Cinsiyet','Sayı','bulundu','1','bulunamadı','01'");
    // All columns Null except the keyword and company.
    env.rule("'IKI',NULL,NULL,NULL,NULL,NULL,NULL,NULL,'01'");
    env.rule("'UC','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'01'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    selectRule(w, "BIR");
    QVERIFY(Control<QRadioButton>(w, "Option5")->isChecked());
    QVERIFY(Control<QCheckBox>(w, "Check1")->isChecked());
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text4")), QStringLiteral("bulunamadı"));
    QCOMPARE(Control<QComboBox>(w, "Combo3")->currentText(), QStringLiteral("Sayı"));
    // A rule of Null columns after it: nothing of the first rule stays.
    selectRule(w, "IKI");
    QCOMPARE(w->List1Tag(), QStringLiteral("IKI"));
    // A Null type counts as a value other than "0", so Option5 stays checked.
    QVERIFY(Control<QRadioButton>(w, "Option5")->isChecked()); // a type other than "0"
    QCOMPARE(Control<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("BakiyeMesaj"));
    // With a Null kind, the editor falls back to BakiyeMesaj and its columns.
    QCOMPARE(comboTexts(Control<QComboBox>(w, "Combo2")), ErpColumnNames("BakiyeMesaj"));
    QCOMPARE(Control<QComboBox>(w, "Combo3")->currentText(), QStringLiteral("Metin"));
    // The check box and both texts must be cleared, not carry over BIR's values.
    QVERIFY(!Control<QCheckBox>(w, "Check1")->isChecked());
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text5")), QString());
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text4")), QString());
    // A rule deleted by the other program meanwhile: no keyword to save under.
    selectRule(w, "BIR");
    // UC is deleted behind the window's back, after BIR's values have been loaded into the editor.
    env.db().exec("DELETE FROM tbl_int_parametre WHERE parametre = 'UC'");
    selectRule(w, "UC");
    // No tag is kept for a rule that could not be read.
    QVERIFY(w->List1Tag().isEmpty());
    QVERIFY(!Control<QCheckBox>(w, "Check1")->isChecked());
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text4")), QString());
    const QList<Row> before = env.rules();
    click(Control<QPushButton>(w, "DMSXpButton7"));
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text5"), QStringLiteral("yazılmaz"));
    click(Control<QPushButton>(w, "DMSXpButton7"));
    QVERIFY(locked(w));
    // With no tag there is no keyword to save under, so the table must not change.
    QCOMPARE(env.rules(), before);
}

void TestFrmInteractiveSMS::failedSaveReloadsRule()
{
    Env env;
    env.rule("'ABC1','0','BakiyeMesaj','','Metin','eski',"
             "'0',NULL,'01'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    selectRule(w, "ABC1");
    // Aborts every update of the rule table, so the save below must fail.
    env.db().exec("CREATE TRIGGER fail_write BEFORE UPDATE ON tbl_int_parametre "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    click(Control<QPushButton>(w, "DMSXpButton7"));
    SetTextBoxText(Control<QPlainTextEdit>(w, "Text5"), QStringLiteral("yeni"));
    click(Control<QPushButton>(w, "DMSXpButton7"));
    QCOMPARE(env.prompts().texts(), QStringList({kRuleError}));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Critical);
    QCOMPARE(env.prompts().last().title, QStringLiteral("Uyarı"));
    QVERIFY(locked(w));
    // After the failed save, the editor shows the stored "eski" again, not the typed "yeni".
    QCOMPARE(TextBoxText(Control<QPlainTextEdit>(w, "Text5")), QStringLiteral("eski"));
    QCOMPARE(env.ruleRow("ABC1")[5].toString(), QStringLiteral("eski"));
}

void TestFrmInteractiveSMS::deleteRule()
{
    Env env;
    env.rule("'ABC1','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'01'");
    env.rule("'ORTAK','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'-1'");
    frmInteractiveSMS *w = env.open("GeriDonus");
    const QString question = QStringLiteral("Parametre silmek istediğinizden emin misiniz?");
    // No: nothing.
    selectRule(w, "ABC1");
    env.prompts().setNextAnswer(PromptAnswer::No);
    click(Control<QPushButton>(w, "DMSXpButton4"));
    QCOMPARE(env.prompts().texts(), QStringList({question}));
    QCOMPARE(env.prompts().last().buttons, PromptButtons::YesNo);
    // Answering No leaves all 3 rules: the sample's `noprm` and the two added above.
    QCOMPARE(env.rules().size(), 3);
    // The default rule: refused after the question.
    env.prompts().clear();
    selectRule(w, "noprm");
    click(Control<QPushButton>(w, "DMSXpButton4"));
    QCOMPARE(
        env.prompts().texts(),
        QStringList({question, "noprm parametresi sistem tarafından kullanılan ilk parametredir. Silinmesi yasaktır"}));
    QCOMPARE(env.rules().size(), 3);
    // Own and shared rules go; the list is read again and its first rule shown.
    env.prompts().clear();
    for (const QString &k : {QStringLiteral("ABC1"), QStringLiteral("ORTAK")}) {
        selectRule(w, k);
        click(Control<QPushButton>(w, "DMSXpButton4"));
        QVERIFY(env.ruleRow(k).isEmpty());
        QVERIFY(!listTexts(Control<QListWidget>(w, "List1")).contains(k));
        // After each delete, the list is read again and its first rule, `noprm`, becomes current.
        QCOMPARE(Control<QListWidget>(w, "List1")->currentRow(), 0);
        QCOMPARE(w->List1Tag(), QStringLiteral("noprm"));
    }
    // One question per delete and no other prompt.
    QCOMPARE(env.prompts().count(), 2);
    // A failing delete: the message, the list as it was.
    env.rule("'SIL','0','BakiyeMesaj','','Metin',NULL,'0',NULL,'01'");
    // Reloads the rule list so that the SIL row added behind the window's back is listed.
    w->Parametre();
    env.db().exec("CREATE TRIGGER fail_write BEFORE DELETE ON tbl_int_parametre "
                  "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    env.prompts().clear();
    selectRule(w, "SIL");
    click(Control<QPushButton>(w, "DMSXpButton4"));
    QCOMPARE(env.prompts().texts(), QStringList({question, kRuleError}));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Critical);
    // The failed delete must leave SIL both listed and selected.
    QCOMPARE(listTexts(Control<QListWidget>(w, "List1")), QStringList({"noprm", "SIL"}));
    QCOMPARE(Control<QListWidget>(w, "List1")->currentItem()->text(), QStringLiteral("SIL"));
    // The connection stayed open through it all.
    QVERIFY(LocalDb().isOpen());
}

void TestFrmInteractiveSMS::erpDownDisablesWindow()
{
    Env env(false);
    env.message("2026-03-05 09:00:00", "1", "a");
    frmInteractiveSMS *w = env.open();
    QVERIFY(w);
    // Once for the load's kind, once for the first rule's.
    QCOMPARE(env.prompts().texts(), QStringList({kErpDown, kErpDown}));
    QCOMPARE(env.prompts().last().icon, PromptIcon::Critical);
    // Its title is not the "Uyarı" the other prompts use.
    QCOMPARE(env.prompts().last().title, QStringLiteral("Brenvik"));
    QVERIFY(!Control<QTabWidget>(w, "SSTab1")->isEnabled());
    // Every child of the tab widget must be disabled, and the failing control is named in the
    // message.
    for (QWidget *c : Control<QTabWidget>(w, "SSTab1")->findChildren<QWidget *>())
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    // The refresh timer must also be stopped.
    QVERIFY(!Control<QTimer>(w, "Timer1")->isActive());
    // The inbox was read before; the local rules stay as they are.
    QCOMPARE(w->rsMsgBox().rowCount(), 1);
    QCOMPARE(env.rules().size(), 1);
}

void TestFrmInteractiveSMS::chartWindowOpensModally()
{
    Env env;
    // Stamped with the current time, so the chart has a message for today.
    env.message(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"), "1", "bugün");
    frmInteractiveSMS *w = env.open();
    QPointer<frmInteractiveGraf> seen;
    bool modal = false;
    // Queued before the click; it runs inside the chart's modal loop, records whether the chart is
    // modal and visible, and closes it with its button 1.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<frmInteractiveGraf *>(QApplication::activeModalWidget());
        if (!seen) return;
        modal = seen->isModal() && seen->isVisible();
        QTest::mouseClick(Control<QPushButton>(seen, "DMSXpButton1"), Qt::LeftButton);
    });
    click(Control<QPushButton>(w, "DMSXpButton8"));
    QVERIFY(modal);
    QCOMPARE(env.prompts().count(), 0);
    // Once closed, the chart is unloaded while the SMS window stays the registered work form.
    QVERIFY(!WorkForms::isLoaded<frmInteractiveGraf>());
    QVERIFY(WorkForms::find<frmInteractiveSMS>() == w);
    // Runs deferred deletions so the closed chart is destroyed and the `QPointer` turns null.
    MainWindowFixture::flushDeletes();
    QVERIFY(seen.isNull());
}

// `QTEST_MAIN` creates the `QApplication` the widgets need; the moc include is needed because the
// `Q_OBJECT` class is declared in this .cpp file.
QTEST_MAIN(TestFrmInteractiveSMS)
#include "tst_frminteractivesms.moc"
