#include "core/OrvekError.h"
#include "core/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QtTest>

#include <optional>

namespace {
// A set of a text, a date, a number and a whole-number field.
RecordSet fourFields()
{
    return RecordSet({{"Metin", QMetaType::QString, 0},
                      {"Tarih", QMetaType::QDate, 0},
                      {"Tutar", QMetaType::Double, 0},
                      {"Adet", QMetaType::LongLong, 0}});
}

// Same type, same nullness, same value.
bool same(const QVariant &a, const QVariant &b)
{
    return a.typeId() == b.typeId() && a.isNull() == b.isNull() && a == b &&
           (a.typeId() != QMetaType::QString || a.toString().isNull() == b.toString().isNull());
}
} // namespace

class TestRecordSet : public QObject {
    Q_OBJECT
private slots:
    void valuesComeBackAsStored_data();
    void valuesComeBackAsStored();
    void textsOutliveTheirSet();
    void refillAfterClearKeepingStorage();
    void copiesDoNotShareNewTexts();
    void rowsAreViewsUntilCopiedOrChanged();
    void insertRemoveAndFilterKeepRowsInLine();
    void rowsInsertedBeforeOthersReadInTheirPlace();
    void loadingCellByCell();
    void rowsAppendedFromAnotherSet();
    void moveLeavesAnEmptySet();
};

void TestRecordSet::valuesComeBackAsStored_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    const QVariant none;
    QTest::newRow("text") << 0 << QVariant(QStringLiteral("Çağlar Gıda"));
    QTest::newRow("empty text") << 0 << QVariant(QStringLiteral(""));
    QTest::newRow("null QString") << 0 << QVariant(QString());
    QTest::newRow("typed null text") << 0 << QVariant(QMetaType(QMetaType::QString));
    QTest::newRow("no value in text") << 0 << none;
    QTest::newRow("number in text field") << 0 << QVariant(42);
    QTest::newRow("date") << 1 << QVariant(QDate(1980, 3, 15));
    QTest::newRow("invalid QDate") << 1 << QVariant(QDate());
    QTest::newRow("typed null date") << 1 << QVariant(QMetaType(QMetaType::QDate));
    QTest::newRow("date time in date field") << 1 << QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 5)));
    QTest::newRow("number") << 2 << QVariant(1250.75);
    QTest::newRow("typed null number") << 2 << QVariant(QMetaType(QMetaType::Double));
    QTest::newRow("text in number field") << 2 << QVariant(QStringLiteral("12,5"));
    QTest::newRow("whole number") << 3 << QVariant(qlonglong(1) << 40);
    QTest::newRow("no value in whole number") << 3 << none;
}

// Each value comes back with its type and nullness, also once a value of another type has
// turned its column into one of QVariants, and the other rows of that column stay as they were.
void TestRecordSet::valuesComeBackAsStored()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    RecordSet rs = fourFields();
    const RecordRow before{QStringLiteral("önce"), QDate(2000, 1, 1), 1.5, qlonglong(7)};
    rs.addRow(before);
    RecordRow row(4);
    row[column] = value;
    rs.addRow(row);
    rs.addRow(before);
    QVERIFY(same(rs.value(1, column), value));
    // A cell read in place gives the characters of the text stored; a text in a column of
    // texts can always be read so.
    QStringView view;
    const bool inPlace = rs.row(1).textView(column, view);
    if (inPlace) {
        QVERIFY(value.typeId() == QMetaType::QString);
        QCOMPARE(view.toString(), value.toString());
    }
    if (column == 0 && value.typeId() == QMetaType::QString && !value.toString().isNull()) QVERIFY(inPlace);
    for (int r : {0, 2})
        for (int c = 0; c < 4; ++c) QVERIFY(same(rs.value(r, c), before.at(c)));

    // Rows added to a set of the same fields keep every value, a column of QVariants too, and
    // stay as they were when the source changes.
    RecordSet copy = fourFields();
    for (int r = 0; r < 3; ++r) copy.addRow(rs.row(r));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) QVERIFY(same(copy.value(r, c), rs.value(r, c)));
    rs.setValue(1, column, before.at(column));
    QVERIFY(same(copy.value(1, column), value));

    rs.setValue(0, column, value);
    QVERIFY(same(rs.value(0, column), value));
    rs.setValue(0, column, before.at(column));
    QVERIFY(same(rs.value(0, column), before.at(column)));
    QVERIFY(same(rs.row(2).at(column), before.at(column)));
}

