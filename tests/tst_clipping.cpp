// Every window at its design size, in the program's font: no text of a label, button, check
// box, radio button, group box title, tab, grid header or tree item is wider (or, for
// labels, taller) than its control leaves it, and no label cuts off the ink of its glyphs; no
// grid cell is cut while its grid has room left; and a chart names each bar whole, no two bars
// alike.
//
// A new window adds one line to windowTable(): its name and how it is opened on the desk
// (a main window over the sample ERP stand-in, company 01, a fake gateway).

#include "core/AppState.h"
#include "interactive/frmInteractiveGraf.h"
#include "interactive/frmInteractiveSMSprm.h"
#include "messaging/frmSablon.h"
#include "messaging/frmSonEkran.h"
#include "shell/DesktopLook.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmBekle.h"
#include "shell/frmGiris.h"
#include "shell/frmHakkinda.h"
#include "shell/frmMDI.h"
#include "shell/frmSirketSec.h"
#include "tests/support/Controls.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/FakeGateway.h"
#include "tests/support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
QString copyOfSample(const QString &folder)
{
    // Built on the first call and kept for the whole run: every Desk copies from this one object
    // into its own folder.
    static const ErpSampleCopies sample;
    return sample.copyInto(folder);
}

// The desk every window opens on.
struct Desk {
    MainWindowFixture main;
    // Declared before erp because members are initialised in declaration order and erp's
    // initialiser reads dir.path().
    QTemporaryDir dir;
    ErpStandIn erp{copyOfSample(dir.path() + QStringLiteral("/erp"))};
    FakeGateway gateway;
    // Windows a table entry made with new: the desk owns and destroys them.
    std::vector<std::unique_ptr<QWidget>> owned;

    // Sets the company (01, "Merkez Ticaret") and points the gateway URL at the fake gateway
    // before any window opens, then expands the navigation tree so all its nodes are shown.
    Desk()
    {
        erp.configure();
        gCompanyCode = QStringLiteral("01");
        gCompanyName = QStringLiteral("Merkez Ticaret");
        gGatewayUrl = gateway.url();
        Control<QTreeWidget>(main.ana(), "TreeView1")->expandAll();
    }
    // Order matters: windows the test made itself go first, then the work forms are unloaded, and
    // only then does flushDeletes run.
    ~Desk()
    {
        owned.clear();
        UnloadWorkForms();
        MainWindowFixture::flushDeletes();
    }

    // A work window opened from its navigation node, as the operator opens it.
    QWidget *fromTree(const char *node, const char *className)
    {
        // May return null when the click opened nothing of that class; the test's QPointer check
        // then fails with "the window did not open".
        main.clickNode(QString::fromLatin1(node));
        return WorkForms::find(QString::fromLatin1(className));
    }
    // Takes ownership and shows the window; windows made this way have no parent and are
    // top-level, so the work-area check does not apply to them.
    template <class T>
    T *own(T *w)
    {
        owned.emplace_back(w);
        w->show();
        return w;
    }
};

// The send screen as a recipient window leaves it: two rows handed over.
QWidget *openSendScreen(Desk &d)
{
    // The recipient window of the "ChkMesaj" node is the caller; the screen gets its caller, the
    // MDI form and the template kind before Show().
    QWidget *caller = d.fromTree("ChkMesaj", "frmChkMesaj");
    auto *screen = WorkForms::get<frmSonEkran>();
    screen->CallerForm = caller;
    screen->frmMDIForm = d.main.mdi();
    screen->TemplateKind = QStringLiteral("ChkMesaj");
    screen->Show();
    caller->hide();
    screen->beginFilling();
    screen->appendRecipient(QStringLiteral("5321234567"), QStringLiteral("Merhaba Çağlar Gıda Ltd. Şti."));
    screen->appendRecipient(QStringLiteral("5057654321"), QStringLiteral("Merhaba Işık Tekstil A.Ş."));
    screen->setAddedCount(2);
    screen->endFilling();
    return screen;
}

QWidget *openTemplatePicker(Desk &d)
{
    auto *picker = WorkForms::get<frmSablon>();
    picker->TemplateKind = QStringLiteral("ChkMesaj");
    picker->CallerTitle = QStringLiteral("Müşterilere mesaj gönder");
    // Passing the picker's own windowFlags() keeps its window type; setParent with a parent alone
    // would drop it, and since setParent hides the widget, show() follows.
    picker->setParent(d.main.mdi(), picker->windowFlags());
    picker->show();
    return picker;
}

