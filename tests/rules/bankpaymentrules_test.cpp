#include <rules/bankpaymentrules.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(BankPaymentRules, JudgesAmountsCurrenciesAndBICsAsTheBanksDo)
{
    const auto decimal = [](const char16_t *text) {
        return platform::Decimal::fromString(QStringView(text)).value();
    };
    EXPECT_TRUE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.05")));
    EXPECT_TRUE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.050")));
    EXPECT_FALSE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"10.005")));
    EXPECT_FALSE(BankPaymentRules::hasAtMostTwoDecimals(decimal(u"0.004")));

    for (const QString &code : {u"CHF"_s, u"EUR"_s, u"USD"_s, u"GBP"_s})
        EXPECT_TRUE(BankPaymentRules::isKnownCurrency(code)) << code.toStdString();
    for (const QString &code : {u"XXX"_s, u"chf"_s, u"CH"_s, u"ABC"_s, QString()})
        EXPECT_FALSE(BankPaymentRules::isKnownCurrency(code)) << code.toStdString();

    for (const QString &bic : {u"COBADEFF"_s, u"COBADEFFXXX"_s, u"UBSWCHZH80A"_s})
        EXPECT_TRUE(BankPaymentRules::isBIC(bic)) << bic.toStdString();
    for (const QString &bic : {u"cobadeffxxx"_s, u"COBADEF"_s, u"COBADEFFXX"_s, u"COBA DEFF"_s,
                               u"1OBADEFF"_s, u"COBADEFFÄXX"_s})
        EXPECT_FALSE(BankPaymentRules::isBIC(bic)) << bic.toStdString();
}

TEST(BankPaymentRules, TellsQRIBANsAndReferencesApart)
{
    EXPECT_TRUE(BankPaymentRules::isQRIBAN(u"CH44 3199 9123 0008 8901 2"_s));
    EXPECT_TRUE(BankPaymentRules::isQRIBAN(u"ch4431999123000889012"_s));
    EXPECT_FALSE(BankPaymentRules::isQRIBAN(u"CH93 0076 2011 6238 5295 7"_s));
    EXPECT_FALSE(BankPaymentRules::isQRIBAN(u"DE89 3704 0044 0532 0130 00"_s));

    EXPECT_TRUE(BankPaymentRules::isQRReference(u"21 00000 00003 13947 14300 09017"_s));
    EXPECT_FALSE(BankPaymentRules::isQRReference(u"21 00000 00003 13947 14300 09018"_s));
    EXPECT_FALSE(BankPaymentRules::isQRReference(u"3139471430009017"_s));

    EXPECT_TRUE(BankPaymentRules::isCreditorReference(u"RF18 5390 0754 7034"_s));
    EXPECT_TRUE(BankPaymentRules::isCreditorReference(u"rf18539007547034"_s));
    EXPECT_FALSE(BankPaymentRules::isCreditorReference(u"RF19539007547034"_s));
    EXPECT_FALSE(BankPaymentRules::isCreditorReference(u"RF18-5390-0754-7034"_s));

    EXPECT_TRUE(BankPaymentRules::isISRReference(u"210000000003139471430009017"_s));
    EXPECT_TRUE(BankPaymentRules::isISRReference(u"1234567890123456"_s));
    EXPECT_FALSE(BankPaymentRules::isISRReference(u"0210000000003139471430009017"_s));

    EXPECT_TRUE(BankPaymentRules::looksLikeIBAN(u"de89 3704"_s));
    EXPECT_FALSE(BankPaymentRules::looksLikeIBAN(u"123456789"_s));
    EXPECT_FALSE(BankPaymentRules::looksLikeIBAN(u"Cash"_s));
}

TEST(BankPaymentRules, ANameNeedsACharacterTheBanksCanWrite)
{
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"Müller"_s));
    EXPECT_TRUE(BankPaymentRules::hasWritableName(u"Иван"_s));
    EXPECT_FALSE(BankPaymentRules::hasWritableName(u"   "_s));
    EXPECT_FALSE(BankPaymentRules::hasWritableName(u"\U0001F600\U0001F680"_s));
}

} // namespace
} // namespace tarnwick