// A loaded text handed out shares the set's text block: it stays valid when the set grows and
// when it is gone, and changing one of two such texts leaves the other as it was.
void TestRecordSet::textsOutliveTheirSet()
{
    QString first, second;
    {
        RecordSet rs({{"Metin", QMetaType::QString, 0}});
        const auto load = [&rs](const QString &text) {
            rs.appendText(0, text);
            rs.endRow();
        };
        load(QStringLiteral("Ayşe"));
        load(QStringLiteral("Yılmaz"));
        first = rs.value(0, 0).toString();
        second = rs.value(1, 0).toString();
        for (int i = 0; i < 20000; ++i) load(QStringLiteral("satır %1").arg(i));
        QCOMPARE(rs.value(20001, 0).toString(), QStringLiteral("satır 19999"));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(first.utf16())),
                 QStringLiteral("Ayşe")); // terminated
    }
    first.append(QStringLiteral(" Kaya"));
    QCOMPARE(first, QStringLiteral("Ayşe Kaya"));
    QCOMPARE(second, QStringLiteral("Yılmaz"));
    second.append(QLatin1Char('!'));
    QCOMPARE(second, QStringLiteral("Yılmaz!"));
    QCOMPARE(first, QStringLiteral("Ayşe Kaya"));
}

// A set emptied with its storage kept and filled again: its new rows read back as written, and
// nothing handed out before (a text of a block, a copy of the set) changes when the kept
// blocks are written again.
void TestRecordSet::refillAfterClearKeepingStorage()
{
    RecordSet rs({{"No", QMetaType::QString, 10}, {"Metin", QMetaType::QString, 0}, {"Tarih", QMetaType::QDate, 0}});
    const auto fill = [&rs](const QString &prefix, int rows) {
        for (int i = 0; i < rows; ++i) {
            rs.appendText(0, QString::number(i));
            rs.appendText(1, prefix + QString::number(i));
            if (i % 3 == 0)
                rs.appendNull(2);
            else
                rs.appendValue(2, QDate(2024, 1, 1).addDays(i));
            rs.endRow();
        }
    };
    const auto check = [&rs](const QString &prefix, int rows) {
        QCOMPARE(rs.rowCount(), rows);
        for (int i = 0; i < rows; i += 997) {
            QCOMPARE(rs.text(i, 0), QString::number(i));
            QCOMPARE(rs.text(i, 1), prefix + QString::number(i));
            QCOMPARE(rs.value(i, 2),
                     i % 3 == 0 ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(QDate(2024, 1, 1).addDays(i)));
        }
        QCOMPARE(rs.text(rows - 1, 1), prefix + QString::number(rows - 1));
    };
    fill(QStringLiteral("ilk gönderim "), 30000);
    const QString heldFirst = rs.text(0, 1);    // shares the first block
    const QString heldLast = rs.text(29999, 1); // shares the last block
    rs.setFilter([](const RecordRow &r) { return r.at(0).toString().endsWith(QLatin1Char('7')); });
    rs.clearKeepingStorage();
    QCOMPARE(rs.rowCount(), 0);
    QCOMPARE(rs.totalRowCount(), 0);
    QVERIFY(rs.isFiltered()); // as after clear()
    rs.clearFilter();
    QCOMPARE(rs.fieldNames(), QStringList({"No", "Metin", "Tarih"}));
    QVERIFY(rs.rowCapacity() >= 30000);
    fill(QStringLiteral("ikinci "), 20000);
    check(QStringLiteral("ikinci "), 20000);
    QCOMPARE(heldFirst, QStringLiteral("ilk gönderim 0"));
    QCOMPARE(heldLast, QStringLiteral("ilk gönderim 29999"));

    // A copy shares every block: the refill writes none of them.
    rs.setFilter([](const RecordRow &r) { return r.at(0).toString().endsWith(QLatin1Char('7')); });
    std::optional<RecordSet> copy = rs;
    rs.clearKeepingStorage();
    rs.clearFilter();
    fill(QStringLiteral("üçüncü gönderim metni "), 40000);
    check(QStringLiteral("üçüncü gönderim metni "), 40000);
    QCOMPARE(copy->totalRowCount(), 20000);
    QCOMPARE(copy->rowCount(), 2000);
    QCOMPARE(copy->text(0, 1), QStringLiteral("ikinci 7"));
    QCOMPARE(copy->text(1999, 1), QStringLiteral("ikinci 19997"));
    copy.reset();
    // The limits still hold, and a refused row leaves nothing.
    QVERIFY_THROWS_EXCEPTION(OrvekError, rs.appendText(0, QStringLiteral("12345678901")));
    QCOMPARE(rs.totalRowCount(), 40000);
    rs.addRow({QStringLiteral("1"), QStringLiteral("son"), QDate(2025, 5, 5)});
    QCOMPARE(rs.text(40000, 1), QStringLiteral("son"));
    QCOMPARE(rs.text(39999, 1), QStringLiteral("üçüncü gönderim metni 39999"));
}

