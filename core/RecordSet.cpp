/*
 * Stores the rows of a RecordSet column by column and serves them to RecordRow, to filters and to
 * a Qt table model. Columns of QString, QDate and double keep a one-byte tag per cell beside a
 * packed array of text references, Julian days or numbers; any other type, or a value of a
 * different type put into such a column, makes the column generic, a plain QVariant vector. A
 * native column whose cells all carry one tag keeps only that tag and a count until a differing
 * cell spreads it out. Texts live either in large character blocks, written once text after text,
 * or as shared QStrings in m_held. m_order, once used, maps source rows to storage rows after
 * inserts, and m_visible lists the source rows that pass the filter; both are kept in step as rows
 * come and go.
 */
#include "core/RecordSet.h"

#include "core/LargeStorage.h"
#include "core/OrvekError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {
// Text blocks grow from small (small sets stay small) to this many characters (8 MiB).
constexpr qsizetype kFirstBlock = 512;
// Blocks double from kFirstBlock: 512, 1024, 2048 and so on characters, up to 4194304 characters.
constexpr qsizetype kLargestBlock = qsizetype(1) << 22;
} // namespace

// ---- RecordRow ------------------------------------------------------------------------------

RecordRow::RecordRow(const RecordRow &other) : m_values(other.toVector()) {}

// The copy holds its own values even when other is a view into a set, so later changes to that set
// do not reach it.
RecordRow &RecordRow::operator=(const RecordRow &other)
{
    if (this != &other) {
        QVector<QVariant> values = other.toVector();
        m_values = std::move(values);
        // An assigned row is never a view, whatever it was before.
        m_set = nullptr;
        m_row = -1;
    }
    return *this;
}

// A view has as many cells as the set has fields; an owned row has as many as it holds.
qsizetype RecordRow::size() const { return m_set ? m_set->fieldCount() : m_values.size(); }

QVariant RecordRow::at(qsizetype i) const
{
    // A view reads through the set on each call, so it sees the set's current value.
    if (m_set) return m_set->sourceValue(m_row, int(i));
    return m_values.at(i);
}

QVariant RecordRow::value(qsizetype i, const QVariant &fallback) const
{
    // An index outside the row gives the fallback instead of failing.
    if (i < 0 || i >= size()) return fallback;
    return at(i);
}

QVector<QVariant> RecordRow::toVector() const
{
    if (!m_set) return m_values;
    QVector<QVariant> out;
    const int n = m_set->fieldCount();
    out.reserve(n);
    for (int c = 0; c < n; ++c) out.append(m_set->sourceValue(m_row, c));
    return out;
}

QVector<QVariant> &RecordRow::own()
{
    // A view turns into an owned copy before any write, so writes through operator[] or resize
    // never reach the set.
    if (m_set) {
        m_values = toVector();
        m_set = nullptr;
        m_row = -1;
    }
    return m_values;
}

QVariant &RecordRow::operator[](qsizetype i) { return own()[i]; }

void RecordRow::resize(qsizetype n) { own().resize(n); }

bool operator==(const RecordRow &a, const RecordRow &b)
{
    // Rows are compared cell by cell through at(), so a view and an owned row with the same values
    // are equal.
    const qsizetype n = a.size();
    if (n != b.size()) return false;
    for (qsizetype i = 0; i < n; ++i)
        if (a.at(i) != b.at(i)) return false;
    return true;
}

// ---- RecordSet: columns -----------------------------------------------------------------------

RecordSet::Column RecordSet::makeColumn(QMetaType::Type type)
{
    // Only Generic is marked non-uniform here; the three native kinds keep the column's default
    // uniform state until spreadOut.
    Column c;
    c.type = type;
    switch (type) {
    case QMetaType::QString:
        c.kind = Kind::Text;
        break;
    case QMetaType::QDate:
        c.kind = Kind::Date;
        break;
    case QMetaType::Double:
        c.kind = Kind::Double;
        break;
    default:
        c.kind = Kind::Generic;
        c.uniform = false;
        break;
    }
    return c;
}

void RecordSet::spreadOut(Column &c)
{
    // Turns a uniform column into per-cell arrays: tags are filled with the shared tag for every
    // counted row, and the payload arrays get placeholder entries to match. For example, 1000
    // typed-null texts become 1000 tags and 1000 empty TextRefs before the next value is pushed.
    if (!c.uniform) return;
    const size_t n = c.uniformCount;
    // Room asked for by reserve() while the column was uniform is taken now, before the arrays are
    // filled.
    if (c.reserved > n) {
        ReserveLarge(c.tags, c.reserved);
        if (c.kind == Kind::Text) ReserveLarge(c.texts, c.reserved);
        if (c.kind == Kind::Date) ReserveLarge(c.days, c.reserved);
        if (c.kind == Kind::Double) ReserveLarge(c.numbers, c.reserved);
    }
    c.tags.assign(n, c.uniformTag);
    if (c.kind == Kind::Text) c.texts.resize(n);
    if (c.kind == Kind::Date) c.days.resize(n);
    if (c.kind == Kind::Double) c.numbers.resize(n);
    c.uniform = false;
    c.uniformCount = 0;
}

