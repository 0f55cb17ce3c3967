/*
 * Checks the references by which scripts address payments, creditor addresses, debit accounts and
 * grouped payments. An object gets its reference from a builder set on it or derives it from the
 * object it was reached through, so the tests first call a scripting accessor on the container and
 * then ask the returned object for its specifier. Containers get their own reference from
 * topLevel(), which places them in the document's list.
 */
#include <support/model/documentfixture.h>

#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The payment as scripts find it in the document's list of payments.
ObjectSpecifierBuilder topLevel(const QString &keyClass, qsizetype index)
{
    // Class and index are captured by value, since the builder runs after topLevel() has returned.
    // The object passed in is ignored.
    return [keyClass, index](platform::ManagedObject &) -> std::optional<ScriptingReference> {
        ScriptingReference specifier;
        specifier.form = ScriptingReference::Form::Index;
        specifier.keyClass = keyClass;
        specifier.key = u"payments"_s;
        specifier.index = index;
        return specifier;
    };
}

} // namespace

TEST(ScriptingReference, NoneWithoutBuilderOrContainer)
{
    DocumentFixture document;
    Payment *payment = document.payment(nullptr, "1", u"CHF"_s, std::nullopt, u"Muster AG"_s);
    EXPECT_FALSE(payment->objectSpecifier().has_value());
    Address *creditor = payment->scriptingCreditor();
    ASSERT_EQ(creditor, payment->creditorAddress());
    // The payment itself cannot be named yet, so neither can its creditor.
    EXPECT_FALSE(creditor->objectSpecifier().has_value());

    // The creditor is not fetched again: its specifier is worked out when asked for, so a builder
    // set on the payment later takes effect at once.
    payment->setObjectSpecifierBuilder(topLevel(u"payment"_s, 4));
    const std::optional<ScriptingReference> specifier = creditor->objectSpecifier();
    ASSERT_TRUE(specifier.has_value());
    EXPECT_EQ(specifier->form, ScriptingReference::Form::Property);
    EXPECT_EQ(specifier->key, u"scriptingCreditor"_s);
    EXPECT_EQ(specifier->keyClass, u"address"_s);
    EXPECT_EQ(specifier->containerClass, u"payment"_s);
    ASSERT_TRUE(specifier->container);
    EXPECT_EQ(specifier->container->index, 4);

    // A container without class gives no specifier; a deleted one neither.
    payment->setObjectSpecifierBuilder(topLevel(QString(), 4));
    EXPECT_FALSE(creditor->objectSpecifier().has_value());
    // The class is put back first, so that only the deletion can account for the missing specifier
    // below.
    payment->setObjectSpecifierBuilder(topLevel(u"payment"_s, 4));
    document.context->deleteObject(payment);
    EXPECT_FALSE(creditor->objectSpecifier().has_value());
    EXPECT_EQ(payment->scriptingBank(), nullptr);
}

TEST(ScriptingReference, DebitAccountAndGroupPaymentsOfAPayment)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, u"CH9300762011623852957"_s);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    Payment *big = document.payment(account, "30", u"CHF"_s, date, u"Alpha"_s);
    Payment *small = document.payment(account, "10", u"CHF"_s, date, u"Zeta"_s);
    EXPECT_EQ(small->scriptingDebitAccount(), account);
    small->setObjectSpecifierBuilder(topLevel(u"payment"_s, 1));
    const auto accountSpecifier = account->objectSpecifier();
    ASSERT_TRUE(accountSpecifier.has_value());
    EXPECT_EQ(accountSpecifier->key, u"scriptingDebitAccount"_s);
    EXPECT_EQ(accountSpecifier->keyClass, u"debit account"_s);
    EXPECT_EQ(document.payment(nullptr, "1", u"CHF"_s, date)->scriptingDebitAccount(), nullptr);

    // big is handed over first but expected second. The order agrees with the rising amounts 10
    // and 30, not with the names, where Alpha would precede Zeta.
    makePaymentInstructions({big, small}, *document.context, false);
    PaymentsGroup *group = big->paymentGroup();
    group->setObjectSpecifierBuilder(topLevel(u"payment group"_s, 0));
    const QList<Payment *> payments = group->scriptingPayments();
    ASSERT_EQ(payments, (QList<Payment *>{small, big}));
    const auto second = big->objectSpecifier();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->form, ScriptingReference::Form::Index);
    EXPECT_EQ(second->key, u"scriptingPayments"_s);
    // Indexes count from zero, so second place is 1.
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(second->containerClass, u"payment group"_s);
}
