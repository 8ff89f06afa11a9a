#include "core/RecipientMerge.h"

#include "core/AppState.h"
#include "core/LargeStorage.h"
#include "core/Normalizers.h"
#include "core/OrvekError.h"
#include "core/ValueText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace {
const QString kOpen = QStringLiteral("[##");
const QString kClose = QStringLiteral("##]");

int fieldIndexOf(const QStringList &names, const QString &name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
} // namespace

MergeText MergeText::compile(const QString &text, const QVector<RecordField> &fields)
{
    QStringList names;
    names.reserve(fields.size());
    for (const RecordField &f : fields) names << f.name;
    return compile(text, names);
}

MergeText MergeText::compile(const QString &text, const QStringList &fieldNames)
{
    MergeText m;
    m.m_text = text;
    qsizetype p = text.indexOf(kOpen);
    qsizetype q = text.indexOf(kClose);
    if (p < 0 || q < 0) {
        m.m_literals = {text};
        m.m_literalLength = int(text.size());
        return m;
    }

    // Positions are searched in the rest of the text after each placeholder, so a "##]"
    // before the next "[##" is found first, as the reading above says.
    qsizetype restStart = 0;
    m.m_literals.append(text.mid(0, p));
    while (p >= 0) {
        // p and q are relative to restStart.
        if (q < 0) throw OrvekError(QStringLiteral("Mesajdaki \"[##\" işaretinden sonra \"##]\" işareti yok."));
        const qsizetype nameLength = q - p - 3;
        if (nameLength < 0)
            throw OrvekError(QStringLiteral("Mesajdaki \"##]\" işareti, \"[##\" işaretinden önce geliyor."));
        if (nameLength == 0) throw OrvekError(QStringLiteral("Mesajda adı boş bir alan var: \"[####]\"."));
        const QString name = text.mid(restStart + p + 3, nameLength);
        const int field = fieldIndexOf(fieldNames, name);
        if (field < 0) throw OrvekError(QStringLiteral("Alan bulunamadı: %1").arg(name));
        m.m_fields.append(field);

        restStart += q + 3;
        const QStringView rest = QStringView(text).mid(restStart);
        p = rest.indexOf(kOpen);
        m.m_literals.append(p < 0 ? rest.toString() : rest.left(p).toString());
        q = rest.indexOf(kClose);
    }
    for (const QString &l : m.m_literals) m.m_literalLength += int(l.size());
    return m;
}

QString MergeText::apply(const RecordRow &row) const
{
    QString out;
    applyWithin(row, std::numeric_limits<qsizetype>::max(), out);
    return out;
}

namespace {
// The cells of a row, read where a set holds them (RecordRow reads its own values as well).
struct SetCells {
    const RecordSet &set;
    int row;
    bool textView(int column, QStringView &text) const { return set.sourceTextView(row, column, text); }
    QVariant at(int column) const { return set.sourceValue(row, column); }
};
} // namespace

template <class Cells, class Target>
qsizetype MergeText::merge(const Cells &cells, qsizetype limit, const Target &target) const
{
    // The values' texts first, so the result is written once, at its length.
    const qsizetype count = m_fields.size();
    QVarLengthArray<QStringView, 8> values(count);
    std::vector<QString> written; // texts of values that are no QString
    qsizetype length = m_literalLength;
    for (qsizetype i = 0; i < count; ++i) {
        // A text cell is read in place; any other value is written out and kept here, so
        // every view points at characters that outlive the loop.
        if (!cells.textView(m_fields[i], values[i])) {
            values[i] = QStringView();
            const QVariant v = cells.at(m_fields[i]);
            if (v.isNull()) continue;
            if (written.empty()) written.reserve(size_t(count)); // no reallocation: the views stay valid
            written.push_back(v.typeId() == QMetaType::QString ? *static_cast<const QString *>(v.constData())
                                                               : ValueText(v));
            values[i] = written.back();
        }
        length += values[i].size();
    }
    if (length > limit) return length;
    char16_t *to = target(length);
    auto put = [&to](QStringView part) {
        if (part.isEmpty()) return;
        std::memcpy(to, part.utf16(), size_t(part.size()) * sizeof(char16_t));
        to += part.size();
    };
    for (qsizetype i = 0; i < count; ++i) {
        put(m_literals[i]);
        put(values[i]);
    }
    put(m_literals.last());
    return length;
}