void RecordSet::pushTag(Column &c, Tag t)
{
    // While uniform, a cell whose tag matches the run (or the first cell) only raises the count;
    // any other tag spreads the column out.
    if (c.uniform) {
        if (c.uniformCount == 0) c.uniformTag = t;
        if (c.uniformTag == t) {
            ++c.uniformCount;
            return;
        }
        spreadOut(c);
    }
    c.tags.push_back(t);
    // Each payload array gets a placeholder so that it stays the same length as tags.
    switch (c.kind) {
    case Kind::Text:
        c.texts.push_back(TextRef{0, 0, 0});
        break;
    case Kind::Date:
        c.days.push_back(0);
        break;
    case Kind::Double:
        c.numbers.push_back(0);
        break;
    case Kind::Generic:
        break;
    }
}

RecordSet::RecordSet(QVector<RecordField> fields) : m_fields(std::move(fields))
{
    m_columns.reserve(size_t(m_fields.size()));
    for (const RecordField &f : m_fields) m_columns.push_back(makeColumn(f.type));
}

// The blocks are shared with other, so m_blockSealed makes the next storeText start a block of its
// own instead of writing into characters both sets hold; spare blocks are not copied.
RecordSet::RecordSet(const RecordSet &other)
    : m_fields(other.m_fields), m_columns(other.m_columns), m_blocks(other.m_blocks), m_held(other.m_held),
      m_blockUsed(other.m_blockUsed), m_blockSealed(true), m_rowCount(other.m_rowCount), m_order(other.m_order),
      m_visible(other.m_visible), m_predicate(other.m_predicate), m_filtered(other.m_filtered)
{}