// The report window over a few logged sends, the newest with a later send time.
QWidget *openReportWindow(Desk &d)
{
    // Each row is logged through gateway Brenvik with packet size 2 for company 01; the message
    // text embeds the row's tarih.
    const auto send = [&d](const char *msgid, const char *kind, const char *tarih, const char *gtarih) {
        d.main.folder.exec("INSERT INTO tbl_giden (msgid, msg_tip, gateway, paket_boyut, mesaj, originator, tarih, "
                           "gtarih, sirket_kod) VALUES (?, ?, 'Brenvik', 2, ?, 'ORVEK', ?, ?, '01')",
                           {msgid, kind,
                            QStringLiteral("İlk Kayıt :Sayın Çağlar Gıda Ltd. Şti., %1 tarihli "
                                           "faturanızın ödemesi için teşekkür ederiz.")
                                .arg(tarih),
                            tarih, gtarih});
    };
    send("100001", "Müşterilere mesaj gönder", "2024-05-01 10:00:00", "2024-05-01 10:00:00");
    // 100002 is sent the day after it was written (gtarih later than tarih); for the other two
    // rows both times are equal.
    send("100002", "Yetkililere mesaj gönder", "2024-05-02 11:30:00", "2024-05-03 09:00:00");
    send("100003", "Hızlı mesaj gönder", "2024-05-03 12:45:10", "2024-05-03 12:45:10");
    return d.fromTree("RapMesaj", "frmRapor");
}

