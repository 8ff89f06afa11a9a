/*
 * Lets the operator browse, add, change and delete message templates of one kind at a time.
 * LoadTemplates reads the kind picked in Combo1 into m_rsMesajlar, which RecordSetModel shows in
 * DataGrid1 with its id column hidden, and the current row's text fills the editor. Yeni and
 * Değiştir each take two clicks: the first enables the editor and renames the button Kaydet, the
 * second goes through ApplyConfirmed. ApplyConfirmed asks, runs the statement, closes the local
 * database and reloads the list, which puts the window back into its browse state. For every kind
 * except HizliMesaj, frmPop's field menu is given that kind's field names.
 */
#include "messaging/frmSablonlar.h"

#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"
#include "core/Services.h"
#include "core/SmsText.h"
#include "core/Templates.h"
#include "shell/Controls.h"
#include "shell/DataGrid.h"
#include "shell/TextBox.h"
#include "shell/Twips.h"
#include "shell/frmPop.h"

#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// The one kind without fields: no field names are read for it, and "Alan ekle" refuses it.
const QString kQuickKind = QStringLiteral("HizliMesaj");
const QString kNew = QStringLiteral("Yeni");
const QString kChange = QStringLiteral("Değiştir");
const QString kSave = QStringLiteral("Kaydet");
// The stage texts go into gErrorText before each step, so the catch in LoadTemplates names the
// step that failed.
const QString kErpStage = QStringLiteral("Orvek veritabanıyla bağlantı kurulamıyor.");
const QString kListStage = QStringLiteral("Mesaj şablonları okunamıyor.");
const QString kSaved = QStringLiteral("Mesaj şablonu başarıyla kaydedildi.");

// Design heights and tops of the frames (twips).
constexpr int kFrame3Top = -90, kFrame3Height = 975;
constexpr int kFrame4Top = 840, kFrame4Height = 735;
constexpr int kGridTop = 1680;
constexpr int kFrame1Height = 1815;
constexpr int kFrame2Height = 855;
constexpr int kButtonWidth = 1215, kButtonHeight = 375;
} // namespace

frmSablonlar::frmSablonlar()
{
    setObjectName(QStringLiteral("frmSablonlar"));
    setWindowTitle(QStringLiteral("Mesaj şablonları"));

    Frame3 = new QFrame(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::StyledPanel);
    Frame3->setAutoFillBackground(true);
    QPalette band = Frame3->palette();
    band.setColor(QPalette::Window, Qt::white);
    // A white band behind the title and the description.
    Frame3->setPalette(band);
    SetGeometryTw(Frame3, TwRect{120, kFrame3Top, 9135, kFrame3Height});
    Label6 = MakeLabel(Frame3, "Label6", QStringLiteral("Mesaj şablonları"), TwRect{240, 210, 6000, 300});
    QFont title = Label6->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    Label6->setFont(title);
    Label8 = MakeLabel(Frame3, "Label8",
                       QStringLiteral("Mesaj gönderimlerinizde kullanabileceğiniz mesaj şablonları "
                                      "oluşturmanızı ve oluşturuduğunuz şablonları düzenlemenizi sağlar."),
                       TwRect{240, 540, 8775, 420});
    // Wraps inside the band; ArrangeControls sets its width from the band's width.
    Label8->setWordWrap(true);

    Frame4 = MakeFrame(this, "Frame4", QString(), TwRect{120, kFrame4Top, 9135, kFrame4Height});
    Label2 = MakeLabel(Frame4, "Label2", QStringLiteral("Kaynak tablo :"), TwRect{240, 330, 1335, 255});
    Combo1 = new QComboBox(Frame4);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->addItems(TemplateKinds());
    SetGeometryTw(Combo1, TwRect{1680, 270, 3015, 315});
    // activated fires only when the user picks an entry, so Form_Load loads the first list itself.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });

    DataGrid1 = new DataGrid(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setCaption(QStringLiteral("Mesaj şablonları"));
    SetGeometryTw(DataGrid1, TwRect{120, kGridTop, 9135, 2000});
    // Column 0 holds the id, which CurrentId reads and SizeTemplateGrid hides. Column 1 holds the
    // text that is shown and edited.
    m_rsMesajlar.appendField(QStringLiteral("id"), QMetaType::LongLong);
    m_rsMesajlar.appendField(QStringLiteral("Mesaj"));
    m_model = new RecordSetModel(this);
    // The model reads m_rsMesajlar in place. LoadTemplates refills it and then calls reset.
    m_model->setRecordSet(&m_rsMesajlar);
    DataGrid1->view()->setModel(m_model);
    DataGrid1->view()->horizontalHeader()->setStretchLastSection(false);
    connect(DataGrid1, &DataGrid::currentRowChanged, this, [this] { DataGrid1_RowColChange(); });

    Frame1 = MakeFrame(this, "Frame1", QStringLiteral("Mesaj içeriği"), TwRect{120, 4000, 9135, kFrame1Height});
    txtMesaj = new QPlainTextEdit(Frame1);
    txtMesaj->setObjectName(QStringLiteral("txtMesaj"));
    txtMesaj->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMesaj->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SetGeometryTw(txtMesaj, TwRect{120, 270, 8910, 1020});
    connect(txtMesaj, &QPlainTextEdit::textChanged, this, [this] { txtMesaj_Change(); });
    Command1 = MakeButton(Frame1, "Command1", QStringLiteral("Alan ekle"), TwRect{120, 1365, kButtonWidth, 345});
    // Shows the characters left (SmsRemaining); txtMesaj_Change updates it and turns it red below
    // zero.
    Label7 = MakeLabel(Frame1, "Label7", QStringLiteral("160"), TwRect{8040, 1410, 495, 255});
    Label7->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1 = MakeLabel(Frame1, "Label1", QStringLiteral("/ 160"), TwRect{8565, 1410, 495, 255});
    connect(Command1, &QPushButton::clicked, this, &frmSablonlar::Command1_Click);

    Frame2 = MakeFrame(this, "Frame2", QString(), TwRect{120, 6000, 9135, kFrame2Height});
    Command5 = MakeButton(Frame2, "Command5", kNew, TwRect{3915, 300, kButtonWidth, kButtonHeight});
    Command4 = MakeButton(Frame2, "Command4", kChange, TwRect{5230, 300, kButtonWidth, kButtonHeight});
    Command3 = MakeButton(Frame2, "Command3", QStringLiteral("Sil"), TwRect{6545, 300, kButtonWidth, kButtonHeight});
    Command2 = MakeButton(Frame2, "Command2", QStringLiteral("Vazgeç"), TwRect{7860, 300, kButtonWidth, kButtonHeight});
    connect(Command5, &QPushButton::clicked, this, &frmSablonlar::Command5_Click);
    connect(Command4, &QPushButton::clicked, this, &frmSablonlar::Command4_Click);
    connect(Command3, &QPushButton::clicked, this, &frmSablonlar::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSablonlar::Command2_Click);

    // The window opens in browse state, with the editor disabled and empty.
    SetBrowse();
}

void frmSablonlar::Form_Load()
{
    ArrangeControls();
    // If "BakiyeMesaj" is not among the kinds, findText gives -1, the combo has no current item,
    // and the list is read for an empty kind.
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("BakiyeMesaj")));
    LoadTemplates(Combo1->currentText());
}

