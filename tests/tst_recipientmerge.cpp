/*
 * Qt tests for the recipient merge: MergeText compiles a message with [##name##] placeholders
 * against a RecordSet's fields and fills it per row, RecipientNumber turns two column values into
 * a number or an empty string, UsedNumbers remembers numbers, and RunRecipientMerge walks the rows
 * through a set of hooks. The run helper connects every hook to a Run record, so a data row can
 * compare what was taken, what went to the over-limit set and how often the run yielded. The
 * expectations show that a row is yielded before it is taken. Rows with no usable number, or with
 * a repeated one, are dropped without a yield, and a merged text over 160 characters goes to the
 * over-limit set instead of take. Tests zero gProgressDone or set gCancelRequested themselves
 * because the run counts into the one and reads the other.
 */
#include "core/AppState.h"
#include "core/OrvekError.h"
#include "core/RecipientMerge.h"

#include <QDate>
#include <QtTest>

namespace {
// A few contact-person columns with the types the ERP loader gives them.
RecordSet contactFixture()
{
    // Fields given no type here hold text in the rows below; DogumTarihi and Bakiye carry their
    // types so the merge's date and number writing can be checked.
    RecordSet set;
    set.appendField("HesapKodu");
    set.appendField("Unvan1");
    set.appendField("Unvan2");
    set.appendField("YetkiliAdi");
    set.appendField("DogumTarihi", QMetaType::QDate);
    set.appendField("Bakiye", QMetaType::Double);
    set.appendField("CepTelBKod");
    set.appendField("CepTel");
    // 0: every value filled
    set.addRow({"120.001", "Çağlar Gıda", "Ltd. Şti.", "Ayşe", QDate(1980, 3, 15), 1250.75, "532", "1234567"});
    // 1: Nulls where a text could be
    set.addRow({"120.002", "Işık Tekstil", QVariant(), QVariant(), QVariant(), 10.0, "554", "3334455"});
    // 2: a value that looks like a placeholder
    set.addRow({"120.003", "[##Unvan2##]", "İkinci", "Ömer", QVariant(), 0.0, "535", "9998877"});
    return set;
}

// Gives n copies of 'x', used to pad merged texts to lengths around the 160-character limit;
// repeat(0) is empty.
QString repeat(int n) { return QString(n, QLatin1Char('x')); }

// Rows of (Unvan1, CepTelBKod, CepTel) for the runs; "~" is Null.
RecordSet runFixture(const QStringList &rows)
{
    RecordSet set;
    set.appendField("Unvan1");
    set.appendField("CepTelBKod");
    set.appendField("CepTel");
    for (const QString &r : rows) {
        RecordRow values;
        // Each row string is split on '|' into one part per field, in order; '~' becomes a Null
        // QVariant and any other part stays text, digits included.
        for (const QString &v : r.split('|')) values << (v == "~" ? QVariant() : QVariant(v));
        set.addRow(values);
    }
    return set;
}

// NoDuplicateTest leaves the duplicateTest hook unset, while TestOn and TestOff set it to answer
// true or false on every call.
enum Duplicates { NoDuplicateTest, TestOn, TestOff };

struct Run {
    QStringList sendList;  // "number:text"
    QStringList overLimit; // Unvan1 of the over-limit rows
    QVector<int> counts;   // the counts handed with each taken row
    // Number of yield calls so far; it is raised before onYield runs, so the first call passes 1.
    int yields = 0;
    RecipientMergeResult result;
};

// onYield gets the yield number and returns true to stop the run; when it is unset, every yield
// returns false and the run goes on.
Run run(const RecordSet &rows, const QString &text, Duplicates duplicates,
        std::function<bool(int yieldNo)> onYield = {})
{
    Run r;
    RecordSet overLimit;
    RecipientMergeHooks hooks;
    // Without this hook the run keeps repeated numbers, as the row 'duplicates kept without the
    // option' expects.
    if (duplicates != NoDuplicateTest) hooks.duplicateTest = [duplicates] { return duplicates == TestOn; };
    // The run passes the normalised number, the merged text and the count of rows taken so far,
    // this one included.
    hooks.take = [&r](QStringView gsm, QStringView mesaj, int count) {
        r.sendList << gsm.toString() + ":" + mesaj.toString();
        r.counts << count;
    };
    hooks.yield = [&r, onYield] {
        ++r.yields;
        return onYield ? onYield(r.yields) : false;
    };
    // The text is compiled against the same fields the run reads, so placeholder names are
    // resolved before any row is visited.
    r.result = RunRecipientMerge(rows, MergeText::compile(text, rows.fields()), overLimit, hooks);
    // Column 0 is Unvan1 in runFixture, so overLimit holds the names of the rows that did not fit.
    for (int i = 0; i < overLimit.rowCount(); ++i) r.overLimit << overLimit.value(i, 0).toString();
    return r;
}
} // namespace

