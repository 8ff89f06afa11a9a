/*
 * Builds a fixed ERP SELECT text for each message kind from three tables keyed by kindOf: the
 * column list, the FROM and WHERE tail, and the column types. It also loads a kind's rows into a
 * RecordSet. LoadErpRecordSet checks the company code, then hands a row reader to
 * RunErpQueryReconnectingOnce. That function opens the ERP connection and runs the query through
 * runOnce; on failure it closes the connection, reopens it and runs the query once more. The
 * reader takes the direct ODBC path (readOdbcRows) when the query runs on QODBC and every column's
 * server type matches its field; otherwise it reads through QSqlQuery::value and
 * NormalizeErpValue, and both give each cell the type columnsOf names for it.
 */
#include "core/ErpQueries.h"

#include "core/AppState.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

namespace {
// Kind::None marks any key that kindOf does not match exactly; selectPiece, ErpQueryTail and
// columnsOf all answer it with an empty result.
enum class Kind { None, Bakiye, Chk, Grup, Yetkili, DGun, EvYil };

Kind kindOf(const QString &key)
{
    if (key == QLatin1String("BakiyeMesaj")) return Kind::Bakiye;
    if (key == QLatin1String("ChkMesaj")) return Kind::Chk;
    if (key == QLatin1String("GrupMesaj")) return Kind::Grup;
    if (key == QLatin1String("YetkiliMesaj")) return Kind::Yetkili;
    if (key == QLatin1String("DGunMesaj")) return Kind::DGun;
    if (key == QLatin1String("EvYilMesaj")) return Kind::EvYil;
    return Kind::None;
}

// Rows are read by position, so the column list must name the same columns in the same order as
// columnsOf does for the kind. Chk has 19, Grup 10, Yetkili 23, Bakiye 9, and DGun and EvYil have
// 8 each. The trailing space lets the FROM tail follow directly.
const char *selectPiece(Kind kind)
{
    switch (kind) {
    case Kind::Chk:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS YetkiliAdi2,"
               "TYTK.Soyadi AS YetkiliSoyadi,TCHK.Kod1,TCHK.Kod2,TCHK.Kod3,TCHK.Kod4,TCHK.Kod5,TCHK.Kod8,"
               "TCHK.Kod9,TCHK.Kod10,TCHK.Kod11,TCHK.Kod12,TCHK.Kod13,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::Grup:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS YetkiliAdi2,"
               "TYTK.Soyadi AS YetkiliSoyadi,TCHK.GrupKod,TFKTK.Aciklama AS GrupKodAck,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::Yetkili:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS YetkiliAdi2,"
               "TYTK.Soyadi AS YetkiliSoyadi,TYTK.Cinsiyet,DATEADD(Day,TYTK.DogumTar,'1899-12-30') AS DogumTarihi,"
               "TYTK.MedHal AS MedeniHali,DATEADD(Day,TYTK.EvlTarih,'1899-12-30') AS EvlilikTarihi,TYTK.Kod1,"
               "TYTK.Kod2,TYTK.Kod3,TYTK.Kod4,TYTK.Kod5,TYTK.Kod8,TYTK.Kod9,TYTK.Kod10,TYTK.Kod11,TYTK.Kod12,"
               "TYTK.Kod13,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::Bakiye:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS YetkiliAdi,TYTK.Adi2 AS YetkiliAdi2,"
               "TYTK.Soyadi AS YetkiliSoyadi,((CiroB+DigerB+IadeFatB+KDVB+OdemeB+DvrB+OtvBorc)-"
               "(CiroA+DigerA+IadeFatA+KDVA+OdemeA+DvrA+OtvAlacak)) AS Bakiye,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::DGun:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS Ad,TYTK.Soyadi AS Soyad,"
               "DATEADD(Day,TYTK.DogumTar,'1899-12-30') AS DogumTar,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::EvYil:
        return "SELECT TCHK.HesapKodu,TCHK.Unvan1,TCHK.Unvan2,TYTK.Adi AS Ad,TYTK.Soyadi AS Soyad,"
               "DATEADD(Day,TYTK.EvlTarih,'1899-12-30') AS EvlTarih,TYTK.CepTelBKod,TYTK.CepTel ";
    case Kind::None:
        break;
    }
    return "";
}

// Only Grup joins the third table TFKTK (Tip 6, matched on GrupKod), and only Bakiye keeps rows
// whose difference of the two sums is above zero, the same expression its column list selects.
// Every other kind, None included, gets the plain join condition. Each piece ends in a space
// because ErpQueryTail appends its own AND after it.
const char *conditionPieces(Kind kind)
{
    switch (kind) {
    case Kind::Grup:
        return "WHERE TCHK.KartTip = 0 AND TCHK.HesapKodu = TYTK.Sirket AND TFKTK.Kod = TCHK.GrupKod "
               "AND TFKTK.Tip = 6 ";
    case Kind::Bakiye:
        return "WHERE ((CiroB + DigerB + IadeFatB + KDVB + OdemeB + DvrB + OtvBorc) - (CiroA + DigerA + "
               "IadeFatA + KDVA + OdemeA + DvrA + OtvAlacak)) > 0 AND TCHK.KartTip = 0 "
               "AND TCHK.HesapKodu = TYTK.Sirket ";
    default:
        return "WHERE TCHK.KartTip = 0 AND TCHK.HesapKodu = TYTK.Sirket ";
    }
}

// Lists the fields in the order the SELECT yields them, each with the type the loaders convert its
// values to; the lambdas leave the third RecordField member 0. Example for Yetkili: six name
// fields, Cinsiyet, two dates around MedeniHali, the eleven Kod fields, then the two phone fields
// appended after the switch, 23 in all.
QVector<RecordField> columnsOf(Kind kind)
{
    const auto text = [](const char *name) { return RecordField{QString::fromLatin1(name), QMetaType::QString, 0}; };
    const auto date = [](const char *name) { return RecordField{QString::fromLatin1(name), QMetaType::QDate, 0}; };
    const auto number = [](const char *name) { return RecordField{QString::fromLatin1(name), QMetaType::Double, 0}; };
    const auto kods = [&](QVector<RecordField> &f) {
        for (const char *k :
             {"Kod1", "Kod2", "Kod3", "Kod4", "Kod5", "Kod8", "Kod9", "Kod10", "Kod11", "Kod12", "Kod13"})
            f << text(k);
    };
    QVector<RecordField> f;
    switch (kind) {
    // None returns before the phone fields are appended, so an unknown kind yields no fields at
    // all, and LoadErpRecordSet uses that to reject it.
    case Kind::None:
        return f;
    case Kind::DGun:
    case Kind::EvYil:
        f << text("HesapKodu") << text("Unvan1") << text("Unvan2") << text("Ad") << text("Soyad")
          << date(kind == Kind::DGun ? "DogumTar" : "EvlTarih");
        break;
    default:
        f << text("HesapKodu") << text("Unvan1") << text("Unvan2") << text("YetkiliAdi") << text("YetkiliAdi2")
          << text("YetkiliSoyadi");
        if (kind == Kind::Chk) kods(f);
        if (kind == Kind::Grup) f << text("GrupKod") << text("GrupKodAck");
        if (kind == Kind::Bakiye) f << number("Bakiye");
        if (kind == Kind::Yetkili) {
            f << text("Cinsiyet") << date("DogumTarihi") << text("MedeniHali") << date("EvlilikTarihi");
            kods(f);
        }
        break;
    }
    f << text("CepTelBKod") << text("CepTel");
    return f;
}

// "yyyy-MM-dd" at the start of an ISO text (the stand-in's dates), without QDateTime's parser.
QDate isoDate(const QString &s)
{
    // Needs at least ten characters with '-' at positions 4 and 7. The year, month and day digits
    // are then accumulated in decimal, and any non-digit returns an invalid QDate.
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-')) return QDate();
    int parts[3] = {0, 0, 0};
    const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < from[p] + len[p]; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9') return QDate();
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    // Anything after the day must begin with a space or 'T', so a text with another character
    // there is refused rather than read as a date.
    if (s.size() > 10 && s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')) return QDate();
    // An impossible month or day (month 13) gives an invalid QDate, which NormalizeErpValue turns
    // into a null date.
    return QDate(parts[0], parts[1], parts[2]);
}

// The ODBC statement under a QODBC query (its handle is the statement's SQLHANDLE); nullptr
// for any other driver.
SQLHSTMT odbcStatement(const QSqlQuery &q)
{
    // Recognises QODBC by its driver class name. The result handle must also carry the SQLHANDLE
    // metatype before its bytes are read as the statement handle.
    if (!q.driver() || qstrcmp(q.driver()->metaObject()->className(), "QODBCDriver") != 0) return nullptr;
    const QVariant handle = q.result()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>()) return nullptr;
    return *static_cast<const SQLHSTMT *>(handle.constData());
}

bool isTextType(SQLSMALLINT t)
{
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR || t == SQL_WVARCHAR ||
           t == SQL_WLONGVARCHAR;
}
// (the ODBC 2 codes too, which a driver may report)
bool isDateType(SQLSMALLINT t)
{
    return t == SQL_TYPE_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TIMESTAMP || t == SQL_DATE;
}
bool isNumberType(SQLSMALLINT t)
{
    return t == SQL_DECIMAL || t == SQL_NUMERIC || t == SQL_FLOAT || t == SQL_REAL || t == SQL_DOUBLE ||
           t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT || t == SQL_BIGINT;
}

// Joins every diagnostic record of the statement with spaces, stopping at the first call that does
// not return SQL_SUCCESS. Each message is cut to 1023 characters to stay inside the buffer, and
// with no record at all a fixed general text is returned.
QString odbcError(SQLHSTMT stmt)
{
    SQLWCHAR state[6];
    SQLWCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    QString out;
    for (SQLSMALLINT i = 1;
         SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, i, state, &native, text, 1024, &length) == SQL_SUCCESS; ++i)
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) +
               QString::fromUtf16(reinterpret_cast<const char16_t *>(text), qMin<int>(length, 1023));
    return out.isEmpty() ? QStringLiteral("Veritabanı hatası") : out;
}

