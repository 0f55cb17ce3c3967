/*
 * Builds the surroundings of an entry test and takes them down again: a pinned clock, cleared
 * defaults, an in-memory document and a master-data store published as the view context. Clock,
 * defaults and view context lie outside the fixture, so two fixtures must not overlap: the end of
 * one would reset them for the other. The helpers insert into the document context and leave
 * saving to the test.
 */
#include "entryfixture.h"

#include "postalplaces.h"

#include <model/address.h>

#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <model/organisingentities.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <model/newpaymentdefaults.h>
#include <rules/masterdatacontext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

EntryFixture::EntryFixture()
{
    platform::Clock::pinNow(pinnedNow());
    clearDefaults();
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(opened.has_value());
    store = *opened;
    auto created = platform::ObjectContext::create(store);
    EXPECT_TRUE(created.has_value());
    context = std::move(*created);

    auto master = platform::PersistentStore::openInMemory(masterDataModel());
    EXPECT_TRUE(master.has_value());
    m_masterStore = *master;
    auto masterContext = platform::ObjectContext::create(m_masterStore);
    EXPECT_TRUE(masterContext.has_value());
    m_masterContext = std::move(*masterContext);
    insertPostalPlaces(*m_masterContext);
    EXPECT_TRUE(m_masterContext->save().has_value());
    // Published after the save and as a bare pointer; the fixture keeps the ownership.
    setMasterDataViewContext(m_masterContext.get());
}

EntryFixture::~EntryFixture()
{
    // Withdrawn first, because m_masterContext is destroyed right after this body.
    setMasterDataViewContext(nullptr);
    context.reset();
    clearDefaults();
    platform::Clock::pinNow(std::nullopt);
}

QDateTime EntryFixture::pinnedNow()
{
    return QDateTime(QDate(2025, 1, 31), QTime(14, 25));
}

void EntryFixture::clearDefaults()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    namespace keys = newPaymentDefaultKeys;
    // Just these six keys go, other defaults stay. Clearing at both ends keeps remembered values
    // from passing between tests.
    for (const QString &key :
         {keys::usePaymentType, keys::useDefaultDebitAccount, keys::accountingNumber,
          keys::lastExecutionDate, keys::lastPaymentType, keys::lastDebitAccount})
        defaults.remove(key);
}

DebitAccount *EntryFixture::account(const QString &name, const QString &number, bool isDefault)
{
    auto *made = context->insert<DebitAccount>(u"DebitAccount"_s);
    made->setName(name);
    made->setNumber(number);
    made->setIsDefault(isDefault);
    // The files name the holder as the one who orders.
    Address *holder = Address::insertNew(*context);
    holder->setName(u"Muster AG"_s);
    made->setAddress(holder);
    return made;
}

Tag *EntryFixture::tag(const QString &text)
{
    Tag *made = Tag::insertNew(*context);
    made->setStringValue(text);
    return made;
}

// The observer captures this, so the destructor has to remove it. The member senders is declared
// before m_token and therefore exists when the observer is registered.
NotificationRecorder::NotificationRecorder(const QString &name)
    : m_token(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, nullptr, [this](const platform::Notification &notification) {
              senders.append(notification.sender);
          }))
{}

NotificationRecorder::~NotificationRecorder()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_token);
}

} // namespace tarnwick::test
