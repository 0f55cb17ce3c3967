#include <yorvel/accountid.h>
#include <yorvel/iban.h>
#include <yorvel/localizedstrings.h>
#include <yorvel/swissiban.h>

#include <support/qstringprinter.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using yorvel::AccountId;

namespace {

// The application's texts stand in as "<key>", so that a test sees which key was looked up.
class AccountIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        yorvel::setLocalizedStringLookup([](const QString &key) { return u'<' + key + u'>'; });
    }
    void TearDown() override { yorvel::setLocalizedStringLookup({}); }
};

} // namespace

TEST_F(AccountIdTest, RunsTheIBANTestsOnEveryText)
{
    const struct {
        const char16_t *text;
        const char16_t *stored;
        bool maybeIBAN, maybeSwissIBAN, isIBAN, isSwissIBAN;
        const char16_t *ibanError;
        const char16_t *swissIBANError;
        const char16_t *clearing;
    } cases[] = {
        {u"ch93 0076 2011 6238 5295 7", u"CH9300762011623852957", true, true, true, true, u"", u"",
         u"00762"},
        {u"li21 0881 0000 2324 013a a", u"LI21088100002324013AA", true, true, true, true, u"", u"",
         u"08810"},
        {u"DE89 3704 0044 0532 0130 00", u"DE89 3704 0044 0532 0130 00", true, true, true, false,
         u"", u"<IBANInvalidCountry>", nullptr},
        {u"GB29 NWBK 6016 1331 9268 19", u"GB29 NWBK 6016 1331 9268 19", true, true, true, false,
         u"", u"<IBANInvalidCountry>", nullptr},
        {u"FR14 2004 1010 0505 0001 3M02 606", u"FR14 2004 1010 0505 0001 3M02 606", true, false,
         true, false, u"", u"<IBANInvalidCountry>", nullptr},
        {u"QQ93 0076 2011 6238 5295 7", u"QQ93 0076 2011 6238 5295 7", true, true, false, false,
         u"", u"<IBANInvalidCountry>", nullptr},
        {u"CH93 0076 2011 6238 5295 8", u"CH93 0076 2011 6238 5295 8", true, true, false, false,
         u"<IBANChecksumError>", u"<IBANChecksumError>", nullptr},
        {u"CH93 0076 2011 6238 5295", u"CH93 0076 2011 6238 5295", true, true, false, false, u"",
         u"<IBANWrongLength>", nullptr},
        {u"CH93 0076 2011 62", u"CH93 0076 2011 62", true, false, false, false, u"",
         u"<IBANWrongLength>", nullptr},
        {u"12345678901234", u"12345678901234", false, false, false, false, u"", u"", nullptr},
        {u"CH93", u"CH93", false, false, false, false, u"", u"", nullptr},
        {u"", u"", false, false, false, false, u"", u"", nullptr},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const AccountId account(text);
        EXPECT_EQ(account.string(), QString::fromUtf16(c.stored));
        EXPECT_EQ(account.maybeIBAN(), c.maybeIBAN);
        EXPECT_EQ(account.maybeSwissIBAN(), c.maybeSwissIBAN);
        EXPECT_EQ(account.isIBAN(), c.isIBAN);
        EXPECT_EQ(account.isSwissIBAN(), c.isSwissIBAN);
        EXPECT_EQ(account.ibanError(), QString::fromUtf16(c.ibanError));
        EXPECT_EQ(account.swissIBANError(), QString::fromUtf16(c.swissIBANError));
        const std::optional<yorvel::ClearingId> clearing = account.clearingId();
        ASSERT_EQ(clearing.has_value(), c.clearing != nullptr);
        if (clearing) {
            EXPECT_EQ(clearing->string(), QString::fromUtf16(c.clearing));
        }
        EXPECT_TRUE(account.isValid());
    }
}

TEST_F(AccountIdTest, RecomputesEverythingWhenTheTextChanges)
{
    AccountId account(u"CH93 0076 2011 6238 5295 8"_s);
    account.setString(u"CH9300762011623852957"_s);
    EXPECT_TRUE(account.isSwissIBAN());
    EXPECT_EQ(account.ibanError(), u""_s);
    account.setString(u"01-162-8"_s);
    EXPECT_FALSE(account.maybeIBAN());
    EXPECT_FALSE(account.isIBAN());
    EXPECT_FALSE(account.clearingId().has_value());
}