// Reads the rest of a QODBC result into `rs` straight from its ODBC statement, each column in
// the C type of its field (the driver converts): the same values NormalizeErpValue gives from
// QSqlQuery::value, without a QVariant per cell. False (nothing read) when a column's server
// type is not one this reads; throws OrvekError when the driver fails on a row.
bool readOdbcRows(SQLHSTMT stmt, const QVector<QMetaType::Type> &types, RecordSet &rs)
{
    const int n = int(types.size());
    // Every column's server type is checked before anything is fetched, so a false return leaves
    // the cursor untouched and the caller can still read the same rows through QSqlQuery. Only the
    // first n columns are checked and read; any further ones are ignored.
    for (int c = 0; c < n; ++c) {
        SQLSMALLINT sqlType = 0;
        if (!SQL_SUCCEEDED(
                SQLDescribeColW(stmt, SQLUSMALLINT(c + 1), nullptr, 0, nullptr, &sqlType, nullptr, nullptr, nullptr)))
            return false;
        const bool fits = types[c] == QMetaType::QString  ? isTextType(sqlType)
                          : types[c] == QMetaType::QDate  ? isDateType(sqlType)
                          : types[c] == QMetaType::Double ? isNumberType(sqlType)
                                                          : false;
        if (!fits) return false;
    }
    // Typed null QVariants are built once, so a null cell keeps its column's type, as
    // NormalizeErpValue does.
    const QVariant nullText{QMetaType(QMetaType::QString)}, nullDate{QMetaType(QMetaType::QDate)},
        nullNumber{QMetaType(QMetaType::Double)};
    constexpr SQLLEN kChunk = 256;
    SQLWCHAR text[kChunk];
    QString longText;
    SQL_TIMESTAMP_STRUCT ts{};
    double number = 0;
    SQLLEN indicator = 0;
    // Makes one SQLFetch per row, then one SQLGetData per column in order. SQL_NO_DATA ends the
    // result and is the only way out that returns true.
    for (;;) {
        const SQLRETURN fetched = SQLFetch(stmt);
        if (fetched == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(fetched)) throw OrvekError(odbcError(stmt));
        for (int c = 0; c < n; ++c) {
            const SQLUSMALLINT column = SQLUSMALLINT(c + 1);
            SQLRETURN r = SQL_ERROR;
            switch (types[c]) {
            case QMetaType::QDate:
                // Dates are fetched as timestamps and the time part is dropped.
                r = SQLGetData(stmt, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &indicator);
                if (!SQL_SUCCEEDED(r)) break;
                if (indicator == SQL_NULL_DATA)
                    rs.appendValue(c, nullDate);
                else
                    rs.appendValue(c, QDate(ts.year, ts.month, ts.day));
                break;
            case QMetaType::Double:
                // The driver converts any accepted number type, integers included, to double.
                r = SQLGetData(stmt, column, SQL_C_DOUBLE, &number, sizeof number, &indicator);
                if (!SQL_SUCCEEDED(r)) break;
                rs.appendValue(c, indicator == SQL_NULL_DATA ? nullNumber : QVariant(number));
                break;
            default: {
                r = SQLGetData(stmt, column, SQL_C_WCHAR, text, sizeof text, &indicator);
                if (!SQL_SUCCEEDED(r)) break;
                if (indicator == SQL_NULL_DATA) {
                    rs.appendValue(c, nullText);
                    break;
                }
                // A text longer than the buffer comes in pieces, each ending with its 0.
                if (indicator != SQL_NO_TOTAL && indicator < SQLLEN(sizeof text)) {
                    rs.appendText(c, QStringView(reinterpret_cast<const char16_t *>(text),
                                                 qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)))));
                    break;
                }
                longText.clear();
                // Each truncated piece holds kChunk - 1 = 255 units plus its 0. Example: a
                // 600-unit text reports indicator 1200, then 690, then 180, so the pieces are 255,
                // 255 and 90 units.
                for (;;) {
                    const bool more =
                        r == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= SQLLEN(sizeof text));
                    const qsizetype chars = more ? kChunk - 1 : qsizetype(indicator / SQLLEN(sizeof(SQLWCHAR)));
                    longText.append(QStringView(reinterpret_cast<const char16_t *>(text), chars));
                    if (!more) break;
                    r = SQLGetData(stmt, column, SQL_C_WCHAR, text, sizeof text, &indicator);
                    if (r == SQL_NO_DATA) break;
                    if (!SQL_SUCCEEDED(r)) break;
                }
                // SQL_NO_DATA after the last piece is normal, so r is reset to keep the check
                // below from throwing.
                if (SQL_SUCCEEDED(r) || r == SQL_NO_DATA) {
                    rs.appendText(c, longText);
                    r = SQL_SUCCESS;
                }
                break;
            }
            }
            // A failed SQLGetData ends the whole read with OrvekError; runOnce catches it, and the
            // query is run again on a reopened connection.
            if (!SQL_SUCCEEDED(r)) throw OrvekError(odbcError(stmt));
        }
        rs.endRow();
    }
}
} // namespace