RecordSet &RecordSet::operator=(const RecordSet &other)
{
    if (this != &other) {
        // Going through a full copy means a copy that throws leaves this set unchanged.
        RecordSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Swapping with the default members leaves other as a default-constructed set.
RecordSet::RecordSet(RecordSet &&other) noexcept { swap(other); }

RecordSet &RecordSet::operator=(RecordSet &&other) noexcept
{
    if (this != &other) {
        // other is emptied into taken, and this set's old contents leave with taken when it goes.
        RecordSet taken;
        taken.swap(other);
        swap(taken);
    }
    return *this;
}

void RecordSet::swap(RecordSet &other) noexcept
{
    std::swap(m_fields, other.m_fields);
    std::swap(m_columns, other.m_columns);
    std::swap(m_blocks, other.m_blocks);
    std::swap(m_held, other.m_held);
    std::swap(m_spareBlocks, other.m_spareBlocks);
    std::swap(m_blockUsed, other.m_blockUsed);
    std::swap(m_blockSealed, other.m_blockSealed);
    std::swap(m_rowCount, other.m_rowCount);
    std::swap(m_order, other.m_order);
    std::swap(m_visible, other.m_visible);
    std::swap(m_predicate, other.m_predicate);
    std::swap(m_filtered, other.m_filtered);
}

RecordSet::~RecordSet() = default;

void RecordSet::appendField(const QString &name, QMetaType::Type type, int size)
{
    m_fields.append(RecordField{name, type, size});
    Column c = makeColumn(type);
    // The rows already held have no value in it.
    if (c.kind == Kind::Generic)
        c.values.resize(size_t(m_rowCount));
    else
        c.uniformCount = size_t(m_rowCount);
    m_columns.push_back(std::move(c));
}

RecordSet::TextRef RecordSet::storeText(QStringView text)
{
    const qsizetype need = text.size() + 1; // with the terminating zero QString expects
    qsizetype capacity = m_blocks.empty() ? 0 : m_blocks.back().size();
    // A new block is needed when there is none, the last one is sealed, or the text and its zero
    // do not fit. With 500 of 512 characters used, a text of 20 needs 21, so the next block has
    // 1024 characters.
    if (m_blocks.empty() || m_blockSealed || m_blockUsed + need > capacity) {
        qsizetype next = m_blocks.empty() ? kFirstBlock : qMin(capacity * 2, kLargestBlock);
        if (next < need) next = need;
        // The smallest spare block of at least that size, else a new one.
        const auto spare = std::lower_bound(m_spareBlocks.begin(), m_spareBlocks.end(), next,
                                            [](const QString &block, qsizetype size) { return block.size() < size; });
        if (spare != m_spareBlocks.end()) {
            // A spare block may be larger than asked for; its full size becomes the capacity.
            next = spare->size();
            m_blocks.push_back(std::move(*spare));
            m_spareBlocks.erase(spare);
        } else {
            m_blocks.emplace_back(next, Qt::Uninitialized);
            // A large block is written once, text after text.
            AdviseHugePages(m_blocks.back().constData(), size_t(next) * sizeof(char16_t));
        }
        m_blockUsed = 0;
        m_blockSealed = false;
        capacity = next;
    }
    // The block's characters past m_blockUsed belong to no text yet, so writing them does not
    // change a text that shares the block.
    auto *base = const_cast<char16_t *>(reinterpret_cast<const char16_t *>(m_blocks.back().constData()));
    char16_t *at = base + m_blockUsed;
    if (!text.isEmpty()) memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    at[text.size()] = u'\0';
    // A TextRef gives the block index, the offset inside it and the length; each text takes length
    // + 1 characters of the block.
    const TextRef r{quint32(m_blocks.size() - 1), quint32(m_blockUsed), quint32(text.size())};
    m_blockUsed += need;
    return r;
}

RecordSet::TextRef RecordSet::holdText(const QString &text, const TextRef *previous)
{
    // A text that comes as a QString is kept as it is (shared, not copied); a cell that held
    // one reuses its place.
    if (previous && previous->block == kHeld) {
        m_held[previous->offset] = text;
        return *previous;
    }
    m_held.push_back(text);
    return TextRef{kHeld, quint32(m_held.size() - 1), quint32(text.size())};
}

QString RecordSet::textOf(const TextRef &r) const
{
    // Held texts are returned as the shared QString itself.
    if (r.block == kHeld) return m_held[r.offset];
    // A QString over the block's characters, sharing (and keeping) the block; changing it
    // makes it copy them first, as with any shared QString.
    QString::DataPointer d = m_blocks[r.block].data_ptr();
    // The QString shares the block's data with its start moved to the text's offset and its size
    // set to the length; no characters are copied.
    d.setBegin(d.data() + r.offset);
    d.size = qsizetype(r.length);
    return QString(std::move(d));
}

QVariant RecordSet::cell(const Column &c, size_t row) const
{
    if (c.kind == Kind::Generic) return c.values[row];
    // A uniform column has no per-cell tags, so its one shared tag stands for every row.
    switch (c.uniform ? c.uniformTag : Tag(c.tags[row])) {
    case TagInvalid:
        return QVariant();
    case TagTypedNull:
        return QVariant(QMetaType(c.type));
    // TagNullText gives a null QString, kept apart from an empty one.
    case TagNullText:
        return QVariant(QString());
    default:
        break;
    }
    switch (c.kind) {
    case Kind::Text:
        return QVariant(textOf(c.texts[row]));
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(c.days[row]));
    case Kind::Double:
        return QVariant(c.numbers[row]);
    case Kind::Generic:
        break;
    }
    return QVariant();
}

bool RecordSet::fitsNatively(const Column &c, const QVariant &v) const
{
    if (c.kind == Kind::Generic) return false;
    // An invalid QVariant fits any native column (it is stored as TagInvalid); otherwise the type
    // must match exactly, so an int put into a Double column makes the column generic.
    return !v.isValid() || v.typeId() == int(c.type);
}

void RecordSet::makeGeneric(Column &c)
{
    // The change is one-way: nothing turns a generic column back into a native one.
    if (c.kind == Kind::Generic) return;
    std::vector<QVariant> values;
    const size_t n = c.size();
    values.reserve(std::max({c.tags.capacity(), c.reserved, n}));
    // Every cell is read back through cell(), so tags become the matching invalid, typed-null or
    // null-text QVariants.
    for (size_t i = 0; i < n; ++i) values.push_back(cell(c, i));
    c.values = std::move(values);
    c.kind = Kind::Generic;
    c.uniform = false;
    c.uniformCount = 0;
    c.tags = {};
    c.texts = {};
    c.days = {};
    c.numbers = {};
}

void RecordSet::pushCell(int column, const QVariant &v)
{
    Column &c = m_columns[size_t(column)];
    // The generic change is decided first, so the value is stored in whatever form the column has
    // after it.
    if (!fitsNatively(c, v)) makeGeneric(c);
    if (c.kind == Kind::Generic) {
        c.values.push_back(v);
        return;
    }
    // Invalid and null cells go through pushTag and can extend a uniform run; a real value always
    // spreads the column out, because it needs a payload entry.
    if (!v.isValid()) return pushTag(c, TagInvalid);
    if (v.isNull()) return pushTag(c, TagTypedNull);
    spreadOut(c);
    switch (c.kind) {
    case Kind::Text: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull()) return pushTag(c, TagNullText);
        // A text put in as a QVariant is held as a shared QString, not copied into a block.
        const TextRef r = holdText(s);
        c.texts.push_back(r);
        c.tags.push_back(TagValue);
        return;
    }
    case Kind::Date:
        c.days.push_back(static_cast<const QDate *>(v.constData())->toJulianDay());
        c.tags.push_back(TagValue);
        return;
    case Kind::Double:
        c.numbers.push_back(*static_cast<const double *>(v.constData()));
        c.tags.push_back(TagValue);
        return;
    case Kind::Generic:
        break;
    }
}

