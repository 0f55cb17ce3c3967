/*
 * Runs two migration policies directly on single payments in an in-memory store, without a whole
 * migration, and checks the values and relationships they leave behind. The tests of the 1 to 3
 * policy share a fixture opened with the version 3 model, since that policy edits an object
 * already in its destination form. The 3 to 4 test opens its own store from documentModel(). A
 * case inserts a payment, sets the fields that choose the branch, calls
 * createRelationshipsForDestinationInstance and reads the same object back.
 */
#include <support/platform/migrationstores.h>

#include <model/basepaymentspolicy1to3.h>
#include <model/dateformatters.h>
#include <model/documentmodel.h>
#include <model/olddocumentmodels.h>
#include <model/paymentspolicy3to4.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;
using platform::ManagedObject;

namespace {

// A payment of version 3 as the migration leaves it before the policy runs.
class PolicyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp before the store is dereferenced, and the test body
        // is then not run.
        auto store = platform::PersistentStore::openInMemory(documentModelVersion3());
        ASSERT_TRUE(store.has_value());
        m_store = *store;
        m_context = std::move(*platform::ObjectContext::create(m_store));
    }

    // View type, account and both addresses are filled in beforehand so that a test can tell a
    // field the policy left alone from one it cleared or moved. The agent's account and the
    // ultimate creditor stay unset for the cases to fill or check.
    ManagedObject *payment(int rawType)
    {
        ManagedObject *made = m_context->insertObject(u"Payment"_s);
        made->setValue(u"rawType"_s, rawType);
        made->setValue(u"rawViewType"_s, 2);
        made->setValue(u"creditorAccountID"_s, u"01-162-8"_s);
        made->setObject(u"creditorAddress"_s,
                        insertAddress(*m_context, u"Slip Holder"_s, u"8000"_s, u"Zürich"_s));
        made->setObject(u"creditorAgentAddress"_s,
                        insertAddress(*m_context, u"Bank"_s, {}, u"Basel"_s));
        return made;
    }

    // Declared before the context, so it is destroyed after it: members go in reverse order.
    std::shared_ptr<platform::PersistentStore> m_store;
    std::unique_ptr<platform::ObjectContext> m_context;
};

} // namespace

// Type 4 is kept only if the flag is true and the agent has the shape of a Swiss BIC, in either
// letter case. UBSWCHZH80A has CH as its fifth and sixth letters and stays 4 with view type 2.
// DEUTDEFF has DE there and UBSCH is too short, so both become type 6 with view type 3 and lose
// the bank address.
TEST_F(PolicyTest, ForeignCurrencyPaymentsWithoutASwissBICBecomeForeignPayments)
{
    const struct {
        const char *agent;
        // No value is a case of its own: it is written as an invalid QVariant and has to convert
        // the payment just as false does.
        std::optional<bool> isBIC;
        bool staysForeignCurrency;
    } cases[] = {
        {"UBSWCHZH80A", true, true},   {"ubswchzh80a", true, true},
        {"UBSWCHZH80A", false, false}, {"UBSWCHZH80A", std::nullopt, false},
        {"UBSCH", true, false},        {"DEUTDEFF", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.agent);
        ManagedObject *made = payment(4);
        made->setValue(u"creditorAgentID"_s, QString::fromLatin1(c.agent));
        if (c.isBIC)
            made->setValue(u"isCreditorAgentBIC"_s, *c.isBIC);
        else
            made->setValue(u"isCreditorAgentBIC"_s, QVariant());
        // Fetched before the policy runs, because a converted payment no longer refers to it.
        ManagedObject *bank = made->object(u"creditorAgentAddress"_s);

        ASSERT_TRUE(BasePaymentsPolicy1to3().createRelationshipsForDestinationInstance(*made));
        EXPECT_EQ(made->value(u"rawType"_s).toInt(), c.staysForeignCurrency ? 4 : 6);
        EXPECT_EQ(made->value(u"rawViewType"_s).toInt(), c.staysForeignCurrency ? 2 : 3);
        EXPECT_EQ(made->object(u"creditorAgentAddress"_s), c.staysForeignCurrency ? bank : nullptr);
    }
}