bool frmSablonlar::Form_QueryUnload() { return false; }

void frmSablonlar::Combo1_Click() { LoadTemplates(Combo1->currentText()); }

// ---- States ---------------------------------------------------------------------------

void frmSablonlar::SetEditing(bool enabled)
{
    // Frame1 is disabled along with its children, so in browse state the template text can only be
    // read.
    txtMesaj->setEnabled(enabled);
    Frame1->setEnabled(enabled);
    Command1->setEnabled(enabled);
    Label1->setEnabled(enabled);
    Label7->setEnabled(enabled);
}

void frmSablonlar::SetBrowse()
{
    // Empties the editor. Callers that need the current template's text put it back afterwards.
    SetTextBoxText(txtMesaj, QString());
    SetEditing(false);
    Command3->setEnabled(true);
    Command4->setEnabled(true);
    Command5->setEnabled(true);
    Command4->setText(kChange);
    Command5->setText(kNew);
}

void frmSablonlar::DisableAllControls()
{
    // Used when the list cannot be read: every child widget is disabled and the window stays open.
    for (QWidget *w : findChildren<QWidget *>()) w->setEnabled(false);
}

// ---- The list --------------------------------------------------------------------------

void frmSablonlar::LoadTemplates(const QString &kind)
{
    try {
        // Any reload also ends New or Change, because the buttons return to their browse texts.
        SetBrowse();
        gErrorText = kListStage;
        const QVector<TemplateRow> rows = ListTemplates(kind);
        m_rsMesajlar.clear();
        for (const TemplateRow &r : rows) m_rsMesajlar.addRow({r.id, r.text});
        m_model->reset();
        // For the quick kind no field names are read, so the ERP stage is never reached.
        if (kind != kQuickKind) {
            gErrorText = kErpStage;
            m_queryColumns = TemplateFieldNames(kind);
        } else {
            m_queryColumns.clear();
        }
    } catch (const OrvekError &) {
        // Shows only the stage text, without the error's description.
        Prompt::show(gErrorText, PromptIcon::Critical, QStringLiteral("Brenvik"));
        DisableAllControls();
        return;
    }
    // The field menu follows the kind; "HizliMesaj" has none and leaves the menu as it is.
    if (kind != kQuickKind) frmPop::instance()->setColumns(m_queryColumns);
    if (ListEmpty()) {
        SetTextBoxText(txtMesaj, QString());
        DataGrid1->setCurrentRow(-1);
    } else {
        // A non-empty list selects its first row and shows its text. An empty list has no current
        // row and an empty editor.
        DataGrid1->setCurrentRow(0);
        SetTextBoxText(txtMesaj, m_rsMesajlar.value(0, 1).toString());
    }
    SizeTemplateGrid();
}

