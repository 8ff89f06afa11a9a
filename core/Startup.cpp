/*
 * Starts the program: it takes a single-instance lock tied to the program folder, checks that the
 * folder can be written, loads settings and replays journaled writes. Then it either shows the
 * login window or tries a silent gateway login and goes on to company choice, the Kovaset program
 * and the main window. Window actions go through handlers stored by StartupWindows::setHandlers,
 * and an unset handler does nothing. Gateway replies are sorted into outcomes by the two Judge
 * functions, and LoginRefusalFor turns a login outcome into the text and title of a message box.
 */
#include "core/Startup.h"

#include "core/AcceptedWrites.h"

#include "core/AppState.h"
#include "core/FolderAccess.h"
#include "core/Gateway.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"
#include "core/ProcessLock.h"
#include "core/SettingsLoader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <exception>
#include <memory>

namespace {
// A function-local static, so the handlers exist on first use whatever the order of static
// initialisation; setHandlers replaces all of them at once.
StartupWindows::Handlers &windowHandlers()
{
    static StartupWindows::Handlers h;
    return h;
}

// Holds the lock for the life of the process; an empty pointer means this process holds none.
std::unique_ptr<ProcessLock> &instanceLock()
{
    static std::unique_ptr<ProcessLock> lock;
    return lock;
}

// Only a living process holding the lock keeps this one out: a lock that cannot be taken
// for another reason (no such folder, a file system without locks) does not stop the program.
bool acquireInstanceLock(const QString &lockPath, int waitMs, ProcessLock::FileMode mode)
{
    // Once a lock is held, later calls return true without touching the file again; after a
    // non-Locked result the pointer stays empty, so the next call tries again.
    if (instanceLock()) return true;
    auto lock = std::make_unique<ProcessLock>(lockPath, mode);
    const ProcessLock::Result result = lock->tryLock(waitMs);
    // Only a taken lock is kept; any other result destroys the ProcessLock on return.
    if (result == ProcessLock::Result::Locked) instanceLock() = std::move(lock);
    // Only Held refuses; Locked and every other result let the program start.
    return result != ProcessLock::Result::Held;
}

const QString kLoginTitle = QStringLiteral("Brenvik Kullanıcı girişi");
const QString kBrenvik = QStringLiteral("Brenvik");
QString crlf() { return QStringLiteral("\r\n"); }
} // namespace

// --- Windows --------------------------------------------------------------------------

void StartupWindows::showLogin()
{
    if (windowHandlers().showLogin) windowHandlers().showLogin();
}

void StartupWindows::chooseCompany()
{
    if (windowHandlers().chooseCompany) windowHandlers().chooseCompany();
}

void StartupWindows::showMainWindow(const QString &captionTail)
{
    if (windowHandlers().showMainWindow) windowHandlers().showMainWindow(captionTail);
}

void StartupWindows::setHandlers(Handlers handlers) { windowHandlers() = std::move(handlers); }

// --- Single instance ------------------------------------------------------------------

QString SingleInstanceLockPath(const QString &programName, const QString &programFolder)
{
    // canonicalFilePath resolves links and gives an empty string for a folder that does not exist;
    // the cleaned absolute path is the fallback, so two spellings of one folder give one lock.
    QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    // The first 16 hex digits of the SHA-1 of the folder path: copies installed in different
    // folders get different lock files, and copies run from one folder share one.
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The runtime location can be empty, and the temporary folder is used then, e.g. "Brenvik"
    // gives "<folder>/Brenvik-<16 hex digits>.lock".
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    return QDir(runtime).filePath(programName + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".lock"));
}

bool AcquireSingleInstanceLock(const QString &programName)
{
    // A wait of 0 tries the lock once without waiting.
    return acquireInstanceLock(SingleInstanceLockPath(programName, ProgramFolder()), 0, ProcessLock::FileMode::Umask);
}

bool AcquireSingleInstanceLockAt(const QString &lockPath, int waitMs)
{
    return acquireInstanceLock(lockPath, waitMs, ProcessLock::FileMode::LikeDatabase);
}

void ReleaseSingleInstanceLock() { instanceLock().reset(); }

// --- Texts ----------------------------------------------------------------------------

QString SecondCopyText() { return QStringLiteral("Program Zaten Çalışıyor."); }
QString ConnectionFailedText() { return QStringLiteral("Mesaj merkeziyle bağlantı kurulamıyor."); }

QString UnexpectedErrorText(const QString &description)
{
    return QStringLiteral("Tanımlanamayan bir hata oluştu.") + crlf() +
           QStringLiteral("Sistemin ürettiği hata mesajı : ") + description;
}