qsizetype MergeText::applyWithin(const RecordRow &row, qsizetype limit, QString &out) const
{
    if (m_fields.isEmpty()) {
        if (m_text.size() <= limit) out = m_text;
        return m_text.size();
    }
    return merge(row, limit, [&out](qsizetype length) {
        out.resize(length);
        return reinterpret_cast<char16_t *>(out.data());
    });
}

qsizetype MergeText::applyWithin(const RecordSet &set, int sourceRow, qsizetype limit, char16_t *out) const
{
    if (m_fields.isEmpty()) {
        if (m_text.size() <= limit) std::memcpy(out, m_text.utf16(), size_t(m_text.size()) * sizeof(char16_t));
        return m_text.size();
    }
    return merge(SetCells{set, sourceRow}, limit, [out](qsizetype) { return out; });
}

namespace {
bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// NormalizeGsmNumber of a + b when both are plain digit strings: nothing to trim or remove,
// so only the length, the last ten digits and the prefix decide. The number goes into `ten`;
// false when a + b is no usable number (`ten` is left as it is then).
bool digitNumber(QStringView a, QStringView b, char16_t *ten)
{
    const qsizetype n = a.size() + b.size();
    if (n < 10) return false;
    const QChar first = b.size() >= 10 ? b[b.size() - 10] : a[a.size() - (10 - b.size())];
    const QChar second = b.size() >= 9 ? b[b.size() - 9] : a[a.size() - (9 - b.size())];
    if (first != QLatin1Char('5')) return false;
    if (second != QLatin1Char('0') && second != QLatin1Char('3') && second != QLatin1Char('4') &&
        second != QLatin1Char('5'))
        return false;
    if (b.size() >= 10) {
        std::memcpy(ten, b.utf16() + (b.size() - 10), 10 * sizeof(char16_t));
    } else {
        const qsizetype fromA = 10 - b.size();
        std::memcpy(ten, a.utf16() + (a.size() - fromA), size_t(fromA) * sizeof(char16_t));
        if (!b.isEmpty()) std::memcpy(ten + fromA, b.utf16(), size_t(b.size()) * sizeof(char16_t));
    }
    return true;
}

enum class DigitNumber { None, Usable, NotDigits };

// The usual case of a recipient row's number: both parts texts of digits, read where the set
// holds them; a usable number goes into `ten`. NotDigits: the parts must go the long way.
DigitNumber digitRowNumber(const RecordSet &set, int sourceRow, int prefixColumn, int subscriberColumn, char16_t *ten)
{
    QStringView a;
    QStringView b;
    if (!set.sourceTextView(sourceRow, prefixColumn, a) || !set.sourceTextView(sourceRow, subscriberColumn, b) ||
        !allDigits(a) || !allDigits(b))
        return DigitNumber::NotDigits;
    return digitNumber(a, b, ten) ? DigitNumber::Usable : DigitNumber::None;
}

// The number of one recipient row: in `ten` when it comes from texts of digits (the usual
// case), else in `other`, the long way. Empty when it has none.
QStringView rowNumber(const RecordSet &set, int sourceRow, int prefixColumn, int subscriberColumn, char16_t *ten,
                      QString &other)
{
    switch (digitRowNumber(set, sourceRow, prefixColumn, subscriberColumn, ten)) {
    case DigitNumber::Usable:
        return QStringView(ten, 10);
    case DigitNumber::None:
        return QStringView();
    case DigitNumber::NotDigits:
        break;
    }
    other = RecipientNumber(set.sourceValue(sourceRow, prefixColumn), set.sourceValue(sourceRow, subscriberColumn));
    return other;
}

// Asks the memory for the place of the next row's number in a large table of used numbers,
// so that its test, one row later, does not wait. Only the usual numbers (texts of digits) are
// read here; the row is read again, in full, when its turn comes.
void prefetchNumber(const UsedNumbers &used, const RecordSet &set, int sourceRow, int prefixColumn,
                    int subscriberColumn)
{
    char16_t ten[10];
    if (digitRowNumber(set, sourceRow, prefixColumn, subscriberColumn, ten) == DigitNumber::Usable)
        used.prefetch(UsedNumbers::keyOf(QStringView(ten, 10)));
}
} // namespace