// Each slot with a _data partner runs once per row of its data table.
class TestRecipientMerge : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, so every one starts after ResetAppState.
    void init() { ResetAppState(); }

    void mergeText_data();
    void mergeText();
    void refusedTexts_data();
    void refusedTexts();
    void recipientNumber_data();
    void recipientNumber();
    void usedNumbers_data();
    void usedNumbers();
    void runSplitsAndDrops_data();
    void runSplitsAndDrops();
    void runReadsDuplicateOptionPerRow();
    void longListDropsItsDuplicates();
    void overLimitListKeepsRawRows();
    void cancelStopsBeforeNextRow();
    void staleCancelTakesNothing();
    void yieldStopTouchesNothingMore();
    void failureBeforeFirstTakenRowEndsRun();
    void failureAfterFirstTakenRowIsSkipped();
};

void TestRecipientMerge::mergeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("merged");

    QTest::newRow("no placeholder") << "Merhaba" << 0 << "Merhaba";
    QTest::newRow("at start") << "[##Unvan1##] bey" << 0 << "Çağlar Gıda bey";
    QTest::newRow("at end") << "Sayın [##YetkiliAdi##]" << 0 << "Sayın Ayşe";
    QTest::newRow("whole text") << "[##Unvan1##]" << 0 << "Çağlar Gıda";
    QTest::newRow("two side by side") << "[##YetkiliAdi##][##Unvan2##]" << 0 << "AyşeLtd. Şti.";
    // The CR LF is copied as it is, and Bakiye's 1250.75 is written with a decimal comma.
    QTest::newRow("three with CR LF") << "Sayın [##YetkiliAdi##],\r\n[##Unvan1##] bakiyesi [##Bakiye##] TL" << 0
                                      << "Sayın Ayşe,\r\nÇağlar Gıda bakiyesi 1250,75 TL";
    // Placeholder names match field names whatever their letter case.
    QTest::newRow("names without letter case") << "[##UNVAN1##]/[##yetkiliadi##]" << 0 << "Çağlar Gıda/Ayşe";
    // Row 1 holds Null in Unvan2, which merges to nothing, so both blanks around it remain.
    QTest::newRow("Null between words") << "a [##Unvan2##] b" << 1 << "a  b";
    QTest::newRow("only a Null") << "[##Unvan2##]" << 1 << "";
    QTest::newRow("Null date") << "[##DogumTarihi##]." << 1 << ".";
    QTest::newRow("decimal comma") << "[##Bakiye##]" << 0 << "1250,75";
    // Row 1's Bakiye of 10.0 is written without a fraction.
    QTest::newRow("whole double") << "[##Bakiye##] TL" << 1 << "10 TL";
    // A QDate is written as day.month.year, with two-digit day and month.
    QTest::newRow("date") << "Doğum günü [##DogumTarihi##]" << 0 << "Doğum günü 15.03.1980";
    QTest::newRow("same placeholder twice") << "[##HesapKodu##]-[##HesapKodu##]" << 0 << "120.001-120.001";
    // With no complete placeholder in the text, stray or unclosed marks are kept as literal text.
    QTest::newRow("lone open mark") << "Fiyat [## 100" << 0 << "Fiyat [## 100";
    QTest::newRow("lone close mark") << "Fiyat ##] 100" << 0 << "Fiyat ##] 100";
    QTest::newRow("open marks without close") << "[##Unvan1 [##" << 0 << "[##Unvan1 [##";
    // A close mark after the last placeholder stays literal, whereas an open mark there without
    // its close is refused in refusedTexts_data.
    QTest::newRow("close mark after the last") << "[##Unvan1##] ##] son" << 0 << "Çağlar Gıda ##] son";
    // Row 2's Unvan1 is itself the text [##Unvan2##]; the merged value is not scanned again.
    QTest::newRow("marks inside a value stay") << "[##Unvan1##]" << 2 << "[##Unvan2##]";
}