QString LoginInputMissingText()
{
    return QStringLiteral("Eksik bilgi girişi yaptınız.Lütfen bilgilerinizi kontrol ediniz.");
}

QString MainCaptionTail()
{
    return QStringLiteral(" [Kullanıcı : ") + gUserName + QStringLiteral(" Şirket : ") + gCompanyName +
           QStringLiteral("]");
}

QString KovasetProgramPath()
{
#ifdef Q_OS_WIN
    return QDir(ProgramFolder()).filePath(QStringLiteral("Kovaset.exe"));
#else
    return QDir(ProgramFolder()).filePath(QStringLiteral("Kovaset"));
#endif
}

// --- Decision tables ------------------------------------------------------------------

bool ReplyHoldsHtml(const QString &reply)
{
    return reply.contains(QLatin1String("HTML")) || reply.contains(QLatin1String("html"));
}

SilentLoginOutcome JudgeSilentLoginReply(const QString &reply)
{
    // Success is decided first, so "01" leads to the login window only when IsGatewayErrorCode
    // accepts it; any other code, or a reply containing "HTML" or "html", is a connection error.
    if (!IsGatewayErrorCode(reply) && !ReplyHoldsHtml(reply)) return SilentLoginOutcome::Success;
    if (reply == QLatin1String("01")) return SilentLoginOutcome::ShowLogin;
    return SilentLoginOutcome::ConnectionError;
}

LoginOutcome JudgeLoginReply(const QString &reply)
{
    // A page is a connection error, as in the silent login.
    if (reply == QLatin1String("-1") || ReplyHoldsHtml(reply)) return LoginOutcome::ConnectionError;
    if (reply == QLatin1String("01") || reply == QLatin1String("03")) return LoginOutcome::WrongUser;
    if (reply == QLatin1String("04") || reply == QLatin1String("05")) return LoginOutcome::Unreachable;
    if (IsGatewayErrorCode(reply)) return LoginOutcome::OtherCode;
    // Codes are checked before the line count: a non-code reply with exactly one newline, such as
    // "a\nb", is NoOriginator, while none or two newlines count as success.
    if (reply.count(QLatin1Char('\n')) == 1) return LoginOutcome::NoOriginator;
    return LoginOutcome::Success;
}

LoginRefusal LoginRefusalFor(LoginOutcome outcome)
{
    // For Success the refusal keeps its default members.
    LoginRefusal r;
    switch (outcome) {
    case LoginOutcome::ConnectionError:
        r.text = QStringLiteral("Bağlantı hatası! Lütfen internet bağlantınızı kontrol ediniz.") + crlf() +
                 QStringLiteral("İnternet Bağlantınız kapalı olabilir ya da bir güvenlik uygulaması internet "
                                "bağlantınızı kontrol ediyor olabilir.");
        r.title = kLoginTitle;
        r.showInfo = true;
        break;
    case LoginOutcome::WrongUser:
        r.text = QStringLiteral("Kullanıcı bilgilerinizde hata var.") + crlf() +
                 QStringLiteral("Lütfen bilgilerinizi kontrol edip tekrar deneyiniz.");
        r.title = kLoginTitle;
        r.showInfo = true;
        r.focusUser = true;
        break;
    case LoginOutcome::Unreachable:
        r.text = QStringLiteral("Kullanıcı bilgileri mesaj merkezine gönderilemiyor") + crlf() +
                 QStringLiteral("Bilgisayarınızdaki güvenlik uygulamalarından biri internet bağlantınızı "
                                "denetliyor olabilir.");
        r.title = kLoginTitle;
        r.showInfo = true;
        break;
    case LoginOutcome::OtherCode:
        // The same box as a refused silent login; the window stays ready for a new try.
        r.text = ConnectionFailedText();
        r.title = kBrenvik;
        r.showInfo = true;
        break;
    case LoginOutcome::NoOriginator:
        r.text = QStringLiteral("Kullanıcı hesabınızda tanımlı Originator (Gönderen) bilgisi bulunamadı.") + crlf() +
                 QStringLiteral("Originator tanımlamasının yapılması için lütfen sistem yöneticinize başvurun.");
        r.title = kBrenvik;
        // Unlike the other refusals, this one does not set showInfo.
        break;
    case LoginOutcome::Success:
        break;
    }
    return r;
}