// Row i is stamped 10:ii:00 with the minute padded to two digits (i = 3 gives "2024-05-01
// 10:03:00"), which holds for up to 60 texts; the longest list here has 40.
void addInboxMessages(Desk &d, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        d.main.folder.exec("INSERT INTO tbl_int_msgbox (tarih, gsmno, msg) VALUES (?, '+905321234567', ?)",
                           {QStringLiteral("2024-05-01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')), texts[i]});
}

// Pairs that differ only in letter case ("EVET"/"Evet", "ŞEKER"/"şeker") plus the dotted capital
// İ.
const QStringList kShortInbox = {"EVET", "Evet", "hayır", "ŞEKER", "şeker", "bilgi", "İNCİ"};

QWidget *openQueryWindow(Desk &d, const QStringList &texts)
{
    // The messages are in tbl_int_msgbox before Form_Load runs, and the second tab (index 1) is
    // made current before the window is shown.
    addInboxMessages(d, texts);
    auto *w = WorkForms::get<frmInteractiveGraf>();
    w->Form_Load();
    Control<QTabWidget>(w, "SSTab1")->setCurrentIndex(1);
    w->show();
    return w;
}

// name becomes the data row's name; open returns the window to check, or null when it did not
// open.
struct WindowCase {
    const char *name;
    std::function<QWidget *(Desk &)> open;
};

// Built once; a data row's index is a position in this table, shared by both data functions.
const std::vector<WindowCase> &windowTable()
{
    static const std::vector<WindowCase> table = {
        {"frmGiris", [](Desk &d) { return d.own(new frmGiris); }},
        {"frmSirketSec",
         [](Desk &d) {
             auto *w = new frmSirketSec;
             w->Form_Load();
             return d.own(w);
         }},
        {"frmMDI", [](Desk &d) { return d.main.mdi(); }},
        {"frmHakkinda",
         [](Desk &) {
             auto *about = WorkForms::get<frmHakkinda>();
             about->show();
             return about;
         }},
        {"frmBekle",
         [](Desk &) {
             // The single waiting window, with Label2 and the speed line shown and filled with a
             // sample rate, so the layout an export shows is the one measured.
             frmBekle *w = frmBekle::instance();
             // With the speed line an export shows.
             Control<QLabel>(w, "Label2")->show();
             Control<QLabel>(w, "lblIslemHiz")->setText(QStringLiteral("1250 kayıt/sn"));
             Control<QLabel>(w, "lblIslemHiz")->show();
             w->show();
             return w;
         }},
        {"frmHizliMesaj", [](Desk &d) { return d.fromTree("HizliMesaj", "frmHizliMesaj"); }},
        {"frmBakiyeGonder", [](Desk &d) { return d.fromTree("BakiyeGonder", "frmBakiyeGonder"); }},
        {"frmYetkiliMesaj", [](Desk &d) { return d.fromTree("YetkiliMesaj", "frmYetkiliMesaj"); }},
        {"frmChkMesaj", [](Desk &d) { return d.fromTree("ChkMesaj", "frmChkMesaj"); }},
        {"frmGrupMesaj", [](Desk &d) { return d.fromTree("GrupMesaj", "frmGrupMesaj"); }},
        {"frmSablonlar", [](Desk &d) { return d.fromTree("Sablonlar", "frmSablonlar"); }},
        {"frmSablon", openTemplatePicker},
        {"frmSonEkran", openSendScreen},
        {"frmSonEkran without connection",
         [](Desk &d) {
             QWidget *screen = openSendScreen(d);
             // The same filled send screen with lblNet made visible as well.
             Control<QLabel>(screen, "lblNet")->setVisible(true);
             return screen;
         }},
        {"frmInteractiveSMS",
         [](Desk &d) {
             // The inbox is filled before the node is clicked, so the window opens over these
             // messages.
             addInboxMessages(d, kShortInbox);
             return d.fromTree("GelenMesaj", "frmInteractiveSMS");
         }},
        {"frmInteractiveSMSprm", [](Desk &d) { return d.own(new frmInteractiveSMSprm); }},
        {"frmInteractiveGraf short texts", [](Desk &d) { return openQueryWindow(d, kShortInbox); }},
        {"frmInteractiveGraf wrapped texts",
         [](Desk &d) {
             return openQueryWindow(
                 d, {"Kampanya hakkında bilgi almak istiyorum", "Kampanya hakkında bilgi verir misiniz", "KAMPANYA"});
         }},
        {"frmInteractiveGraf long texts",
         [](Desk &d) {
             return openQueryWindow(d, {"Kampanya hakkında bilgi almak istiyorum",
                                        "Kampanya hakkında bilgi verir misiniz", "Kampanyanızdan yararlanmak istiyorum",
                                        "Hesap bakiyemi öğrenebilir miyim", "Teşekkürler", "EVET"});
         }},
        {"frmInteractiveGraf many texts",
         [](Desk &d) {
             QStringList texts;
             // Forty distinct names, "Kampanya 0" to "Kampanya 39", so the chart has many bars and
             // none share a name.
             for (int i = 0; i < 40; ++i) texts << QStringLiteral("Kampanya %1").arg(i);
             return openQueryWindow(d, texts);
         }},
        {"frmAyarlar", [](Desk &d) { return d.fromTree("HesapAyar", "frmAyarlar"); }},
        {"frmRapor", openReportWindow},
        {"frmRapor on a 1600x1000 desktop",
         [](Desk &d) {
             // The MDI is resized before the report opens, so the report lays itself out on the
             // larger desktop.
             d.main.mdi()->resize(1600, 1000);
             return openReportWindow(d);
         }},
        {"frmBrw", [](Desk &d) { return d.fromTree("OnLineServisler", "frmBrw"); }},
    };
    return table;
}

// ---- What a text needs -------------------------------------------------------------------

QString withoutMnemonics(QString text)
{
    // A doubled "&&" stands for a literal ampersand, so it is parked as \x01 while single mnemonic
    // markers are removed: "Kaydet && &Çık" becomes "Kaydet \x01 Çık", then "Kaydet & Çık".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QString describe(const QWidget *w, const QString &text, const QString &what)
{
    // Reads "name \"text\": what", using the class name when the widget has no object name.
    return QStringLiteral("%1 \"%2\": %3")
        .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(), text,
             what);
}

QString tooWide(int needed, int available) { return QStringLiteral("needs %1 px, has %2").arg(needed).arg(available); }

// How much of a widget's width its parents cut off (it reaches past one of their edges).
int cutWidth(const QWidget *w, const QWidget *window)
{
    // Walks up to the window, moving the rectangle into each parent's coordinates and clipping it
    // there. A 100-px button at x = 370 in a 400-px window keeps 30 px, so 70 are cut; only width
    // is measured, and a widget lying wholly outside counts as fully cut.
    QRect r = w->rect();
    for (const QWidget *p = w; p != window && p->parentWidget(); p = p->parentWidget()) {
        r.translate(p->pos());
        r &= p->parentWidget()->rect();
    }
    return w->width() - std::max(0, r.width());
}

// How much darker than white a label's own drawing of its text is, summed over its pixels.
long long inkOf(const QLabel *label)
{
    // Rendered with DrawChildren only, without DrawWindowBackground, so the label's background is
    // not painted and every non-white pixel is text; a black pixel adds 255.
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    const_cast<QLabel *>(label)->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    long long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

// The glyphs of a label's text stay inside it: the same text drawn with room on every side
// shows no more ink. The dots of "Ö" and "İ" rise above the font's ascent, so a text that
// starts at the label's top edge loses them although its lines fit.
void checkInk(const QLabel *label, QStringList &out)
{
    // Labels with a frame are not checked. The copy takes every setting that places the text, and
    // 8 px more margin and size on each side, so its text lands at the same spot with room around
    // it.
    if (label->frameWidth() > 0) return;
    constexpr int room = 8;
    QLabel copy;
    copy.setFont(label->font());
    copy.setPalette(label->palette());
    copy.setEnabled(label->isEnabled());
    copy.setTextFormat(label->textFormat());
    copy.setWordWrap(label->wordWrap());
    copy.setAlignment(label->alignment());
    copy.setIndent(label->indent());
    copy.setMargin(label->margin());
    copy.setText(label->text());
    copy.setContentsMargins(label->contentsMargins() + QMargins(room, room, room, room));
    copy.resize(label->size() + QSize(2 * room, 2 * room));
    // Less than half a pixel's worth is antialiasing, not a lost stroke.
    const long long lost = inkOf(&copy) - inkOf(label);
    // 128 is half a black pixel's 255.
    if (lost > 128) out << describe(label, label->text(), QStringLiteral("its glyphs lose ink at the edges"));
}

void checkLabel(const QLabel *label, int cut, QStringList &out)
{
    QString text = label->text();
    // Rich text is laid out by a document rather than plain font metrics, so it is not measured
    // here.
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    // Dropping \r makes CRLF texts measure like LF ones.
    text.remove(QLatin1Char('\r'));
    const QFontMetrics fm(label->font());
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    int indent = label->indent();
    // A negative indent is QLabel's default: half the width of 'x' with a frame, none without one.
    if (indent < 0) indent = label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const int width = room.width() - indent - cut;
    if (label->wordWrap()) {
        // A box 100000 px high lets the text wrap as it would at this width; only the height it
        // then takes is compared.
        const QRect needed = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        if (needed.height() > room.height())
            out << describe(
                label, text,
                QStringLiteral("wrapped, needs %1 px high, has %2").arg(needed.height()).arg(room.height()));
        // A single word wider than the line cannot be wrapped and is reported on its own.
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (fm.horizontalAdvance(word) > width)
                out << describe(label, word, tooWide(fm.horizontalAdvance(word), width));
        checkInk(label, out);
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (fm.horizontalAdvance(line) > width)
            out << describe(label, line, tooWide(fm.horizontalAdvance(line), width));
    // For example, with a font 15 px high and 1 px leading, two lines need 31 px, so a 16-px label
    // with two lines is reported.
    const int height = lines.size() * fm.height() + (lines.size() - 1) * fm.leading();
    if (height > room.height())
        out << describe(label, text, QStringLiteral("needs %1 px high, has %2").arg(height).arg(room.height()));
    checkInk(label, out);
}

void checkButton(QAbstractButton *button, int cut, QStringList &out)
{
    const QString text = withoutMnemonics(button->text());
    if (text.isEmpty()) return;
    int needed = 0;
    // Check boxes and radio buttons are measured by sizeHint, which includes their indicator; push
    // buttons by text, the button margin and two frame widths, plus the icon and 4 px when there
    // is one. Other button kinds are not checked.
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
        needed = button->sizeHint().width();
    } else if (qobject_cast<QPushButton *>(button)) {
        QStyle *style = button->style();
        needed = QFontMetrics(button->font()).horizontalAdvance(text) + style->pixelMetric(QStyle::PM_ButtonMargin) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
    } else {
        return;
    }
    // The room is what the parents leave of the button's width.
    if (needed > button->width() - cut) out << describe(button, text, tooWide(needed, button->width() - cut));
}

void checkGroupBox(const QGroupBox *box, int cut, QStringList &out)
{
    if (box->title().isEmpty()) return;
    // minimumSizeHint covers the title, so a box narrower than that cuts it.
    const int needed = box->minimumSizeHint().width();
    if (needed > box->width() - cut) out << describe(box, box->title(), tooWide(needed, box->width() - cut));
}

void checkTabs(const QTabBar *bar, QStringList &out)
{
    const QFontMetrics fm(bar->font());
    // A tab needs its text plus the style's horizontal tab spacing.
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = withoutMnemonics(bar->tabText(i));
        const QRect r = bar->tabRect(i);
        const int needed = fm.horizontalAdvance(text) + space;
        if (needed > r.width())
            out << describe(bar, text, tooWide(needed, r.width()));
        else if (r.left() < 0 || r.right() >= bar->width() ||
                 bar->mapTo(bar->window(), r.topRight()).x() >=
                     bar->parentWidget()->mapTo(bar->window(), QPoint(bar->parentWidget()->width(), 0)).x())
            out << describe(bar, text, QStringLiteral("tab lies outside its bar"));
    }
}

void checkHeader(const QHeaderView *header, QStringList &out)
{
    // Only horizontal headers with a model; hidden and zero-width sections are skipped, and a
    // finding is named after the header's parent view.
    if (header->orientation() != Qt::Horizontal || !header->model()) return;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) == 0) continue;
        const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty()) continue;
        const int needed = header->sectionSizeHint(i);
        if (needed > header->sectionSize(i))
            out << describe(header->parentWidget(), text, tooWide(needed, header->sectionSize(i)));
    }
}