void TestRecipientMerge::mergeText()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(QString, merged);
    const RecordSet set = contactFixture();
    const MergeText m = MergeText::compile(text, set.fields());
    QCOMPARE(m.apply(set.row(row)), merged);
    // Within a limit of its length the text is built; one character less, only its length.
    QString out = QStringLiteral("önceki");
    // Worked: 'Sayın Ayşe' is 10 characters; a limit of 10 fills out and returns 10, a limit of 9
    // returns 10 and leaves 'önceki' in place; for an empty merge the limit becomes -1.
    QCOMPARE(m.applyWithin(set.row(row), merged.size(), out), merged.size());
    QCOMPARE(out, merged);
    out = QStringLiteral("önceki");
    QCOMPARE(m.applyWithin(set.row(row), merged.size() - 1, out), merged.size());
    QCOMPARE(out, QStringLiteral("önceki"));
}

void TestRecipientMerge::refusedTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("description");

    const QString noClose = "Mesajdaki \"[##\" işaretinden sonra \"##]\" işareti yok.";
    const QString misplaced = "Mesajdaki \"##]\" işareti, \"[##\" işaretinden önce geliyor.";
    // A close mark before any open mark is refused even though a complete placeholder follows it.
    QTest::newRow("close before first open") << "a ##] b [##Unvan1##]" << misplaced;
    QTest::newRow("close before a later open") << "[##Unvan1##] x ##] [##Unvan2##]" << misplaced;
    // In '[##]' the close mark shares both '#' with the open mark, so it counts as coming before
    // it.
    QTest::newRow("overlapping marks") << "[##]" << misplaced;
    // In '[###]' the two marks share one '#', which is refused the same way.
    QTest::newRow("three hashes") << "[###]" << misplaced;
    QTest::newRow("open without close after a placeholder") << "[##Unvan1##] ve [##Unvan2" << noClose;
    // '[####]' is a complete pair with an empty name and has its own description.
    QTest::newRow("empty name") << "a [####] b"
                                << "Mesajda adı boş bir alan var: \"[####]\".";
    QTest::newRow("unknown name") << "Sayın [##Adres##]"
                                  << "Alan bulunamadı: Adres";
    // The name is taken between the marks exactly as written, so the leading blank shows in the
    // description.
    QTest::newRow("blanks are part of the name") << "[## Unvan1##]"
                                                 << "Alan bulunamadı:  Unvan1";
    // Every name is looked up, so one unknown name after a good one refuses the whole text.
    QTest::newRow("unknown after a good one") << "[##Unvan1##] [##Kod6##]"
                                              << "Alan bulunamadı: Kod6";
}

void TestRecipientMerge::refusedTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, description);
    // compile reports a refused text by throwing OrvekError; reaching QFAIL means it returned
    // normally.
    try {
        MergeText::compile(text, contactFixture().fields());
        QFAIL("the text was accepted");
    } catch (const OrvekError &e) {
        QCOMPARE(e.description(), description);
    }
}

