#include "core/LocalSchema.h"

#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include "LocalSchemaText.h"

#include <QSet>
#include <QSqlQuery>
#include <QVector>
#include <sqlite3.h>

namespace {

struct SchemaObject {
    bool isTable = false;
    QString name;
    QString table; // the table an index is on; the table's own name for a table
    QString sql;   // the statement as SQLite keeps it
};

// The tables and indexes of the later schema files, in the order they make them: their text
// runs in a database in memory and SQLite's own record of it is read back, so no statement is
// parsed here.
QVector<SchemaObject> readSchema()
{
    sqlite3 *mem = nullptr;
    if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
        sqlite3_close(mem);
        throw OrvekError(QStringLiteral("Veritabanı şeması okunamadı."));
    }
    QVector<SchemaObject> out;
    QString error;
    char *message = nullptr;
    if (sqlite3_exec(mem, kLaterSchemaText, nullptr, nullptr, &message) != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : "?");
    } else {
        sqlite3_stmt *st = nullptr;
        const char *sql = "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'index') "
                          "AND sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid";
        if (sqlite3_prepare_v2(mem, sql, -1, &st, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(mem));
        } else {
            const auto text = [st](int column) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)));
            };
            while (sqlite3_step(st) == SQLITE_ROW)
                out.append({text(0) == QLatin1String("table"), text(1), text(2), text(3)});
        }
        sqlite3_finalize(st);
    }
    sqlite3_free(message);
    sqlite3_close(mem);
    if (!error.isEmpty()) throw OrvekError(QStringLiteral("Veritabanı şeması okunamadı: ") + error);
    return out;
}

const QVector<SchemaObject> &schema()
{
    static const QVector<SchemaObject> objects = readSchema();
    return objects;
}

QStringList missingTables(const QSqlDatabase &db)
{
    QStringList out;
    for (const SchemaObject &o : schema())
        if (o.isTable && !SqlTableExists(db, o.name)) out << o.name;
    return out;
}

} // namespace

QStringList LaterLocalTables()
{
    QStringList out;
    for (const SchemaObject &o : schema())
        if (o.isTable) out << o.name;
    return out;
}

QStringList AddMissingLocalTables(const QSqlDatabase &db)
{
    if (missingTables(db).isEmpty()) return {};
    struct Guard {
        const QSqlDatabase &db;
        bool open = false;
        ~Guard()
        {
            if (open) QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        }
    } guard{db};
    SqlExec(db, QStringLiteral("BEGIN IMMEDIATE"));
    guard.open = true;
    // Read again under the write lock: another program may have made them meanwhile.
    const QStringList missing = missingTables(db);
    const QSet<QString> made(missing.cbegin(), missing.cend());
    for (const SchemaObject &o : schema())
        if (made.contains(o.table)) SqlExec(db, o.sql);
    SqlExec(db, QStringLiteral("COMMIT"));
    guard.open = false;
    return missing;
}
