/*
 * Work windows that sit inside the main window's work area and take their size from it. Show loads
 * a window once: it reparents it, follows the main window's Resize signal, docks it, runs
 * Form_Load and arranges its controls. It then shows and raises the window, but runs Form_Activate
 * only the first time. Every main-window resize docks and arranges it again. Closing asks
 * Form_QueryUnload, and an accepted close drops the resize connection and the main-window pointer.
 */
#include "shell/DockedWindow.h"

#include "shell/Twips.h"

#include <QCloseEvent>
#include <QtDebug>

DockedWindow::DockedWindow(QWidget *parent) : QWidget(parent)
{
    // The work area paints a dark background; a docked window paints its own, so its
    // controls take the ordinary window colours instead of inheriting the dark role.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
}

DockedWindow::~DockedWindow() = default;

void DockedWindow::Show()
{
    if (WorkForms::isUnloaded(this)) return;
    WorkForms::KeepAlive keep(this);
    if (!m_loaded) {
        m_loaded = true;
        if (!frmMDIForm) qWarning("%s shown without its main window", metaObject()->className());
        if (frmMDIForm) {
            setParent(frmMDIForm->workArea());
            m_resizeConnection = connect(frmMDIForm.data(), &frmMDI::Resize, this, &DockedWindow::frmMDIForm_Resize);
        }
        DockToMainWindow();
        Form_Load();
        // Form_Load may unload the window, and then nothing is arranged or shown.
        if (WorkForms::isUnloaded(this)) return;
        ArrangeControls();
    }
    if (WorkForms::isUnloaded(this)) return;
    show();
    raise();
    if (frmMDIForm) emit frmMDIForm->WorkWindowShown(this);
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

bool DockedWindow::Unload() { return WorkForms::unload(this); }

void DockedWindow::frmMDIForm_Resize()
{
    if (!m_loaded || WorkForms::isUnloaded(this)) return;
    WorkForms::KeepAlive keep(this);
    DockToMainWindow();
    ArrangeControls();
}

void DockedWindow::DockToMainWindow()
{
    if (!frmMDIForm) return;
    SetGeometryTw(this, DockedWindowGeometry(frmMDIForm->ScaleWidth(), frmMDIForm->ScaleHeight()));
}

void DockedWindow::closeEvent(QCloseEvent *event)
{
    // A true answer keeps the window open; the close is ignored and the main window stays linked.
    if (Form_QueryUnload()) {
        event->ignore();
        return;
    }
    releaseMainWindow();
    event->accept();
}

void DockedWindow::releaseMainWindow()
{
    if (m_resizeConnection) disconnect(m_resizeConnection);
    m_resizeConnection = {};
    frmMDIForm = nullptr;
}
