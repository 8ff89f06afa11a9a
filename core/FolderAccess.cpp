/*
 * Checks that the program folder, the local database and its -wal and -shm files can be written,
 * and turns the first failing check into a message shown to the user. On Unix it also gives files
 * beside the database permission bits derived from the database's own. ProbeFolderAccess gathers
 * the facts, FolderAccessProblem turns them into one text, and CheckProgramFolderAccess joins the
 * two, using a probe set through SetFolderAccessProbe in place of the real one when one was set.
 * The mode helpers only touch files owned by the effective user.
 */
#include "core/FolderAccess.h"

#include "core/LocalDb.h"
#include "core/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A function-local static holds the replacement probe; it stays default-constructed until
// SetFolderAccessProbe sets one.
FolderAccessProbe &probeOverride()
{
    static FolderAccessProbe probe;
    return probe;
}

const char *const kSidecarSuffixes[] = {"-wal", "-shm"};

// ExistingOnly and Append test write access without creating a missing file or truncating an
// existing one.
bool opensForWriting(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
}

QString crlf() { return QStringLiteral("\r\n"); }

// What the programs make beside the database besides its -wal and -shm: the journal of
// accepted sends with its lock and its file of unreadable lines, Kovaset's log (and the one
// it turned over) and lock.
const char *const kMadeBeside[] = {"orvekdata.journal", "orvekdata.journal.lock", "orvekdata.journal.bad",
                                   "kovaset.log",       "kovaset.log.1",          "Kovaset.lock"};
// The replies of the interactive service kept for a look.
const char kKeptReplies[] = "gathwin-*.xml";

#ifdef Q_OS_UNIX
// The bits files beside dbPath take (BesideDatabaseMode).
bool besideMode(const QString &dbPath, mode_t &mode)
{
    struct stat db {};
    if (::stat(QFile::encodeName(dbPath).constData(), &db) != 0) return false;
    mode = BesideDatabaseMode(db.st_mode);
    return true;
}
#endif

} // namespace

FolderAccess ProbeFolderAccess(const QString &folder, const QString &dbPath)
{
    FolderAccess a;
    {
        // Creating a uniquely named file inside the folder is the test of the folder itself.
        QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".orvek-yazma-XXXXXX")));
        a.folderWritable = probe.open();
        // The file goes with `probe`; a folder that lets us create but not delete is rare
        // enough that SQLite's own error covers it.
    }
    a.dbMissing = !QFileInfo::exists(dbPath);
    // A missing database counts as writable here; FolderAccessProblem reports it through dbMissing
    // instead.
    a.dbWritable = a.dbMissing || opensForWriting(dbPath);
    for (const char *suffix : kSidecarSuffixes) {
        const QString side = dbPath + QLatin1String(suffix);
        // Only the first existing sidecar that will not open for writing is recorded.
        if (QFileInfo::exists(side) && !opensForWriting(side)) {
            a.unwritableSidecar = side;
            break;
        }
    }
    return a;
}

void SetFolderAccessProbe(FolderAccessProbe probe) { probeOverride() = std::move(probe); }

std::optional<QString> FolderAccessProblem(const FolderAccess &access, const QString &folder, const QString &dbPath)
{
    const QString shown = QDir::toNativeSeparators(folder);
    // Checks run in the order folder, missing database, database, sidecar. Only the first failing
    // one is reported, and std::nullopt means every check passed.
    if (!access.folderWritable)
        return QStringLiteral("Program klasörüne yazılamıyor: ") + shown + crlf() +
               QStringLiteral("Veritabanı dosyası ve yanındaki -wal/-shm dosyaları için bu klasöre yazma izni "
                              "gereklidir.");
    if (access.dbMissing) return MissingDatabaseText(dbPath);
    if (!access.dbWritable)
        return QStringLiteral("Veritabanı dosyasına yazılamıyor: ") + QDir::toNativeSeparators(dbPath) + crlf() +
               QStringLiteral("Programı kullanan her kullanıcının bu dosyaya yazma izni olmalıdır.");
    if (!access.unwritableSidecar.isEmpty())
        return QStringLiteral("Veritabanının yanındaki dosyaya yazılamıyor: ") +
               QDir::toNativeSeparators(access.unwritableSidecar) + crlf() +
               QStringLiteral("Dosya başka bir kullanıcıdan kalmış olabilir; programı kullanan her kullanıcının bu "
                              "dosyaya yazma izni olmalıdır.");
    return std::nullopt;
}

