#pragma once

// The large ERP company of the recipient-load benchmarks.

#include "bench/BenchMemory.h"
#include "core/ErpQueries.h"
#include "tests/support/ErpStandIn.h"

#include <QString>
#include <QtGlobal>
#include <benchmark/benchmark.h>

// The number of rows of a run: 100,000, or ORVEK_BENCH_ROWS (a growth run in a process of its
// own).
inline int BenchErpRows()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("ORVEK_BENCH_ROWS", &ok);
    return ok && n > 0 ? n : 100000;
}

// Company "01" of `erp` with n accounts of one contact person each, every one listed by every
// recipient kind (Turkish names, two dates, a positive balance).
inline void AddBigErpCompany(ErpStandIn &erp, int n)
{
    erp.addCompany("01", QStringLiteral("Merkez Ticaret"));
    erp.begin("01");
    for (int i = 0; i < n; ++i) {
        const QString kod = QStringLiteral("120.%1").arg(i, 6, 10, QLatin1Char('0'));
        erp.addAccount("01", {{"HesapKodu", kod},
                              {"Unvan1", QStringLiteral("Çağlar Gıda %1").arg(i)},
                              {"KartTip", 0},
                              {"Kod1", QStringLiteral("İSTANBUL")},
                              {"GrupKod", "G01"},
                              {"CiroB", 1000.5 + i}});
        erp.addContact("01", {{"Sirket", kod},
                              {"Adi", QStringLiteral("Ayşe")},
                              {"Soyadi", QStringLiteral("Yılmaz")},
                              {"Cinsiyet", "K"},
                              {"DogumTar", 29000 + i % 5000},
                              {"MedHal", "Evli"},
                              {"EvlTarih", 38000 + i % 3000},
                              {"Kod1", "Y1"},
                              {"CepTelBKod", "532"},
                              {"CepTel", QString::number(1000000 + i)}});
    }
    erp.commit("01");
}

// The measured load: LoadErpRecordSet of `kind` on the open ERP connection, with its rows and
// the process's peak memory.
inline void MeasureErpLoad(benchmark::State &state, const char *kind)
{
    int rows = 0;
    for (auto _ : state) {
        RecordSet rs = LoadErpRecordSet(QString::fromLatin1(kind));
        rows = rs.rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    state.counters["rows"] = rows;
    state.counters["peak_rss_MB"] = PeakRssMb();
}