void RecordSet::putCell(int column, size_t row, const QVariant &v)
{
    Column &c = m_columns[size_t(column)];
    if (!fitsNatively(c, v)) makeGeneric(c);
    if (c.kind == Kind::Generic) {
        c.values[row] = v;
        return;
    }
    spreadOut(c);
    if (!v.isValid()) {
        c.tags[row] = TagInvalid;
        return;
    }
    if (v.isNull()) {
        c.tags[row] = TagTypedNull;
        return;
    }
    switch (c.kind) {
    case Kind::Text: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull()) {
            c.tags[row] = TagNullText;
            return;
        }
        // A held slot is reused only when the old cell held a value there; a text that was in a
        // block stays in the block unused.
        c.texts[row] = holdText(s, c.tags[row] == TagValue ? &c.texts[row] : nullptr);
        break;
    }
    case Kind::Date:
        c.days[row] = static_cast<const QDate *>(v.constData())->toJulianDay();
        break;
    case Kind::Double:
        c.numbers[row] = *static_cast<const double *>(v.constData());
        break;
    case Kind::Generic:
        break;
    }
    // The tag is set last, after the old tag has told holdText whether the row's slot can be
    // reused.
    c.tags[row] = TagValue;
}

void RecordSet::popCells(int fromRow)
{
    // Cuts every column back to fromRow cells; this drops a row that is only partly appended, or
    // rows whose appending failed.
    for (Column &c : m_columns) {
        const size_t n = size_t(fromRow);
        if (c.kind == Kind::Generic) {
            if (c.values.size() > n) c.values.resize(n);
            continue;
        }
        if (c.uniform) c.uniformCount = std::min(c.uniformCount, n);
        if (c.tags.size() > n) c.tags.resize(n);
        if (c.texts.size() > n) c.texts.resize(n);
        if (c.days.size() > n) c.days.resize(n);
        if (c.numbers.size() > n) c.numbers.resize(n);
    }
}

QVariant RecordSet::sourceValue(int sourceRow, int column) const
{
    if (column < 0 || column >= int(m_columns.size())) return QVariant();
    // A column outside the set reads as an invalid QVariant.
    return cell(m_columns[size_t(column)], storageRow(sourceRow));
}

// ---- RecordSet: rows ------------------------------------------------------------------------

int RecordSet::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList RecordSet::fieldNames() const
{
    QStringList names;
    for (const RecordField &f : m_fields) names << f.name;
    return names;
}

void RecordSet::checkSize(int column, const QVariant &v) const
{
    const RecordField &f = m_fields.at(column);
    // The check counts the characters of the value's text form: with size 5, "123456" throws; null
    // values and fields of size 0 are not checked.
    if (f.size > 0 && !v.isNull() && v.toString().size() > f.size)
        throw OrvekError(QStringLiteral("%1 alanına en çok %2 karakter yazılabilir.").arg(f.name).arg(f.size));
}

void RecordSet::checkRow(const RecordRow &values) const
{
    // More values than fields is an error; fewer are allowed, and the rest become invalid cells in
    // appendRowValues.
    if (values.size() > m_fields.size()) throw OrvekError(QStringLiteral("Satırda alan sayısından fazla değer var."));
    for (int i = 0; i < values.size(); ++i)
        if (m_fields.at(i).size > 0) checkSize(i, values.at(i));
}

void RecordSet::appendRowValues(const RecordRow &values)
{
    const int n = int(values.size());
    for (int c = 0; c < int(m_columns.size()); ++c) pushCell(c, c < n ? values.at(c) : QVariant());
    rowsStored(1);
}

void RecordSet::rowsStored(int n)
{
    // Once m_order is in use, each new storage row is also placed at the end of the source order;
    // this must follow the pushing of the cells.
    if (!m_order.empty())
        for (int i = 0; i < n; ++i) m_order.push_back(m_rowCount + i);
    m_rowCount += n;
}

void RecordSet::addRow(RecordRow values)
{
    // A view into another set with the same types and sizes is copied in its stored form, skipping
    // both checks and QVariants.
    if (values.m_set && values.m_set != this && sameCells(*values.m_set)) {
        copyRowOf(*values.m_set, values.m_set->storageRow(values.m_row));
    } else {
        // A row of this very set is read before the set grows.
        if (values.m_set == this) values.own();
        checkRow(values);
        appendRowValues(values);
    }
    // The new row is the last source row; it joins the visible list only if the filter passes it.
    if (m_filtered && m_predicate(RecordRow(this, m_rowCount - 1))) m_visible.push_back(m_rowCount - 1);
}