void TestRecipientMerge::recipientNumber_data()
{
    // Prefix and subscriber are QVariants so that text, a double and Null values can all be given.
    QTest::addColumn<QVariant>("prefix");
    QTest::addColumn<QVariant>("subscriber");
    QTest::addColumn<QString>("number");

    QTest::newRow("prefix and number") << QVariant("532") << QVariant("1234567") << "5321234567";
    // Across these rows, blanks, hyphens, parentheses, a plus, a trunk 0 and a leading 90 are left
    // out of the result, which is ten digits starting with 5.
    QTest::newRow("trunk zero and blanks") << QVariant("0532") << QVariant("123 45 67") << "5321234567";
    QTest::newRow("country code") << QVariant("+90 (532)") << QVariant("123-45-67") << "5321234567";
    QTest::newRow("country code run together") << QVariant("90532") << QVariant("1234567") << "5321234567";
    QTest::newRow("whole number in one column") << QVariant("") << QVariant("05321234567") << "5321234567";
    QTest::newRow("ten digits exactly") << QVariant("5") << QVariant("321234567") << "5321234567";
    QTest::newRow("nine digits") << QVariant("53") << QVariant("1234567") << "";
    // A result starting 51 is refused, while one starting 50 is accepted.
    QTest::newRow("prefix 51") << QVariant("512") << QVariant("1234567") << "";
    QTest::newRow("prefix 50") << QVariant("505") << QVariant("7654321") << "5057654321";
    // The double 532.0 gives the same digits as the text 532, with no fraction.
    QTest::newRow("numeric prefix") << QVariant(532.0) << QVariant("1234567") << "5321234567";
    QTest::newRow("Null prefix") << QVariant() << QVariant("1234567") << "";
    // A QString-typed variant with a default value, as opposed to the untyped Null of the row
    // before.
    QTest::newRow("Null number") << QVariant("532") << QVariant(QMetaType(QMetaType::QString)) << "";
    QTest::newRow("too short") << QVariant("532") << QVariant("12345") << "";
    QTest::newRow("other prefix") << QVariant("212") << QVariant("1234567") << "";
    // A slash is not passed over like the other separators, so the number is refused.
    QTest::newRow("slash inside") << QVariant("532") << QVariant("1234567 /2") << "";
    QTest::newRow("whole number in the prefix column") << QVariant("05321234567") << QVariant("") << "5321234567";
    QTest::newRow("twelve digits in the number column") << QVariant("") << QVariant("905441234567") << "5441234567";
    QTest::newRow("nine digits after one") << QVariant("5") << QVariant("551234567") << "5551234567";
    // The digits run together are 9053512345678; even without the 90, eleven digits remain, and
    // the expected result is empty.
    QTest::newRow("second digit from the prefix") << QVariant("90535") << QVariant("12345678") << "";
    QTest::newRow("empty texts") << QVariant("") << QVariant("") << "";
}

void TestRecipientMerge::recipientNumber()
{
    QFETCH(QVariant, prefix);
    QFETCH(QVariant, subscriber);
    QFETCH(QString, number);
    QCOMPARE(RecipientNumber(prefix, subscriber), number);

    // The merge reads the number of a row where the set holds it: the same number, whether the
    // row came as values or cell by cell as the ERP loader adds it.
    RecordSet asValues;
    asValues.appendField("CepTelBKod");
    asValues.appendField("CepTel");
    // Copied before any row is added, so byCell has the same two fields and no rows.
    RecordSet byCell = asValues;
    asValues.addRow({prefix, subscriber});
    // Each cell uses the append call that matches its value: Null, text, or another typed value
    // such as the double.
    for (int column = 0; column < 2; ++column) {
        const QVariant &v = column == 0 ? prefix : subscriber;
        if (v.isNull())
            byCell.appendNull(column);
        else if (v.typeId() == QMetaType::QString)
            byCell.appendText(column, v.toString());
        else
            byCell.appendValue(column, v);
    }
    byCell.endRow();
    for (const RecordSet *set : {&asValues, &byCell}) {
        QStringList taken;
        RecordSet overLimit;
        RecipientMergeHooks hooks;
        hooks.take = [&taken](QStringView gsm, QStringView, int) { taken << gsm.toString(); };
        // The text 'x' is one character, so a usable number is always taken rather than put over
        // the limit; no duplicate hook is set.
        RunRecipientMerge(*set, MergeText::compile("x", set->fields()), overLimit, hooks);
        // An empty expected number means the row is dropped and take is never called.
        QCOMPARE(taken, number.isEmpty() ? QStringList() : QStringList{number});
    }
}

void TestRecipientMerge::usedNumbers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("reserved");
    QTest::addColumn<int>("step"); // distance between two added numbers
    QTest::newRow("a few") << 5 << 0 << 1;
    QTest::newRow("growing far past its start, consecutive") << 50000 << 0 << 1;
    // Step 7919 spreads 50000 numbers over about 396 million values above 5321000000, all still
    // ten digits.
    QTest::newRow("reserved, spread out") << 50000 << 50000 << 7919;
    // Reserve asks for 100 while 20000 numbers are added, three apart.
    QTest::newRow("reserved too small") << 20000 << 100 << 3;
    // A table takes the room of the last one its thread let go: the numbers of the rows
    // above (all from the same first number) must not be found in it.
    QTest::newRow("a few after larger tables") << 5 << 0 << 1;
    QTest::newRow("reserved after larger tables") << 3000 << 3000 << 1;
}