// A cell is cut only when its grid has no room left for it: the columns fill the grid.
void checkGrid(QTableView *view, QStringList &out)
{
    // When the visible columns use up the viewport's width or more, a cut cell has nowhere to go
    // and nothing is reported.
    const QAbstractItemModel *model = view->model();
    if (!model) return;
    const QHeaderView *header = view->horizontalHeader();
    int used = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!view->isColumnHidden(c)) used += header->sectionSize(c);
    const int room = view->viewport()->width() - used;
    if (room <= 0) return;
    // A cell draws its text inside the grid line and a margin on either side, and cuts it to
    // "…" where it is wider.
    const int margins =
        (view->showGrid() ? 1 : 0) + 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // At most the first 500 rows are measured.
    const int rows = std::min(model->rowCount(), 500);
    for (int c = 0; c < header->count(); ++c) {
        if (view->isColumnHidden(c)) continue;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            if (text.isEmpty()) continue;
            const QVariant font = index.data(Qt::FontRole);
            // A cell's own font, when its model gives one, replaces the view's.
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : view->font());
            const int needed = fm.horizontalAdvance(text) + margins;
            if (needed > header->sectionSize(c))
                out << describe(view, text,
                                tooWide(needed, header->sectionSize(c)) +
                                    QStringLiteral(", with %1 px left in the grid").arg(room));
        }
    }
}

