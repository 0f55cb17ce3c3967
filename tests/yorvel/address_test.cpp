#include <support/qstringprinter.h>

#include <yorvel/address.h>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;

namespace {

Address address(const QString &name, const QString &line1, const QString &postCode,
                const QString &town, const QString &country)
{
    Address result;
    result.setName(name);
    result.setAddress1(line1);
    result.setPostCode(postCode);
    result.setTown(town);
    result.setCountryCode(country);
    return result;
}

} // namespace

TEST(Address, FormsLeaveOutWhatIsEmpty)
{
    const Address bern = address(u"Anna"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s, u"CH"_s);
    EXPECT_EQ(bern.fullAddress(), u"Anna, Weg 1, 3000 Bern"_s);
    EXPECT_EQ(bern.string(), u"Anna\nWeg 1\n3000 Bern"_s);
    EXPECT_EQ(bern.addressStringShort(true, false), u"Anna, 3000 Bern"_s);
    EXPECT_EQ(bern.countryPostCodeAndTown(), u"CH-3000 Bern"_s);

    const Address berlin = address(u"Bea"_s, u""_s, u""_s, u"Berlin"_s, u"DE"_s);
    EXPECT_TRUE(berlin.string().startsWith(u"Bea\nBerlin\n"_s));
    EXPECT_TRUE(berlin.string().endsWith(u" "_s));
    EXPECT_GT(berlin.string().size(), u"Bea\nBerlin\n "_s.size());

    EXPECT_EQ(address(u"A"_s, {}, u"8000"_s, u""_s, {}).postCodeAndTown(), u"8000 "_s);
    EXPECT_EQ(address(u"A"_s, {}, u""_s, u"Chur"_s, {}).postCodeAndTown(), u"Chur"_s);
}

TEST(Address, ValidityAndEqualityNeedTheTexts)
{
    Address onlyName;
    onlyName.setName(u"Anna"_s);
    onlyName.setTown(std::nullopt);
    EXPECT_FALSE(onlyName.isValid());
    EXPECT_TRUE(address(u"Anna"_s, {}, {}, u"Bern"_s, {}).isValid());
    EXPECT_FALSE(address(u"Anna"_s, {}, {}, u"   "_s, {}).isValid());

    const Address one = address(u"Anna"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s, u"CH"_s);
    EXPECT_TRUE(one.isEqualToAddress(one));
    Address missing = one;
    missing.setAddress2(std::nullopt);
    // A missing text equals nothing, not even another missing text.
    EXPECT_FALSE(missing.isEqualToAddress(missing));
}

TEST(Address, ExportFormIsAlways140Units)
{
    Address longOne =
        address(QString(50, u'x'), u"Weg"_s, u"12345678901"_s, u"Z\u00fcrich"_s, u"CH"_s);
    const QString text = longOne.ezagExportString();
    EXPECT_EQ(text.size(), 140);
    EXPECT_EQ(text.left(35), QString(35, u'x'));
    EXPECT_EQ(text.mid(105, 10), u"1234567890"_s);
    EXPECT_EQ(Address().ezagExportString(), QString(140, u' '));
}