// An unknown key gives the empty column list of Kind::None.
QString ErpQueryColumns(const QString &kind) { return QLatin1String(selectPiece(kindOf(kind))); }

// Splices the code into each table name: for code A1 the first table is HAVLEN4A1.CHK. The code is
// not checked here (LoadErpRecordSet calls RequirePlainCompanyCode first). The closing condition
// requires both mobile number parts to be non-null and non-empty.
QString ErpQueryTail(const QString &kind, const QString &companyCode)
{
    const Kind k = kindOf(kind);
    if (k == Kind::None) return QString();
    const QString &code = companyCode;
    QString sql = QLatin1String("FROM HAVLEN4") + code + QLatin1String(".CHK AS TCHK, HAVLEN4") + code;
    if (k == Kind::Grup)
        sql += QLatin1String(".YTK AS TYTK, HAVLEN4") + code + QLatin1String(".KTK AS TFKTK ");
    else
        sql += QLatin1String(".YTK AS TYTK ");
    sql += QLatin1String(conditionPieces(k));
    sql += QLatin1String("AND (TYTK.CepTelBKod IS NOT NULL AND TYTK.CepTelBKod <> '') "
                         "AND (TYTK.CepTel IS NOT NULL AND TYTK.CepTel <> '')");
    return sql;
}