bool CheckProgramFolderAccess(const QString &title)
{
    const QString folder = ProgramFolder();
    const QString db = LocalDbPath();
    const FolderAccess access = probeOverride() ? probeOverride()(folder, db) : ProbeFolderAccess(folder, db);
    const std::optional<QString> problem = FolderAccessProblem(access, folder, db);
    if (!problem) return true;
    Prompt::show(*problem, PromptIcon::Critical, title);
    return false;
}

QString MissingDatabaseText(const QString &dbPath)
{
    return QStringLiteral("Veritabanı dosyası bulunamadı: ") + QDir::toNativeSeparators(dbPath) + crlf() +
           QStringLiteral("Dosya silinmiş ya da başka bir klasöre taşınmış olabilir; program bu dosya olmadan "
                          "çalışamaz.");
}

// The owner always gets read and write, while group and others keep only the read and write bits
// the database has, never execute. Example: a database of 0755 gives 0644, and one of 0664 gives
// 0664.
unsigned BesideDatabaseMode(unsigned dbMode) { return 0600u | (dbMode & 0066u); }

void MatchSidecarModes(const QString &dbPath)
{
#ifdef Q_OS_UNIX
    mode_t wanted = 0;
    if (!besideMode(dbPath, wanted)) return;
    for (const char *suffix : kSidecarSuffixes) {
        const QByteArray side = QFile::encodeName(dbPath + QLatin1String(suffix));
        struct stat st {};
        // Missing files and files of other users are skipped, and the mode is then set to exactly
        // the wanted bits.
        if (::stat(side.constData(), &st) != 0 || st.st_uid != ::geteuid()) continue;
        if ((st.st_mode & 0777) != wanted) ::chmod(side.constData(), wanted);
    }
#else
    Q_UNUSED(dbPath);
#endif
}

void OpenUpFilesBesideDatabase(const QString &dbPath)
{
#ifdef Q_OS_UNIX
    mode_t wanted = 0;
    if (!besideMode(dbPath, wanted)) return;
    const QDir folder = QFileInfo(dbPath).absoluteDir();
    // Collects the hidden and plain files matching the kept-replies pattern, then the sidecars
    // under the database's own file name and the fixed names, present or not; a missing file fails
    // lstat below and is skipped.
    QStringList names = folder.entryList({QString::fromLatin1(kKeptReplies)}, QDir::Files | QDir::Hidden);
    for (const char *suffix : kSidecarSuffixes) names << QFileInfo(dbPath).fileName() + QLatin1String(suffix);
    for (const char *name : kMadeBeside) names << QString::fromLatin1(name);
    for (const QString &name : std::as_const(names)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat st {};
        // lstat: a link placed under one of these names is not followed to what it names.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // Unlike MatchSidecarModes, this only adds the wanted bits and keeps any others the file
        // already has, special bits included.
        if ((st.st_mode & wanted) != wanted) ::chmod(path.constData(), (st.st_mode & 07777) | wanted);
    }
#else
    Q_UNUSED(dbPath);
#endif
}

void GiveDatabaseMode(int fd)
{
#ifdef Q_OS_UNIX
    mode_t wanted = 0;
    // Works on the open descriptor, so the bits go to the file just opened. A negative fd, or a
    // database that cannot be stat'ed, leaves the file unchanged.
    if (fd < 0 || !besideMode(LocalDbPath(), wanted)) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & 0777) != wanted) ::fchmod(fd, wanted);
#else
    Q_UNUSED(fd);
#endif
}

bool OpenBesideDatabase(QFile &file, QIODevice::OpenMode mode)
{
    // The mode is given only after a successful open, through the file's descriptor.
    if (!file.open(mode)) return false;
    GiveDatabaseMode(file.handle());
    return true;
}
