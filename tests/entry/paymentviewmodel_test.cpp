/*
 * Exercises undo registration and address comparison on the view models. Edits go through the
 * model's setters or its nested addresses, and the test then reads the shared undo manager to see
 * which of them left a step. The manager must be attached before the edits whose undo is checked.
 */
#include <entry/paymentviewmodel.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(PaymentViewModel, FourSettersRecordUndo)
{
    platform::UndoManager undoManager;
    undoManager.setGroupsByEvent(false);
    PaymentViewModel model;
    model.setUndoManager(&undoManager);
    model.setFirstNumber(u"CH93"_s);
    model.setCreditorAgentID(u"762"_s);
    model.setMessage(u"Rent"_s);
    model.setInvoiceNumber(u"42"_s);
    model.setCurrencyCode(u"CHF"_s); // no undo
    model.setReferenceNumber(u""_s);
    EXPECT_EQ(model.ocrReferenceNumber, u""_s);

    // Steps come off in reverse, from "42" back to "CH93"; the currency and reference edits must
    // add none, or canUndo() would still be true after four.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(undoManager.undo());
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_EQ(model.firstNumber(), QString());
    EXPECT_EQ(model.creditorAgentID(), QString());
    EXPECT_EQ(model.message(), QString());
    EXPECT_EQ(model.invoiceNumber(), QString());
    EXPECT_EQ(model.currencyCode(), u"CHF"_s);
    // Redo starts with the step undone last, which is the first edit made.
    ASSERT_TRUE(undoManager.redo());
    EXPECT_EQ(model.firstNumber(), u"CH93"_s);
}

TEST(AddressViewModel, EqualityContentAndUndo)
{
    AddressViewModel first(nullptr);
    AddressViewModel second(nullptr);
    EXPECT_FALSE(first.hasContent());
    EXPECT_TRUE(first.isEqual(second));
    first.setBuildingNo(u"12"_s);
    EXPECT_TRUE(first.hasContent());
    EXPECT_FALSE(first.isEqual(second));
    second.setBuildingNo(u"12"_s);
    // Building numbers now match, so only the case of the first letter keeps the two unequal.
    second.setCity(u"zürich"_s);
    first.setCity(u"Zürich"_s);
    EXPECT_FALSE(first.isEqual(second));

    platform::UndoManager undoManager;
    undoManager.setGroupsByEvent(false);
    PaymentViewModel model;
    model.setUndoManager(&undoManager);
    model.thirdHiddenAddress()->setName(u"never undone"_s);
    EXPECT_FALSE(undoManager.canUndo());
    model.secondAddress()->setName(u"Bank"_s);
    ASSERT_TRUE(undoManager.undo());
    EXPECT_EQ(model.secondAddress()->name(), QString());
}

} // namespace
} // namespace tarnwick
