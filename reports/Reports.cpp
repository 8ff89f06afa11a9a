/*
 * Builds the data behind the SMS report window: the list of logged sends from the local database,
 * the reading of gateway report replies, the contact names looked up in the ERP database, and the
 * filter text over the report's Durum column. A reply is first judged by JudgeReportReply. Only a
 * reply of kind Lines is then walked with ReportLineReader, and ReadReportLine turns each line
 * into a number and a status digit. DeliveryStateOf and DeliveryStateText then map that digit to
 * the Durum text. The same four Durum texts appear again in ReportFilterText, so the two places
 * must change together.
 */
#include "reports/Reports.h"

#include "core/AppState.h"
#include "core/DateText.h"
#include "core/ErpQueries.h"
#include "core/LocalDb.h"
#include "core/OrvekError.h"

#include <QSqlQuery>
#include <QSqlRecord>

QString ReportOption(const QString &stored)
{
    // Any stored value other than exactly "1" reads as "0", so an unset or odd parameter means the
    // option is off.
    return stored == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
}

QString ReportListQuery(const QString &gatewayKind, const QString &companyCode)
{
    // LoadReportList reads the columns by position in this order, so tarih and gtarih must stay at
    // positions 4 and 5. Both values pass through SqlQuote before they go into the text.
    return QStringLiteral("SELECT id,msgid,msg_tip,mesaj,tarih,gtarih,gateway,originator,paket_boyut ") +
           QStringLiteral("FROM tbl_giden ") + QStringLiteral("WHERE  gateway = '") + SqlQuote(gatewayKind) +
           QStringLiteral("' ") + QStringLiteral("AND sirket_kod = '") + SqlQuote(companyCode) +
           QStringLiteral("' OR sirket_kod = '-1' ") + QStringLiteral("ORDER BY tarih DESC");
}

namespace {
QVariant listDate(const QVariant &stored)
{
    // A null date stays null instead of becoming an empty string.
    if (stored.isNull()) return stored;
    const QDateTime dt = FromIsoText(stored.toString());
    // Text that parses as ISO becomes a QDateTime. Text that does not is kept as the string, so an
    // odd stored value still shows instead of leaving an empty cell.
    return dt.isValid() ? QVariant(dt) : QVariant(stored.toString());
}
} // namespace

RecordSet LoadReportList(const QString &gatewayKind, const QString &companyCode)
{
    RecordSet list;
    // The fields are declared in the SELECT's order, nine in all, so the loop below can copy
    // values by position.
    list.appendField(QStringLiteral("id"), QMetaType::LongLong);
    for (const char *name : {"msgid", "msg_tip", "mesaj"}) list.appendField(QString::fromLatin1(name));
    list.appendField(QStringLiteral("tarih"), QMetaType::QDateTime);
    list.appendField(QStringLiteral("gtarih"), QMetaType::QDateTime);
    for (const char *name : {"gateway", "originator"}) list.appendField(QString::fromLatin1(name));
    list.appendField(QStringLiteral("paket_boyut"), QMetaType::LongLong);

    QSqlQuery q = SqlExec(LocalDb(), ReportListQuery(gatewayKind, companyCode));
    while (q.next()) {
        RecordRow row;
        // 9 is the column count of ReportListQuery; a column added there needs this number and the
        // field list above to grow with it.
        row.reserve(9);
        for (int c = 0; c < 9; ++c) {
            const QVariant v = q.value(c);
            // Only columns 4 and 5 (tarih, gtarih) are converted; the others are kept as the query
            // returned them.
            row << (c == 4 || c == 5 ? listDate(v) : v);
        }
        list.addRow(std::move(row));
    }
    return list;
}

QVector<RecordField> ReportFields(bool withNames)
{
    // Without names there are two columns (GsmNo, Durum); with names there are four (GsmNo, Ad,
    // Soyad, Durum). GsmNo is always first and Durum always last, and the rows built by the fetch
    // follow that order.
    QVector<RecordField> fields{RecordField{QStringLiteral("GsmNo")}};
    if (withNames) fields << RecordField{QStringLiteral("Ad")} << RecordField{QStringLiteral("Soyad")};
    fields << RecordField{QStringLiteral("Durum")};
    return fields;
}

DeliveryState DeliveryStateOf(int gel)
{
    // Codes 0 and 1 both mean waiting. Every code not listed, such as 2, 4 or a negative one,
    // counts as refused.
    switch (gel) {
    case 0:
    case 1:
        return DeliveryState::Waiting;
    case 3:
        return DeliveryState::Delivered;
    case 5:
        return DeliveryState::TimedOut;
    default:
        return DeliveryState::Refused;
    }
}

QString DeliveryStateText(DeliveryState state)
{
    switch (state) {
    case DeliveryState::Waiting:
        return QStringLiteral("Beklemede");
    case DeliveryState::Delivered:
        return QStringLiteral("İletildi");
    case DeliveryState::TimedOut:
        return QStringLiteral("Zaman Aşımı");
    case DeliveryState::Refused:
        break;
    }
    // Refused breaks out of the switch, so the refused text is also what any value outside the
    // four cases returns.
    return QStringLiteral("Reddedildi");
}