void TestRecipientMerge::usedNumbers()
{
    QFETCH(int, count);
    QFETCH(int, reserved);
    QFETCH(int, step);
    UsedNumbers used;
    // reserve is called only when the row gives a size, so a table with no reserve call is tested
    // too.
    if (reserved) used.reserve(reserved);
    // i*step is widened to 64 bits because 5321000000 is past the int range.
    auto number = [step](int i) { return QString::number(5321000000LL + qint64(i) * step); };
    // A new table already holds the sentinel before anything is added.
    QVERIFY(used.contains(QString::fromLatin1(kUsedNumberSentinel)));
    for (int i = 0; i < count; ++i) {
        // Absence before each add also checks that earlier adds did not make later numbers look
        // present.
        QVERIFY(!used.contains(number(i)));
        used.add(number(i));
        used.add(number(i)); // twice is once
    }
    for (int i = 0; i < count; ++i) QVERIFY2(used.contains(number(i)), qPrintable(number(i)));
    // Neighbours of the added numbers, the other mobile prefixes, the ends of the range.
    for (int i = 0; i < count; ++i)
        if (step > 1) QVERIFY(!used.contains(QString::number(5321000000LL + qint64(i) * step + 1)));
    // A number just below the first, another prefix, and numbers near both ends of the 5000000000
    // to 5999999999 span must all be absent.
    for (const char *other : {"5320999999", "5051000000", "5999999999", "5000000001"})
        QVERIFY2(!used.contains(QString::fromLatin1(other)), other);
    QVERIFY(used.contains(QString::fromLatin1(kUsedNumberSentinel)));
    // A number outside the mobile range is kept too.
    QVERIFY(!used.contains(u"4321234567"));
    used.add(u"4321234567");
    QVERIFY(used.contains(u"4321234567"));
}