// gCompanyCode is read at each call, so a changed company is used from the next query on.
QString GetErpQuery(const QString &kind)
{
    if (kindOf(kind) == Kind::None) return QString();
    return ErpQueryColumns(kind) + ErpQueryTail(kind, gCompanyCode);
}

QVector<RecordField> ErpColumns(const QString &kind) { return columnsOf(kindOf(kind)); }

QStringList ErpColumnNames(const QString &kind)
{
    QStringList names;
    for (const RecordField &f : columnsOf(kindOf(kind))) names << f.name;
    return names;
}

// A null input, or one that fails conversion, gives a null QVariant typed as the column, never an
// invalid one. Example for a Double column: the text " 12.5 " is trimmed and read as 12.5, while
// "12,5" fails and becomes a null double.
QVariant NormalizeErpValue(const QVariant &value, QMetaType::Type type)
{
    const auto null = [type] { return QVariant(QMetaType(type)); };
    if (value.isNull()) return null();
    const int from = value.typeId();
    switch (type) {
    case QMetaType::QString:
        if (from == QMetaType::QString) return value;
        // Byte arrays are taken as UTF-8 text.
        if (from == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
        return value.toString();
    case QMetaType::QDate: {
        QDate d;
        if (from == QMetaType::QDate) return value;
        // A QDateTime keeps only its date. Texts and byte arrays must be ISO dates (isoDate), and
        // any other source type leaves d invalid, which yields null.
        if (from == QMetaType::QDateTime)
            d = value.toDateTime().date();
        else if (from == QMetaType::QString)
            d = isoDate(value.toString());
        else if (from == QMetaType::QByteArray)
            d = isoDate(QString::fromLatin1(value.toByteArray()));
        return d.isValid() ? QVariant(d) : null();
    }
    case QMetaType::Double: {
        if (from == QMetaType::Double) return value;
        bool ok = false;
        double x = 0;
        if (from == QMetaType::QString)
            x = value.toString().trimmed().toDouble(&ok);
        else if (from == QMetaType::QByteArray)
            x = value.toByteArray().trimmed().toDouble(&ok);
        else
            x = value.toDouble(&ok);
        return ok ? QVariant(x) : null();
    }
    // Any other column type falls back to QVariant::convert.
    default: {
        QVariant v = value;
        return v.convert(QMetaType(type)) ? v : null();
    }
    }
}

RecordSet LoadErpRecordSet(const QString &kind)
{
    const QVector<RecordField> fields = ErpColumns(kind);
    if (fields.isEmpty()) throw OrvekError(QStringLiteral("Bilinmeyen mesaj türü: %1").arg(kind));
    RequirePlainCompanyCode(gCompanyCode);
    const int n = int(fields.size());
    QVector<QMetaType::Type> types(n);
    for (int c = 0; c < n; ++c) types[c] = fields[c].type;

    RecordSet rs(fields);
    QString columnsMissing;
    // Runs once per attempt, so it first resets rs; rows from a failed first attempt never mix
    // with those of the retry.
    const auto readRows = [&](QSqlQuery &q) {
        rs = RecordSet(fields);
        // Too few columns is recorded rather than thrown. The reader returns normally, so no
        // reconnect is tried, and the message is thrown once the run reports Done.
        if (q.record().count() < n) {
            columnsMissing = QStringLiteral("ERP sorgusu beklenen %1 sütunu döndürmedi.").arg(n);
            return;
        }
        // The ODBC path is tried first. When it declines (a column type it does not read), nothing
        // has been fetched yet, and the loop below reads the same result.
        if (SQLHSTMT stmt = odbcStatement(q))
            if (readOdbcRows(stmt, types, rs)) return;
        while (q.next()) {
            for (int c = 0; c < n; ++c) {
                const QVariant v = NormalizeErpValue(q.value(c), types[c]);
                // A text goes into the set's shared text blocks: the driver's string is freed with
                // the row instead of staying as one allocation per cell.
                const QString *text =
                    v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
                // Null texts go through appendValue, so they stay null instead of becoming empty
                // text.
                if (types[c] == QMetaType::QString && text && !text->isNull())
                    rs.appendText(c, *text);
                else
                    rs.appendValue(c, v);
            }
            rs.endRow();
        }
    };
    // A result cut off (the server restarted, the link dropped) is read again whole on a new
    // connection once; a list is never given in part.
    QString error;
    // Any status other than Done throws with the driver's description, so a caller gets either
    // every row or an exception.
    if (RunErpQueryReconnectingOnce(GetErpQuery(kind), readRows, &error) != ErpQueryStatus::Done)
        throw OrvekError(error);
    if (!columnsMissing.isEmpty()) throw OrvekError(columnsMissing);
    return rs;
}

// Only the ASCII ranges count: a letter such as 'ş', or any punctuation, fails.
bool IsAsciiLettersAndDigits(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))) return false;
    }
    return true;
}

