/*
 * Checks how the payment type and debit account of a new payment are chosen from stored
 * preferences and last used values, and what the save functions write back. The tests work on the
 * shared standard user defaults, so the fixture empties the keys around each test. Within a test
 * the steps build on one another, and their order matters.
 */
#include <support/model/documentfixture.h>

#include <model/newpaymentdefaults.h>
#include <platform/userdefaults.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

namespace keys = newPaymentDefaultKeys;

platform::UserDefaults &defaults()
{
    return platform::UserDefaults::standard();
}

// The keys of new payments cleared for one test and again after it.
class NewPaymentDefaultsFixture : public test::DocumentFixture {
public:
    NewPaymentDefaultsFixture() { clearDefaults(); }
    ~NewPaymentDefaultsFixture() { clearDefaults(); }

    // Static, so that the table loop can also call it between rows. A key left out of this list
    // would carry its value from one case into the next.
    static void clearDefaults()
    {
        for (const QString &key :
             {keys::usePaymentType, keys::useDefaultDebitAccount, keys::accountingNumber,
              keys::lastExecutionDate, keys::lastPaymentType, keys::lastDebitAccount})
            defaults().remove(key);
    }

    DebitAccount *account(const QString &name, const QString &number, bool isDefault = false)
    {
        // The qualified name is needed: a plain account(name, number) would pick this overload
        // again and recurse without end.
        DebitAccount *made = DocumentFixture::account(name, number);
        made->setIsDefault(isDefault);
        return made;
    }
};

// A fixed preference wins over the last type even if it is unusable: 9 with a last type of 2 gives
// qr, not national. Values out of range, such as 7 or -1, also end at qr.
TEST(NewPaymentDefaults, PaymentTypeFromPreferencesOrLastSaved)
{
    NewPaymentDefaultsFixture fixture;
    const struct {
        // An empty optional leaves the key absent, which differs from a stored 0.
        std::optional<qint32> fixed;
        std::optional<qint32> last;
        PaymentViewType expected;
    } cases[] = {
        {std::nullopt, std::nullopt, PaymentViewType::qr},
        {std::nullopt, 2, PaymentViewType::national},
        {std::nullopt, 7, PaymentViewType::qr},
        {std::nullopt, -1, PaymentViewType::qr},
        {3, 5, PaymentViewType::international},
        {9, 2, PaymentViewType::qr},
        // Banks no longer take orange and red slips: a new payment never starts as one.
        {std::nullopt, 0, PaymentViewType::qr},
        {std::nullopt, 1, PaymentViewType::qr},
        {0, 2, PaymentViewType::qr},
        {1, 3, PaymentViewType::qr},
    };
    for (const auto &c : cases) {
        // Otherwise the 9 of an earlier row would still be the fixed type in the rows that set
        // none.
        NewPaymentDefaultsFixture::clearDefaults();
        if (c.fixed)
            defaults().setValue(keys::usePaymentType, *c.fixed);
        if (c.last)
            defaults().setValue(keys::lastPaymentType, *c.last);
        EXPECT_EQ(defaultPaymentType(), c.expected);
    }
    // A value of another kind counts as none.
    NewPaymentDefaultsFixture::clearDefaults();
    // Were the text converted to a number, the result would be national, so qr proves that it is
    // ignored.
    defaults().setValue(keys::lastPaymentType, u"2"_s);
    EXPECT_EQ(defaultPaymentType(), PaymentViewType::qr);

    saveLastPaymentType(PaymentViewType::qr);
    EXPECT_EQ(defaults().value<qint32>(keys::lastPaymentType), 5);
}

TEST(NewPaymentDefaults, DebitAccountLastUsedThenDefaultThenFirst)
{
    NewPaymentDefaultsFixture fixture;
    // A document without accounts gives null, which callers have to expect.
    EXPECT_EQ(defaultDebitAccount(*fixture.context), nullptr);

    DebitAccount *first = fixture.account(u"First"_s, u"CH01"_s);
    EXPECT_EQ(defaultDebitAccount(*fixture.context), first);
    DebitAccount *marked = fixture.account(u"Default"_s, u"CH02"_s, true);
    DebitAccount *last = fixture.account(u"Last"_s, u"CH03"_s);
    EXPECT_EQ(defaultDebitAccount(*fixture.context), marked);

    // The account is remembered by its number, not by its object, and is looked up again by that
    // number.
    saveLastDebitAccount(last);
    EXPECT_EQ(defaults().value<QString>(keys::lastDebitAccount), u"CH03"_s);
    EXPECT_EQ(defaultDebitAccount(*fixture.context), last);
    defaults().setValue(keys::useDefaultDebitAccount, true);
    EXPECT_EQ(defaultDebitAccount(*fixture.context), marked);
    // Turns the last used account back on, so that the next step really tests an unknown number,
    // which falls back to the marked account.
    defaults().setValue(keys::useDefaultDebitAccount, false);

    defaults().setValue(keys::lastDebitAccount, u"unknown"_s);
    EXPECT_EQ(defaultDebitAccount(*fixture.context), marked);

    // An account without a number can't be remembered. Saving it removes the key, here still
    // holding "unknown", instead of leaving the old value.
    last->setNumber(std::nullopt);
    saveLastDebitAccount(last);
    EXPECT_FALSE(defaults().contains(keys::lastDebitAccount));
    // Puts a value back first, so that the removal by the null account can be seen.
    saveLastDebitAccount(first);
    saveLastDebitAccount(nullptr);
    EXPECT_FALSE(defaults().contains(keys::lastDebitAccount));
}

} // namespace
} // namespace tarnwick