QString plainText(const QString &richText)
{
    // Category names may be HTML; zero-width spaces are removed here and from the shown labels, so
    // the two compare.
    QTextDocument doc;
    doc.setHtml(richText);
    return doc.toPlainText().remove(QChar(0x200B));
}

// The names under the bars: each one whole (as its category has it, not cut to "..."), and no
// two alike.
void checkChart(QChartView *view, QStringList &out)
{
    QChart *chart = view->chart();
    QSet<QString> names;
    for (QAbstractAxis *axis : chart->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            for (const QString &c : categories->categories()) names.insert(plainText(c));
    // Only text items whose top is at or below the plot's bottom, with 1 px slack, are taken as
    // bar names.
    const qreal plotBottom = chart->mapRectToScene(chart->plotArea()).bottom();
    QSet<QString> shown;
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *label = qgraphicsitem_cast<QGraphicsTextItem *>(item);
        if (!label || !label->isVisible() || label->sceneBoundingRect().top() < plotBottom - 1) continue;
        const QString text = label->toPlainText().remove(QChar(0x200B));
        if (text.trimmed().isEmpty()) continue;
        // A shown name that matches no category was cut; one shown a second time means two bars
        // look alike.
        if (!names.contains(text))
            out << describe(view, text, QStringLiteral("a bar's name cut short"));
        else if (shown.contains(text))
            out << describe(view, text, QStringLiteral("two bars with one name"));
        shown.insert(text);
    }
}

void checkTree(QTreeView *tree, QStringList &out)
{
    // Expanding and processing events first gives every item a laid-out rectangle; only column 0
    // is measured, its room clipped at the viewport's right edge.
    tree->expandAll();
    QCoreApplication::processEvents();
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.font = tree->font();
    option.decorationSize = tree->iconSize();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    const int visibleRight = tree->viewport()->width();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex index = tree->model()->index(row, 0, parent);
            const QRect r = tree->visualRect(index);
            const int room = std::min(r.right() + 1, visibleRight) - r.left();
            // The delegate's size hint with an option set up like the view's own: its font, icon
            // size, text and decoration.
            const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (needed > room) out << describe(tree, index.data().toString(), tooWide(needed, room));
            walk(index);
        }
    };
    walk(QModelIndex());
}

void checkShown(QWidget *window, QWidget *under, QStringList &out)
{
    // `under` itself is checked too; a widget hidden relative to the window is skipped, though the
    // window itself is always checked.
    QList<QWidget *> widgets = under->findChildren<QWidget *>();
    widgets.prepend(under);
    for (QWidget *w : widgets) {
        if (!w->isVisibleTo(window) && w != window) continue;
        // The window is not cut by anything; every other widget gets the width its parents cut
        // off.
        const int cut = w == window ? 0 : cutWidth(w, window);
        // Each widget gets only the first check its type matches; headers are reached as children
        // of their views.
        if (auto *label = qobject_cast<QLabel *>(w))
            checkLabel(label, cut, out);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            checkButton(button, cut, out);
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            checkGroupBox(box, cut, out);
        else if (auto *bar = qobject_cast<QTabBar *>(w))
            checkTabs(bar, out);
        else if (auto *header = qobject_cast<QHeaderView *>(w))
            checkHeader(header, out);
        else if (auto *tree = qobject_cast<QTreeView *>(w))
            checkTree(tree, out);
        else if (auto *table = qobject_cast<QTableView *>(w))
            checkGrid(table, out);
        else if (auto *chart = qobject_cast<QChartView *>(w))
            checkChart(chart, out);
    }
}