QString RecipientNumber(const QVariant &prefix, const QVariant &subscriber)
{
    if (!prefix.isValid() || prefix.isNull() || !subscriber.isValid() || subscriber.isNull()) return QString();
    if (prefix.typeId() == QMetaType::QString && subscriber.typeId() == QMetaType::QString) {
        const QString &a = *static_cast<const QString *>(prefix.constData());
        const QString &b = *static_cast<const QString *>(subscriber.constData());
        if (allDigits(a) && allDigits(b)) {
            char16_t ten[10];
            return digitNumber(a, b, ten) ? QString::fromUtf16(ten, 10) : QString();
        }
    }
    return NormalizeGsmNumber(ValueText(prefix) + ValueText(subscriber));
}

namespace {
constexpr quint64 kMobileFirst = 5000000000ULL;
constexpr quint64 kMobileEnd = 6000000000ULL;
} // namespace

UsedNumbers::UsedNumbers()
{
    std::vector<quint32> &spare = spareSlots();
    if (spare.capacity() > 0) std::swap(m_slots, spare);
    m_slots.assign(16, kEmpty);
    m_shift = 28;
    add(QString::fromLatin1(kUsedNumberSentinel));
}

UsedNumbers::~UsedNumbers()
{
    // Only the larger room is kept: one thread's spare is that of its longest list, up to
    // kKeptUsedNumbersBytes. A larger table is let go now, not kept until the program ends.
    std::vector<quint32> &spare = spareSlots();
    const size_t bytes = m_slots.capacity() * sizeof(quint32);
    if (bytes > kKeptUsedNumbersBytes) {
        m_slots = std::vector<quint32>();
        ReturnFreedMemory(bytes);
    } else if (m_slots.capacity() > spare.capacity()) {
        std::swap(m_slots, spare);
    }
}

size_t UsedNumbers::keptBytes() { return spareSlots().capacity() * sizeof(quint32); }

std::vector<quint32> &UsedNumbers::spareSlots()
{
    thread_local std::vector<quint32> spare;
    return spare;
}

void UsedNumbers::reserve(int count)
{
    if (qsizetype(count) + 1 > qsizetype(m_slots.size()) / 2) grow(2 * (qsizetype(count) + 1));
}

void UsedNumbers::grow(qsizetype capacity)
{
    qsizetype size = 16;
    int shift = 28;
    while (size < capacity) {
        size *= 2;
        --shift;
    }
    if (size <= qsizetype(m_slots.size())) return;
    // The keys are set aside and the slots written anew in the room the table has (a table
    // that took a spare's room grows without a fresh one).
    std::vector<quint32> keys;
    keys.reserve(size_t(m_count));
    for (const quint32 key : m_slots)
        if (key != kEmpty) keys.push_back(key);
    m_slots.clear();
    ReserveLarge(m_slots, size_t(size));
    m_slots.assign(size_t(size), kEmpty);
    m_shift = shift;
    m_count = 0;
    for (const quint32 key : keys) addMobile(key);
}

void UsedNumbers::addMobile(quint32 key)
{
    if (2 * (m_count + 1) > qsizetype(m_slots.size())) grow(2 * qsizetype(m_slots.size()));
    const qsizetype mask = qsizetype(m_slots.size()) - 1;
    for (qsizetype i = slotOf(key, m_shift);; i = (i + 1) & mask) {
        quint32 &at = m_slots[size_t(i)];
        if (at == key) return;
        if (at == kEmpty) {
            at = key;
            ++m_count;
            return;
        }
    }
}