QString MesajDurumu(int gel) { return DeliveryStateText(DeliveryStateOf(gel)); }

std::optional<ReportLine> ReadReportLine(QStringView line)
{
    // Splitting a CRLF reply on '\n' leaves a '\r' at the end of each line; it is dropped before
    // the status digit is read.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) return std::nullopt;
    const char16_t last = line.back().unicode();
    // The status is the last character and must be a single digit, or the line is unreadable. For
    // example, a line ending in "1234567890;3" gives status 3.
    if (last < u'0' || last > u'9') return std::nullopt;
    ReportLine out;
    out.status = int(last - u'0');
    // The number is the first ten of the last twelve characters. For "x1234567890;3" the tail is
    // "1234567890;3" and the number is "1234567890". A line shorter than twelve characters uses
    // its own first ten.
    const QStringView tail = line.size() >= 12 ? line.right(12) : line;
    out.number = tail.left(10).toString();
    return out;
}

ReportLineReader::ReportLineReader(const QString &reply) : m_reply(reply)
{
    // Counts '\n' characters, so the line count, and the progress total built from it, covers only
    // lines that end in a newline.
    m_lineCount = int(reply.count(QLatin1Char('\n')));
}

ReportLineReader::Step ReportLineReader::next(ReportLine &line)
{
    if (atEnd()) return Step::End;
    const qsizetype end = m_reply.indexOf(QLatin1Char('\n'), m_pos);
    const QStringView piece = QStringView(m_reply).mid(m_pos, end - m_pos);
    // The piece runs from m_pos up to the next '\n', and m_pos moves one past that newline.
    // m_linesRead grows for readable and unreadable lines alike.
    m_pos = end + 1;
    ++m_linesRead;
    std::optional<ReportLine> read = ReadReportLine(piece);
    // An unreadable line still advances the reader; the caller decides whether to go on.
    if (!read) return Step::Unreadable;
    line = std::move(*read);
    return Step::Line;
}

ReportReplyJudgement JudgeReportReply(ReportFetch fetch, const QString &reply)
{
    const QString uyari = QStringLiteral("Uyarı");
    const auto noConnection = [&] {
        ReportReplyJudgement j{ReportReplyKind::NoConnection, {}, PromptIcon::Information, uyari};
        j.text = fetch == ReportFetch::Package
                     ? QStringLiteral("Bağlantı Hatası! İnternete Bağlı Olmadan Rapor Görüntüleyemezsiniz\r\n"
                                      "İnternet bağlantınızı denetleyen bir güvenlik uygulaması Talvane'in "
                                      "internete çıkışını engelliyor olabilir.")
                     : QStringLiteral("İnternete Bağlı Olmadan Rapor Görüntüleyemezsiniz");
        return j;
    };
    // The connection and account codes are checked for either fetch kind. The four range codes
    // below apply only to a date-range fetch, so on a package fetch a reply such as "18" falls
    // through to Lines.
    if (reply == QLatin1String("-1") || reply == QLatin1String("04") || reply == QLatin1String("05"))
        return noConnection();
    if (reply == QLatin1String("01") || reply == QLatin1String("03"))
        return {ReportReplyKind::WrongAccount, QStringLiteral("Hatalı Kullanıcı Adı veya Parola"), PromptIcon::Critical,
                uyari};
    if (fetch == ReportFetch::DateRange) {
        const QString uyar = QStringLiteral("Uyar");
        if (reply == QLatin1String("100"))
            return {ReportReplyKind::DateRangeCode, QStringLiteral("Server Yoğun Lütfen Daha Sonra Tekrar Deneyiniz"),
                    PromptIcon::Critical, uyar};
        if (reply == QLatin1String("17"))
            return {ReportReplyKind::DateRangeCode, QStringLiteral("Hatalı Tarih Girişi"), PromptIcon::Critical, uyar};
        if (reply == QLatin1String("18"))
            return {ReportReplyKind::DateRangeCode, QStringLiteral("Bu Tarihler Arasında Gönderilmiş Rapor Yok."),
                    PromptIcon::Information, uyar};
        if (reply == QLatin1String("19"))
            return {ReportReplyKind::DateRangeCode, QStringLiteral("Tanımlanamayan Hata."), PromptIcon::Critical, uyar};
    }
    // Empty means a reply with no lines: the report is set up, but nothing is read.
    if (reply.isEmpty()) return {ReportReplyKind::Empty, {}, PromptIcon::None, {}};
    return {ReportReplyKind::Lines, {}, PromptIcon::None, {}};
}