// Runs `check` on the whole window, then on every page of every tab widget, that page shown.
QStringList onEveryPage(QWidget *window, const std::function<void(QWidget *under, QStringList &out)> &check)
{
    QStringList out;
    check(window, out);
    // Only tab widgets visible in the window; after each page switch, events are processed so the
    // page is laid out before it is checked, and the tab the window had is restored afterwards.
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window)) continue;
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            check(tabs->widget(i), out);
        }
        tabs->setCurrentIndex(current);
    }
    // The current page is checked twice, once with the window and once as a page, so its findings
    // would repeat.
    out.removeDuplicates();
    return out;
}

// Every text on the window.
QStringList clippedTexts(QWidget *window)
{
    return onEveryPage(window, [window](QWidget *under, QStringList &out) { checkShown(window, under, out); });
}

// ---- Where the controls stand --------------------------------------------------------------

// The window's own controls: every widget it names (the program names each control it makes),
// not the parts Qt builds inside a control.
bool isControl(const QWidget *w)
{
    // Qt names the parts it builds inside a control with "qt_"; unnamed widgets do not count
    // either.
    return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
}

// A control that holds other controls (a frame, a group box, a tab widget's page).
bool holdsControls(const QWidget *w)
{
    // Direct child controls that are not windows make a holder, and a tab widget always counts as
    // one.
    for (const QObject *o : w->children())
        if (auto *c = qobject_cast<const QWidget *>(o); c && !c->isWindow() && isControl(c)) return true;
    return qobject_cast<const QTabWidget *>(w) != nullptr;
}

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What a control shows, in its own coordinates: a label its text (or its picture), a check box
// or radio button its box and caption; any other control all of itself.
QRect occupied(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        const QRect room = label->contentsRect();
        if (!label->pixmap().isNull()) {
            // A picture claims its size, clipped to the contents, at the label's alignment.
            const QSize size = label->pixmap().deviceIndependentSize().toSize().boundedTo(room.size());
            return QStyle::alignedRect(Qt::LeftToRight, label->alignment(), size, room);
        }
        // A label without text or picture shows nothing and is left out of the placement check.
        if (label->text().isEmpty()) return {};
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return QFontMetrics(label->font()).boundingRect(room, flags, label->text()) & room;
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w))
        return QRect(0, 0, std::min(w->sizeHint().width(), w->width()), w->height());
    return w->rect();
}

// Rectangles that share no more than a pixel's row or column: the rounding of two controls'
// twips, not an overlap.
bool overlap(const QRect &a, const QRect &b)
{
    // QRect(0,0,100,24) and QRect(0,23,100,24) share only row 23, so they do not overlap; starting
    // at y = 22 they share two rows and do.
    const QRect common = a & b;
    return common.width() > 1 && common.height() > 1;
}

// No visible control reaches past one of its parents up to the window, and nothing a control
// shows lies under another control (or under a frame it does not belong to). Frames may meet
// each other at their borders; the contents of a scroll area may reach past its viewport.
void checkPlaces(QWidget *window, QStringList &out)
{
    struct Shown {
        QWidget *w;
        // Already clipped by every parent up to the window or a scroll area's viewport.
        QRect rect; // what it shows of itself, in the window's coordinates
        // Holders are compared by their whole rectangle and never reported as lying outside a
        // parent.
        bool holds;
    };
    QList<Shown> shown;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->isWindow() || !isControl(w) || !w->isVisibleTo(window)) continue;
        const bool holds = holdsControls(w);
        const QRect own = holds ? w->rect() : occupied(w);
        if (own.isEmpty()) continue;
        const QRect inWindow(w->mapTo(window, own.topLeft()), own.size());
        QRect visible = inWindow;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
            // Contents of a scroll area may reach past its viewport, so the walk up ends there.
            if (p->objectName() == QLatin1String("qt_scrollarea_viewport")) break;
            const QRect parentRect(p->mapTo(window, QPoint(0, 0)), p->size());
            if (!holds && !parentRect.contains(inWindow))
                out << QStringLiteral("%1 (%2) lies outside %3 (%4)")
                           .arg(nameOf(w), rectText(inWindow), nameOf(p), rectText(parentRect));
            visible &= parentRect;
            if (p == window) break;
        }
        shown << Shown{w, visible, holds};
    }
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const Shown &a = shown[i];
            const Shown &b = shown[j];
            // Two holders may meet or cross, and a control always lies inside its own ancestors;
            // every other pair is compared.
            if ((a.holds && b.holds) || a.w->isAncestorOf(b.w) || b.w->isAncestorOf(a.w)) continue;
            if (overlap(a.rect, b.rect))
                out << QStringLiteral("%1 (%2) overlaps %3 (%4)")
                           .arg(nameOf(a.w), rectText(a.rect), nameOf(b.w), rectText(b.rect));
        }
}

// Every control of the window (with each page of its tab widgets shown in turn, all that is
// visible then).
QStringList misplacedControls(QWidget *window)
{
    // checkPlaces ignores `under` and walks the whole window each time; the current page is what
    // isVisibleTo then lets through.
    return onEveryPage(window, [window](QWidget *, QStringList &out) { checkPlaces(window, out); });
}
} // namespace

