#include <support/rules/accountsfixture.h>

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/undomanager.h>
#include <rules/debitaccountviewmodel.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class DebitAccountViewModelTest : public ::testing::Test {
protected:
    DebitAccountViewModelTest() { m_undoManager.setGroupsByEvent(false); }

    DebitAccount *newAccount() const { return DebitAccount::create(m_store.context()); }

    test::DocumentStore m_store;
    platform::UndoManager m_undoManager;
};

TEST_F(DebitAccountViewModelTest, LoadsFormatCurrencyAndEmptyTexts)
{
    const struct {
        qint32 stored;
        qint16 loaded;
    } formats[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}};
    for (const auto &c : formats) {
        DebitAccount *account = newAccount();
        account->setRawFormat(c.stored);
        DebitAccountViewModel model(account, &m_store.context());
        EXPECT_EQ(model.rawFormat(), c.loaded) << c.stored;
    }

    DebitAccount *account = newAccount();
    account->setAddress(nullptr);
    account->setRawDebitAdvice(-1);
    DebitAccountViewModel model(account, &m_store.context());
    EXPECT_EQ(model.currency(), u"CHF"_s);
    EXPECT_EQ(model.addressName(), u""_s);
    EXPECT_EQ(model.city(), u""_s);
    EXPECT_EQ(model.name(), u""_s);
    EXPECT_EQ(model.rawDebitAdvice(), -1);
    EXPECT_FALSE(model.oldFormat);

    account->setCurrency(u"EUR"_s);
    DebitAccountViewModel euro(account, &m_store.context());
    EXPECT_EQ(euro.currency(), u"EUR"_s);
}

TEST_F(DebitAccountViewModelTest, LoadsWhatTheFormerEditionKept)
{
    DebitAccount *account = newAccount();
    OldVersionDebitData *old = OldVersionDebitData::create(m_store.context());
    old->setAccountID(u"30-1-2"_s);
    old->setClearingID(u"762"_s);
    old->setRawFormat(0);
    old->setExportTemplate(u"dta_${DAY}"_s);
    account->setOldVersionData(old);
    DebitAccountViewModel model(account, &m_store.context());
    EXPECT_EQ(model.oldAccountID, u"30-1-2"_s);
    EXPECT_EQ(model.oldClearingID, u"762"_s);
    EXPECT_EQ(model.oldFormat, yorvel::QZAccountType::postal);
    EXPECT_EQ(model.oldTemplate, u"dta_${DAY}"_s);

    old->setRawFormat(-1);
    DebitAccountViewModel negative(account, &m_store.context());
    EXPECT_FALSE(negative.oldFormat);
}

TEST_F(DebitAccountViewModelTest, WithoutAddressNothingIsWrittenThere)
{
    DebitAccount *account = newAccount();
    Address *address = account->address();
    account->setAddress(nullptr);
    DebitAccountViewModel model(account, &m_store.context());
    model.autoSave = true;
    model.setAddressName(u"Muster AG"_s);
    model.setCity(u"Bern"_s);
    model.setCountryCode(u"CH"_s);
    model.save();
    EXPECT_EQ(account->address(), nullptr);
    EXPECT_FALSE(address->name());
    EXPECT_FALSE(address->city());
    EXPECT_FALSE(address->countryCode());
}

TEST_F(DebitAccountViewModelTest, AutoSaveWritesThroughAndUndoReachesTheEntity)
{
    DebitAccount *account = newAccount();
    account->setName(u"Old"_s);
    DebitAccountViewModel model(account, &m_store.context());
    model.autoSave = true;
    model.setUndoManager(&m_undoManager);

    model.setName(u"Salaries"_s);
    EXPECT_EQ(account->name(), u"Salaries"_s);
    model.setCity(u"Bern"_s);
    EXPECT_EQ(account->address()->city(), u"Bern"_s);

    ASSERT_TRUE(m_undoManager.undo());
    EXPECT_EQ(model.city(), u""_s);
    EXPECT_EQ(account->address()->city(), u""_s);
    ASSERT_TRUE(m_undoManager.undo());
    EXPECT_EQ(model.name(), u"Old"_s);
    EXPECT_EQ(account->name(), u"Old"_s);
    ASSERT_TRUE(m_undoManager.redo());
    EXPECT_EQ(model.name(), u"Salaries"_s);
    EXPECT_EQ(account->name(), u"Salaries"_s);

    // The number writes through but leaves undo to the editor.
    m_undoManager.removeAllActions();
    model.setNumber(u"CH5204835012345671000"_s);
    EXPECT_EQ(account->number(), u"CH5204835012345671000"_s);
    EXPECT_FALSE(m_undoManager.canUndo());
}