UsedNumbers::Key UsedNumbers::keyOf(QStringView number)
{
    // A normalised number is ten ASCII digits: its value identifies it.
    const char16_t *digit = number.utf16();
    Q_ASSERT(std::all_of(digit, digit + number.size(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
    quint64 value = 0;
    if (number.size() == 10 && digit[0] == u'5') {
        // 5 and nine digits, the usual number: the nine are its key.
        for (int i = 1; i < 10; ++i) value = value * 10 + quint64(digit[i] - u'0');
        return Key{value, true};
    }
    for (qsizetype i = 0; i < number.size(); ++i) value = value * 10 + quint64(digit[i] - u'0');
    if (value >= kMobileFirst && value < kMobileEnd && number.size() == 10) return Key{value - kMobileFirst, true};
    return Key{value, false};
}

void UsedNumbers::add(Key key)
{
    if (key.mobile)
        addMobile(quint32(key.value));
    else
        m_others.insert(key.value);
}

RecordSet MakeOverLimitList(const RecordSet &recipients)
{
    RecordSet list;
    for (const RecordField &f : recipients.fields()) list.appendField(f.name, f.type, f.size);
    return list;
}

void DetachOverLimitList(const RecordSet &recipients) { gOverLimitRecipients.ownTextsOf(recipients); }

namespace {
// Appends the recipient rows `sourceRows` to the over-limit list and returns how many went in.
// They go in one piece; should that fail, row by row, and a row that fails is left out.
int AppendOverLimitRows(RecordSet &overLimit, const RecordSet &recipients, const std::vector<int> &sourceRows)
{
    try {
        return overLimit.appendRowsOf(recipients, sourceRows);
    } catch (const std::exception &) {}
    int added = 0;
    for (const int r : sourceRows) {
        try {
            added += overLimit.appendRowsOf(recipients, {r});
        } catch (const std::exception &) {}
    }
    return added;
}
} // namespace

RecipientMergeResult RunRecipientMerge(const RecordSet &recipients, const MergeText &text, RecordSet &overLimit,
                                       const RecipientMergeHooks &hooks)
{
    RecipientMergeResult result;
    // The rows over the limit are noted as the loop meets them and copied into `overLimit`
    // when the run ends, however it ends: column by column that is several times quicker than
    // a row at a time, and the list comes out the same.
    std::vector<int> overLimitRows;
    const auto end = [&](MergeEnd how) {
        result.end = how;
        result.overLimit = AppendOverLimitRows(overLimit, recipients, overLimitRows);
        return result;
    };
    // Until the first row has yielded, a failure ends the run; afterwards it skips its step.
    bool ignoreErrors = false;
    const bool withDuplicateTest = bool(hooks.duplicateTest);
    UsedNumbers used;
    if (withDuplicateTest) used.reserve(recipients.rowCount());

    int prefixColumn = -1;
    int subscriberColumn = -1;
    int row = 0;
    try {
        overLimit = MakeOverLimitList(recipients);
        prefixColumn = recipients.fieldIndex(QStringLiteral("CepTelBKod"));
        subscriberColumn = recipients.fieldIndex(QStringLiteral("CepTel"));
    } catch (const std::exception &e) {
        result.end = MergeEnd::Failed;
        result.error = QString::fromStdString(e.what());
        return result;
    }

    // The number and the merged text of every row are written into the same buffers (the send
    // list copies them).
    char16_t digits[10];
    QString otherNumber; // a number that came the long way
    char16_t merged[kMergeTextLimit];
    QStringView number;
    const bool prefetching = withDuplicateTest && used.isLarge() && prefixColumn >= 0 && subscriberColumn >= 0;
    for (; row < recipients.rowCount(); ++row) {
        if (gCancelRequested) return end(MergeEnd::Cancelled);
        if (prefetching && row + 1 < recipients.rowCount())
            prefetchNumber(used, recipients, recipients.sourceRow(row + 1), prefixColumn, subscriberColumn);
        qsizetype mergedLength = 0;
        bool usable = false;
        bool duplicateTestOn = false;
        UsedNumbers::Key key;
        const int sourceRow = recipients.sourceRow(row);
        try {
            if (prefixColumn < 0 || subscriberColumn < 0)
                throw OrvekError(QStringLiteral("Alan bulunamadı: %1")
                                     .arg(prefixColumn < 0 ? QStringLiteral("CepTelBKod") : QStringLiteral("CepTel")));
            number = rowNumber(recipients, sourceRow, prefixColumn, subscriberColumn, digits, otherNumber);
            usable = !number.isEmpty();
            if (usable && withDuplicateTest) {
                duplicateTestOn = hooks.duplicateTest();
                if (duplicateTestOn) {
                    key = UsedNumbers::keyOf(number);
                    if (used.contains(key)) usable = false;
                }
            }
            // The text was read once for all rows, so the merge cannot fail here; a dropped
            // row needs none, a row over the limit only its length.
            if (usable) mergedLength = text.applyWithin(recipients, sourceRow, kMergeTextLimit, merged);
        } catch (const std::exception &e) {
            if (!ignoreErrors) {
                result.error = QString::fromStdString(e.what());
                return end(MergeEnd::Failed);
            }
            usable = false;
        }

        if (usable) {
            ignoreErrors = true;
            if (hooks.yield && hooks.yield()) return end(MergeEnd::Stopped);
            if (mergedLength > kMergeTextLimit) {
                overLimitRows.push_back(sourceRow);
            } else {
                ++result.taken;
                try {
                    if (hooks.take) hooks.take(number, QStringView(merged, mergedLength), result.taken);
                } catch (const std::exception &) {}
                if (duplicateTestOn) used.add(key);
            }
        }
        ++gProgressDone;
    }
    return end(MergeEnd::Finished);
}