void frmSablonlar::SizeTemplateGrid()
{
    QTableView *view = DataGrid1->view();
    // The record set has two fields; the guard keeps the calls below away from columns that do not
    // exist.
    if (m_model->columnCount() < 2) return;
    view->setColumnHidden(0, true);
    const int width = WidthTw(DataGrid1) - 330;
    // tw turns the twip width into the view's units; a grid narrower than 330 twips keeps its old
    // column width.
    if (width > 0) view->setColumnWidth(1, tw(width));
}

qint64 frmSablonlar::CurrentId() const
{
    if (ListEmpty()) return -1;
    int row = DataGrid1->currentRow();
    // A missing or stale row falls back to row 0. For example, row -1 with three rows gives the id
    // of row 0. An empty list gives -1.
    if (row < 0 || row >= m_rsMesajlar.rowCount()) row = 0;
    return m_rsMesajlar.value(row, 0).toLongLong();
}

QString frmSablonlar::CurrentText() const
{
    if (ListEmpty()) return QString();
    int row = DataGrid1->currentRow();
    if (row < 0 || row >= m_rsMesajlar.rowCount()) row = 0;
    return m_rsMesajlar.value(row, 1).toString();
}

void frmSablonlar::DataGrid1_RowColChange()
{
    // Clearing the selection leaves the editor as it is.
    if (ListEmpty() || DataGrid1->currentRow() < 0) return;
    SetTextBoxText(txtMesaj, CurrentText());
}

// ---- The editor ------------------------------------------------------------------------