bool RecordSet::sameCells(const RecordSet &other) const
{
    // Only types and sizes must agree; field names are not compared.
    if (other.m_fields.size() != m_fields.size()) return false;
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (other.m_fields[i].type != m_fields[i].type || other.m_fields[i].size != m_fields[i].size) return false;
    return true;
}

void RecordSet::copyRowOf(const RecordSet &source, size_t row)
{
    for (size_t i = 0; i < m_columns.size(); ++i) copyCellOf(source, i, row);
    rowsStored(1);
}

void RecordSet::copyCellOf(const RecordSet &source, size_t column, size_t row)
{
    // The source's cells met these very limits when they went in, so they are not checked
    // again; each is copied as it is held, without a QVariant. A text from a block is copied
    // into this set's blocks (sharing the block would keep all of it alive with this row).
    const Column &from = source.m_columns[column];
    Column &to = m_columns[column];
    // A generic source column, or one whose kind differs from this set's (one side went generic),
    // is copied through a QVariant.
    if (from.kind == Kind::Generic || to.kind != from.kind) {
        pushCell(int(column), source.cell(from, row));
        return;
    }
    const Tag tag = from.uniform ? from.uniformTag : Tag(from.tags[row]);
    if (tag != TagValue) {
        pushTag(to, tag);
        return;
    }
    spreadOut(to);
    switch (to.kind) {
    case Kind::Text: {
        const TextRef &r = from.texts[row];
        to.texts.push_back(r.block == kHeld ? holdText(source.m_held[r.offset]) : storeText(source.blockText(r)));
        break;
    }
    case Kind::Date:
        to.days.push_back(from.days[row]);
        break;
    case Kind::Double:
        to.numbers.push_back(from.numbers[row]);
        break;
    case Kind::Generic:
        break;
    }
    to.tags.push_back(TagValue);
}

int RecordSet::appendRowsOf(const RecordSet &source, const std::vector<int> &sourceRows)
{
    // From this set itself or from a set with other cells, rows are added one by one; a row that
    // throws is skipped, and the count of rows added is returned.
    if (&source == this || !sameCells(source)) {
        int added = 0;
        for (const int r : sourceRows) {
            try {
                addRow(RecordRow(&source, r));
                ++added;
            } catch (const std::exception &) {}
        }
        return added;
    }
    if (sourceRows.empty()) return 0;
    const int first = m_rowCount;
    const size_t blocksBefore = m_blocks.size();
    const bool sealedBefore = m_blockSealed;
    // Where each block of the source that this set has taken on stands in m_blocks.
    std::vector<quint32> sharedAt(source.m_blocks.size(), kHeld);
    std::vector<size_t> stored;
    stored.reserve(sourceRows.size());
    // Visible source rows are turned into storage rows once, not once per column.
    for (const int r : sourceRows) stored.push_back(source.storageRow(r));
    try {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const Column &from = source.m_columns[i];
            Column &to = m_columns[i];
            if (from.kind != Kind::Text || to.kind != Kind::Text) {
                for (const size_t r : stored) copyCellOf(source, i, r);
                continue;
            }
            for (const size_t r : stored) {
                const Tag tag = from.uniform ? from.uniformTag : Tag(from.tags[r]);
                if (tag != TagValue) {
                    pushTag(to, tag);
                    continue;
                }
                spreadOut(to);
                const TextRef &t = from.texts[r];
                if (t.block == kHeld) {
                    to.texts.push_back(holdText(source.m_held[t.offset]));
                } else {
                    quint32 &at = sharedAt[t.block];
                    if (at == kHeld) {
                        at = quint32(m_blocks.size());
                        m_blocks.push_back(source.m_blocks[t.block]);
                        // New texts of this set go to blocks of its own.
                        m_blockSealed = true;
                    }
                    to.texts.push_back(TextRef{at, t.offset, t.length});
                }
                to.tags.push_back(TagValue);
            }
        }
    } catch (...) {
        // The cells already pushed, the blocks taken on and the sealed state are undone, so the
        // set keeps only whole rows.
        popCells(first);
        m_blocks.resize(blocksBefore);
        m_blockSealed = sealedBefore;
        throw;
    }
    rowsStored(int(sourceRows.size()));
    if (m_filtered)
        for (int r = first; r < m_rowCount; ++r)
            if (m_predicate(RecordRow(this, r))) m_visible.push_back(r);
    return int(sourceRows.size());
}

