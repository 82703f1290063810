// GBK text and pinyin initials.
#include <QTest>

#include "platform/gbk.h"
#include "platform/pinyin.h"

class TestTextCodecs : public QObject {
  Q_OBJECT
 private slots:
  // Each row gives a text and the byte count its encoding must have: one byte for each ASCII
  // character and two for each Chinese character or full-width sign. So "京A12345" is 2 + 6 = 8 and
  // "用户名：" is 4 × 2 = 8, and the empty text encodes to no bytes.
  void gbkRoundTripAndWidths_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("ascii") << QStringLiteral("Admin 12") << 8;
    QTest::newRow("chinese") << QStringLiteral("张三") << 4;
    QTest::newRow("full-width colon") << QStringLiteral("用户名：") << 8;
    QTest::newRow("mixed") << QStringLiteral("京A12345") << 8;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ideographic comma and full stop") << QStringLiteral("甲、乙。") << 8;
    // α and β count two bytes each and the digit one, so 2 + 2 + 1 = 5.
    QTest::newRow("greek, measured by the converter") << QStringLiteral("αβ1") << 5;
    // The expected width is taken from encode itself. This row therefore only ties byteWidth to
    // encode and checks that decode gives the sign back, whatever bytes the converter chooses for
    // it.
    QTest::newRow("euro sign, not in GBK") << QStringLiteral("€") << Gbk::encode(QStringLiteral("€")).size();
  }
  void gbkRoundTripAndWidths() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(Gbk::byteWidth(text), width);
    // Decoding what was encoded must give the text back unchanged, the empty text included.
    QCOMPARE(Gbk::decode(Gbk::encode(text)), text);
  }

  // A round trip alone would also pass with some other multi-byte scheme; fixed byte sequences pin
  // the output to the code page in both directions.
  void gbkBytesAreTheCodePagesBytes() {
    QCOMPARE(Gbk::encode(QStringLiteral("张")), QByteArray("\xD5\xC5"));
    QCOMPARE(Gbk::encode(QStringLiteral("总")), QByteArray("\xD7\xDC"));
    QCOMPARE(Gbk::decode(QByteArray("\xB3\xB5")), QStringLiteral("车"));
  }

  // The initials keep the first letter of each Chinese character's reading, ASCII letters
  // upper-cased, digits and round brackets, with full-width brackets turned into ASCII ones.
  // Spaces at the ends are trimmed; hyphens, middle dots, inner spaces and exclamation marks are
  // dropped.
  void pinyinInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("chinese") << QStringLiteral("张三") << QStringLiteral("ZS");
    QTest::newRow("trimmed") << QStringLiteral("  李四  ") << QStringLiteral("LS");
    QTest::newRow("ascii kept, upper-cased") << QStringLiteral("abc") << QStringLiteral("ABC");
    QTest::newRow("digits kept") << QStringLiteral("车队2") << QStringLiteral("CD2");
    QTest::newRow("brackets kept") << QStringLiteral("加油站(东)") << QStringLiteral("JYZ(D)");
    QTest::newRow("full-width brackets") << QStringLiteral("加油站（东）") << QStringLiteral("JYZ(D)");
    QTest::newRow("other characters dropped") << QStringLiteral("王-五 ·六!") << QStringLiteral("WWL");
    QTest::newRow("mixed") << QStringLiteral("京A车") << QStringLiteral("JAC");
    // A word picks its reading where the transliteration knows it; a
    // character on its own takes its most common reading.
    QTest::newRow("polyphone in a word") << QStringLiteral("重庆") << QStringLiteral("CQ");
    // The same first character as the row above is read differently because of its word: 重庆 gives
    // C, 重要 gives Z.
    QTest::newRow("polyphone, other word") << QStringLiteral("重要") << QStringLiteral("ZY");
    QTest::newRow("polyphone alone") << QStringLiteral("行") << QStringLiteral("X");
    QTest::newRow("empty") << QString() << QString();
  }
  void pinyinInitials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(Pinyin::initials(name), initials);
  }
};

// The codecs need no windows, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTextCodecs)
#include "tst_textcodecs.moc"
