#include <support/model/documentfixture.h>

#include <model/entityinfo.h>
#include <model/dbitemsobserver.h>
#include <model/managedobjectcontextobserver.h>
#include <model/organisingentities.h>
#include <platform/clock.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const QDateTime later = QDateTime(QDate(2025, 2, 2), QTime(9, 0));

} // namespace

TEST(ManagedObjectContextObserver, StampsUpdatedObjectsWithOneMomentAndUser)
{
    DocumentFixture document;
    ManagedObjectContextObserver observer(document.context.get());
    DebitAccount *account = document.account(u"Main"_s, u"CH93"_s);
    account->setInfo(EntityInfo::create(*document.context));
    Payment *edited = document.payment(account, "1", u"CHF"_s, std::nullopt);
    Address *address = Address::insertNew(*document.context);
    address->setName(u"Muster AG"_s);
    edited->setCreditorAddress(address);
    ASSERT_TRUE(document.context->save());
    EXPECT_EQ(edited->searchString(), u" CHF 1.00"_s);
    EXPECT_EQ(address->searchString(), u"Muster AG "_s);

    // Inserted now, saved later: it keeps the data of its insertion.
    Payment *inserted = Payment::insertNew(*document.context);
    platform::Clock::pinNow(later);
    platform::Clock::pinLoginName(u"ben"_s);
    edited->setMessage(u"changed"_s);
    account->setName(u"Renamed"_s);
    address->setCity(u"Bern"_s);
    ASSERT_TRUE(document.context->save());

    for (const HasInformation *informed :
         {static_cast<HasInformation *>(edited), static_cast<HasInformation *>(account)}) {
        EXPECT_EQ(informed->info()->modificationDate(), later);
        EXPECT_EQ(informed->info()->modificationUser(), u"ben"_s);
        EXPECT_EQ(informed->info()->creationUser(), u"anna"_s);
    }
    EXPECT_EQ(inserted->info()->modificationDate(), DocumentFixture::pinnedNow());
    EXPECT_EQ(inserted->info()->modificationUser(), u"anna"_s);
    EXPECT_EQ(inserted->searchString(), u" "_s);
    EXPECT_EQ(address->searchString(), u"Muster AG Bern "_s);
    EXPECT_FALSE(document.context->hasChanges());

    // What the hook changed was written by the same save.
    auto reader = document.newContext();
    const auto fetched = reader->fetch(Payment::fetchRequest());
    ASSERT_TRUE(fetched.has_value());
    for (platform::ManagedObject *object : *fetched) {
        if (object->objectId() == edited->objectId()) {
            const auto *reread = dynamic_cast<Payment *>(object);
            EXPECT_EQ(reread->info()->modificationUser(), u"ben"_s);
            EXPECT_EQ(reread->searchString(), u" CHF 1.00"_s);
        }
    }
}

// A save refreshes a payment's search texts from what they are made of; a change of anything
// else (the title here) leaves them as they are, which they still are.
TEST(ManagedObjectContextObserver, RefreshesSearchTextsWhenWhatTheyAreMadeOfChanged)
{
    DocumentFixture document;
    ManagedObjectContextObserver observer(document.context.get());
    DebitAccount *account = document.account(u"Main"_s, u"CH93"_s);
    Payment *payment = document.payment(account, "1", u"CHF"_s, DocumentFixture::day(2024, 4, 2));
    ASSERT_TRUE(document.context->save());
    const std::optional<QString> dated = payment->searchDateString();
    ASSERT_TRUE(dated && !dated->isEmpty());

    const QList<std::pair<std::function<void(Payment &)>, QString>> changes = {
        {[](Payment &p) { p.setTitle(u"Miete"_s); }, u" CHF 1.00"_s},
        {[](Payment &p) { p.setAmount(decimal("2.50")); }, u" CHF 2.50"_s},
        {[](Payment &p) { p.setCurrency(u"EUR"_s); }, u" EUR 2.50"_s},
        {[](Payment &p) { p.setCreditorAccountID(u"CH44"_s); }, u" CH44 EUR 2.50"_s},
        {[](Payment &p) { p.setCreditorAgentID(u"UBS"_s); }, u" CH44 UBS EUR 2.50"_s},
        {[](Payment &p) { p.setCreditorAgentAccountID(u"01"_s); }, u" CH44 UBS 01 EUR 2.50"_s},
        {[](Payment &p) { p.setInvoiceID(u"R7"_s); }, u" R7 CH44 UBS 01 EUR 2.50"_s},
        {[](Payment &p) { p.setAccountingText(u"Lohn"_s); }, u"Lohn R7 CH44 UBS 01 EUR 2.50"_s},
    };
    for (const auto &[change, expected] : changes) {
        SCOPED_TRACE(expected.toStdString());
        change(*payment);
        ASSERT_TRUE(document.context->save());
        EXPECT_EQ(payment->searchString(), expected);
        EXPECT_EQ(payment->searchDateString(), dated);
    }
    payment->setExecutionDate(DocumentFixture::day(2024, 5, 3));
    ASSERT_TRUE(document.context->save());
    EXPECT_NE(payment->searchDateString(), dated);
}

