#include <yorvel/checkdigits.h>
#include <yorvel/qzisocodes.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using yorvel::IsoCodeRecord;
using yorvel::QZIsoCodes;

namespace {

class IsoTable : public ::testing::Test {
protected:
    QZIsoCodes tableOf(const QByteArray &content)
    {
        const QString path = m_folder.filePath(u"isocodes.txt"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        return QZIsoCodes(path);
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(IsoTable, ReadsACrLfLineIntoItsRecord)
{
    const QZIsoCodes table = tableOf("Switzerland\tCH\tSwiss Franc\tCHF\r\n");
    ASSERT_EQ(table.countryCodes().size(), 1);
    EXPECT_EQ(table.countryCodes().value(u"CH"_s),
              (IsoCodeRecord{u"CH"_s, u"Switzerland"_s, u"CHF"_s, u"Swiss Franc"_s}));
    EXPECT_EQ(table.currencyCodes(), (QHash<QString, QString>{{u"CHF"_s, u"Swiss Franc"_s}}));
    EXPECT_EQ(table.countryCodeToCountryName(u"CH"_s), u"Switzerland"_s);
    EXPECT_EQ(table.countryCodeToCountryName(u"ch"_s), u""_s);
}

TEST_F(IsoTable, SkipsWhiteSpaceInFrontOfFieldsAndKeepsItInside)
{
    const QZIsoCodes table = tableOf("  Bosnia and Herzegovina \t BA\tConvertible Mark\tBAM\r"
                                     "\r\n\r\nGermany\tDE\tEuro\tEUR\r");
    EXPECT_EQ(table.countryCodeToCountryName(u"BA"_s), u"Bosnia and Herzegovina "_s);
    EXPECT_EQ(table.countryCodeToCountryName(u"DE"_s), u"Germany"_s);
}

TEST_F(IsoTable, KeepsTheLastNameOfASharedCurrencyAndTheLastRecordOfACode)
{
    const QZIsoCodes table = tableOf("Germany\tDE\tEuro\tEUR\r\n"
                                     "Austria\tAT\tEuro (Austria)\tEUR\r\n"
                                     "Deutschland\tDE\tEuro\tEUR\r\n");
    EXPECT_EQ(table.currencyCodes().value(u"EUR"_s), u"Euro"_s);
    EXPECT_EQ(table.currencyCodes().size(), 1);
    EXPECT_EQ(table.countryCodeToCountryName(u"DE"_s), u"Deutschland"_s);
}

TEST_F(IsoTable, FindsTheFirstCountryOfANameInFileOrderAndOnlyExactNames)
{
    QByteArray content;
    // Enough codes that the hash order differs from the file order.
    for (char first = 'Z'; first >= 'A'; --first)
        content += "Twin\t" + QByteArray(1, first) + "Q\tEuro\tEUR\r\n";
    content += "Switzerland\tCH\tSwiss Franc\tCHF\r\n";
    const QZIsoCodes table = tableOf(content);
    EXPECT_EQ(table.countryNameToCountryCode(u"Twin"_s), u"ZQ"_s);
    EXPECT_EQ(table.countryNameToCountryCode(u"Switzerland"_s), u"CH"_s);
    EXPECT_EQ(table.countryNameToCountryCode(u"switzerland"_s), u""_s);
    EXPECT_EQ(table.countryNameToCountryCode(u"Switzerland "_s), u""_s);
    EXPECT_EQ(table.countryNameToCountryCode(QString()), u""_s);
}

TEST_F(IsoTable, StopsAtALastLineThatStopsShort)
{
    const QZIsoCodes table = tableOf("Germany\tDE\tEuro\tEUR\r\nFrance\tFR\tEuro");
    EXPECT_EQ(table.countryCodes().size(), 1);
}

TEST_F(IsoTable, MissingOrUnreadableFileGivesAnEmptyTable)
{
    const QZIsoCodes missing(m_folder.filePath(u"absent.txt"_s));
    EXPECT_TRUE(missing.countryCodes().isEmpty());
    EXPECT_TRUE(missing.currencyCodes().isEmpty());
    EXPECT_FALSE(missing.containsCountryCode(u"CH"));
    EXPECT_EQ(missing.countryCodeToCountryName(u"CH"_s), u""_s);

    const QZIsoCodes broken = tableOf("Switzerland\tCH\tSwiss Franc\tCH\xff\r\n");
    EXPECT_TRUE(broken.countryCodes().isEmpty());
}

TEST(CommittedIsoTable, HasFourFieldsAndCrLfOnEveryLine)
{
    QFile file(QZIsoCodes::defaultResourcePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    ASSERT_TRUE(content.endsWith("\r\n"));
    const QList<QByteArray> lines = content.chopped(1).split('\n');
    EXPECT_GT(lines.size(), 240);
    for (const QByteArray &line : lines) {
        SCOPED_TRACE(line.toStdString());
        ASSERT_TRUE(line.endsWith('\r'));
        const QList<QByteArray> fields = line.chopped(1).split('\t');
        ASSERT_EQ(fields.size(), 4);
        for (const QByteArray &field : fields) {
            EXPECT_FALSE(field.isEmpty());
            EXPECT_FALSE(field.startsWith(' '));
        }
    }
}

TEST(CommittedIsoTable, HoldsTheCountriesPaymentsNeed)
{
    const QZIsoCodes &table = QZIsoCodes::sharedIsoCodes();
    const QHash<QString, IsoCodeRecord> countries = table.countryCodes();
    EXPECT_EQ(countries.value(u"CH"_s).currencyCode, u"CHF"_s);
    EXPECT_EQ(countries.value(u"LI"_s).currencyCode, u"CHF"_s);
    EXPECT_EQ(countries.value(u"DE"_s).currencyCode, u"EUR"_s);
    EXPECT_TRUE(countries.contains(u"XK"_s));
    EXPECT_EQ(countries.value(u"AQ"_s).currencyCode, u"XXX"_s);
    EXPECT_EQ(yorvel::countryCodeToCountryName(u"CH"_s), u"Switzerland"_s);
    EXPECT_EQ(yorvel::countryNameToCountryCode(u"Germany"_s), u"DE"_s);
    EXPECT_TRUE(yorvel::checkCountryCode(u"LI"));
    EXPECT_FALSE(yorvel::checkCountryCode(u"li"));
    EXPECT_FALSE(yorvel::checkCountryCode(u"CH "));
    EXPECT_FALSE(yorvel::checkCountryCode(u""));
}

TEST(CommittedIsoTable, CoversEveryCountryOfDebianIsoCodes)
{
    QFile file(u"/usr/share/iso-codes/json/iso_3166-1.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "Debian's iso-codes is not installed";
    const QJsonArray countries =
        QJsonDocument::fromJson(file.readAll()).object().value(u"3166-1"_s).toArray();
    ASSERT_GT(countries.size(), 240);
    for (const auto &country : countries) {
        const QString code = country.toObject().value(u"alpha_2"_s).toString();
        SCOPED_TRACE(code.toStdString());
        EXPECT_TRUE(yorvel::checkCountryCode(code));
    }
}