// A copy of a set shares its text blocks; texts added to either afterwards must not land on
// the other's.
void TestRecordSet::copiesDoNotShareNewTexts()
{
    const auto load = [](RecordSet &rs, const QString &text) {
        rs.appendText(0, text);
        rs.endRow();
    };
    RecordSet a({{"Metin", QMetaType::QString, 0}});
    load(a, QStringLiteral("ortak"));
    RecordSet b = a;
    load(a, QStringLiteral("yalnız a"));
    load(b, QStringLiteral("yalnız b"));
    b.setValue(0, 0, QStringLiteral("b değişti"));
    QCOMPARE(a.value(0, 0).toString(), QStringLiteral("ortak"));
    QCOMPARE(a.value(1, 0).toString(), QStringLiteral("yalnız a"));
    QCOMPARE(b.value(0, 0).toString(), QStringLiteral("b değişti"));
    QCOMPARE(b.value(1, 0).toString(), QStringLiteral("yalnız b"));
    RecordSet c;
    c = b;
    load(c, QStringLiteral("yalnız c"));
    load(b, QStringLiteral("b yine"));
    c.setValue(1, 0, QStringLiteral("c değişti"));
    QCOMPARE(b.value(1, 0).toString(), QStringLiteral("yalnız b"));
    QCOMPARE(c.value(2, 0).toString(), QStringLiteral("yalnız c"));
    QCOMPARE(b.value(2, 0).toString(), QStringLiteral("b yine"));
}

// row() reads the set; a copy of it, or one changed through it, holds its own values and the
// set does not change; adding a row of the set to itself adds the values it had.
void TestRecordSet::rowsAreViewsUntilCopiedOrChanged()
{
    RecordSet rs = fourFields();
    rs.addRow({QStringLiteral("bir"), QDate(2001, 1, 1), 1.0});
    const RecordRow view = rs.row(0);
    QCOMPARE(view.size(), qsizetype(4));
    QVERIFY(same(view.at(3), QVariant()));
    QCOMPARE(view.value(9, QStringLiteral("yok")).toString(), QStringLiteral("yok"));
    const RecordRow copy = view;
    RecordRow changed = rs.row(0);
    changed[0] = QStringLiteral("değişik");
    rs.setValue(0, 2, 2.0);
    QCOMPARE(view.at(2).toDouble(), 2.0);
    QCOMPARE(copy.at(2).toDouble(), 1.0);
    QCOMPARE(changed.at(0).toString(), QStringLiteral("değişik"));
    QCOMPARE(rs.value(0, 0).toString(), QStringLiteral("bir"));

    rs.addRow(rs.row(0));
    QVERIFY(rs.row(1) == rs.row(0));
    QVERIFY(rs.row(1) != changed);
    QStringList texts;
    for (const QVariant &v : rs.row(1)) texts << v.toString();
    QCOMPARE(texts, QStringList({"bir", "2001-01-01", "2", ""}));
}