namespace ReportTexts {
QString asking() { return QStringLiteral("Raporunuz Mesaj Merkezinden Çekiliyor...Lütfen Bekleyiniz."); }
QString counting() { return QStringLiteral("Raporunuzdaki Kayıt Sayısı Hesaplanıyor...Lütfen Bekleyiniz."); }
QString connectingErp() { return QStringLiteral("Orvek® veritabanına bağlanılıyor...Lütfen Bekleyiniz."); }
QString building() { return QStringLiteral("Rapor Listesi Oluşturuluyor...Lütfen Bekleyiniz."); }
QString stageGateway()
{
    return QStringLiteral("Raporlama işlemi yapılamıyor.\r\nMesaj merkeziyle bağlantı sağlanamadı.");
}
QString stageErp()
{
    return QStringLiteral("Raporlama işlemi yapılamıyor.\r\nOrvek® veritabanına bağlantı sağlanamadı.");
}
QString stageLines() { return QStringLiteral("Rapor listesi oluşturulamıyor."); }
} // namespace ReportTexts

// Year-month-day with zero padding, the form sent to the gateway; the summary boxes use
// ReportSummaryDay instead.
QString ReportRequestDay(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }
QString ReportSummaryDay(const QDate &day) { return ToTurkishDate(day); }

QString ReportContactQuery(const QString &companyCode)
{
    // The company code goes unquoted into the schema names, which is why ContactNames::load checks
    // it with RequirePlainCompanyCode first. Only cards of type 0 with both an area code and a
    // line come back. load reads columns 1 to 5 by position.
    return QStringLiteral("SELECT TCHK.HesapKodu,TYTK.Adi,TYTK.Adi2,TYTK.Soyadi,TYTK.CepTelBKod,TYTK.CepTel ") +
           QStringLiteral("FROM HAVLEN4") + companyCode + QStringLiteral(".CHK AS TCHK, HAVLEN4") + companyCode +
           QStringLiteral(".YTK AS TYTK ") + QStringLiteral("WHERE TCHK.KartTip = 0 ") +
           QStringLiteral("AND TCHK.HesapKodu = TYTK.Sirket ") +
           QStringLiteral("AND (TYTK.CepTelBKod IS NOT NULL AND TYTK.CepTelBKod <> '') ") +
           QStringLiteral("AND (TYTK.CepTel IS NOT NULL AND TYTK.CepTel <> '')");
}

namespace {
QStringView withoutTrailingBlanks(QStringView s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
    return s;
}
} // namespace

QString ContactNames::key(QStringView areaCode, QStringView line)
{
    const QStringView a = withoutTrailingBlanks(areaCode);
    const QStringView l = withoutTrailingBlanks(line);
    QString k;
    k.reserve(a.size() + 1 + l.size());
    // The 0x1F separator keeps the two parts apart. Area "12" with line "34567890" and area "123"
    // with line "4567890" give different keys, where plain joining would give the same one.
    k.append(a).append(QChar(0x1F)).append(l);
    return k;
}

void ContactNames::add(const QString &cepTelBKod, const QString &cepTel, const QString &adi, const QString &adi2,
                       const QString &soyadi)
{
    const QString k = key(cepTelBKod, cepTel);
    // For a duplicate number, the first contact read keeps its names.
    if (m_names.contains(k)) return;
    // Ad joins the first and second names with one space, so a contact with no second name ends in
    // a blank.
    m_names.insert(k, Names{adi + QLatin1Char(' ') + adi2, soyadi});
}

const ContactNames::Names *ContactNames::find(QStringView number) const
{
    // The report number is split into three characters of area code and seven of line.
    // "1234567890" looks up "123" and "4567890", with trailing blanks of the stored parts already
    // removed by key.
    const auto it = m_names.constFind(key(number.left(3), number.mid(3, 7)));
    return it == m_names.constEnd() ? nullptr : &it.value();
}

ContactNames ContactNames::load()
{
    ContactNames names;
    RequirePlainCompanyCode(gCompanyCode);
    // Read whole or not at all (a cut result is read again once on a new connection): a
    // number missing from a partial set would lose its name without a word.
    QString error;
    const ErpQueryStatus status = RunErpQueryReconnectingOnce(
        ReportContactQuery(gCompanyCode),
        [&names](QSqlQuery &q) {
            // The set is emptied at each run of the reader, so a reconnect that reads again starts
            // from nothing instead of adding to the cut set.
            names = ContactNames();
            while (q.next())
                names.add(q.value(4).toString(), q.value(5).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString());
        },
        &error);
    // Any status other than Done throws with the text the query call filled in, so no partial set
    // is ever returned.
    if (status != ErpQueryStatus::Done) throw OrvekError(error);
    return names;
}

QString ReportFilterText(bool waiting, bool delivered, bool timedOut, bool refused)
{
    QString filter;
    const auto append = [&filter](bool ticked, const QString &clause) {
        if (!ticked) return;
        // Clauses are joined with OR: waiting and refused ticked give "Durum = 'Beklemede' OR
        // Durum = 'Reddedildi'". With nothing ticked the result is an empty string.
        if (!filter.isEmpty()) filter += QStringLiteral(" OR ");
        filter += clause;
    };
    append(waiting, QStringLiteral("Durum = 'Beklemede'"));
    append(delivered, QStringLiteral("Durum = 'İletildi'"));
    append(timedOut, QStringLiteral("Durum = 'Zaman Aşımı'"));
    append(refused, QStringLiteral("Durum = 'Reddedildi'"));
    return filter;
}
