#include "bench/BigErpCompany.h"
#include "core/AppState.h"
#include "core/ErpQueries.h"
#include "core/LocalDb.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TdsTestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <vector>

// The recipient load through the real driver stack (QODBC -> unixODBC -> FreeTDS) from the
// TDS test server (100,000 rows; ORVEK_BENCH_ROWS sets another count, for a growth run in a
// process of its own), against its floor: a plain ODBC loop (SQLExecDirect, SQLFetch,
// SQLGetData into fixed buffers) over the same text from the same server, on a connection of
// its own opened with the same connection string.

namespace {
// A stand-in company "01" with n accounts of one contact person each, served over TDS.
struct BigErp {
    QTemporaryDir dir;
    ErpStandIn erp{dir.path() + "/erp"};
    std::unique_ptr<TdsTestServer> server;
    explicit BigErp(int n)
    {
        AddBigErpCompany(erp, n);
        server = std::make_unique<TdsTestServer>(erp.folder());
        if (!server->listen()) qFatal("the TDS test server does not listen");
        server->setColumnType(QStringLiteral("Bakiye"), TdsTestServer::ColumnType::Money);
        gErpServer = server->serverSetting();
        gErpDatabase = erp.database();
        gErpUser = QStringLiteral("sa");
        gErpPassword = QStringLiteral("demo");
        gCompanyCode = "01";
        OpenErpDb();
    }
};

BigErp &bigErp()
{
    static BigErp *erp = new BigErp(BenchErpRows()); // lives until the process ends
    return *erp;
}

// The floor's own ODBC connection.
struct PlainOdbc {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    PlainOdbc()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        const QByteArray conn = ErpOdbcConnectionString(gErpServer, gErpDatabase, gErpUser, gErpPassword).toUtf8();
        const SQLRETURN r = SQLDriverConnect(dbc, nullptr, (SQLCHAR *)conn.constData(), SQL_NTS, nullptr, 0, nullptr,
                                             SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(r)) qFatal("the floor's connection does not open");
    }
    ~PlainOdbc()
    {
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

// The floor: the kind's text executed directly, every row fetched and every column read with
// SQLGetData in the C type of its column (wide text, timestamp, double); returns the rows.
int plainFetchLoop(PlainOdbc &odbc, const QString &kind)
{
    const QVector<RecordField> fields = ErpColumns(kind);
    const QString sql = GetErpQuery(kind);
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, odbc.dbc, &stmt);
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt, (SQLWCHAR *)sql.utf16(), SQLINTEGER(sql.size())))) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return -1;
    }
    SQLWCHAR text[512];
    SQL_TIMESTAMP_STRUCT ts;
    double number = 0;
    SQLLEN indicator = 0;
    int rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (int c = 0; c < fields.size(); ++c) {
            const SQLUSMALLINT column = SQLUSMALLINT(c + 1);
            switch (fields[c].type) {
            case QMetaType::QDate:
                SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator);
                benchmark::DoNotOptimize(ts);
                break;
            case QMetaType::Double:
                SQLGetData(stmt, column, SQL_C_DOUBLE, &number, sizeof number, &indicator);
                benchmark::DoNotOptimize(number);
                break;
            default:
                SQLGetData(stmt, column, SQL_C_WCHAR, text, sizeof text, &indicator);
                benchmark::DoNotOptimize(text);
                break;
            }
        }
        ++rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return rows;
}
} // namespace

static void BM_LoadErpRecordSet(benchmark::State &state, const char *kind)
{
    bigErp();
    MeasureErpLoad(state, kind);
}

static void BM_PlainOdbcFloor(benchmark::State &state, const char *kind)
{
    bigErp();
    PlainOdbc odbc;
    int rows = 0;
    for (auto _ : state) {
        rows = plainFetchLoop(odbc, QString::fromLatin1(kind));
        benchmark::DoNotOptimize(rows);
    }
    if (rows < 0) state.SkipWithError("the statement did not run");
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    state.counters["rows"] = rows;
}

BENCHMARK_CAPTURE(BM_PlainOdbcFloor, YetkiliMesaj, "YetkiliMesaj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadErpRecordSet, YetkiliMesaj, "YetkiliMesaj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainOdbcFloor, BakiyeMesaj, "BakiyeMesaj")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadErpRecordSet, BakiyeMesaj, "BakiyeMesaj")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
