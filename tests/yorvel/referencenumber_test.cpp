#include <yorvel/referencenumber.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using yorvel::ReferenceNumber;
using Short = ReferenceNumber::ShortAccountId;

TEST(ReferenceNumber, NormalisesToTheSlipLengths)
{
    const QString digits20 = u"12345678901234567890"_s;
    const QString digits27 = u"210000000003139471430009017"_s;
    const QString leadingZeros27 = u"000000000001234567890123456"_s;
    const struct {
        QString text;
        Short flag;
        QString value;
    } cases[] = {
        {u"12345"_s, Short::No, u"0000000000012345"_s},
        {u"1234567890123456"_s, Short::No, u"1234567890123456"_s},
        {digits20, Short::No, u"0000000"_s + digits20},
        {u"01234567890123456"_s, Short::No, u"1234567890123456"_s},
        {digits27, Short::No, digits27},
        {leadingZeros27, Short::No, leadingZeros27},
        {u"21 00000 00003 13947 14300 09017"_s, Short::No, digits27},
        {u"12345"_s, Short::Yes, u"000000000012345"_s},
        {u"123456789012345678"_s, Short::Yes, u"123456789012345678"_s},
        {u""_s, Short::No, u""_s},
        {u"RF-"_s, Short::No, u""_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReferenceNumber(c.text, c.flag).stringValue(), c.value);
    }
}

TEST(ReferenceNumber, KeepsThePreviousValueForTwentyEightDigitsAndMore)
{
    ReferenceNumber reference(u"12345"_s, Short::No);
    reference.setStringValue(QString(28, u'1'));
    EXPECT_EQ(reference.stringValue(), u"0000000000012345"_s);
}

TEST(ReferenceNumber, FormatsInGroupsOfFiveFromTheRight)
{
    EXPECT_EQ(ReferenceNumber(u"123456789012345"_s, Short::Yes).formattedString(),
              u"12345 67890 12345"_s);
    EXPECT_EQ(ReferenceNumber(u"210000000003139471430009017"_s, Short::No).formattedString(),
              u"21 00000 00003 13947 14300 09017"_s);
    EXPECT_EQ(ReferenceNumber(u"12345"_s, Short::No).formattedString(), u"0 00000 00000 12345"_s);
    EXPECT_EQ(ReferenceNumber().formattedString(), u""_s);
}

TEST(ReferenceNumber, ChecksAndExportsByItsFlag)
{
    EXPECT_TRUE(ReferenceNumber(u"210000000003139471430009017"_s, Short::No).isValid());
    EXPECT_FALSE(ReferenceNumber(u"210000000003139471430009016"_s, Short::No).isValid());
    EXPECT_TRUE(ReferenceNumber(u"12345"_s, Short::Yes).isValid());
    EXPECT_FALSE(ReferenceNumber(u"1234567890123456"_s, Short::Yes).isValid());
    EXPECT_FALSE(ReferenceNumber().isValid());

    const ReferenceNumber shortReference(u"123"_s, Short::Yes);
    EXPECT_EQ(shortReference.dtaExportString(), u"000000000000123"_s + QString(12, u' '));
    EXPECT_EQ(shortReference.ezagExportString(), u"000000000000000000000000123"_s);
    const ReferenceNumber longReference(u"123"_s, Short::No);
    EXPECT_EQ(longReference.dtaExportString(), u"000000000000000000000000123"_s);
    EXPECT_EQ(longReference.ezagExportString(), u"000000000000000000000000123"_s);

    EXPECT_TRUE(ReferenceNumber(u"123"_s, Short::No)
                    .isEqualToReferenceNumber(ReferenceNumber(u"0 0000 0000 0123"_s, Short::No)));
    EXPECT_FALSE(ReferenceNumber(u"123456789012345"_s, Short::No)
                     .isEqualToReferenceNumber(ReferenceNumber(u"123456789012345"_s, Short::Yes)));
}