void TestRecipientMerge::runSplitsAndDrops_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("duplicates");
    QTest::addColumn<QStringList>("sendList");
    QTest::addColumn<QStringList>("overLimit");
    QTest::addColumn<int>("yields");

    // "A" + 155 characters after a placeholder of one letter: 160; of two letters: 161.
    const QString tail = " " + repeat(158);
    // Two yields: the over-limit row yields like the taken one.
    QTest::newRow("160 in, 161 over") << QStringList({"A|532|1111111", "AB|532|2222222"}) << "[##Unvan1##]" + tail
                                      << int(NoDuplicateTest) << QStringList({"5321111111:A" + tail})
                                      << QStringList({"AB"}) << 2;
    // 158 characters and one CR LF: 160; one character more: 161.
    QTest::newRow("CR LF counts two") << QStringList({"A|532|1111111", "AB|532|2222222"})
                                      << "[##Unvan1##]" + repeat(157) + "\r\n"
                                      << int(NoDuplicateTest) << QStringList({"5321111111:A" + repeat(157) + "\r\n"})
                                      << QStringList({"AB"}) << 2;
    // A Null Unvan1 merges to an empty text, which fits and is taken as 'number:'.
    QTest::newRow("Null merge fits") << QStringList({"~|532|1111111"}) << "[##Unvan1##]" << int(NoDuplicateTest)
                                     << QStringList({"5321111111:"}) << QStringList() << 1;
    // A to D fail on Null prefix, Null number, another prefix and too few digits; E's 0532 loses
    // its trunk 0, and E is the only row taken and yielded.
    QTest::newRow("Null and unusable numbers dropped without a yield")
        << QStringList({"A|~|1111111", "B|532|~", "C|212|1111111", "D|532|123", "E|0532|1111111"}) << "[##Unvan1##]"
        << int(NoDuplicateTest) << QStringList({"5321111111:E"}) << QStringList() << 1;
    // B's 0532 and blanks normalise to A's number, so B is dropped without a yield; C differs by
    // its prefix.
    QTest::newRow("duplicates dropped while the test is on")
        << QStringList({"A|532|1111111", "B|0532|111 11 11", "C|533|1111111"}) << "[##Unvan1##]" << int(TestOn)
        << QStringList({"5321111111:A", "5331111111:C"}) << QStringList() << 2;
    QTest::newRow("duplicates kept when allowed")
        << QStringList({"A|532|1111111", "B|0532|111 11 11"}) << "[##Unvan1##]" << int(TestOff)
        << QStringList({"5321111111:A", "5321111111:B"}) << QStringList() << 2;
    QTest::newRow("duplicates kept without the option")
        << QStringList({"A|532|1111111", "B|532|1111111"}) << "[##Unvan1##]" << int(NoDuplicateTest)
        << QStringList({"5321111111:A", "5321111111:B"}) << QStringList() << 2;
    // Row A's number is the one the row name calls the sentinel; with the test on it is dropped
    // like a repeat, without a yield.
    QTest::newRow("sentinel never taken while the test is on")
        << QStringList({"A|500|0000000", "B|532|1111111"}) << "x" << int(TestOn) << QStringList({"5321111111:x"})
        << QStringList() << 1;
    // With the test off, the same number goes to take unchanged.
    QTest::newRow("sentinel taken when duplicates are allowed")
        << QStringList({"A|500|0000000"}) << "x" << int(TestOff) << QStringList({"5000000000:x"}) << QStringList() << 1;
    // LONG is 4 + 157 = 161 characters and goes over the limit without marking its number used, so
    // S is taken; T then repeats S's number and is dropped.
    QTest::newRow("over-limit number stays free")
        << QStringList({"LONG|532|1111111", "S|532|1111111", "T|532|1111111"}) << "[##Unvan1##]" + repeat(157)
        << int(TestOn) << QStringList({"5321111111:S" + repeat(157)}) << QStringList({"LONG"}) << 2;
    // Each name has two letters, 2 + 159 = 161, so both rows go over the limit and nothing is
    // taken.
    QTest::newRow("everything over the limit")
        << QStringList({"AB|532|1111111", "CD|533|1111111"}) << "[##Unvan1##]" + repeat(159) << int(TestOn)
        << QStringList() << QStringList({"AB", "CD"}) << 2;
}

void TestRecipientMerge::runSplitsAndDrops()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, text);
    QFETCH(int, duplicates);
    QFETCH(QStringList, sendList);
    QFETCH(QStringList, overLimit);
    QFETCH(int, yields);

    const RecordSet set = runFixture(rows);
    // gProgressDone is a global the run counts into, so it is zeroed first.
    gProgressDone = 0;
    const Run r = run(set, text, Duplicates(duplicates));
    QCOMPARE(r.result.end, MergeEnd::Finished);
    QCOMPARE(r.sendList, sendList);
    QCOMPARE(r.overLimit, overLimit);
    QCOMPARE(r.result.taken, int(sendList.size()));
    QCOMPARE(r.result.overLimit, int(overLimit.size()));
    QCOMPARE(r.yields, yields);
    QCOMPARE(gProgressDone, rows.size()); // every visited row counts, dropped ones too
    QVector<int> counts;
    // take must receive counts 1, 2, 3 and so on, one per taken row, in order.
    for (int i = 1; i <= sendList.size(); ++i) counts << i;
    QCOMPARE(r.counts, counts);
}

void TestRecipientMerge::runReadsDuplicateOptionPerRow()
{
    // The operator may tick the option while the run yields: the rows after it are taken.
    const RecordSet set = runFixture({"A|532|1111111", "B|532|1111111", "C|532|1111111"});
    bool testOn = true;
    RecordSet overLimit;
    QStringList taken;
    RecipientMergeHooks hooks;
    hooks.duplicateTest = [&testOn] { return testOn; };
    hooks.take = [&taken](QStringView, QStringView mesaj, int) { taken << mesaj.toString(); };
    // The first yield comes at row A, before B is read, so B and C meet the test switched off and
    // are taken even though they repeat A's number.
    hooks.yield = [&testOn] {
        testOn = false;
        return false;
    };
    RunRecipientMerge(set, MergeText::compile("[##Unvan1##]", set.fields()), overLimit, hooks);
    QCOMPARE(taken, QStringList({"A", "B", "C"}));
}

