#include <rules/qrreferencenumberformatter.h>
#include <rules/referencenumberformatter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(ReferenceNumberFormatter, PadsGroupsAndLimitsTyping)
{
    const ReferenceNumberFormatter formatter;
    EXPECT_EQ(formatter.stringForObjectValue(u"5"_s), u"00 00000 00000 00000 00000 00005"_s);
    EXPECT_EQ(formatter.stringForObjectValue(u"21 00000 00003 13947 14300 09017"_s),
              u"21 00000 00003 13947 14300 09017"_s);
    EXPECT_EQ(formatter.stringForObjectValue(u""_s), QString());
    EXPECT_EQ(formatter.stringForObjectValue(QVariant(5)), std::nullopt);
    EXPECT_EQ(formatter.objectValue(u"5"_s), QVariant(u"00 00000 00000 00000 00000 00005"_s));

    const QString full27 = u"21 00000 00003 13947 14300 09017"_s;
    EXPECT_TRUE(formatter.isPartialStringValid(full27).isValid);
    EXPECT_FALSE(formatter.isPartialStringValid(full27 + u"1"_s).isValid);
    EXPECT_TRUE(formatter.isPartialStringValid(u""_s).isValid);
    EXPECT_FALSE(formatter.isPartialStringValid(u"12a"_s).isValid);
}

TEST(QRReferenceNumberFormatter, QRAndCreditorReferences)
{
    const QRReferenceNumberFormatter formatter;
    const QList<std::pair<QString, QString>> display = {
        {u"2100000000031394714 3000 9017"_s, u"21 00000 00003 13947 14300 09017"_s},
        {u"5"_s, u"00 00000 00000 00000 00000 00005"_s},
        {u"539007547034"_s, u"00 00000 00000 00053 90075 47034"_s},
        {u"18539007547034"_s, u"00 00000 00000 01853 90075 47034"_s},
        // A creditor reference as issued: in capitals, grouped in fours, not padded.
        {u"RF18539007547034"_s, u"RF18 5390 0754 7034"_s},
        {u"18abc"_s, u"18AB C"_s},
        {u"rf18 5390 0754 7034"_s, u"RF18 5390 0754 7034"_s},
        {u"a12"_s, u"A12"_s},
    };
    for (const auto &[text, expected] : display)
        EXPECT_EQ(formatter.stringForObjectValue(text), expected) << text.toStdString();
    EXPECT_EQ(formatter.objectValue(u"RF18 5390 0754 7034"_s), QVariant(u"RF18539007547034"_s));

    EXPECT_EQ(formatter.isPartialStringValid(u"rf18 53"_s),
              (TextFormatter::PartialCheck{false, u"RF18 53"_s}));
    EXPECT_TRUE(formatter.isPartialStringValid(u"RF18 53"_s).isValid);
    EXPECT_FALSE(formatter.isPartialStringValid(u"RF18-53"_s).isValid);
    EXPECT_FALSE(formatter.isPartialStringValid(u"210000000003139471430009017 1"_s).isValid);
}

} // namespace
} // namespace tarnwick
