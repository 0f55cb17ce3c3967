/*
 * Opens an in-memory document and a two-bank master-data store, publishes the latter's context as
 * the view context and offers helpers that insert payments, addresses and templates. The helpers
 * write to the document context without saving, and the objects they return belong to that
 * context, so the pointers must not be used after the fixture ends.
 */
#include "organisefixture.h"

#include <model/address.h>
#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <rules/masterdatacontext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

OrganiseFixture::OrganiseFixture()
{
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(opened.has_value());
    m_store = *opened;
    auto created = platform::ObjectContext::create(m_store);
    EXPECT_TRUE(created.has_value());
    m_context = std::move(*created);

    auto master = platform::PersistentStore::openInMemory(masterDataModel());
    EXPECT_TRUE(master.has_value());
    m_masterStore = *master;
    auto masterContext = platform::ObjectContext::create(m_masterStore);
    EXPECT_TRUE(masterContext.has_value());
    m_masterContext = std::move(*masterContext);
    struct Bank {
        int bcNo;
        QString postAccount;
        std::optional<int> headOffice;
    };
    // Bank 8390 has no postal account of its own; following its head office number leads to 235
    // and so to "01-000162-8".
    for (const Bank &bank : {Bank{235, u"01-000162-8"_s, {}}, Bank{8390, {}, 235}}) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"BankRecord"_s);
        row->setValue(u"bcNo"_s, bank.bcNo);
        row->setValue(u"branchID"_s, 0);
        row->setValue(u"bank"_s, u"Bank %1"_s.arg(bank.bcNo));
        // The optional attributes are set only when there is a value, so that 8390 has no account
        // at all rather than an empty one.
        if (!bank.postAccount.isEmpty())
            row->setValue(u"postAccountNumber"_s, bank.postAccount);
        if (bank.headOffice)
            row->setValue(u"headOfficeIID"_s, *bank.headOffice);
    }
    EXPECT_TRUE(m_masterContext->save().has_value());
    setMasterDataViewContext(m_masterContext.get());
}

OrganiseFixture::~OrganiseFixture()
{
    // The view context is withdrawn before the context behind it is destroyed; both contexts then
    // go while the fixture still holds their stores.
    setMasterDataViewContext(nullptr);
    m_context.reset();
    m_masterContext.reset();
}

Payment *OrganiseFixture::payment(const QString &searchString)
{
    Payment *made = Payment::insertNew(*m_context);
    // Written even when the argument is empty, unlike the accounts of a template.
    made->setSearchString(searchString);
    return made;
}

Address *OrganiseFixture::address(const std::optional<QString> &name,
                                  const std::optional<QString> &countryCode)
{
    Address *made = Address::insertNew(*m_context);
    // Both optionals are passed on as they are, so a test can tell a missing name from an empty
    // one.
    made->setName(name);
    made->setCountryCode(countryCode);
    return made;
}

PaymentTemplate *OrganiseFixture::paymentTemplate(PaymentKind kind, PaymentViewType viewType,
                                                  const QString &title, const QString &account,
                                                  const QString &agentAccount)
{
    PaymentTemplate *made = PaymentTemplate::insertNew(*m_context);
    made->setRawType(rawValue(kind));
    made->setRawViewType(rawValue(viewType));
    made->setTitle(title);
    // An empty argument means that the template has no such account, so the setter is not called.
    if (!account.isEmpty())
        made->setCreditorAccountID(account);
    if (!agentAccount.isEmpty())
        made->setCreditorAgentAccountID(agentAccount);
    return made;
}

} // namespace tarnwick::test
