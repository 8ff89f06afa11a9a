// What the send's large containers (the send list, the gateway's basket, the table of used
// numbers) keep on their thread for the next send once they end: an everyday list's storage
// stays for reuse, a very large one's is let go, also when it grew from an earlier spare.

#include "core/Gateway.h"
#include "core/LargeStorage.h"
#include "core/RecipientMerge.h"
#include "messaging/SendList.h"

#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

enum class Part { SendList, Basket, UsedNumbers };

// Rows of a list larger than its part's share in any case.
constexpr int kLarge = 1100000;

QString number(int i) { return QStringLiteral("53%1").arg(i % 100000000, 8, 10, QLatin1Char('0')); }

// Makes one container of `part` for `rows` rows, fills it as a send does and lets it go; the
// least its storage can have taken for them.
size_t makeAndRelease(Part part, int rows)
{
    switch (part) {
    case Part::SendList: {
        // Long texts: the list passes its share well before kLarge rows.
        const int filled = rows >= kLarge ? 120000 : rows;
        const QString text(250, QLatin1Char('m'));
        SendListModel list;
        list.reserve(filled);
        for (int i = 0; i < filled; ++i) list.appendRow(number(i), text);
        return size_t(filled) * size_t(text.size() + 10) * sizeof(char16_t); // the characters
    }
    case Part::Basket: {
        Gateway gateway;
        gateway.reserveBasket(rows);
        const QString text = QStringLiteral("Sayın müşterimiz");
        for (int i = 0; i < 1000; ++i) gateway.addtosmsbasket(text, number(i));
        return size_t(rows) * 2 * sizeof(void *); // a pointer for each of a row's two values
    }
    case Part::UsedNumbers: {
        UsedNumbers used;
        used.reserve(rows);
        for (int i = 0; i < 1000; ++i) used.add(number(i));
        return size_t(rows) * 2 * sizeof(quint32); // a table at most half full
    }
    }
    return 0;
}

size_t keptBytes(Part part)
{
    switch (part) {
    case Part::SendList:
        return SendListModel::keptBytes();
    case Part::Basket:
        return Gateway::keptBasketBytes();
    case Part::UsedNumbers:
        return UsedNumbers::keptBytes();
    }
    return 0;
}

size_t share(Part part)
{
    switch (part) {
    case Part::SendList:
        return kKeptSendListBytes;
    case Part::Basket:
        return kKeptBasketBytes;
    case Part::UsedNumbers:
        return kKeptUsedNumbersBytes;
    }
    return 0;
}

// Runs `work` on a thread of its own: each case starts with nothing kept.
void onFreshThread(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace

Q_DECLARE_METATYPE(Part)

class TestKeptStorage : public QObject {
    Q_OBJECT
private slots:
    void keptAfterSends_data();
    void keptAfterSends();
};

void TestKeptStorage::keptAfterSends_data()
{
    QTest::addColumn<Part>("part");
    QTest::addColumn<int>("firstRows");
    QTest::addColumn<int>("secondRows"); // 0: no second one

    const std::pair<Part, const char *> parts[] = {
        {Part::SendList, "send list"}, {Part::Basket, "basket"}, {Part::UsedNumbers, "used numbers"}};
    for (const auto &[part, name] : parts) {
        QTest::addRow("%s: small", name) << part << 2000 << 0;
        QTest::addRow("%s: large", name) << part << kLarge << 0;
        QTest::addRow("%s: small, then large", name) << part << 2000 << kLarge;
        QTest::addRow("%s: large, then small", name) << part << kLarge << 3000;
    }
}

void TestKeptStorage::keptAfterSends()
{
    QFETCH(Part, part);
    QFETCH(int, firstRows);
    QFETCH(int, secondRows);

    // Each check runs on the storage the last container left; a second one starts on the
    // first one's spare.
    struct Step {
        int rows = 0;
        size_t held = 0, kept = 0;
    };
    Step steps[2] = {{firstRows}, {secondRows}};
    size_t keptInAll = 0, nothingKept = 0;
    onFreshThread([&] {
        nothingKept = keptBytes(part); // the bookkeeping of an empty spare
        for (Step &step : steps) {
            if (step.rows == 0) continue;
            step.held = makeAndRelease(part, step.rows);
            step.kept = keptBytes(part);
        }
        keptInAll = SendListModel::keptBytes() + Gateway::keptBasketBytes() + UsedNumbers::keptBytes();
    });

    for (const Step &step : steps) {
        if (step.rows == 0) continue;
        if (step.rows >= kLarge) {
            // The list really outgrew its share, and none of its storage stays.
            QVERIFY(step.held > share(part));
            QCOMPARE(step.kept, nothingKept);
        } else {
            // An everyday list's storage stays for the next one.
            QVERIFY(step.kept >= step.held / 2);
            QVERIFY(step.kept <= share(part));
        }
    }
    QVERIFY(keptInAll <= kKeptStorageBytes);
}

QTEST_GUILESS_MAIN(TestKeptStorage)
#include "tst_keptstorage.moc"