void frmSablonlar::txtMesaj_Change()
{
    const int left = SmsRemaining(txtMesaj->toPlainText());
    Label7->setText(QString::number(left));
    QPalette p = Label7->palette();
    // Red marks a text over the limit. Nothing here stops saving it.
    p.setColor(QPalette::WindowText, left < 0 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    Label7->setPalette(p);
}

void frmSablonlar::Command1_Click()
{
    if (Combo1->currentText() == kQuickKind) {
        Prompt::show(QStringLiteral("Hızlı mesaj gönderim şablonlarında alan ekleme özelliğini kullanamazsınız."),
                     PromptIcon::Information, QStringLiteral("Brenvik"));
        return;
    }
    // The menu opens at the mouse pointer, with txtMesaj as its target.
    frmPop::instance()->popup(this, txtMesaj, QCursor::pos());
}

void frmSablonlar::ShowStatementFailure(const QString &stage, const QString &description)
{
    // Records the stage in gErrorText as well, as LoadTemplates does.
    gErrorText = stage;
    Prompt::show(stage + QStringLiteral("\r\n") + description, PromptIcon::Critical, QStringLiteral("Brenvik"));
}

void frmSablonlar::ApplyConfirmed(const QString &question, const std::function<void()> &statement,
                                  const QString &failureStage, const QString &doneText)
{
    // Any answer other than Yes leaves everything as it was, including the edit state.
    if (Prompt::show(question, PromptIcon::Question, QString(), PromptButtons::YesNo) != PromptAnswer::Yes) return;
    try {
        statement();
    } catch (const OrvekError &e) {
        ShowStatementFailure(failureStage, e.description());
        return;
    }
    // Delete passes no done text, so it ends without a box.
    if (!doneText.isEmpty()) Prompt::show(doneText, PromptIcon::Information, QString());
    CloseLocalDb();
    // Reloading also returns the buttons to browse state and shows the first row.
    LoadTemplates(Combo1->currentText());
}

void frmSablonlar::Command5_Click()
{
    // The first click only prepares an empty editor; the second (now "Kaydet") saves.
    if (Command5->text() == kNew) {
        Command3->setEnabled(false);
        Command4->setEnabled(false);
        Command5->setText(kSave);
        SetEditing(true);
        SetTextBoxText(txtMesaj, QString());
        txtMesaj->setFocus();
        return;
    }
    const QString text = TextBoxText(txtMesaj);
    // Only an empty text or a single space is refused; other text made only of spaces is saved.
    if (text.isEmpty() || text == QLatin1String(" ")) {
        Prompt::show(QStringLiteral("Lütfen mesaj içeriğini giriniz."), PromptIcon::Information, QString());
        txtMesaj->setFocus();
        return;
    }
    // The lambda captures by reference; this is sound because ApplyConfirmed runs it before it
    // returns.
    ApplyConfirmed(
        QStringLiteral("Mesaj içeriğini şablon olarak kaydetmek üzeresiniz. Devam etmek istiyor musunuz?"),
        [&] {
            InsertTemplate(Combo1->currentText(), text, QString::fromLatin1(kTemplateMsgIdLocal),
                           TemplateLayout::SplitNoP2);
        },
        QStringLiteral("Mesaj şablonu kaydedilemedi."), kSaved);
}

void frmSablonlar::Command4_Click()
{
    // Checked on both clicks, so Değiştir on an empty list never enters the edit state.
    if (ListEmpty()) {
        Prompt::show(QStringLiteral("Değiştirilecek kayıt bulunamadı."), PromptIcon::Information, QString());
        return;
    }
    if (Command4->text() == kChange) {
        Command3->setEnabled(false);
        Command4->setText(kSave);
        Command5->setEnabled(false);
        SetEditing(true);
        txtMesaj->setFocus();
        return;
    }
    ApplyConfirmed(
        QStringLiteral("Mesaj şablonunu değiştirmek üzeresiniz. Devam etmek istiyor musunuz?"),
        [&] { UpdateTemplate(CurrentId(), TextBoxText(txtMesaj)); }, QStringLiteral("Mesaj şablonu kaydedilemedi."),
        kSaved);
}

void frmSablonlar::Command3_Click()
{
    if (ListEmpty()) {
        Prompt::show(QStringLiteral("Silinecek kayıt bulunamadı."), PromptIcon::Information, QString());
        return;
    }
    ApplyConfirmed(
        QStringLiteral("Seçili şablonu silmek istediğinizden emin misiniz?"), [&] { DeleteTemplate(CurrentId()); },
        QStringLiteral("Mesaj şablonu silinemedi."), QString());
}

void frmSablonlar::Command2_Click()
{
    // Leaves New or Change without saving; the editor shows the current template again.
    if (Command5->text() != kSave && Command4->text() != kSave) return;
    // SetBrowse empties the editor; the current row's text is then put back, or "" on an empty
    // list.
    SetBrowse();
    SetTextBoxText(txtMesaj, CurrentText());
}

// ---- Layout ----------------------------------------------------------------------------

void frmSablonlar::ArrangeControls()
{
    const int w = WidthTw(this);
    const int h = HeightTw(this);
    for (QWidget *c :
         {static_cast<QWidget *>(Frame3), static_cast<QWidget *>(Frame4), static_cast<QWidget *>(DataGrid1),
          static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame2)}) {
        // All five bands share one width (the window's width less 225 twips) and one left edge of
        // 120.
        SetWidthTw(c, w - 225);
        SetLeftTw(c, 120);
    }
    SetHeightTw(Frame3, kFrame3Height);
    // The description wraps inside the band.
    SetWidthTw(Label8, WidthTw(Frame3) - 360);
    SetHeightTw(Frame4, kFrame4Height);
    SetHeightTw(Frame1, kFrame1Height);
    SetHeightTw(Frame2, kFrame2Height);
    SetTopTw(Frame3, kFrame3Top);
    SetTopTw(Frame4, kFrame4Top);
    SetTopTw(DataGrid1, kGridTop);
    SetTopTw(Frame2, h - kFrame2Height - 225);
    SetTopTw(Frame1, h - kFrame1Height - kFrame2Height - 225);
    // Frame2 sits 225 twips above the bottom, Frame1 right above it, and the grid fills the space
    // between. For example, with h = 7000, Frame2's top is 5920, Frame1's top is 4105, and the
    // grid is 2425 high, so it ends at 1680 + 2425 = 4105.
    SetHeightTw(DataGrid1, h - kGridTop - kFrame1Height - kFrame2Height - 225);

    const int f1 = WidthTw(Frame1);
    SetWidthTw(txtMesaj, f1 - 225);
    SetLeftTw(Label1, f1 - WidthTw(Label1) - 75);
    // Label1 sits 75 twips from Frame1's right edge, and Label7 sits 25 twips to its left.
    SetLeftTw(Label7, f1 - WidthTw(Label1) - WidthTw(Label7) - 100);

    const int f2 = WidthTw(Frame2);
    int right = 0;
    int gap = 150;
    // Placed right to left, starting with Vazgeç. Each gap grows by 100, which leaves 100 twips
    // between neighbours. For example, with f2 = 9000 and buttons 1215 wide, Command2's left is
    // 7635 and Command3's left is 6320.
    for (QPushButton *b : {Command2, Command3, Command4, Command5}) {
        right += WidthTw(b);
        SetLeftTw(b, f2 - right - gap);
        gap += 100;
    }
    // The text column follows the grid's new width.
    SizeTemplateGrid();
}