// A list long enough for the used numbers to outgrow the caches (the run then reads the next
// row's number ahead), loaded cell by cell as the ERP loader does, under a filter: every
// repeated number is dropped, whichever way it is written, and nothing else.
void TestRecipientMerge::longListDropsItsDuplicates()
{
    constexpr int kRows = 150000;
    RecordSet set;
    set.appendField("Unvan1");
    set.appendField("CepTelBKod");
    set.appendField("CepTel");
    for (int i = 0; i < kRows; ++i) {
        // Every 50th row has the number of the row before; every 700th the number of row 7,
        // written the long way (a blank in it).
        const int n = i % 50 == 49 ? i - 1 : i;
        set.appendText(0, QString::number(i));
        // Row 7's number is 532 with 1000007; the 0532 and '100 0007' written here normalise to
        // the same number.
        set.appendText(1, i % 700 == 699 ? QStringLiteral("0532") : QStringLiteral("532"));
        set.appendText(2, i % 700 == 699 ? QStringLiteral("100 0007") : QString::number(1000000 + n));
        set.endRow();
    }
    // The filter hides the rows whose Unvan1, the row index as text, ends in 13; the run never
    // sees them.
    set.setFilter([](const RecordRow &r) { return !r.at(0).toString().endsWith(QLatin1String("13")); });
    int taken = 0;
    int lastTaken = -1;
    bool inOrder = true;
    RecordSet overLimit;
    RecipientMergeHooks hooks;
    hooks.duplicateTest = [] { return true; };
    // Unvan1 is the row index, so the merged text gives the row back; rows must arrive in
    // increasing order and count must rise by one each time.
    hooks.take = [&](QStringView, QStringView mesaj, int count) {
        const int row = mesaj.toInt();
        inOrder = inOrder && row > lastTaken && count == taken + 1;
        lastTaken = row;
        ++taken;
    };
    const RecipientMergeResult r =
        RunRecipientMerge(set, MergeText::compile("[##Unvan1##]", set.fields()), overLimit, hooks);
    QCOMPARE(r.end, MergeEnd::Finished);
    QVERIFY(inOrder);
    // Counts the rows expected to be taken by the same rules used to write the data.
    int expected = 0;
    for (int i = 0; i < kRows; ++i) {
        if (QString::number(i).endsWith(QLatin1String("13"))) continue; // filtered out
        // Rows 699, 1399 and so on also meet the every-50th rule; this check comes first, as in
        // the data, where the row 7 number wins; row 7 itself passes the filter, so each such row
        // is a repeat.
        if (i % 700 == 699) continue;                                   // the number of row 7
        // The number of the row before, unless that row was filtered out.
        if (i % 50 == 49 && !QString::number(i - 1).endsWith(QLatin1String("13"))) continue;
        ++expected;
    }
    QCOMPARE(r.taken, expected);
    QCOMPARE(taken, expected);
}

void TestRecipientMerge::overLimitListKeepsRawRows()
{
    RecordSet set = contactFixture();
    // Row 3 has a Null Bakiye and a prefix with a leading blank and a trunk 0.
    set.addRow({"120.003", "Uzun", QVariant(), QVariant(), QVariant(), QVariant(), " 0532", "123 45 67"});
    RecordSet overLimit;
    overLimit.appendField("Eski"); // the list of an earlier run is replaced
    overLimit.addRow({"eski satır"});
    RecipientMergeHooks hooks;
    const RecipientMergeResult r =
        RunRecipientMerge(set, MergeText::compile("[##Unvan1##]" + repeat(160), set.fields()), overLimit, hooks);
    QCOMPARE(r.overLimit, 4);
    // The over-limit set takes the source's field names and types in place of its old 'Eski'
    // field.
    QCOMPARE(overLimit.fieldCount(), set.fieldCount());
    for (int c = 0; c < set.fieldCount(); ++c) {
        QCOMPARE(overLimit.field(c).name, set.field(c).name);
        QCOMPARE(overLimit.field(c).type, set.field(c).type);
    }
    QCOMPARE(overLimit.rowCount(), 4);
    // Rows are compared whole, so Nulls and the original texts must be carried over unchanged.
    for (int i = 0; i < 4; ++i) QCOMPARE(overLimit.row(i), set.row(i));
    QCOMPARE(overLimit.value(3, "CepTelBKod").toString(), QStringLiteral(" 0532")); // raw, not normalised
}