// Rows inserted in the middle, removed, and seen through a filter keep each value with its row,
// also in a column that held no value until an inserted row brought one.
void TestRecordSet::insertRemoveAndFilterKeepRowsInLine()
{
    RecordSet rs = fourFields();
    for (int i = 0; i < 6; ++i) rs.addRow({QString::number(i), QVariant(), double(i)});
    rs.setFilter([](const RecordRow &r) { return int(r.at(2).toDouble()) % 2 == 0; });
    QCOMPARE(rs.rowCount(), 3);
    rs.insertRows(
        2, {RecordRow{QStringLiteral("a"), QDate(2020, 5, 5), 10.0}, RecordRow{QStringLiteral("b"), QVariant(), 11.0}});
    QStringList all;
    for (int i = 0; i < rs.totalRowCount(); ++i) all << rs.sourceValue(i, 0).toString();
    QCOMPARE(all, QStringList({"0", "1", "a", "b", "2", "3", "4", "5"}));
    QVERIFY(same(rs.sourceValue(2, 1), QVariant(QDate(2020, 5, 5))));
    QVERIFY(same(rs.sourceValue(3, 1), QVariant()));
    QStringList shown;
    for (int i = 0; i < rs.rowCount(); ++i) shown << rs.value(i, 0).toString();
    QCOMPARE(shown, QStringList({"0", "a", "2", "4"}));

    rs.removeRow(1); // "a"
    shown.clear();
    for (int i = 0; i < rs.rowCount(); ++i) shown << rs.value(i, 0).toString();
    QCOMPARE(shown, QStringList({"0", "2", "4"}));
    QCOMPARE(rs.totalRowCount(), 7);
    QVERIFY(same(rs.sourceValue(2, 1), QVariant()));
    rs.addRow({QStringLiteral("6"), QDate(2021, 1, 1), 6.0});
    QCOMPARE(rs.rowCount(), 4);
    QCOMPARE(rs.value(3, 1).toDate(), QDate(2021, 1, 1));
    QVERIFY_THROWS_EXCEPTION(OrvekError, rs.insertRows(99, {}));
}