bool LoginInputMissing(const QString &user, const QString &password)
{
    // A single space counts as missing, but two spaces or a name padded with spaces do not.
    const auto missing = [](const QString &v) { return v.isEmpty() || v == QLatin1String(" "); };
    return missing(user) || missing(password);
}

void AcceptLogin(const QString &user, const QString &password, const QString &ckey, bool saveFlag)
{
    // Main compares the saved flag with "1" on the next start to decide whether to try a silent
    // login.
    const QString flg = saveFlag ? QStringLiteral("1") : QStringLiteral("0");
    const bool hosted = gGatewayKind == GatewayKind::Brenvik;
    // The ckey is saved only for the Brenvik gateway kind. The globals are set after the save, so
    // a throwing save leaves them unchanged.
    SaveAccountSettings(user, password, hosted ? ckey : QString(), flg, gGatewayKind, gGatewayUrl);
    gFlgKaydet = flg;
    gUserName = user;
    if (hosted) gCkey = ckey;
    gPassword = password;
}

// --- Start-up -------------------------------------------------------------------------

QString TestGatewayLogin()
{
    try {
        // Without a gateway to ask, the reply is empty and no call is made.
        if (!AsksGateway()) return QString();
        Gateway gw;
        return gw.GetSystemTime(GatewayUserName(gGatewayKind, gUserName, gCkey), gPassword);
    } catch (const std::exception &) {
        return QStringLiteral("-1");
    }
}

bool RunStartTailSteps()
{
    if (gErpConfigured) {
        StartupWindows::chooseCompany();
        // The user can end the program from the company window, and then Kovaset and the main
        // window are not started.
        if (Lifecycle::ended()) return false;
    }
    SetParam(QStringLiteral("flg_kovaset"), QStringLiteral("1"));
    // Whether it starts is not looked at: a missing program goes unnoticed.
    Shell::startProgram(KovasetProgramPath());
    StartupWindows::showMainWindow(MainCaptionTail());
    // False when the program ended while the main window was being shown.
    return !Lifecycle::ended();
}

bool RunStartTail()
{
    try {
        return RunStartTailSteps();
    } catch (const OrvekError &e) {
        Prompt::show(UnexpectedErrorText(e.description()), PromptIcon::Critical, kBrenvik);
    } catch (const std::exception &e) {
        Prompt::show(UnexpectedErrorText(QString::fromLocal8Bit(e.what())), PromptIcon::Critical, kBrenvik);
    }
    // Either error ends the program after its message box.
    Lifecycle::endProgram();
    return false;
}

bool Main()
{
    // The lock name is built from "Brenvik" and the program folder, so only a copy running from
    // the same folder makes this fail.
    if (!AcquireSingleInstanceLock(QStringLiteral("Brenvik"))) {
        Prompt::show(SecondCopyText(), PromptIcon::Information, QStringLiteral("Uyarı"));
        Lifecycle::endProgram();
        return false;
    }
    // Files made beside the database while it was read-only open up once it is writable.
    OpenUpFilesBesideDatabase(LocalDbPath());
    // The database and its -wal/-shm files need a folder the user can write, even to read.
    if (!CheckProgramFolderAccess(kBrenvik)) {
        Lifecycle::endProgram();
        return false;
    }

    // Reset before LoadSettings, so a load that never sets gAccountLoaded ends the program below.
    gAccountLoaded = false;
    gStartBlocked = false;
    gCompanyCode.clear();
    LoadSettings();
    // Rows of accepted sends that an earlier run could only journal go in now.
    ReplayAcceptedWriteJournal();
    if (!gAccountLoaded) {
        // The settings loader has shown its own message, if any.
        Lifecycle::endProgram();
        return false;
    }

    // Without the saved flag the login window opens at once, with no gateway call.
    if (gFlgKaydet != QLatin1String("1")) {
        gStartBlocked = true;
        StartupWindows::showLogin();
        return !Lifecycle::ended();
    }

    // A silent login with the saved account decides whether the login window is needed.
    switch (JudgeSilentLoginReply(TestGatewayLogin())) {
    case SilentLoginOutcome::Success:
        gStartBlocked = false;
        break;
    case SilentLoginOutcome::ShowLogin:
        gStartBlocked = true;
        StartupWindows::showLogin();
        return !Lifecycle::ended();
    case SilentLoginOutcome::ConnectionError:
        Prompt::show(ConnectionFailedText(), PromptIcon::Critical, kBrenvik);
        gStartBlocked = true;
        Lifecycle::endProgram();
        return false;
    }
    // Only a successful silent login reaches the rest of start-up.
    return RunStartTail();
}