class TestClipping : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyTextFits_data();
    void everyTextFits();
    void checkerSeesClippedTexts();
    void everyWindowFitsTheSmallestMainWindow_data();
    void everyWindowFitsTheSmallestMainWindow();
    void checkerSeesMisplacedControls();
};

void TestClipping::initTestCase()
{
    // Unset so the proxy variables of the environment do not apply to any request the windows
    // make.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // Every measurement is then taken in the program's font.
    UseProgramFont();
}

// Runs after each test function and each data row, every row having opened its own Desk.
void TestClipping::cleanup() { ResetAppState(); }

void TestClipping::everyTextFits_data()
{
    QTest::addColumn<int>("index");
    // One row per table entry, named as the entry; the value is the entry's position.
    for (size_t i = 0; i < windowTable().size(); ++i) QTest::newRow(windowTable()[i].name) << int(i);
}

void TestClipping::everyTextFits()
{
    QFETCH(int, index);
    Desk desk;
    // A QPointer turns null if the window is deleted, so a window lost while opening is caught as
    // well.
    QPointer<QWidget> window = windowTable()[size_t(index)].open(desk);
    QVERIFY2(window, "the window did not open");
    // Work windows are children of the MDI form, so the exposure waited for is that of their
    // top-level window.
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    QCoreApplication::processEvents();
    const QStringList clipped = clippedTexts(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
}

// The checker itself finds each kind of clipped text.
void TestClipping::checkerSeesClippedTexts()
{
    QWidget window;
    window.resize(400, 300);
    // Each control is made too small for its text, except "Tamam" and the "x" cell, which must not
    // be reported.
    auto *label = new QLabel(QStringLiteral("Hesaptaki kontör :"), &window);
    label->setGeometry(0, 0, 60, 20);
    auto *twoLines = new QLabel(QStringLiteral("birinci satır\nikinci satır"), &window);
    twoLines->setGeometry(0, 30, 300, 16);
    auto *dots = new QLabel(QStringLiteral("Örn. http://sunucu/sms.asp"), &window);
    // Top alignment at y = 270 puts the text at the label's top edge, where the dot of "Ö" rises
    // above the ascent and is lost.
    dots->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    dots->setGeometry(0, 270, 300, 30);
    auto *button = new QPushButton(QStringLiteral("Listeden çıkart"), &window);
    button->setGeometry(0, 60, 50, 24);
    auto *check = new QCheckBox(QStringLiteral("İleri tarihe gönderim yap"), &window);
    check->setGeometry(0, 90, 60, 20);
    auto *pastTheEdge = new QPushButton(QStringLiteral("Gönder"), &window);
    // Reaches to x = 470 in a 400-px window: 70 px cut, 30 px left for "Gönder".
    pastTheEdge->setGeometry(370, 250, 100, 24);
    auto *fits = new QPushButton(QStringLiteral("Tamam"), &window);
    fits->setGeometry(0, 120, 200, 24);
    auto *tree = new QTreeWidget(&window);
    tree->setHeaderLabels({QStringLiteral("YetkiliSoyadi")});
    // A 30-px column cuts the header, and a 60-px tree cuts the item.
    tree->header()->resizeSection(0, 30);
    new QTreeWidgetItem(tree, {QStringLiteral("Yetkililere mesaj gönder")});
    tree->setGeometry(0, 150, 60, 100);
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("Gönderim bazında rapor"));
    tabs->addTab(new QWidget, QStringLiteral("Tarih bazında rapor"));
    tabs->setGeometry(200, 0, 120, 80);
    QStandardItemModel cells(1, 2);
    cells.setItem(0, 0, new QStandardItem(QStringLiteral("Müşterilere mesaj gönder")));
    cells.setItem(0, 1, new QStandardItem(QStringLiteral("x")));
    auto *table = new QTableView(&window);
    table->setModel(&cells);
    table->setColumnWidth(0, 40);
    table->setColumnWidth(1, 40);
    // Columns of 40 + 40 px in a 190-px grid leave room, so the cut first cell counts.
    table->setGeometry(200, 90, 190, 80);
    auto *chart = new QChart;
    auto *bars = new QBarSet(QStringLiteral("Adet"));
    bars->append({3, 2});
    auto *series = new QBarSeries;
    series->append(bars);
    chart->addSeries(series);
    auto *names = new QBarCategoryAxis;
    names->append({QStringLiteral("Kampanya hakkında bilgi A"), QStringLiteral("Kampanya hakkında bilgi B")});
    chart->addAxis(names, Qt::AlignBottom);
    series->attachAxis(names);
    auto *chartView = new QChartView(chart, &window);
    chartView->setGeometry(200, 175, 190, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString all = clippedTexts(&window).join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("Hesaptaki kontör :")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("px high")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Örn. http://sunucu/sms.asp\": its glyphs lose ink")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Listeden çıkart")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("İleri tarihe gönderim yap")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("YetkiliSoyadi")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Yetkililere mesaj gönder")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Tarih bazında rapor")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Gönder")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("Tamam")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Müşterilere mesaj gönder")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("\"x\"")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("a bar's name cut short")), qPrintable(all));
}

void TestClipping::everyWindowFitsTheSmallestMainWindow_data() { everyTextFits_data(); }

// A main window smaller than the work windows need (900 x 600): the work area keeps its
// smallest size, where every window lays its controls out whole, none over another, and
// every text still fits.
void TestClipping::everyWindowFitsTheSmallestMainWindow()
{
    QFETCH(int, index);
    Desk desk;
    frmMDI *mdi = desk.main.mdi();
    // The work area must stay at its smallest client size even with the main window this small.
    mdi->resize(900, 600);
    QCoreApplication::processEvents();
    const QSize smallest(tw(frmMDI::kMinimumClientWidth), tw(frmMDI::kMinimumClientHeight));
    QCOMPARE(mdi->workArea()->size(), smallest);
    QPointer<QWidget> window = windowTable()[size_t(index)].open(desk);
    QVERIFY2(window, "the window did not open");
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    QCoreApplication::processEvents();
    QStringList wrong = misplacedControls(window);
    // Only windows placed directly in the work area must lie inside it; top-level windows are not
    // held to it.
    if (window->parentWidget() == mdi->workArea() && !mdi->workArea()->rect().contains(window->geometry()))
        wrong << QStringLiteral("the window lies outside the work area");
    wrong << clippedTexts(window);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("\n"))));
}