// Rows inserted before others are read in their place through every way a set is read, copied,
// changed, narrowed and extended afterwards, as a plain list of the same rows in that order reads.
void TestRecordSet::rowsInsertedBeforeOthersReadInTheirPlace()
{
    RecordSet rs = fourFields();
    QList<RecordRow> expected;
    const auto row = [](const QString &text, int n) {
        return RecordRow{text, QDate(2024, 1, 1).addDays(n), n / 2.0, qlonglong(n)};
    };
    const auto mismatch = [](const RecordSet &set, const QList<RecordRow> &rows) -> QString {
        if (set.rowCount() != rows.size()) return QStringLiteral("%1 rows").arg(set.rowCount());
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < set.fieldCount(); ++c) {
                if (!same(set.value(r, c), rows[r].at(c)) || !same(set.row(r).at(c), rows[r].at(c)))
                    return QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(set.value(r, c).toString());
            }
            QStringView view;
            if (set.text(r, 0) != rows[r].at(0).toString() || !set.row(r).textView(0, view) ||
                view != rows[r].at(0).toString())
                return QStringLiteral("row %1: text %2").arg(r).arg(set.text(r, 0));
        }
        return QString();
    };
    for (int i = 0; i < 4; ++i) {
        rs.addRow(row(QStringLiteral("eski %1").arg(i), i));
        expected << row(QStringLiteral("eski %1").arg(i), i);
    }
    // In front, twice (newest first, as the inbox gets them), and once in the middle.
    rs.insertRows(0, {row("yeni 1", 11), row("yeni 2", 12)});
    expected.insert(0, row("yeni 2", 12));
    expected.insert(0, row("yeni 1", 11));
    rs.insertRows(0, {row("yeni 3", 13)});
    expected.insert(0, row("yeni 3", 13));
    rs.insertRows(4, {row("orta", 20)});
    expected.insert(4, row("orta", 20));
    QCOMPARE(mismatch(rs, expected), QString());

    // Rows added at the end, as values and cell by cell, come after all of them.
    rs.addRow(row("son", 30));
    expected << row("son", 30);
    rs.appendText(0, u"hücre");
    rs.appendValue(1, QDate(2024, 1, 1).addDays(31));
    rs.appendValue(2, 15.5);
    rs.appendValue(3, qlonglong(31));
    rs.endRow();
    expected << row(QStringLiteral("hücre"), 31);
    QCOMPARE(mismatch(rs, expected), QString());

    // A change and a removal hit the row at that place.
    rs.setValue(1, 0, QStringLiteral("değişen"));
    expected[1][0] = QStringLiteral("değişen");
    rs.removeRow(0);
    expected.removeAt(0);
    rs.removeRow(3); // the one inserted in the middle
    expected.removeAt(3);
    QCOMPARE(mismatch(rs, expected), QString());

    // A copy, rows taken one by one and rows appended in one piece read the same.
    const RecordSet copy = rs;
    QCOMPARE(mismatch(copy, expected), QString());
    RecordSet byRow = fourFields();
    for (int r = 0; r < rs.rowCount(); ++r) byRow.addRow(rs.row(r));
    QCOMPARE(mismatch(byRow, expected), QString());
    RecordSet inOnePiece = fourFields();
    std::vector<int> all;
    for (int r = 0; r < rs.totalRowCount(); ++r) all.push_back(r);
    QCOMPARE(inOnePiece.appendRowsOf(rs, all), rs.totalRowCount());
    QCOMPARE(mismatch(inOnePiece, expected), QString());

    // A filter lets the rows through in their order, also rows inserted in front under it.
    rs.setFilter([](const RecordRow &r) { return r.at(3).toLongLong() % 2 == 1; });
    rs.insertRows(0, {row("tek", 41), row("çift", 42)});
    expected.insert(0, row("çift", 42));
    expected.insert(0, row("tek", 41));
    QList<RecordRow> odd;
    for (const RecordRow &r : std::as_const(expected))
        if (r.at(3).toLongLong() % 2 == 1) odd << r;
    QCOMPARE(mismatch(rs, odd), QString());
    rs.clearFilter();
    QCOMPARE(mismatch(rs, expected), QString());

    // Emptied, the set keeps rows in the order they come again.
    rs.clearKeepingStorage();
    rs.addRow(row("bir", 1));
    rs.insertRows(1, {row("iki", 2)});
    QCOMPARE(mismatch(rs, {row("bir", 1), row("iki", 2)}), QString());
}