TEST_F(DebitAccountViewModelTest, WithoutAutoSaveOnlySaveWrites)
{
    DebitAccount *account = newAccount();
    DebitAccountViewModel model(account, &m_store.context());
    model.setUndoManager(&m_undoManager);
    model.setName(u"Salaries"_s);
    model.setNumber(u"CH5204835012345671000"_s);
    EXPECT_FALSE(account->name());
    EXPECT_FALSE(account->number());
    EXPECT_TRUE(m_undoManager.canUndo());
    model.save();
    EXPECT_EQ(account->name(), u"Salaries"_s);
    EXPECT_EQ(account->number(), u"CH5204835012345671000"_s);
}

TEST_F(DebitAccountViewModelTest, UpdatesBlockHoldsWritesUntilSave)
{
    DebitAccount *account = newAccount();
    account->setIsDefault(true);
    account->setIsActive(false);
    DebitAccountViewModel model(account, &m_store.context());
    model.autoSave = true;
    model.setUndoManager(&m_undoManager);

    model.isUpdatesBlock = true;
    model.setName(u"Salaries"_s);
    model.setAddressName(u"Muster AG"_s);
    model.setAddressStreet(u"Bahnhofstrasse"_s);
    model.setBuildingNo(u"12a"_s);
    model.setPostalCode(u"8001"_s);
    model.setCity(u"Zürich"_s);
    model.setCountryCode(u"CH"_s);
    model.setFileLocation(u"/tmp"_s);
    model.setAccountingNumber(u"1020"_s);
    model.setLoginURL(u"https://bank.example"_s);
    model.setBrowser(u"firefox"_s);
    model.setNumber(u"CH5204835012345671000"_s);
    model.setFeeNumber(u"CH3709000000304442225"_s);
    model.setFileTemplate(u"Order"_s);
    model.setRawFormat(2);
    model.setRawDebitAdvice(3);
    model.setIsDone(true);
    model.setCurrency(u"EUR"_s);
    EXPECT_FALSE(account->name());
    EXPECT_FALSE(account->number());
    EXPECT_FALSE(account->address()->city());
    model.isUpdatesBlock = false;

    m_undoManager.removeAllActions();
    model.save();
    EXPECT_FALSE(m_undoManager.canUndo());
    EXPECT_EQ(account->name(), u"Salaries"_s);
    EXPECT_EQ(account->number(), u"CH5204835012345671000"_s);
    EXPECT_EQ(account->address()->name(), u"Muster AG"_s);
    EXPECT_EQ(account->address()->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(account->address()->buildingNo(), u"12a"_s);
    EXPECT_EQ(account->address()->postalCode(), u"8001"_s);
    EXPECT_EQ(account->address()->city(), u"Zürich"_s);
    EXPECT_EQ(account->address()->countryCode(), u"CH"_s);
    EXPECT_EQ(account->storageLocation(), u"/tmp"_s);
    EXPECT_EQ(account->fileTemplate(), u"Order"_s);
    EXPECT_EQ(account->rawFormat(), 2);
    EXPECT_TRUE(account->isDone());
    EXPECT_EQ(account->currency(), u"EUR"_s);
    EXPECT_EQ(account->accountingDebitID(), u"1020"_s);
    EXPECT_EQ(account->ebankingURL(), u"https://bank.example"_s);
    EXPECT_EQ(account->ebankingBrowser(), u"firefox"_s);
    EXPECT_EQ(account->feeAccountNumber(), u"CH3709000000304442225"_s);
    EXPECT_EQ(account->rawDebitAdvice(), 3);
    // Save leaves what the model does not hold.
    EXPECT_TRUE(account->isDefault());
    EXPECT_FALSE(account->isActive());
}

TEST_F(DebitAccountViewModelTest, DefaultFileTemplate)
{
    DebitAccountViewModel model(newAccount(), &m_store.context());
    model.setName(u"Salaries"_s);
    model.setRawFormat(2);
    model.defaultFileTemplate();
    EXPECT_EQ(model.fileTemplate(), u"Salaries ${YEAR}-${MONTH}-${DAY}.xml"_s);
    model.setName(u"Other"_s);
    model.defaultFileTemplate();
    EXPECT_EQ(model.fileTemplate(), u"Salaries ${YEAR}-${MONTH}-${DAY}.xml"_s);

    DebitAccountViewModel unnamed(newAccount(), &m_store.context());
    unnamed.defaultFileTemplate();
    EXPECT_EQ(unnamed.fileTemplate(), u" ${YEAR}-${MONTH}-${DAY}.xml"_s);
}

TEST_F(DebitAccountViewModelTest, UndoActionsDoNotOutliveTheModel)
{
    {
        DebitAccountViewModel model(newAccount(), &m_store.context());
        model.setUndoManager(&m_undoManager);
        model.setName(u"Salaries"_s);
        EXPECT_TRUE(m_undoManager.canUndo());
    }
    EXPECT_FALSE(m_undoManager.canUndo());
}

} // namespace
} // namespace tarnwick