// The placement checker finds controls over each other and controls cut off by a frame or
// the window, and lets pass what only looks alike: frames meeting at their borders, boxes
// that meet in a pixel of rounding, a check box or label wider than what it shows.
void TestClipping::checkerSeesMisplacedControls()
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.resize(400, 300);
    // Names each widget, since unnamed ones are not controls to checkPlaces.
    const auto make = [](auto *w, const char *name, const QRect &r) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(r);
        return w;
    };
    auto *frameA = make(new QGroupBox(QStringLiteral("A"), &window), "frameA", QRect(0, 0, 200, 120));
    // Both frames are holders, so the six rows they share are not an overlap.
    auto *frameB = make(new QGroupBox(QStringLiteral("B"), &window), "frameB", QRect(0, 114, 200, 100)); // borders meet
    make(new QLineEdit(frameB), "inFrameB", QRect(10, 30, 100, 24));
    make(new QPushButton(QStringLiteral("Ekle"), frameA), "Ekle", QRect(10, 20, 80, 26));
    // Ekle covers 10–89 × 20–45 and Filtrele 60–139 × 30–55: 30 × 16 px in common.
    make(new QPushButton(QStringLiteral("Filtrele"), frameA), "Filtrele", QRect(60, 30, 80, 26));
    make(new QLineEdit(frameA), "pastTheFrame", QRect(150, 60, 80, 24));
    make(new QLineEdit(frameA), "roundedNeighbour", QRect(10, 89, 100, 24)); // one pixel into its label
    make(new QLabel(QStringLiteral("Etiket"), frameA), "roundedLabel", QRect(10, 66, 100, 24));
    // The check box claims only its caption's width, so the button at x = 300 beside it passes.
    make(new QCheckBox(QStringLiteral("Seç"), &window), "wideCheck", QRect(210, 10, 180, 22));
    make(new QPushButton(QStringLiteral("Sağda"), &window), "besideTheCaption", QRect(300, 8, 80, 26));
    make(new QLabel(QStringLiteral("Altında bir kutu var"), &window), "coveredLabel", QRect(210, 60, 180, 20));
    make(new QLineEdit(&window), "overTheLabel", QRect(220, 62, 60, 20));
    make(new QPushButton(QStringLiteral("Dışarıda"), &window), "pastTheWindow", QRect(360, 260, 80, 26));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString all = misplacedControls(&window).join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("Ekle (")) && all.contains(QStringLiteral("overlaps Filtrele")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("pastTheFrame (")) && all.contains(QStringLiteral("outside frameA")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("overTheLabel")) && all.contains(QStringLiteral("coveredLabel")),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("pastTheWindow (")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("frameB")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("rounded")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("wideCheck")), qPrintable(all));
    // Exactly four findings: one overlap of buttons, one control past its frame, one box over a
    // label's text, one button past the window.
    QCOMPARE(all.count(QLatin1Char('\n')), 3);
}

QTEST_MAIN(TestClipping)
#include "tst_clipping.moc"