// The loaders' cell-by-cell rows give what addRow gives; a refused text drops the whole row.
void TestRecordSet::loadingCellByCell()
{
    RecordSet rs({{"Kod", QMetaType::QString, 3}, {"Tarih", QMetaType::QDate, 0}, {"Tutar", QMetaType::Double, 0}});
    rs.appendText(0, u"ABC");
    rs.appendValue(1, QDate(1999, 12, 31));
    rs.appendValue(2, 0.5);
    rs.endRow();
    rs.appendNull(0);
    rs.appendNull(1);
    rs.appendValue(2, QVariant(QStringLiteral("metin")));
    rs.endRow();
    rs.appendText(0, u"X");
    rs.appendNull(1);
    QVERIFY_THROWS_EXCEPTION(OrvekError, rs.appendText(0, u"UZUN"));
    QCOMPARE(rs.totalRowCount(), 2);
    rs.appendText(0, u"Y");
    rs.appendNull(1);
    rs.appendValue(2, 3.0);
    rs.endRow();
    QCOMPARE(rs.totalRowCount(), 3);
    QVERIFY(same(rs.value(0, 0), QVariant(QStringLiteral("ABC"))));
    QVERIFY(same(rs.value(0, 1), QVariant(QDate(1999, 12, 31))));
    QVERIFY(same(rs.value(1, 0), QVariant(QMetaType(QMetaType::QString))));
    QVERIFY(same(rs.value(1, 1), QVariant(QMetaType(QMetaType::QDate))));
    QVERIFY(same(rs.value(1, 2), QVariant(QStringLiteral("metin"))));
    QVERIFY(same(rs.value(2, 0), QVariant(QStringLiteral("Y"))));
    QVERIFY(same(rs.value(2, 2), QVariant(3.0)));
    QVERIFY(same(rs.value(0, 2), QVariant(0.5)));
    QStringView view;
    QVERIFY(rs.row(0).textView(0, view));
    QCOMPARE(view, u"ABC");
    QVERIFY(rs.row(2).textView(0, view));
    QCOMPARE(view, u"Y");
    QVERIFY(!rs.row(0).textView(1, view));
    QVERIFY(!rs.row(1).textView(2, view));

    // Loaded rows added to another set: the same values, and the limits of that set.
    RecordSet same3({{"Kod", QMetaType::QString, 3}, {"Tarih", QMetaType::QDate, 0}, {"Tutar", QMetaType::Double, 0}});
    for (int r = 0; r < 3; ++r) same3.addRow(rs.row(r));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) QVERIFY(same(same3.value(r, c), rs.value(r, c)));
    RecordSet shorter(
        {{"Kod", QMetaType::QString, 1}, {"Tarih", QMetaType::QDate, 0}, {"Tutar", QMetaType::Double, 0}});
    QVERIFY_THROWS_EXCEPTION(OrvekError, shorter.addRow(rs.row(0)));
    shorter.addRow(rs.row(2));
    QCOMPARE(shorter.totalRowCount(), 1);
    QVERIFY(same(shorter.value(0, 0), QVariant(QStringLiteral("Y"))));

    // A null text stays null, given as characters or as a QString to keep.
    RecordSet texts({{"Metin", QMetaType::QString, 0}});
    texts.appendText(0, QStringView());
    texts.endRow();
    texts.appendHeldText(0, QString());
    texts.endRow();
    texts.appendHeldText(0, QStringLiteral("tutulan"));
    texts.endRow();
    QVERIFY(same(texts.value(0, 0), QVariant(QString())));
    QVERIFY(same(texts.value(1, 0), QVariant(QString())));
    QVERIFY(same(texts.value(2, 0), QVariant(QStringLiteral("tutulan"))));
}

void TestRecordSet::moveLeavesAnEmptySet()
{
    RecordSet a = fourFields();
    a.addRow({QStringLiteral("x")});
    RecordSet b = std::move(a);
    QCOMPARE(b.totalRowCount(), 1);
    QCOMPARE(a.totalRowCount(), 0); // NOLINT(bugprone-use-after-move)
    QCOMPARE(a.rowCount(), 0);
    a = std::move(b);
    QCOMPARE(a.value(0, 0).toString(), QStringLiteral("x"));
    QCOMPARE(b.totalRowCount(), 0); // NOLINT(bugprone-use-after-move)
}

