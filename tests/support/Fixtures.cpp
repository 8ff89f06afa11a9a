/*
 * Gives each test a temporary program folder holding a writable copy of the database named by
 * ORVEK_SHIPPED_DB, with the program's named connections dropped and its state reset on entry and
 * on exit. ProgramFolderFixture points the program at that folder and reaches the same file
 * through a side connection of its own, so a test can seed and inspect rows while program code
 * runs. The free functions reshape or read a database file through a short-lived connection.
 * WriteLockHolder keeps a writer's lock on a file while it lives, and RandomTexts makes repeatable
 * strings from a seed.
 */
#include "tests/support/Fixtures.h"

#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

#ifndef ORVEK_SHIPPED_DB
#error "ORVEK_SHIPPED_DB must name the built orvekdata.db"
#endif

namespace {
const char *kSideConnection = "fixture-side";
}

void DropConnections()
{
    // Each connection is closed before it is removed. The handle fetched with open=false is a
    // temporary that is gone by the time removeDatabase runs, so no live handle to the connection
    // remains.
    for (const char *name : {kLocalConnection, kErpConnection, kSideConnection}) {
        if (QSqlDatabase::contains(name)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}

QString ProgramFolderFixture::shippedDatabase() { return QStringLiteral(ORVEK_SHIPPED_DB); }

ProgramFolderFixture::ProgramFolderFixture(bool withDatabase)
{
    // Connections left from an earlier test would still point at that test's folder, so they are
    // dropped before this folder becomes the program folder.
    DropConnections();
    ResetAppState();
    if (withDatabase && !QFile::copy(shippedDatabase(), dbPath()))
        qFatal("cannot copy the shipped database from %s", ORVEK_SHIPPED_DB);
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    SetProgramFolder(m_dir.path());
}

ProgramFolderFixture::~ProgramFolderFixture()
{
    // Connections close here, before m_dir's destructor runs after this body and removes the
    // folder with the file in it.
    DropConnections();
    ResetAppState();
    SetProgramFolder(QString());
}

QString ProgramFolderFixture::dbPath() const
{
    return QDir(m_dir.path()).filePath(QString::fromLatin1(kLocalDbFileName));
}

QSqlDatabase ProgramFolderFixture::side()
{
    QSqlDatabase db = QSqlDatabase::contains(kSideConnection)
                          ? QSqlDatabase::database(kSideConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kSideConnection);
    // Opens on this fixture's file when the connection is new or closed. The busy timeout lets a
    // statement wait up to 5000 ms for a lock held by the program's own connection instead of
    // failing at once.
    if (!db.isOpen()) {
        db.setDatabaseName(dbPath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) qFatal("fixture database: %s", qPrintable(db.lastError().text()));
    }
    return db;
}

void ProgramFolderFixture::exec(const QString &sql, const QVariantList &binds)
{
    try {
        SqlExec(side(), sql, binds);
    } catch (const OrvekError &e) {
        qFatal("fixture exec failed: %s\n%s", qPrintable(e.description()), qPrintable(sql));
    }
}

QVariant ProgramFolderFixture::scalar(const QString &sql, const QVariantList &binds)
{
    const auto r = rows(sql, binds);
    // An empty result, or a first row without columns, gives an empty string. A NULL in the first
    // column comes back as whatever QVariant the query gave for it.
    return r.isEmpty() || r.first().isEmpty() ? QVariant(QString()) : r.first().first();
}

QList<QVariantList> ProgramFolderFixture::rows(const QString &sql, const QVariantList &binds)
{
    QList<QVariantList> out;
    try {
        QSqlQuery q = SqlExec(side(), sql, binds);
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i);
            out << row;
        }
    } catch (const OrvekError &e) {
        qFatal("fixture query failed: %s\n%s", qPrintable(e.description()), qPrintable(sql));
    }
    return out;
}

QStringList TablesLackingInOlderFiles()
{
    return {QStringLiteral("tbl_kovaset_deneme"), QStringLiteral("tbl_int_yanitlanan"),
            QStringLiteral("tbl_gunluk_anahtar"), QStringLiteral("tbl_gunluk_kimlik")};
}

namespace {
// Runs work on a connection of its own to the file, removed again after it.
void onOwnConnection(const QString &dbPath, const std::function<void(QSqlDatabase &)> &work)
{
    // The fixed name is registered and removed within one call. The inner block lets the
    // QSqlDatabase handle go out of scope before removeDatabase runs.
    const QString name = QStringLiteral("fixture-schema");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) qFatal("fixture database: %s", qPrintable(db.lastError().text()));
        try {
            work(db);
        } catch (const OrvekError &e) {
            qFatal("fixture schema: %s", qPrintable(e.description()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

void MakeOlderDatabaseFile(const QString &dbPath, const QStringList &alsoDropped)
{
    // DROP TABLE has no IF EXISTS, so naming a table the file lacks makes SqlExec throw, and
    // onOwnConnection turns that into qFatal.
    onOwnConnection(dbPath, [&](QSqlDatabase &db) {
        for (const QString &table : TablesLackingInOlderFiles() + alsoDropped)
            SqlExec(db, QStringLiteral("DROP TABLE %1").arg(table));
    });
}

QMap<QString, QString> SchemaStatements(const QString &dbPath)
{
    QMap<QString, QString> out;
    onOwnConnection(dbPath, [&](QSqlDatabase &db) {
        // Entries with no SQL text, such as the indexes SQLite creates by itself, are left out.
        // Each key joins type and name with a space, as in "table tbl_giden".
        QSqlQuery q =
            SqlExec(db, QStringLiteral("SELECT type || ' ' || name, sql FROM sqlite_master WHERE sql IS NOT NULL"));
        while (q.next()) out.insert(q.value(0).toString(), q.value(1).toString());
    });
    return out;
}

WriteLockHolder::WriteLockHolder(const QString &dbPath)
    : m_name(QStringLiteral("write-lock-holder-") + QString::number(reinterpret_cast<quintptr>(this)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(dbPath);
    // BEGIN IMMEDIATE takes the write lock at once, which leaves other connections able to read
    // but not write. holds() is false when either the open or the BEGIN failed.
    m_holds = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteLockHolder::~WriteLockHolder()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QStringList RandomTexts(const QString &alphabet, int count, int lengthBits, quint32 seed)
{
    QStringList texts;
    texts.reserve(count);
    for (int c = 0; c < count; ++c) {
        QString text;
        seed = seed * 1664525u + 1013904223u;
        // The top lengthBits bits of the new seed give the length. With lengthBits 3, a seed of
        // 0xA0000000 gives 0xA0000000 >> 29 = 5 units.
        const int length = int(seed >> (32 - lengthBits));
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            text += alphabet.at(int((seed >> 16) % quint32(alphabet.size())));
        }
        texts << text;
    }
    return texts;
}
