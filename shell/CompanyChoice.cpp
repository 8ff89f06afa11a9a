/*
 * Reads the companies defined in the ERP database and records the one the operator picks.
 * LoadCompanyList opens the ERP database, reads each code and short name, and keeps the first row
 * for each key. It fails when the database cannot be opened or no company is left; such failures
 * also clear gErpConfigured. TakeCompanyChoice stores the pick in globals and makes sure the local
 * settings table has a row for its code. The text helpers build the box messages, joined with
 * CRLF.
 */
#include "shell/CompanyChoice.h"

#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <exception>

namespace {
QString crlf() { return QStringLiteral("\r\n"); }
QString valueText(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// Every start failure also marks the ERP as not configured, so the caller gets both the message
// and the flag.
CompanyStepResult failStart(const QString &text, const QString &title)
{
    gErpConfigured = false;
    return CompanyStepResult{false, text, title};
}
} // namespace

QString CompanyListQuery()
{
    return QStringLiteral("SELECT DISTINCT(SDK.Kod), SIR.KisaAdi ") + QStringLiteral("FROM SIR, SDK ") +
           QStringLiteral("WHERE SDK.SirketKod = SIR.Kod");
}

QString ErpUnreachableText()
{
    return QStringLiteral("Orvek® veritabanıyla bağlantı kurulamıyor.") + crlf() +
           QStringLiteral("Uygulama kapatılıyor...");
}

QString NoCompanyText()
{
    return QStringLiteral("Tanımlı şirket bulunamadı.") + crlf() +
           QStringLiteral("Orvek® Talvane uygulamasını kullanabilmeniz için Orvek® veritabanında tanımlı "
                          "şirket ya da şirketler olmalıdır.") +
           crlf() + QStringLiteral("Uygulama kapatılıyor...");
}

QString CompanyRowStageText()
{
    return QStringLiteral("Sistem bilgileri kaydedilemiyor.") + crlf() +
           QStringLiteral("Sınırlı kullanıcı hesabıyla oturum açmış olabilirsiniz") + crlf() +
           QStringLiteral("Lütfen sistem yöneticinize başvurun.");
}

CompanyStepResult LoadCompanyList(QVector<ErpCompany> &companies)
{
    companies.clear();
    try {
        OpenErpDb();
    } catch (const std::exception &) {
        // When the ERP database cannot be opened, the list query is never tried and the
        // unreachable text is returned.
        return failStart(ErpUnreachableText(), QStringLiteral("Brenvik"));
    }
    try {
        QSqlQuery q = SqlExec(ErpDb(), ErpSqlText(CompanyListQuery()));
        // Keys are the code prefixed with "SIR". A later row with the same key is skipped and the
        // first row's name is kept; rows (01,A) and (01,B) give one company named A.
        QSet<QString> keys;
        while (q.next()) {
            ErpCompany c{QStringLiteral("SIR") + valueText(q.value(0)), valueText(q.value(1))};
            if (keys.contains(c.key)) continue;
            keys.insert(c.key);
            companies.append(c);
        }
        // A list cut off by the server is no list: the operator would choose among a part.
        if (q.lastError().isValid()) companies.clear();
    } catch (const std::exception &) {
        // An exception while reading counts as an empty list, so it leads to the no-company
        // message rather than the unreachable one.
        companies.clear();
    }
    if (companies.isEmpty()) {
        return failStart(NoCompanyText(), QStringLiteral("Uyarı"));
    }
    return {};
}

bool EnsureCompanySettingsRow(const QString &code)
{
    // The read and the write in one transaction: a second program never sees the gap.
    bool added = false;
    InLocalTransaction([&](QSqlDatabase &db) {
        // added is true only when the SELECT returns no row; only then is a row inserted, with '0'
        // flags and empty texts.
        added = !SqlExec(db, QStringLiteral("SELECT * FROM tbl_kovaset_ayar WHERE sirket_kod = ?"), {code}).next();
        if (added)
            SqlExec(db,
                    QStringLiteral("INSERT INTO tbl_kovaset_ayar(sirket_kod,flg_dgun_mesaj,dgun_mesaj,dgun_gonderen,"
                                   "flg_evyil_mesaj,evyil_mesaj,evyil_gonderen) VALUES (?,'0','','','0','','')"),
                    {code});
    });
    if (added) CloseLocalDb();
    return added;
}

CompanyStepResult TakeCompanyChoice(const ErpCompany &company)
{
    gCompanyCode = company.code();
    gCompanyName = company.name;
    try {
        // Set before the write so the catch below can report it; the globals keep the chosen code
        // and name even when the write fails.
        gErrorText = CompanyRowStageText();
        EnsureCompanySettingsRow(gCompanyCode);
        return {};
    } catch (const std::exception &) {
        return CompanyStepResult{false, gErrorText, QStringLiteral("Brenvik")};
    }
}