TEST(ManagedObjectContextObserver, IgnoresOtherContextsAndStores)
{
    DocumentFixture document;
    auto other = document.newContext();
    DocumentFixture elsewhere;
    ManagedObjectContextObserver contextObserver(document.context.get());
    ManagedObjectContextObserver storeObserver(elsewhere.store);
    Address *address = Address::insertNew(*other);
    address->setName(u"Muster AG"_s);
    ASSERT_TRUE(other->save());
    EXPECT_FALSE(address->searchString().has_value());

    ManagedObjectContextObserver sameStore(document.store);
    Address *stamped = Address::insertNew(*other);
    stamped->setName(u"Beta"_s);
    ASSERT_TRUE(other->save());
    EXPECT_EQ(stamped->searchString(), u"Beta "_s);
}

// An import's staging store is never searched: its saves stamp as any other but make no search
// texts, which the document makes for each copy.
TEST(ManagedObjectContextObserver, LeavesSearchTextsToTheDocumentWhenAskedTo)
{
    DocumentFixture staging;
    ManagedObjectContextObserver observer(staging.store,
                                          ManagedObjectContextObserver::SearchTexts::Left);
    DebitAccount *account = staging.account(u"Main"_s, u"CH93"_s);
    Payment *payment = staging.payment(account, "1", u"CHF"_s, std::nullopt);
    Address *address = Address::insertNew(*staging.context);
    address->setName(u"Muster AG"_s);
    payment->setCreditorAddress(address);
    ASSERT_TRUE(staging.context->save());
    platform::Clock::pinNow(later);
    payment->setAmount(decimal("2.50"));
    ASSERT_TRUE(staging.context->save());
    EXPECT_EQ(payment->info()->modificationDate(), later);
    EXPECT_FALSE(payment->searchString().has_value());
    EXPECT_FALSE(payment->searchDateString().has_value());
    EXPECT_FALSE(address->searchString().has_value());
}

TEST(DBItemsObserver, CallsBackOncePerChangeOfItsEntity)
{
    DocumentFixture document;
    Tag::insertNew(*document.context)->setStringValue(u"b"_s);
    DBItemsObserver<Tag> observer(*document.context, platform::Predicate(), {{u"stringValue"_s}},
                                  Tag::fetchRequest());
    ASSERT_EQ(observer.fetchedObjects().size(), 1);
    int calls = 0;
    observer.setUpdateHandler([&calls] { ++calls; });

    Tag::insertNew(*document.context)->setStringValue(u"a"_s);
    Tag::insertNew(*document.context)->setStringValue(u"c"_s);
    document.context->processPendingChanges();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(observer.fetchedObjects().size(), 3);
    EXPECT_EQ(observer.fetchedObjects().first()->stringValue(), u"a"_s);

    document.payment(nullptr, "1", u"CHF"_s, std::nullopt);
    document.context->processPendingChanges();
    EXPECT_EQ(calls, 1);
}

TEST(DBItemsObserver, AFailedFirstFetchLeavesItEmpty)
{
    DocumentFixture document;
    Tag::insertNew(*document.context)->setStringValue(u"b"_s);
    platform::FetchRequest request;
    request.entityName = u"NoSuchEntity"_s;
    DBItemsObserver<Tag> observer(*document.context, platform::Predicate(), {}, request);
    EXPECT_TRUE(observer.fetchedObjects().isEmpty());
}
