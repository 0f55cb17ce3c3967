#include <yorvel/clearingid.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using yorvel::ClearingId;

TEST(ClearingId, ComparesByValueAndShowsWithoutLeadingZeros)
{
    EXPECT_EQ(ClearingId(u"08390"_s).compare(ClearingId(u"8390"_s)),
              std::weak_ordering::equivalent);
    EXPECT_TRUE(ClearingId(u"08390"_s).isEqualToClearingId(ClearingId(u"8390"_s)));
    EXPECT_EQ(ClearingId(u"835"_s).compare(ClearingId(u"8390"_s)), std::weak_ordering::less);
    EXPECT_EQ(ClearingId(u"9000"_s).compare(ClearingId(u"835"_s)), std::weak_ordering::greater);
    EXPECT_EQ(ClearingId(u"08390"_s).displayString(), u"8390"_s);
    EXPECT_EQ(ClearingId(u"000"_s).displayString(), u"000"_s);
}

TEST(ClearingId, ChecksThreeToFiveDigits)
{
    const struct {
        const char16_t *text;
        bool valid;
    } cases[] = {{u"835", true},     {u"00762", true}, {u"83", false},
                 {u"123456", false}, {u"8a9", false},  {u"", false}};
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ClearingId(text).isValid(), c.valid);
    }
    EXPECT_TRUE(ClearingId(u" "_s).isEmpty());
    EXPECT_TRUE(ClearingId(u"1"_s).isNotEmpty());
}

TEST(ClearingId, ExportsFixedWidthFields)
{
    EXPECT_EQ(ClearingId(u"8390"_s).ezagExportString(), u"  839000       "_s);
    EXPECT_EQ(ClearingId(u"08390"_s).ezagExportString(), u"  839000       "_s);
    EXPECT_EQ(ClearingId(u"123456789"_s).ezagExportString(), u"  123456       "_s);
    EXPECT_EQ(ClearingId(u"8390"_s).dtaExportString(), u"8390        "_s);
    EXPECT_EQ(ClearingId(u"1234567890123"_s).dtaExportString(), u"123456789012"_s);
}