void RecordSet::ownTextsOf(const RecordSet &other)
{
    // Rewrites every text that lies in a block this set shares with other, so the two sets no
    // longer hold common blocks. Blocks are matched by the address of their characters.
    if (&other == this || m_blocks.empty() || other.m_blocks.empty()) return;
    std::vector<const QChar *> theirs;
    theirs.reserve(other.m_blocks.size());
    for (const QString &b : other.m_blocks) theirs.push_back(b.constData());
    std::sort(theirs.begin(), theirs.end());
    std::vector<bool> shared(m_blocks.size());
    bool any = false;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        shared[b] = std::binary_search(theirs.begin(), theirs.end(), m_blocks[b].constData());
        any = any || shared[b];
    }
    if (!any) return;

    // The blocks of this set's own keep their characters and move up; the texts in the shared
    // ones are written anew after them. The columns are rewritten aside and put in place at
    // the end, so a failure leaves the set as it was.
    std::vector<QString> blocks;
    std::vector<quint32> movedTo(m_blocks.size(), kHeld);
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        if (shared[b]) continue;
        movedTo[b] = quint32(blocks.size());
        blocks.push_back(m_blocks[b]);
    }
    // A scratch set used only for storeText; its blocks are moved in after this set's own blocks.
    RecordSet written; // the texts written anew, in its blocks
    std::vector<std::vector<TextRef>> texts(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns[i];
        // A uniform column holds no values, and so no TextRefs to move.
        if (c.kind != Kind::Text || c.uniform) continue;
        texts[i] = c.texts;
        for (size_t row = 0; row < c.texts.size(); ++row) {
            TextRef &r = texts[i][row];
            if (c.tags[row] != TagValue || r.block == kHeld) continue;
            if (!shared[r.block]) {
                r.block = movedTo[r.block];
                continue;
            }
            r = written.storeText(blockText(r));
            // The scratch set's block k becomes index blocks.size() + k. With blocks 0 and 2 of
            // three kept (now 0 and 1), texts from shared block 1 land in scratch block 0, which
            // becomes index 2.
            r.block += quint32(blocks.size());
        }
    }
    for (QString &b : written.m_blocks) blocks.push_back(std::move(b));
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].kind == Kind::Text && !m_columns[i].uniform) m_columns[i].texts.swap(texts[i]);
    m_blocks.swap(blocks);
    // The last block is no longer the one m_blockUsed tells of.
    m_blockSealed = true;
}

void RecordSet::insertRows(int sourcePos, QVector<RecordRow> rows)
{
    // Every row is checked before any is appended, so a bad row leaves the set unchanged.
    if (sourcePos < 0 || sourcePos > m_rowCount) throw OrvekError(QStringLiteral("Geçersiz satır konumu."));
    for (RecordRow &values : rows) {
        if (values.m_set == this) values.own();
        checkRow(values);
    }
    const int n = int(rows.size());
    const int oldCount = m_rowCount;
    for (const RecordRow &values : rows) appendRowValues(values);
    if (n > 0 && sourcePos < oldCount) {
        // The new rows stay stored at the end; the row order puts them in their place.
        if (m_order.empty()) {
            m_order.resize(size_t(m_rowCount));
            for (int i = 0; i < m_rowCount; ++i) m_order[size_t(i)] = i;
        }
        // With order [0,1,2] and two rows inserted at 1, the rows are stored as 3 and 4, the order
        // grows to [0,1,2,3,4], and moving the tail gives [0,3,4,1,2].
        const std::vector<int> added(m_order.end() - n, m_order.end());
        m_order.resize(size_t(oldCount));
        m_order.insert(m_order.begin() + sourcePos, added.begin(), added.end());
    }
    if (!m_filtered) return;
    // Visible entries before the insert point stay, the new rows are tested, and later entries
    // move up by n.
    std::vector<int> visible;
    visible.reserve(m_visible.size() + size_t(n));
    size_t k = 0;
    for (; k < m_visible.size() && m_visible[k] < sourcePos; ++k) visible.push_back(m_visible[k]);
    for (int i = sourcePos; i < sourcePos + n; ++i)
        if (m_predicate(RecordRow(this, i))) visible.push_back(i);
    for (; k < m_visible.size(); ++k) visible.push_back(m_visible[k] + n);
    m_visible = std::move(visible);
}

void RecordSet::reserve(int rows)
{
    for (Column &c : m_columns) {
        const size_t n = size_t(rows);
        if (c.kind == Kind::Generic) {
            c.values.reserve(n);
            continue;
        }
        if (c.uniform) {
            // A uniform column has no arrays yet; the room is remembered for spreadOut.
            c.reserved = n; // the room is taken when a cell spreads the column out
            continue;
        }
        ReserveLarge(c.tags, n);
        if (c.kind == Kind::Text) ReserveLarge(c.texts, n);
        if (c.kind == Kind::Date) ReserveLarge(c.days, n);
        if (c.kind == Kind::Double) ReserveLarge(c.numbers, n);
    }
}

QVariant RecordSet::value(int visibleRow, int column) const
{
    if (column < 0 || column >= int(m_columns.size())) return QVariant();
    // A visible row is turned into a source row and then into a storage row.
    return cell(m_columns[size_t(column)], storageRow(sourceRow(visibleRow)));
}

