#include <yorvel/esraccountid.h>
#include <yorvel/postaccountid.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using yorvel::ESRAccountId;
using yorvel::PostAccountId;

TEST(PostAccountId, ReadsAndExportsPostalAccounts)
{
    const struct {
        const char16_t *text;
        bool valid;
        const char16_t *string;
        const char16_t *exported;
    } cases[] = {
        {u"1-162-8", true, u"1-162-8", u"010001628"},
        {u"01-000162-8", true, u"01-162-8", u"010001628"},
        {u" 01 - 162 - 8", true, u"01-162-8", u"010001628"},
        {u"01-162-8 and more", true, u"01-162-8", u"010001628"},
        {u"80-470-3", true, u"80-470-3", u"800004703"},
        {u"01-162-7", false, u"01-162-7", u"000000000"},
        {u"010001628", false, u"010001628", u"000000000"},
        {u"01-162", false, u"01-162", u"000000000"},
        {u"01--8", false, u"01--8", u"000000000"},
        {u"", false, u"", u"000000000"},
        // Only shapes that fit nine digits are accounts, whatever the check digit says.
        {u"01-1234567-7", false, u"01-1234567-7", u"000000000"},
        {u"ab-162-2", false, u"ab-162-2", u"000000000"},
        {u"001-162-8", false, u"001-162-8", u"000000000"},
        {u"01-162-85", false, u"01-162-85", u"000000000"},
        {u"\u0660\u0661-\u0661\u0666\u0662-\u0668", false,
         u"\u0660\u0661-\u0661\u0666\u0662-\u0668", u"000000000"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const PostAccountId account(text);
        EXPECT_EQ(account.isValid(), c.valid);
        EXPECT_EQ(account.string(), QString::fromUtf16(c.string));
        EXPECT_EQ(account.dtaExportString(), QString::fromUtf16(c.exported));
        EXPECT_EQ(account.ezagExportString(), QString::fromUtf16(c.exported));
    }
}

TEST(PostAccountId, KeepsItsPartsAndEmptiness)
{
    PostAccountId account(u"01-000162-8"_s);
    EXPECT_EQ(account.prefix(), u"01"_s);
    EXPECT_EQ(account.mainNumber(), u"162"_s);
    EXPECT_EQ(account.checkNumber(), u"8"_s);
    account.setMainNumber(u"000"_s);
    EXPECT_EQ(account.mainNumber(), u""_s);

    account.setString(u"  \t"_s);
    EXPECT_TRUE(account.isEmpty());
    EXPECT_FALSE(account.isValid());
    EXPECT_EQ(account.prefix(), u""_s);
    EXPECT_TRUE(PostAccountId().isEmpty());
    EXPECT_EQ(account.clone()->className(), u"PostAccountId"_s);
}

TEST(PostAccountId, ScannedDigitsNeedNineDigitsAndTheirCheckDigit)
{
    const auto scanned = PostAccountId::accountIdWithScannedString(u"010001628"_s);
    ASSERT_TRUE(scanned.has_value());
    EXPECT_EQ(scanned->string(), u"01-162-8"_s);
    for (const QString &text :
         {u"010001627"_s, u"01000162"_s, u"0100016280"_s, u"01-162-8"_s, u"12347"_s, u""_s}) {
        SCOPED_TRACE(text.toStdString());
        const auto refused = PostAccountId::accountIdWithScannedString(text);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(yorvel::describe(refused.error()),
                  u"-initWithScannedString: Invalid account id string."_s);
    }
}

TEST(ESRAccountId, TakesShortAndLongParticipantNumbers)
{
    const struct {
        const char16_t *text;
        bool valid;
        bool shortId;
        const char16_t *string;
        const char16_t *exported;
    } cases[] = {
        {u"12347", true, true, u"12347", u"000012347"},
        {u"95000", true, true, u"95000", u"000095000"},
        {u"12346", false, true, u"12346", u"000000000"},
        {u"1234", false, false, u"1234", u"000000000"},
        {u"01-000162-8", true, false, u"01-162-8", u"010001628"},
        {u"01-162-7", false, false, u"01-162-7", u"000000000"},
        {u"01-1234567-7", false, false, u"01-1234567-7", u"000000000"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const ESRAccountId account(text);
        EXPECT_EQ(account.isValid(), c.valid);
        EXPECT_EQ(account.isShortId(), c.shortId);
        EXPECT_EQ(account.string(), QString::fromUtf16(c.string));
        EXPECT_EQ(account.dtaExportString(), QString::fromUtf16(c.exported));
        EXPECT_EQ(account.ezagExportString(), QString::fromUtf16(c.exported));
    }
}

TEST(ESRAccountId, ScannedDigitsNeedNineOrFiveDigitsAndTheirCheckDigit)
{
    EXPECT_EQ(ESRAccountId::accountIdWithScannedString(u"010001628"_s)->string(), u"01-162-8"_s);
    EXPECT_EQ(ESRAccountId::accountIdWithScannedString(u"12347"_s)->string(), u"12347"_s);
    for (const QString &text : {u"12346"_s, u"0112345677"_s, u"1234567"_s, u""_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ESRAccountId::accountIdWithScannedString(text).has_value());
    }
    const std::unique_ptr<yorvel::AccountId> copy = ESRAccountId(u"12347"_s).clone();
    EXPECT_EQ(copy->className(), u"ESRAccountId"_s);
    EXPECT_EQ(copy->dtaExportString(), u"000012347"_s);
}
