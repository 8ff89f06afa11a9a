/*
 * Main window: a scroll area holds the work area, where the navigation panel and the work windows
 * live, under the Program and Yardım menus. The constructor builds the work area and menus,
 * connects the work area's resize to MDIForm_Resize, and then creates the panel in MDIForm_Load.
 * Each resize keeps the panel's width and height, and then its tree, in step with the work area.
 * ShowOnScreen centres the window on a screen, or maximises it when the opening size plus frame
 * does not fit. Closing releases the popup, databases, work set and about box before the program
 * ends.
 */
#include "shell/frmMDI.h"

#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/PageAddresses.h"
#include "core/Services.h"
#include "shell/Pictures.h"
#include "shell/Twips.h"
#include "shell/WorkArea.h"
#include "shell/frmAna.h"
#include "shell/frmHakkinda.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>

#include <algorithm>

frmMDI::frmMDI(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(QString::fromUtf8(kDesignCaption));
    setWindowIcon(ProgramIcon());

    m_workArea = new WorkArea;
    m_workArea->setObjectName(QStringLiteral("WorkArea"));
    m_workArea->setAutoFillBackground(true);
    m_workArea->setBackgroundRole(QPalette::Dark);
    // Below the size every work window's design needs, the work area keeps that size and
    // scrolls: no control ever lies over another or is cut off.
    m_workArea->setMinimumSize(tw(kMinimumClientWidth), tw(kMinimumClientHeight));
    // widgetResizable lets the work area follow the viewport. Below its minimum size, scroll bars
    // appear instead.
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("WorkAreaScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The scroller never takes focus, so Tab moves between the work windows' controls only.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(m_workArea);
    setCentralWidget(scroller);

    miProgram = menuBar()->addMenu(QStringLiteral("&Program"));
    miProgram->setObjectName(QStringLiteral("miProgram"));
    miKapat = miProgram->addAction(QStringLiteral("&Kapat"));
    miKapat->setObjectName(QStringLiteral("miKapat"));
    connect(miKapat, &QAction::triggered, this, &frmMDI::miKapat_Click);

    miYardim = menuBar()->addMenu(QStringLiteral("&Yardım"));
    miYardim->setObjectName(QStringLiteral("miYardim"));
    miHakkinda = miYardim->addAction(QStringLiteral("Orvek® Talvane Hakkında"));
    miHakkinda->setObjectName(QStringLiteral("miHakkinda"));
    connect(miHakkinda, &QAction::triggered, this, &frmMDI::miHakkinda_Click);
    miF1 = miYardim->addAction(QStringLiteral("Yardım Ko&nuları"));
    miF1->setObjectName(QStringLiteral("miF1"));
    connect(miF1, &QAction::triggered, this, &frmMDI::miF1_Click);
    miWEB = miYardim->addAction(ProductSiteHost());
    miWEB->setObjectName(QStringLiteral("miWEB"));
    connect(miWEB, &QAction::triggered, this, &frmMDI::miWEB_Click);

    // The work area's resizes drive the layout, not the main window's, so menu bar height is
    // already left out.
    connect(m_workArea, &WorkArea::resized, this, &frmMDI::MDIForm_Resize);
    WorkForms::adopt(this);
    // Runs last so that the panel exists before the resize it makes can reach MDIForm_Resize.
    MDIForm_Load();
}

frmMDI::~frmMDI()
{
    // Nothing outlives the main window: the work set and the about box go with it.
    UnloadWorkForms();
    WorkForms::unload<frmHakkinda>();
}

frmMDI *frmMDI::instance() { return WorkForms::find<frmMDI>(); }

// These are the work area's sizes in twips, not the window's.
int frmMDI::ScaleWidth() const { return WidthTw(m_workArea); }
int frmMDI::ScaleHeight() const { return HeightTw(m_workArea); }

void frmMDI::MDIForm_Load()
{
    m_ana = new frmAna(this);
    m_ana->move(0, 0);
    m_ana->Form_Load();
    m_ana->show();
    resize(tw(11790), tw(8640));
}

void frmMDI::MDIForm_Resize()
{
    // Resizes that come before the panel exists are ignored.
    if (!m_ana) return;
    // A panel narrower than kNavigationPanelWidth is moved home and widened back; a wider one
    // keeps its width.
    if (WidthTw(m_ana) < kNavigationPanelWidth) {
        m_ana->move(0, 0);
        SetWidthTw(m_ana, kNavigationPanelWidth);
    }
    // The panel's height is set before fitTreeToPanel, which reads it. Listeners of Resize are
    // told only after both are done.
    SetHeightTw(m_ana, NavigationPanelHeight(ScaleHeight()));
    m_ana->fitTreeToPanel();
    emit Resize();
}

// Example: an available area of 1920×1040 at the origin, a size of 1000×700 and a frame of
// (4,30,4,4) give an outer size of 1008×734. That places the frame's top-left at (456,153). If the
// outer size is too big in either direction, the result is maximised and frameTopLeft stays unset.
MainWindowPlacement PlaceMainWindow(const QRect &available, const QSize &size, const QMargins &frame)
{
    MainWindowPlacement p;
    p.size = size;
    const QSize outer = size.grownBy(frame);
    if (outer.width() > available.width() || outer.height() > available.height()) {
        p.maximised = true;
        return p;
    }
    p.frameTopLeft = available.topLeft() +
                     QPoint((available.width() - outer.width()) / 2, (available.height() - outer.height()) / 2);
    return p;
}

// The opening width is never below 11790 twips, the size MDIForm_Load resizes to.
QSize frmMDI::OpeningSize() const { return QSize(tw(std::max(11790, kOpeningWidth)), tw(kOpeningHeight)); }

void frmMDI::ShowOnScreen()
{
    QWidget *active = QApplication::activeWindow();
    // Another window that is active, rather than this one, decides the screen; otherwise the
    // primary screen is used.
    QScreen *screen = active && active != this ? active->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Before the first show the window system has not told the frame's size; allow for a
    // usual title bar and border.
    QMargins frame(frameGeometry().left() - geometry().left(), geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (!isVisible() && frame.isNull()) frame = QMargins(4, 30, 4, 4);
    const MainWindowPlacement p = PlaceMainWindow(screen ? screen->availableGeometry() : QRect(), OpeningSize(), frame);
    if (p.maximised) {
        // Without a window manager the maximised state is not acted on: fill the area anyway.
        const QRect area = screen ? screen->availableGeometry() : QRect();
        if (area.isValid()) {
            // The client size is shrunk by the frame, so the whole framed window fits the
            // available area.
            resize(area.size().shrunkBy(frame));
            move(area.topLeft());
        }
        showMaximized();
        return;
    }
    resize(p.size);
    move(p.frameTopLeft);
    showNormal();
}

void frmMDI::miKapat_Click() { Lifecycle::endProgram(); }

void frmMDI::miHakkinda_Click()
{
    frmHakkinda *about = WorkForms::get<frmHakkinda>();
    about->show();
    about->raise();
    about->activateWindow();
}

void frmMDI::miF1_Click()
{
    const QString path = HelpFilePath();
    if (!QFileInfo(path).isFile()) {
        Prompt::show(HelpFileMissingText(path), PromptIcon::Critical, QStringLiteral("Uyarı"));
        return;
    }
    QPointer<frmMDI> self(this);
    // The callback checks self, so it does nothing once the main window or its panel is gone.
    const auto showInBrowser = [self, path] {
        if (self && self->m_ana) self->m_ana->ShowOwnPage(HelpPageAddress(path));
    };
    if (!Shell::openFile(path, showInBrowser)) showInBrowser();
}

void frmMDI::miWEB_Click() { Shell::openUrl(ProductSiteAddress(gGatewayKind, gUserName, gPassword, gCkey)); }

// Only databases that are open are closed.
void frmMDI::MDIForm_QueryUnload()
{
    WorkForms::unload(QStringLiteral("frmPop"));
    if (LocalDb().isOpen()) CloseLocalDb();
    if (ErpDb().isOpen()) CloseErpDb();
}

void frmMDI::closeEvent(QCloseEvent *event)
{
    // The popup and databases are released first, then the work set and about box, and only then
    // does the program end.
    MDIForm_QueryUnload();
    UnloadWorkForms();
    WorkForms::unload<frmHakkinda>();
    event->accept();
    Lifecycle::endProgram();
}
