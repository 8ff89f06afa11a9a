#include "shell/OffThread.h"

#include "core/Services.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWindow>

#include <atomic>

namespace {

int g_running = 0;

// The cancel button of the innermost wait that has one.
QPointer<QAbstractButton> g_liveButton;

bool isInside(const QObject *watched, const QWidget *button)
{
    for (const QObject *o = watched; o; o = o->parent())
        if (o == button) return true;
    return false;
}

// Whether an input event is meant for the live button: sent to it (or to a part of it), or to
// its window on the way to it (the window system hands the window its input first): the
// pointer over the button or the button held down, the keys while the button has the focus.
bool meantForLiveButton(QObject *watched, QEvent *event)
{
    QAbstractButton *button = g_liveButton;
    if (isInside(watched, button)) return true;
    if (watched->isWidgetType() || watched != button->window()->windowHandle()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const QPoint at = button->mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return button->rect().contains(at) || button->isDown();
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return button->hasFocus();
    default:
        return false;
    }
}

// Swallows the operator's input for every object of the program while a wait runs; paint,
// timers, queued calls and the program's own (not spontaneous) close requests pass. The
// live cancel button takes its own input, and Esc anywhere presses it.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (g_liveButton && g_liveButton->isEnabled() && g_liveButton->isVisible()) {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                g_liveButton->click();
                return true;
            }
            if (event->type() != QEvent::Close && meantForLiveButton(watched, event))
                return QObject::eventFilter(watched, event);
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
            return true;
        case QEvent::Close:
            if (event->spontaneous()) {
                event->ignore();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

InputBlocker *g_blocker = nullptr;

void blockInput()
{
    if (g_running++ == 0 && QCoreApplication::instance()) {
        g_blocker = new InputBlocker;
        QCoreApplication::instance()->installEventFilter(g_blocker);
    }
}

void unblockInput()
{
    if (--g_running == 0 && g_blocker) {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_blocker);
        delete g_blocker;
        g_blocker = nullptr;
    }
}

} // namespace

void PaintingWaitStep()
{
    blockInput();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    unblockInput();
}

WaitCancel::WaitCancel(QAbstractButton *button) : m_button(button)
{
    if (button) m_pressed = QObject::connect(button, &QAbstractButton::clicked, [this] { m_requested = true; });
}

WaitCancel::~WaitCancel() { QObject::disconnect(m_pressed); }

QAbstractButton *WaitCancel::button() const { return m_button; }

struct OffThreadWait::Private {
    QEventLoop loop;
    WaitWindow window = WaitWindow::Own;
    std::atomic<bool> done{false};
    QPointer<QAbstractButton> outerButton; // the live button before this wait
    bool hasCancel = false;
};

OffThreadWait::OffThreadWait(const QString &waitText, WaitWindow window, WaitCancel *cancel) : d(new Private)
{
    d->window = window;
    if (cancel) {
        d->hasCancel = true;
        d->outerButton = g_liveButton;
        g_liveButton = cancel->button();
    }
    blockInput();
    if (!waitText.isEmpty()) ProgressWindow::setStatus(waitText);
    if (window == WaitWindow::Own) ProgressWindow::show();
}

OffThreadWait::~OffThreadWait()
{
    if (d->window == WaitWindow::Own) ProgressWindow::hide();
    if (d->hasCancel) g_liveButton = d->outerButton;
    unblockInput();
    delete d;
}

void OffThreadWait::finish()
{
    d->done = true;
    // Queued: the loop lives on the window thread; a quit posted before the loop runs is
    // taken when it starts.
    QMetaObject::invokeMethod(&d->loop, "quit", Qt::QueuedConnection);
}

void OffThreadWait::wait()
{
    while (!d->done) d->loop.exec();
}

int OffThreadWait::runningCount() { return g_running; }
