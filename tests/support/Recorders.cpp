/*
 * Replaces the program's prompt, shell, file-dialog and lifecycle handlers with lambdas that
 * record each call into the object's fields and answer from values the test sets. Each destructor
 * removes its handler again; the shell recorder does this by putting the default handlers back.
 */
#include "tests/support/Recorders.h"

PromptRecorder::PromptRecorder()
{
    Prompt::setHandler([this](const QString &text, PromptIcon icon, const QString &title, PromptButtons buttons) {
        // The box is recorded before onShow runs, so last() inside the callback is the box being
        // shown. Queued answers take priority over the Yes-or-Ok default.
        m_records.append(PromptRecord{text, icon, title, buttons});
        if (m_seen) m_seen(m_records.last());
        if (!m_answers.isEmpty()) return m_answers.dequeue();
        return buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
    });
}

PromptRecorder::~PromptRecorder() { Prompt::setHandler(nullptr); }

QStringList PromptRecorder::texts() const
{
    QStringList out;
    for (const PromptRecord &r : m_records) out << r.text;
    return out;
}

ShellRecorder::ShellRecorder()
{
    Shell::Handlers h;
    h.startProgram = [this](const QString &p) {
        startedPrograms << p;
        return result;
    };
    h.openUrl = [this](const QString &u) {
        openedUrls << u;
        return result;
    };
    h.openFile = [this](const QString &f, const Shell::Declined &later) {
        openedFiles << f;
        // Only the latest openFile's Declined callback is kept.
        declined = later;
        return result;
    };
    Shell::setHandlers(h);
}

ShellRecorder::~ShellRecorder() { Shell::setHandlers(Shell::defaultHandlers()); }

FileDialogStub::FileDialogStub()
{
    FileDialog::setHandler([this](const QString &title, const QString &startFolder, const QString &filter) {
        titles << title;
        startFolders << startFolder;
        filters << filter;
        return m_names.isEmpty() ? QString() : m_names.dequeue();
    });
}

FileDialogStub::~FileDialogStub() { FileDialog::setHandler(nullptr); }

LifecycleRecorder::LifecycleRecorder()
{
    // Resetting at both ends keeps state from outside the recorder's lifetime from carrying over.
    Lifecycle::reset();
    Lifecycle::setHandler([this] { ++endCount; });
}

LifecycleRecorder::~LifecycleRecorder()
{
    Lifecycle::setHandler(nullptr);
    Lifecycle::reset();
}
