/*
 * Tests the locale-free number helpers with data-driven rows: format prints at most 15 significant
 * digits, drops binary noise and negative zero, and switches to exponent form for small values.
 * roundHalfEven rounds exact ties to the even neighbour for either sign, and parseDouble accepts
 * only '.' as the decimal point and reports failure through its flag. The last slot sets both the
 * Qt default locale and the C locale to Russian and expects the same output as before.
 */
#include "common/numbers.h"

#include <QLocale>
#include <QTest>
#include <clocale>

class TestNumbers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void roundHalfEven_data();
    void roundHalfEven();
    void parse_data();
    void parse();
    void independentOfTheUserLocale();
};

void TestNumbers::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 1500.0 << "1500";
    QTest::newRow("fraction") << 0.1 << "0.1";
    QTest::newRow("negative") << -2.5 << "-2.5";
    // 1/3 prints exactly 15 significant digits.
    QTest::newRow("15 digits") << 1.0 / 3.0 << "0.333333333333333";
    // 0.1 + 0.2 is slightly above 0.3 in binary; cut to 15 significant digits it reads 0.3.
    QTest::newRow("binary noise cut") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative zero") << -0.0 << "0";
    // The expected text is in exponent form with a two-digit exponent.
    QTest::newRow("small") << 0.00001 << "1e-05";
}

void TestNumbers::format()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numbers::format(value), text);
}

void TestNumbers::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("rounded");
    // Ties go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2.
    QTest::newRow("0.5") << 0.5 << 0 << 0.0;
    QTest::newRow("1.5") << 1.5 << 0 << 2.0;
    QTest::newRow("2.5") << 2.5 << 0 << 2.0;
    QTest::newRow("-2.5") << -2.5 << 0 << -2.0;
    // Negative halves: half-up gives -1 and -0.37, half away from zero -1 for -0.5.
    QTest::newRow("-0.5") << -0.5 << 0 << 0.0;
    QTest::newRow("-1.5") << -1.5 << 0 << -2.0;
    QTest::newRow("-0.375 to 2") << -0.375 << 2 << -0.38;
    QTest::newRow("2.51") << 2.51 << 0 << 3.0;
    QTest::newRow("0.125 to 2") << 0.125 << 2 << 0.12;
    QTest::newRow("0.375 to 2") << 0.375 << 2 << 0.38;
    // 66.666… is not a tie, so it rounds up to 67.
    QTest::newRow("percent 2/3") << 200.0 / 3.0 << 0 << 67.0;
}

void TestNumbers::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, rounded);
    QCOMPARE(numbers::roundHalfEven(value, decimals), rounded);
}

void TestNumbers::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("point") << "12.75" << 12.75 << true;
    QTest::newRow("blanks") << " 3 " << 3.0 << true;
    QTest::newRow("exponent") << "1e-3" << 0.001 << true;
    // A comma is refused, not taken as a decimal point, and a failed parse returns 0.
    QTest::newRow("comma is not a separator") << "12,75" << 0.0 << false;
    QTest::newRow("word") << "abc" << 0.0 << false;
    QTest::newRow("empty") << "" << 0.0 << false;
    QTest::newRow("infinity") << "inf" << 0.0 << false;
}

void TestNumbers::parse()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, ok);
    // The flag starts as the opposite of the expected result, so the check proves parseDouble sets
    // it in both cases.
    bool parsed = !ok;
    QCOMPARE(numbers::parseDouble(text, &parsed), value);
    QCOMPARE(parsed, ok);
}

void TestNumbers::independentOfTheUserLocale()
{
    // A Russian desktop writes "1,5"; documents and commands must not.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Both locales are changed, so a conversion that depends on either one would produce a comma.
    std::setlocale(LC_ALL, "ru_RU.UTF-8");
    QCOMPARE(numbers::format(1.5), QStringLiteral("1.5"));
    // 1.25 is an exact tie at one decimal, and the expected "1.2" is the half-even result.
    QCOMPARE(numbers::formatFixed(1.25, 1), QStringLiteral("1.2"));
    QCOMPARE(numbers::parseDouble(QStringLiteral("1.5")), 1.5);
    // Both locales are restored so that nothing after this slot runs under the Russian settings.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "test_numbers.moc"