// The move is a shift by one slot: the creditor's account and address go to the agent, and the
// beneficiary takes the freed creditor address. The policy must therefore move the holder before
// it overwrites that slot, or the holder would be lost.
TEST_F(PolicyTest, OrangeSlipBeneficiaryMovesIntoTheCreditorSlot)
{
    ManagedObject *made = payment(1);
    ManagedObject *holder = made->object(u"creditorAddress"_s);
    // A city alone is enough for the beneficiary to count as filled in; name and postal code are
    // left null.
    ManagedObject *beneficiary = insertAddress(*m_context, {}, {}, u"Thun"_s);
    made->setObject(u"ultimateCreditorAddress"_s, beneficiary);

    ASSERT_TRUE(BasePaymentsPolicy1to3().createRelationshipsForDestinationInstance(*made));
    EXPECT_EQ(made->value(u"creditorAgentAccountID"_s).toString(), u"01-162-8"_s);
    EXPECT_EQ(made->object(u"creditorAgentAddress"_s), holder);
    EXPECT_EQ(made->object(u"creditorAddress"_s), beneficiary);
    // The old account must be gone altogether, since an empty string would still be a valid
    // QVariant.
    EXPECT_FALSE(made->value(u"creditorAccountID"_s).isValid());
    EXPECT_EQ(made->object(u"ultimateCreditorAddress"_s), nullptr);
    EXPECT_EQ(made->value(u"rawType"_s).toInt(), 1);
}

// Each row fails one condition of the move: the first has the right type but an empty beneficiary,
// the second a named beneficiary but type 3. The ultimate creditor is dropped in both.
TEST_F(PolicyTest, OtherPaymentsOnlyLoseTheUltimateCreditor)
{
    const struct {
        const char *name;
        int rawType;
        QString beneficiaryName;
    } cases[] = {{"orange slip, empty beneficiary", 1, u""_s}, {"red slip", 3, u"Beneficiary"_s}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ManagedObject *made = payment(c.rawType);
        ManagedObject *holder = made->object(u"creditorAddress"_s);
        ManagedObject *bank = made->object(u"creditorAgentAddress"_s);
        ManagedObject *beneficiary = insertAddress(*m_context, c.beneficiaryName, u""_s, {});
        // In the first row the street is the only text of the address, and it doesn't make the
        // beneficiary count as filled in.
        beneficiary->setValue(u"street"_s, u"Hauptgasse"_s);
        made->setObject(u"ultimateCreditorAddress"_s, beneficiary);

        ASSERT_TRUE(BasePaymentsPolicy1to3().createRelationshipsForDestinationInstance(*made));
        EXPECT_EQ(made->object(u"creditorAddress"_s), holder);
        EXPECT_EQ(made->object(u"creditorAgentAddress"_s), bank);
        EXPECT_EQ(made->value(u"creditorAccountID"_s).toString(), u"01-162-8"_s);
        EXPECT_FALSE(made->value(u"creditorAgentAccountID"_s).isValid());
        EXPECT_EQ(made->object(u"ultimateCreditorAddress"_s), nullptr);
        EXPECT_EQ(made->value(u"rawType"_s).toInt(), c.rawType);
    }
}

TEST(PaymentsPolicy3to4, FillsTheSearchDateText)
{
    auto store = platform::PersistentStore::openInMemory(documentModel());
    auto context = platform::ObjectContext::create(*store);
    ManagedObject *undated = (*context)->insertObject(u"Payment"_s);
    ManagedObject *dated = (*context)->insertObject(u"Payment"_s);
    // The time is set to show that it leaves no trace in the search text.
    const QDateTime date(QDate(2025, 1, 31), QTime(14, 25));
    dated->setValue(u"executionDate"_s, date);

    for (ManagedObject *made : {undated, dated})
        ASSERT_TRUE(PaymentsPolicy3to4().createRelationshipsForDestinationInstance(*made));
    // Without a date both formatted parts are empty, and just the space that joins them remains.
    EXPECT_EQ(undated->value(u"searchDateString"_s).toString(), u" "_s);
    // de_CH, as the tests run.
    EXPECT_EQ(dated->value(u"searchDateString"_s).toString(), u"31.01.2025 31.01.25"_s);
    // Ties the fixed text above to the shared formatters: medium style first, then short.
    EXPECT_EQ(dated->value(u"searchDateString"_s).toString(),
              mediumDateFormatter().string(date) + u' ' + shortDateFormatter().string(date));
}
