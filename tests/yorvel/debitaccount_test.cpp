#include <support/qstringprinter.h>

#include <yorvel/debitaccount.h>
#include <yorvel/postaccountid.h>
#include <yorvel/payinstruction.h>
#include <yorvel/usersettings.h>

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace yorvel;
using namespace Qt::StringLiterals;
using tarnwick::platform::Decimal;

TEST(DebitAccount, ANewAccountTakesItsFoldersFromTheUsersSettings)
{
    setUserSettingLookup([](const QString &key) -> std::optional<QString> {
        if (key == u"QZUDExportPath")
            return u"/home/anna/Zahlungen"_s;
        return std::nullopt;
    });
    const DebitAccount account;
    setUserSettingLookup({});
    EXPECT_EQ(account.exportPath(), u"/home/anna/Zahlungen"_s);
    EXPECT_FALSE(account.webBrowser());
    EXPECT_EQ(account.exportPrefix(), u"Tarnwick %y-%m-%d.dta"_s);
    EXPECT_EQ(account.currency(), u"CHF"_s);
    EXPECT_EQ(account.accountingNo(), u""_s);
    EXPECT_EQ(account.accountId()->className(), u"PostAccountId"_s);
    EXPECT_EQ(account.type(), 0u);
    EXPECT_TRUE(account.isDefault());
    EXPECT_TRUE(account.active());
    EXPECT_FALSE(DebitAccount().exportPath());
}

TEST(DebitAccount, EqualityAndOrderings)
{
    DebitAccount first;
    first.setTitle(u"B"_s);
    first.setClearingId(ClearingId(u"8390"_s));
    DebitAccount second(first);
    EXPECT_TRUE(first.isEqualToDebitAccount(second));
    EXPECT_TRUE(first.compareAccountId(PostAccountId(QString())));
    second.setAccountingNo(u"1"_s);
    EXPECT_FALSE(first.isEqualToDebitAccount(second));
    second.setTitle(u"A"_s);
    EXPECT_TRUE(std::is_gt(DebitAccount::orderByTitle(first, second)));
    second.setClearingId(ClearingId(u"08390"_s));
    second.setAccountId(std::make_shared<AccountId>(u"Z"_s));
    // The same bank: the account numbers decide.
    EXPECT_TRUE(std::is_lt(DebitAccount::orderByClearingId(first, second)));
}

TEST(PayInstruction, NewOrderAndAmountForm)
{
    DebitAccount account;
    account.setKey(5);
    const QDateTime exported(QDate(2024, 1, 2), QTime(3, 4), QTimeZone::utc());
    PayInstruction order(&account, exported);
    EXPECT_EQ(order.debitAccountKey(), 5);
    EXPECT_EQ(order.exportDate(), exported);
    EXPECT_EQ(order.totalAmount(), Decimal(0));
    EXPECT_EQ(order.path(), u""_s);
    EXPECT_FALSE(order.debitAccount());
    EXPECT_EQ(order.debitAccountTitle(), u""_s);

    const QLocale locale;
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    EXPECT_EQ(groupedAmountText(Decimal::fromString(u"1234567.891").value()),
              u"1"_s + group + u"234"_s + group + u"567"_s + point + u"89"_s);
    EXPECT_EQ(groupedAmountText(Decimal(0)), u"0"_s + point + u"00"_s);
    EXPECT_EQ(groupedAmountText(Decimal::fromString(u"-0.5").value()), u"-0"_s + point + u"50"_s);
    order.setTotalAmount(Decimal(12));
    order.setCurrency(u"EUR"_s);
    EXPECT_EQ(order.displayAmount(), u"12"_s + point + u"00"_s);
    EXPECT_EQ(order.displayCurrency(), u"EUR"_s);
}