// The empty code is refused here, even though IsAsciiLettersAndDigits accepts it.
bool IsPlainCompanyCode(const QString &code) { return !code.isEmpty() && IsAsciiLettersAndDigits(code); }

void RequirePlainCompanyCode(const QString &code)
{
    if (!IsPlainCompanyCode(code)) throw OrvekError(QStringLiteral("Şirket kodu geçersiz: ") + code);
}

namespace {
QString driverText(const QSqlError &e)
{
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("Veritabanı hatası") : t;
}

// One try: true when the query ran and every row was read.
bool runOnce(const QString &sql, const std::function<void(QSqlQuery &)> &readRows, QString &error)
{
    QSqlQuery q(ErpDb());
    q.setForwardOnly(true);
    if (!q.exec(ErpSqlText(sql))) {
        error = driverText(q.lastError());
        return false;
    }
    // Only OrvekError from the reader counts as a failed try; any other exception leaves both this
    // function and the retry loop.
    try {
        readRows(q);
    } catch (const OrvekError &e) {
        // A reader that reads past the query's own interface reports the driver's failure so.
        error = e.description();
        return false;
    }
    // An error raised while q.next() walked the rows shows up only here, after the reader has
    // returned.
    if (q.lastError().isValid()) {
        error = driverText(q.lastError());
        return false;
    }
    return true;
}

// Opens the ERP connection; false with the reason when it does not open.
bool openErp(QString &error)
{
    // OpenErpDb reports failure by throwing, and the message of any std::exception becomes the
    // reason.
    try {
        OpenErpDb();
        return true;
    } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
        return false;
    }
}
} // namespace

ErpQueryStatus RunErpQueryReconnectingOnce(const QString &sql, const std::function<void(QSqlQuery &)> &readRows,
                                           QString *error)
{
    QString description;
    const auto report = [&](ErpQueryStatus s) {
        if (error) *error = description;
        return s;
    };
    // There are at most two attempts, and the second first closes the connection so that openErp
    // opens a fresh one. A failed open returns NoConnection at once, on either attempt, with no
    // further try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) CloseErpDb();
        if (!openErp(description)) return report(ErpQueryStatus::NoConnection);
        if (runOnce(sql, readRows, description)) return report(ErpQueryStatus::Done);
    }
    // Reached only when both runs failed, so description holds the second run's error.
    return report(ErpQueryStatus::Failed);
}