QString RecordSet::text(int visibleRow, int column) const
{
    if (column >= 0 && column < int(m_columns.size())) {
        const Column &c = m_columns[size_t(column)];
        if (c.kind == Kind::Text) {
            // Text columns are read without building a QVariant.
            const size_t row = storageRow(sourceRow(visibleRow));
            // Every other tag of a text column reads as a null text.
            return (c.uniform ? c.uniformTag : Tag(c.tags[row])) == TagValue ? textOf(c.texts[row]) : QString();
        }
    }
    return value(visibleRow, column).toString();
}

QVariant RecordSet::value(int visibleRow, const QString &fieldName) const
{
    const int c = fieldIndex(fieldName);
    if (c < 0) throw OrvekError(QStringLiteral("Alan bulunamadı: %1").arg(fieldName));
    return value(visibleRow, c);
}

void RecordSet::setValue(int visibleRow, int column, const QVariant &v)
{
    // The size is checked before the column index, so an invalid column fails in m_fields.at().
    checkSize(column, v);
    if (column < 0 || column >= int(m_columns.size()))
        throw OrvekError(QStringLiteral("Geçersiz alan: %1").arg(column));
    putCell(column, storageRow(sourceRow(visibleRow)), v);
}

void RecordSet::removeRow(int visibleRow)
{
    const int src = sourceRow(visibleRow);
    const size_t stored = storageRow(src);
    for (Column &c : m_columns) {
        // The held string is released, but its slot in m_held is not reused.
        if (c.kind == Kind::Text && !c.uniform && c.tags[stored] == TagValue && c.texts[stored].block == kHeld)
            m_held[c.texts[stored].offset] = QString();
        if (c.uniform) --c.uniformCount;
        const auto drop = [stored](auto &v) {
            // Only arrays that hold this row lose an element; the empty arrays of other kinds and
            // of uniform columns are left alone.
            if (stored < v.size()) v.erase(v.begin() + qsizetype(stored));
        };
        drop(c.tags);
        drop(c.texts);
        drop(c.days);
        drop(c.numbers);
        drop(c.values);
    }
    --m_rowCount;
    if (!m_order.empty()) {
        m_order.erase(m_order.begin() + src);
        // Storage rows above the one removed move down by one.
        for (int &i : m_order)
            if (i > int(stored)) --i;
    }
    if (m_filtered) {
        // visibleRow indexes m_visible here, and source rows above the removed one move down.
        m_visible.erase(m_visible.begin() + visibleRow);
        for (int &i : m_visible)
            if (i > src) --i;
    }
}

void RecordSet::clear()
{
    // Blocks and spares are all dropped, unlike clearKeepingStorage.
    for (Column &c : m_columns) c = makeColumn(c.type);
    m_blocks.clear();
    m_spareBlocks.clear();
    forgetRows();
}

void RecordSet::forgetRows()
{
    // The predicate and m_filtered are kept, so the empty visible list matches the zero rows and a
    // later fill is filtered again.
    m_held.clear();
    m_blockUsed = 0;
    m_blockSealed = false;
    m_rowCount = 0;
    m_order.clear();
    m_visible.clear();
}

void RecordSet::clearKeepingStorage()
{
    for (Column &c : m_columns) {
        const Column fresh = makeColumn(c.type);
        c.kind = fresh.kind;
        c.uniform = fresh.uniform;
        c.uniformTag = fresh.uniformTag;
        c.uniformCount = 0;
        // Arrays are cleared without shrinking, and reserved remembers their room for the next
        // spreadOut.
        c.reserved = std::max(c.tags.capacity(), c.values.capacity());
        c.tags.clear();
        c.texts.clear();
        c.days.clear();
        c.numbers.clear();
        c.values.clear();
    }
    // A block a text handed out still shares keeps that text's characters: it goes with it.
    for (QString &block : m_blocks)
        if (block.isDetached()) m_spareBlocks.push_back(std::move(block));
    // Sorted so that storeText can find the smallest spare block that fits with lower_bound.
    std::stable_sort(m_spareBlocks.begin(), m_spareBlocks.end(),
                     [](const QString &a, const QString &b) { return a.size() < b.size(); });
    m_blocks.clear();
    forgetRows();
}

size_t RecordSet::rowCapacity() const
{
    size_t rows = 0;
    // The largest room of any column: kept arrays or room reserved for uniform columns.
    for (const Column &c : m_columns) rows = std::max({rows, c.reserved, c.tags.capacity(), c.values.capacity()});
    return rows;
}

size_t RecordSet::storageBytes() const
{
    // Counts the capacity of the column arrays, blocks and row lists; held strings and QVariant
    // contents are not counted.
    size_t bytes = m_columns.capacity() * sizeof(Column);
    for (const Column &c : m_columns) {
        bytes += c.tags.capacity() * sizeof(quint8) + c.texts.capacity() * sizeof(TextRef) +
                 c.days.capacity() * sizeof(qint64) + c.numbers.capacity() * sizeof(double) +
                 c.values.capacity() * sizeof(QVariant);
    }
    const auto blockBytes = [](const std::vector<QString> &blocks) {
        size_t n = blocks.capacity() * sizeof(QString);
        for (const QString &block : blocks) n += size_t(block.capacity()) * sizeof(char16_t);
        return n;
    };
    bytes += blockBytes(m_blocks) + blockBytes(m_spareBlocks);
    bytes += (m_order.capacity() + m_visible.capacity()) * sizeof(int);
    return bytes;
}

