#pragma once

// The large ERP company of the recipient-load benchmarks.

#include "tests/support/ErpStandIn.h"

#include <QString>
#include <QtGlobal>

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
