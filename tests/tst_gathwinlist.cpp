// The interactive service's list reader: whole replies, and what a cut, broken or stalled
// reply still gives.

#include "kovaset/GathwinList.h"

#include <QtTest>

class TestGathwinList : public QObject {
    Q_OBJECT
private slots:
    void listReader_data();
    void listReader();
};

void TestGathwinList::listReader_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("wellFormed");
    QTest::addColumn<QStringList>("messages"); // gsmno + "|" + msgbody
    QTest::newRow("two messages in order")
        << "<?xml version=\"1.0\"?><messages><message><gsmno>905321234567</gsmno><msgbody>BAKIYE</msgbody>"
           "</message><message><gsmno>5559998877</gsmno><msgbody>HESAP 120</msgbody></message></messages>"
        << true << QStringList{"905321234567|BAKIYE", "5559998877|HESAP 120"};
    QTest::newRow("texts untrimmed")
        << "<l><m><gsmno> 5321234567 </gsmno><msgbody>  iki  </msgbody></m><m><gsmno>5</gsmno><msgbody>   </msgbody>"
           "</m></l>"
        << true << QStringList{" 5321234567 |  iki  ", "5|   "};
    QTest::newRow("entities, CDATA and CR")
        << "<l><gsmno>1</gsmno><msgbody>a&amp;b<![CDATA[<c>]]>&#13;&#10;d</msgbody></l>" << true
        << QStringList{"1|a&b<c>\r\nd"};
    QTest::newRow("fewer numbers than texts")
        << "<l><m><msgbody>bir</msgbody><gsmno>1</gsmno></m><m><msgbody>iki</msgbody></m></l>" << true
        << QStringList{"1|bir", "|iki"};
    QTest::newRow("nested anywhere") << "<a><b><c><msgbody>x</msgbody></c></b><gsmno>9</gsmno></a>" << true
                                     << QStringList{"9|x"};
    QTest::newRow("no list elements") << "<html><body>Hata</body></html>" << true << QStringList{};
    QTest::newRow("capital ERR") << "ERR" << false << QStringList{};
    QTest::newRow("-1") << "-1" << false << QStringList{};
    QTest::newRow("empty") << "" << false << QStringList{};
    QTest::newRow("truncated") << "<messages><message><gsmno>905321234567</gsmno><msgbody>BAK" << false
                               << QStringList{};
    QTest::newRow("HTML page") << "<HTML><BODY>Sunucu hatası<br></BODY></HTML>" << false << QStringList{};

    // A broken list gives the messages whose both elements had ended.
    const QString two = "<l><m><gsmno>1</gsmno><msgbody>a</msgbody></m><m><gsmno>2</gsmno><msgbody>b</msgbody></m>";
    QTest::newRow("cut inside the third text")
        << two + "<m><gsmno>3</gsmno><msgbody>c" << false << QStringList{"1|a", "2|b"};
    QTest::newRow("cut inside the third start tag")
        << two + "<m><gsmno>3</gsmno><msgbody x=\"" << false << QStringList{"1|a", "2|b"};
    QTest::newRow("cut inside an end tag") << "<l><m><gsmno>1</gsmno><msgbody>ab</msgbo" << false << QStringList{};
    QTest::newRow("cut right after both elements")
        << "<l><m><gsmno>1</gsmno><msgbody>a</msgbody>" << false << QStringList{"1|a"};
    QTest::newRow("cut inside a number") << two + "<m><gsmno>53" << false << QStringList{"1|a", "2|b"};
    QTest::newRow("text before its number, number cut")
        << "<l><m><msgbody>a</msgbody><gsmno>5" << false << QStringList{};
    QTest::newRow("mismatched end tag") << two + "<m><gsmno>3</gsmno><msgbody>c</x></m></l>" << false
                                        << QStringList{"1|a", "2|b"};
    QTest::newRow("garbage after the list") << two + "</l><" << false << QStringList{"1|a", "2|b"};
    QTest::newRow("tags in comments, CDATA and attribute values are no tags")
        << "<l><!-- <msgbody> --><m a=\"x>y\"><gsmno>1</gsmno><msgbody><![CDATA[</msgbody>]]>z</msgbody></m>"
           "<m><gsmno>2"
        << false << QStringList{"1|</msgbody>z"};
    QTest::newRow("empty number element")
        << "<l><m><gsmno/><msgbody>a</msgbody></m><m><gsmno>2" << false << QStringList{"|a"};
    QTest::newRow("NUL inside a text: dropped, the rest reads")
        << QString(two).replace("<msgbody>b", QStringLiteral("<msgbody>b") + QChar(0) + "c") + "</l>" << false
        << QStringList{"1|a", "2|bc"};
    QTest::newRow("NUL and a cut") << QString(two).replace("<msgbody>b", QStringLiteral("<msgbody>") + QChar(0) + "b") +
                                          "<m><gsmno>3"
                                   << false << QStringList{"1|a", "2|b"};
}

void TestGathwinList::listReader()
{
    QFETCH(QString, reply);
    const GathwinList list = ParseGathwinList(reply);
    QTEST(list.wellFormed, "wellFormed");
    QStringList got;
    for (const GathwinMessage &m : list.messages) got << m.gsmno + QLatin1Char('|') + m.msgbody;
    QTEST(got, "messages");
    QCOMPARE(list.error.isEmpty(), list.wellFormed);
}

QTEST_GUILESS_MAIN(TestGathwinList)
#include "tst_gathwinlist.moc"