// ---- RecordSet: loading cell by cell --------------------------------------------------------

void RecordSet::checkTextSize(int column, qsizetype length)
{
    const RecordField &f = m_fields.at(column);
    // A failing check drops the cells already appended for the unfinished row before throwing, so
    // the set stays at whole rows.
    if (f.size > 0 && length > f.size) {
        abandonRow();
        throw OrvekError(QStringLiteral("%1 alanına en çok %2 karakter yazılabilir.").arg(f.name).arg(f.size));
    }
}

void RecordSet::appendText(int column, QStringView text)
{
    checkTextSize(column, text.size());
    Column &c = m_columns[size_t(column)];
    // A non-text column or a null text goes the QVariant way; a text for a text column is copied
    // into a block.
    if (c.kind != Kind::Text || text.isNull()) {
        pushCell(column, QVariant(text.toString()));
        return;
    }
    spreadOut(c);
    c.texts.push_back(storeText(text));
    c.tags.push_back(TagValue);
}

void RecordSet::appendHeldText(int column, const QString &text)
{
    checkTextSize(column, text.size());
    Column &c = m_columns[size_t(column)];
    // Like appendText, except that a text for a text column is held as a shared QString instead of
    // copied.
    if (c.kind != Kind::Text || text.isNull()) {
        pushCell(column, QVariant(text));
        return;
    }
    spreadOut(c);
    c.texts.push_back(holdText(text));
    c.tags.push_back(TagValue);
}

void RecordSet::appendNull(int column)
{
    Column &c = m_columns[size_t(column)];
    // A typed null has no size to check.
    if (c.kind == Kind::Generic)
        c.values.push_back(QVariant(QMetaType(c.type)));
    else
        pushTag(c, TagTypedNull);
}

void RecordSet::appendValue(int column, const QVariant &v)
{
    // A failing size check drops the row's earlier cells before it rethrows.
    try {
        checkSize(column, v);
    } catch (...) {
        abandonRow();
        throw;
    }
    pushCell(column, v);
}

void RecordSet::endRow()
{
    // Closes a row built cell by cell; every column must have had one cell appended since the last
    // endRow.
    rowsStored(1);
    if (m_filtered && m_predicate(RecordRow(this, m_rowCount - 1))) m_visible.push_back(m_rowCount - 1);
}

// Drops the cells past the last whole row.
void RecordSet::abandonRow() { popCells(m_rowCount); }

void RecordSet::setFilter(Predicate predicate)
{
    std::vector<int> visible;
    visible.reserve(size_t(m_rowCount));
    // The new visible list is built before anything is stored, so a predicate that throws leaves
    // the old filter in place.
    for (int i = 0; i < m_rowCount; ++i)
        if (predicate(RecordRow(this, i))) visible.push_back(i);
    m_predicate = std::move(predicate);
    m_visible = std::move(visible);
    m_filtered = true;
}

void RecordSet::clearFilter()
{
    m_predicate = nullptr;
    m_visible.clear();
    m_filtered = false;
}

RecordSetModel::RecordSetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordSetModel::setRecordSet(const RecordSet *set)
{
    beginResetModel();
    // The set is not owned; the model must be reset whenever the set changes.
    m_set = set;
    endResetModel();
}

void RecordSetModel::reset()
{
    beginResetModel();
    endResetModel();
}

void RecordSetModel::setColumnCaptions(const QStringList &captions)
{
    m_captions = captions;
    // Header views are told only when there is a column to refresh.
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int RecordSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_set ? 0 : m_set->rowCount();
}

int RecordSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_set ? 0 : m_set->fieldCount();
}

QVariant RecordSetModel::data(const QModelIndex &index, int role) const
{
    if (!m_set || !index.isValid() || role != Qt::DisplayRole) return {};
    const QVariant v = m_set->value(index.row(), index.column());
    // Only DisplayRole is served; a null cell shows as empty text, a date as dd.MM.yyyy, a
    // date-time with the time, and a double with two decimals in the Turkish locale.
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Double:
        return QLocale(QLocale::Turkish, QLocale::Turkey).toString(v.toDouble(), 'f', 2);
    default:
        return v;
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_set) return {};
    // A non-empty caption replaces the field name; rows are numbered from 1.
    if (orientation == Qt::Horizontal && section < m_set->fieldCount())
        return section < m_captions.size() && !m_captions[section].isEmpty() ? m_captions[section]
                                                                             : m_set->field(section).name;
    if (orientation == Qt::Vertical) return section + 1;
    return {};
}
