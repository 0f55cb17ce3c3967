#include "entryfixture.h"

#include <model/address.h>

#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <model/organisingentities.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <model/newpaymentdefaults.h>
#include <rules/masterdatacontext.h>

#include <gtest/gtest.h>

#include <tuple>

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
    for (const auto &[code, town, country] :
         {std::tuple(u"8000"_s, u"Zürich"_s, u"CH"_s), std::tuple(u"8001"_s, u"Zürich"_s, u"CH"_s),
          std::tuple(u"8098"_s, u"Zürich"_s, u"CH"_s), std::tuple(u"3000"_s, u"Bern"_s, u"CH"_s),
          std::tuple(u"3011"_s, u"Bern"_s, u"CH"_s),
          std::tuple(u"3800"_s, u"Interlaken"_s, u"CH"_s),
          std::tuple(u"8400"_s, u"Winterthur"_s, u"CH"_s),
          std::tuple(u"2501"_s, u"Biel"_s, u"CH"_s), std::tuple(u"4601"_s, u"Olten"_s, u"CH"_s),
          std::tuple(u"1010"_s, u"Lausanne"_s, u"CH"_s),
          std::tuple(u"9490"_s, u"Vaduz"_s, u"LI"_s)}) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"PostalCode"_s);
        row->setValue(u"code"_s, code);
        row->setValue(u"townShortName"_s, town);
        row->setValue(u"townLongName"_s, town);
        row->setValue(u"countryCode"_s, country);
    }
    EXPECT_TRUE(m_masterContext->save().has_value());
    setMasterDataViewContext(m_masterContext.get());
}

EntryFixture::~EntryFixture()
{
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