void TestRecipientMerge::cancelStopsBeforeNextRow()
{
    // Cancel pressed during the second row's yield: that row is finished, the third not read.
    const RecordSet set = runFixture({"A|532|1111111", "B|533|1111111", "C|534|1111111"});
    gProgressDone = 0;
    // The second yield belongs to B and returns false, so B is still taken before the flag is
    // read.
    const Run r = run(set, "[##Unvan1##]", TestOn, [](int n) {
        if (n == 2) gCancelRequested = true;
        return false;
    });
    QCOMPARE(r.result.end, MergeEnd::Cancelled);
    QCOMPARE(r.sendList, QStringList({"5321111111:A", "5331111111:B"}));
    // Two rows counted: C is never visited.
    QCOMPARE(gProgressDone, 2);
    QVERIFY(gCancelRequested); // the run does not clear it
}

void TestRecipientMerge::staleCancelTakesNothing()
{
    const RecordSet set = runFixture({"A|532|1111111"});
    // Set before the run, the flag is read before the first row, so neither a yield nor a take
    // happens.
    gCancelRequested = true;
    const Run r = run(set, "x", TestOn);
    QCOMPARE(r.result.end, MergeEnd::Cancelled);
    QVERIFY(r.sendList.isEmpty());
    QCOMPARE(r.yields, 0);
}

void TestRecipientMerge::yieldStopTouchesNothingMore()
{
    const RecordSet set = runFixture({"A|532|1111111", "B|533|1111111", "C|534|1111111"});
    gProgressDone = 0;
    // Returning true from B's yield stops the run there: B is neither taken nor counted, unlike a
    // cancel set in the same yield.
    const Run r = run(set, "[##Unvan1##]", TestOn, [](int n) { return n == 2; });
    QCOMPARE(r.result.end, MergeEnd::Stopped);
    QCOMPARE(r.sendList, QStringList({"5321111111:A"}));
    QCOMPARE(gProgressDone, 1);
}

void TestRecipientMerge::failureBeforeFirstTakenRowEndsRun()
{
    // Rows without the number columns: the first row's read fails.
    RecordSet set;
    set.appendField("Unvan1");
    set.appendField("CepTelBKod");
    // The rows have no CepTel field, so reading the first row's number fails, and that error's
    // description becomes result.error.
    set.addRow({"A", "532"});
    const Run r = run(set, "x", TestOn);
    QCOMPARE(r.result.end, MergeEnd::Failed);
    QCOMPARE(r.result.error, QStringLiteral("Alan bulunamadı: CepTel"));
    QCOMPARE(r.yields, 0);
    QVERIFY(r.sendList.isEmpty());

    // No row at all: nothing to fail on.
    set.clear();
    // After clear no row is read, so the missing field is never looked up and the run finishes.
    QCOMPARE(run(set, "x", TestOn).result.end, MergeEnd::Finished);
}

void TestRecipientMerge::failureAfterFirstTakenRowIsSkipped()
{
    const RecordSet set = runFixture({"A|532|1111111", "B|533|1111111", "C|534|1111111"});
    RecordSet overLimit;
    QStringList taken;
    RecipientMergeHooks hooks;
    hooks.take = [&taken](QStringView, QStringView mesaj, int) {
        // The take hook throws OrvekError on B; since A was already taken, the run skips B and
        // goes on to C.
        if (mesaj == u"B") throw OrvekError("liste dolu");
        taken << mesaj.toString();
    };
    const RecipientMergeResult r =
        RunRecipientMerge(set, MergeText::compile("[##Unvan1##]", set.fields()), overLimit, hooks);
    QCOMPARE(r.end, MergeEnd::Finished);
    QCOMPARE(taken, QStringList({"A", "C"}));
}

// QTEST_GUILESS_MAIN supplies main without a GUI application; the moc include below is needed for
// the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestRecipientMerge)
#include "tst_recipientmerge.moc"