TEST(AccountIdTexts, AreEmptyWithoutTheApplicationsLookup)
{
    yorvel::setLocalizedStringLookup({});
    EXPECT_EQ(AccountId(u"DE89 3704 0044 0532 0130 00"_s).swissIBANError(), u""_s);
    yorvel::setLocalizedStringLookup([](const QString &) { return QString(); });
    EXPECT_EQ(AccountId(u"CH93 0076 2011 6238 5295 8"_s).ibanError(), u""_s);
    yorvel::setLocalizedStringLookup({});
}

TEST(AccountIdForms, PadsCutsAndFindsTheCountry)
{
    const QString text27 = QString(27, u'A');
    const QString text28 = QString(27, u'B') + u'C';
    EXPECT_EQ(AccountId(text27).ezagExportString(), text27 + QString(8, u' '));
    EXPECT_EQ(AccountId(text28).ezagExportString(), QString(27, u'B') + QString(8, u' '));
    EXPECT_EQ(AccountId(u"12"_s).ezagExportString(), u"12"_s + QString(33, u' '));
    EXPECT_EQ(AccountId(u" 12-3"_s).dtaExportString(), u" 12-3"_s);

    EXPECT_EQ(AccountId(u"DE89 3704"_s).countryCode(), u"DE"_s);
    EXPECT_EQ(AccountId(u"de89 3704"_s).countryCode(), u""_s);
    EXPECT_EQ(AccountId(u"D"_s).countryCode(), u""_s);
    EXPECT_EQ(yorvel::IBAN(u"CH93"_s).countryCode(), u"CH"_s);
}

TEST(AccountIdForms, ComparesTheDisplayTexts)
{
    EXPECT_TRUE(AccountId(u"ch93 0076 2011 6238 5295 7"_s)
                    .isEqualToAccountId(AccountId(u"CH9300762011623852957"_s)));
    EXPECT_EQ(AccountId(u"A"_s).compare(AccountId(u"B"_s)), std::strong_ordering::less);
    EXPECT_EQ(AccountId(u"b"_s).compare(AccountId(u"B"_s)), std::strong_ordering::greater);
    EXPECT_TRUE(AccountId(u" \t"_s).isEmpty());
    EXPECT_TRUE(AccountId(u"\n"_s).isNotEmpty());
}

TEST(IBANClasses, CheckTheirOwnKindAndKeepItThroughCopies)
{
    EXPECT_TRUE(yorvel::IBAN(u"DE89 3704 0044 0532 0130 00"_s).isValid());
    EXPECT_FALSE(yorvel::IBAN(u"DE89 3704 0044 0532 0130 01"_s).isValid());
    EXPECT_FALSE(yorvel::SwissIBAN(u"DE89 3704 0044 0532 0130 00"_s).isValid());

    const yorvel::SwissIBAN swiss(u"CH93 0076 2011 6238 5295 7"_s);
    ASSERT_TRUE(swiss.isValid());
    EXPECT_EQ(swiss.clearingId(), yorvel::ClearingId(u"00762"_s));
    EXPECT_EQ(swiss.accountId()->string(), u"011623852957"_s);
    EXPECT_FALSE(yorvel::SwissIBAN(u"CH93 0076 2011 6238 5295"_s).accountId().has_value());
    EXPECT_FALSE(yorvel::SwissIBAN(u"CH93 0076 2011 6238 5295"_s).clearingId().has_value());

    const std::unique_ptr<AccountId> copy = swiss.clone();
    EXPECT_EQ(copy->className(), u"SwissIBAN"_s);
    EXPECT_EQ(copy->string(), u"CH9300762011623852957"_s);
    EXPECT_NE(dynamic_cast<yorvel::IBAN *>(copy.get()), nullptr);
    EXPECT_EQ(AccountId().clone()->className(), u"AccountId"_s);
    EXPECT_EQ(yorvel::IBAN().clone()->className(), u"IBAN"_s);
}