// Rows of one set appended to another in one piece (the over-limit list of a merge): the same
// values addRow gives row by row, the texts shared with the source until ownTextsOf.
void TestRecordSet::rowsAppendedFromAnotherSet()
{
    const QVector<RecordField> fields = {{"Kod", QMetaType::QString, 8},   {"Unvan", QMetaType::QString, 0},
                                         {"Tarih", QMetaType::QDate, 0},   {"Tutar", QMetaType::Double, 0},
                                         {"Adet", QMetaType::LongLong, 0}, {"Bos", QMetaType::QString, 0}};
    std::optional<RecordSet> source(std::in_place, fields);
    for (int i = 0; i < 3000; ++i) {
        source->appendText(0, QString::number(i));
        if (i % 7 == 0)
            source->appendNull(1);
        else if (i % 11 == 0)
            source->appendHeldText(1, QStringLiteral("Şahin'in Dükkânı %1").arg(i));
        else
            source->appendText(1, QStringLiteral("Çağlar Gıda Ltd. Şti. %1").arg(i));
        source->appendValue(2, QDate(2024, 2, 29).addDays(i));
        if (i % 5 == 0)
            source->appendNull(3);
        else
            source->appendValue(3, i / 4.0);
        source->appendValue(4, qlonglong(i) * 1000000007LL);
        source->appendNull(5);
        source->endRow();
    }
    // The rows go in the order given, repeats included, whatever filter the source has.
    source->setFilter([](const RecordRow &r) { return r.at(0).toString().endsWith(QLatin1Char('3')); });
    const std::vector<int> rows = {2999, 0, 7, 11, 1500, 7, 2024};

    // Texts loaded cell by cell go to the set's own blocks (addRow keeps its QStrings as they are).
    const auto load = [](RecordSet &set, const QString &kod, const QString &unvan) {
        set.appendText(0, kod);
        set.appendText(1, unvan);
        for (int c = 2; c < set.fieldCount(); ++c) set.appendNull(c);
        set.endRow();
    };
    RecordSet expected(fields);
    expected.addRow({QStringLiteral("önce"), QVariant(), 1.5});
    for (const int r : rows) {
        RecordRow copy(source->fieldCount());
        for (int c = 0; c < source->fieldCount(); ++c) copy[c] = source->sourceValue(r, c);
        expected.addRow(copy);
    }
    load(expected, QStringLiteral("sonra"), QStringLiteral("ardından eklenen"));
    RecordSet appended(fields);
    appended.addRow({QStringLiteral("önce"), QVariant(), 1.5});
    appended.setFilter([](const RecordRow &r) { return r.at(0).toString() != QLatin1String("7"); });
    QCOMPARE(appended.appendRowsOf(*source, rows), int(rows.size()));
    QCOMPARE(appended.totalRowCount(), 1 + int(rows.size()));
    QCOMPARE(appended.rowCount(), 1 + int(rows.size()) - 2); // the filter holds for the new rows
    appended.clearFilter();
    // A text added afterwards goes to a block of the set's own, after the source's.
    load(appended, QStringLiteral("sonra"), QStringLiteral("ardından eklenen"));
    const auto check = [&] {
        if (appended.rowCount() != expected.rowCount()) return QStringLiteral("%1 rows").arg(appended.rowCount());
        for (int r = 0; r < expected.rowCount(); ++r)
            for (int c = 0; c < expected.fieldCount(); ++c)
                if (!same(appended.value(r, c), expected.value(r, c)))
                    return QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(appended.value(r, c).toString());
        return QString();
    };
    QCOMPARE(check(), QString());

    // The texts are the source's own characters until ownTextsOf copies them.
    const auto sourceCharacters = [&] { return source->sourceValue(2999, 1).toString().constData(); };
    QCOMPARE(appended.text(1, 1).constData(), sourceCharacters());
    appended.ownTextsOf(*source);
    QVERIFY(appended.text(1, 1).constData() != sourceCharacters());
    QCOMPARE(check(), QString());
    appended.ownTextsOf(*source); // nothing shared any more: no change
    load(appended, QStringLiteral("en son"), QStringLiteral("yeni blok"));
    load(expected, QStringLiteral("en son"), QStringLiteral("yeni blok"));
    QCOMPARE(check(), QString());

    // Rows that still share the source's blocks outlive it.
    RecordSet sharing(fields);
    QCOMPARE(sharing.appendRowsOf(*source, {1, 2}), 2);
    source.reset();
    QCOMPARE(check(), QString());
    QCOMPARE(sharing.text(0, 1), QStringLiteral("Çağlar Gıda Ltd. Şti. 1"));
    QCOMPARE(sharing.text(1, 1), QStringLiteral("Çağlar Gıda Ltd. Şti. 2"));

    // A set of other limits takes the rows one by one, with its checks: a longer code is left out.
    RecordSet narrow({{"Kod", QMetaType::QString, 3}, {"Unvan", QMetaType::QString, 0}});
    RecordSet wide({{"Kod", QMetaType::QString, 0}, {"Unvan", QMetaType::QString, 0}});
    wide.addRow({QStringLiteral("123"), QStringLiteral("bir")});
    wide.addRow({QStringLiteral("1234"), QStringLiteral("iki")});
    wide.addRow({QStringLiteral("9"), QStringLiteral("üç")});
    QCOMPARE(narrow.appendRowsOf(wide, {0, 1, 2}), 2);
    QCOMPARE(narrow.text(1, 1), QStringLiteral("üç"));
}

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
