/*
 * Checks that new objects can join a stored to-many list without the stored members being made,
 * and that the list still reads correctly later. A model whose payment factory counts the objects
 * it makes shows whether a list was read. Each test fills a store through one context, then works
 * in a second one that has fetched the owners but not their lists. New members are added through
 * their own side of the relationship, the counter is checked, and only then are the lists read,
 * since reading them makes the payments and raises the counter.
 */
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storemodel.h>
#include <platform/undomanager.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Counts the payments made into objects: a list that is not read makes none of its members.
int unreadPaymentsMade = 0;

// The counter only goes up, with payments inserted by a test and those made from stored rows
// alike. Accounts sets it back to zero once its setup is done.
class CountedPayment : public ManagedObject {
public:
    CountedPayment() { ++unreadPaymentsMade; }
};

// Builds a model with different kinds of to-many list: plain ones whose inverse is a to-one, one
// that cascades on delete, an ordered one, and tags to payments, which is to-many on both sides. A
// build failure is recorded by EXPECT and gives a null model.
std::shared_ptr<const ManagedObjectModel> accountModel()
{
    ModelBuilder builder(u"Accounts"_s, u"1"_s);
    builder.entity(u"Account"_s)
        .attribute(u"number"_s, AttributeType::String)
        .toMany(u"payments"_s, u"Payment"_s, u"account"_s)
        .toMany(u"entries"_s, u"Entry"_s, u"account"_s, DeleteRule::Cascade);
    builder.entity(u"Payment"_s)
        .factory([] { return std::make_unique<CountedPayment>(); })
        .attribute(u"title"_s, AttributeType::String)
        .toOne(u"account"_s, u"Account"_s, u"payments"_s)
        .toOne(u"group"_s, u"Group"_s, u"members"_s)
        .toMany(u"tags"_s, u"Tag"_s, u"payments"_s);
    builder.entity(u"Entry"_s)
        .attribute(u"title"_s, AttributeType::String)
        .toOne(u"account"_s, u"Account"_s, u"entries"_s);
    builder.entity(u"Group"_s)
        .attribute(u"name"_s, AttributeType::String)
        .toMany(u"members"_s, u"Payment"_s, u"group"_s, DeleteRule::Nullify, Ordering::Ordered);
    builder.entity(u"Tag"_s)
        .attribute(u"name"_s, AttributeType::String)
        .toMany(u"payments"_s, u"Payment"_s, u"tags"_s);
    auto model = builder.build();
    EXPECT_TRUE(model.has_value());
    return model ? *model : nullptr;
}

// Keeps the order of the list, so comparing the result checks the order of the members as well as
// their titles.
QStringList unreadTitles(const QList<ManagedObject *> &objects)
{
    QStringList result;
    for (const ManagedObject *object : objects)
        result.append(object->value(u"title"_s).toString());
    return result;
}

// Stored: account A with payments p0..p2 and entries e0, e1; account B with p3; group g holding
// p0 and p1 in that order; tag t on p0. `reader` has fetched both accounts, the group and the
// tag, and read none of their lists.
struct Accounts {
    Accounts()
    {
        // Stored as a file in the temporary folder, which every context of the test reaches
        // through the same store object.
        store = *PersistentStore::open(folder.filePath(u"accounts.db"_s), accountModel(),
                                       PersistentStore::Kind::Document);
        auto writer = *ObjectContext::create(store);
        ManagedObject *first = writer->insertObject(u"Account"_s);
        first->setValue(u"number"_s, u"A"_s);
        ManagedObject *second = writer->insertObject(u"Account"_s);
        second->setValue(u"number"_s, u"B"_s);
        ManagedObject *storedGroup = writer->insertObject(u"Group"_s);
        storedGroup->setValue(u"name"_s, u"g"_s);
        ManagedObject *storedTag = writer->insertObject(u"Tag"_s);
        storedTag->setValue(u"name"_s, u"t"_s);
        // For i = 0 the payment gets account A, the group and the tag; i = 1 gets A and the group;
        // i = 2 only A; i = 3 only account B.
        for (int i = 0; i < 4; ++i) {
            ManagedObject *payment = writer->insertObject(u"Payment"_s);
            payment->setValue(u"title"_s, u"p%1"_s.arg(i));
            payment->setObject(u"account"_s, i < 3 ? first : second);
            if (i < 2)
                storedGroup->addObject(u"members"_s, payment);
            if (i == 0)
                payment->addObject(u"tags"_s, storedTag);
        }
        for (int i = 0; i < 2; ++i) {
            ManagedObject *entry = writer->insertObject(u"Entry"_s);
            entry->setValue(u"title"_s, u"e%1"_s.arg(i));
            entry->setObject(u"account"_s, first);
        }
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(writer->save().has_value());
        writer.reset();

        reader = *ObjectContext::create(store);
        // Sorted by number, so that the first account is A and the second B.
        const auto accounts =
            *reader->fetch({u"Account"_s, {}, {{u"number"_s, true, {}}}, 0, true});
        EXPECT_EQ(accounts.size(), 2);
        a = accounts.value(0);
        b = accounts.value(1);
        group = reader->fetch({u"Group"_s, {}, {}, 0, true})->value(0);
        tag = reader->fetch({u"Tag"_s, {}, {}, 0, true})->value(0);
        // The writer's four payments were counted too. From here on the counter shows just what
        // the test itself causes.
        unreadPaymentsMade = 0;
    }

    // The payment is inserted in `reader`, unsaved and in no list yet, and raises the counter by
    // one.
    ManagedObject *newPayment(const QString &title)
    {
        ManagedObject *payment = reader->insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, title);
        return payment;
    }

    // The stored list of `owner`'s `key` as a fresh context reads it.
    QStringList stored(const QString &entity, const QString &match, const QString &key) const
    {
        auto fresh = *ObjectContext::create(store);
        const auto owners = *fresh->fetch({entity, {}, {}, 0, true});
        // Accounts are found by their number, groups and tags by their name. The titles are
        // returned instead of the objects because the context that read them ends with this call.
        for (ManagedObject *owner : owners) {
            if (owner->value(u"number"_s).toString() == match ||
                owner->value(u"name"_s).toString() == match)
                return unreadTitles(owner->objects(key));
        }
        // Differs from an empty list, so an owner that was not found cannot pass for one without
        // members.
        return {u"(none)"_s};
    }

    // Members are destroyed in reverse order, so the reader goes before the store, and the store
    // before the folder that holds its file.
    QTemporaryDir folder;
    std::shared_ptr<PersistentStore> store;
    std::unique_ptr<ObjectContext> reader;
    ManagedObject *a = nullptr;
    ManagedObject *b = nullptr;
    ManagedObject *group = nullptr;
    ManagedObject *tag = nullptr;
};

// New objects joining a stored object's list that nobody has read leave it unread, and every
// way of reading it afterwards (here, after a save, in another context, along a fetch of
// neighbours, through deletes) gives what reading it first would have given.
TEST(UnreadToMany, NewMembersWaitUntilTheListIsRead)
{
    struct Case {
        const char *name;
        std::function<void(Accounts &)> act;
        QStringList aPayments; // A's payments as `reader` reads them afterwards, and as a
                               // fresh context reads them after a save
        QStringList bPayments; // B's, read along with A's (one fetch brought both)
    };
    const QList<Case> cases = {
        {"append, then read",
         [](Accounts &w) { w.newPayment(u"q"_s)->setObject(u"account"_s, w.a); },
         {u"p0"_s, u"p1"_s, u"p2"_s, u"q"_s},
         {u"p3"_s}},
        {"append, then take it out again",
         [](Accounts &w) {
             // The payment enters A's list and leaves it again while that list is still unread, so
             // the later reading of A must not show it, and the reading of B must show it after
             // p3.
             ManagedObject *q = w.newPayment(u"q"_s);
             q->setObject(u"account"_s, w.a);
             q->setObject(u"account"_s, w.b);
         },
         {u"p0"_s, u"p1"_s, u"p2"_s},
         {u"p3"_s, u"q"_s}},
        {"append, then delete the new member",
         [](Accounts &w) {
             ManagedObject *q = w.newPayment(u"q"_s);
             q->setObject(u"account"_s, w.a);
             w.newPayment(u"r"_s)->setObject(u"account"_s, w.a);
             // Of the two new members just q is deleted, so r has to survive in the list behind
             // the stored ones.
             w.reader->deleteObject(q);
         },
         {u"p0"_s, u"p1"_s, u"p2"_s, u"r"_s},
         {u"p3"_s}},
        {"append, save, append again",
         [](Accounts &w) {
             w.newPayment(u"q"_s)->setObject(u"account"_s, w.a);
             ASSERT_TRUE(w.reader->save().has_value());
             EXPECT_EQ(unreadPaymentsMade, 1) << "the save read the list";
             w.newPayment(u"r"_s)->setObject(u"account"_s, w.a);
         },
         {u"p0"_s, u"p1"_s, u"p2"_s, u"q"_s, u"r"_s},
         {u"p3"_s}},
        {"append to the neighbour whose list is read along",
         [](Accounts &w) { w.newPayment(u"q"_s)->setObject(u"account"_s, w.b); },
         {u"p0"_s, u"p1"_s, u"p2"_s},
         {u"p3"_s, u"q"_s}},
    };
    // Each case gets a store and a counter of its own, so no case sees the payments of another.
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        Accounts w;
        each.act(w);
        // A case makes at most two payments, q and r. Reading A's list would add p0, p1 and p2 and
        // bring the counter to at least 3.
        EXPECT_LE(unreadPaymentsMade, 2) << "a stored list was read"; // the new ones only
        EXPECT_EQ(unreadTitles(w.a->objects(u"payments"_s)), each.aPayments);
        EXPECT_EQ(unreadTitles(w.b->objects(u"payments"_s)), each.bPayments);
        for (ManagedObject *account : {w.a, w.b}) {
            // The payments must point back to the account whose list they were found in, whether
            // they came from the store or were added before the list was read.
            for (ManagedObject *payment : account->objects(u"payments"_s))
                EXPECT_EQ(payment->object(u"account"_s), account);
        }
        ASSERT_TRUE(w.reader->save().has_value());
        EXPECT_EQ(w.stored(u"Account"_s, u"A"_s, u"payments"_s), each.aPayments);
        EXPECT_EQ(w.stored(u"Account"_s, u"B"_s, u"payments"_s), each.bPayments);
    }
}

TEST(UnreadToMany, DeletingTheOwnerReachesTheNewMembers)
{
    Accounts w;
    ManagedObject *q = w.newPayment(u"q"_s);
    q->setObject(u"account"_s, w.a);
    ManagedObject *entry = w.reader->insertObject(u"Entry"_s);
    entry->setValue(u"title"_s, u"e2"_s);
    entry->setObject(u"account"_s, w.a);
    // Only payments are counted, so the new entry does not show here; the 1 is q, and A's stored
    // payments have not been made.
    EXPECT_EQ(unreadPaymentsMade, 1);

    // The two lists of A follow different rules: payments lose their account, entries are deleted.
    // Both must apply to stored members nobody has read as well as to the new, unsaved ones.
    w.reader->deleteObject(w.a);
    EXPECT_EQ(q->object(u"account"_s), nullptr); // nullified
    EXPECT_TRUE(entry->isDeleted());             // cascaded, with the stored ones
    ASSERT_TRUE(w.reader->save().has_value());

    auto fresh = *ObjectContext::create(w.store);
    // The stored e0 and e1 are gone and e2 was never written. A failed count gives -1 and so
    // cannot pass as 0.
    EXPECT_EQ(fresh->count({u"Entry"_s, {}, {}, 0, true}).value_or(-1), 0);
    const auto payments = *fresh->fetch({u"Payment"_s, {}, {{u"title"_s, true, {}}}, 0, true});
    EXPECT_EQ(unreadTitles(payments), (QStringList{u"p0"_s, u"p1"_s, u"p2"_s, u"p3"_s, u"q"_s}));
    for (ManagedObject *payment : payments) {
        // p3 belongs to account B, so it alone must still have an account; the other four have
        // lost theirs.
        EXPECT_EQ(payment->object(u"account"_s) != nullptr,
                  payment->value(u"title"_s).toString() == u"p3"_s);
    }
}

// The ordered list and the join table are written from their whole list: the save reads them,
// with the new members after the stored ones.
TEST(UnreadToMany, OrderedListsAndJoinTablesKeepTheStoredMembersFirst)
{
    Accounts w;
    ManagedObject *q = w.newPayment(u"q"_s);
    q->setObject(u"group"_s, w.group);
    q->addObject(u"tags"_s, w.tag);
    // Joining the ordered list and the tag's list has made no stored payment so far; the 1 is q
    // itself.
    EXPECT_EQ(unreadPaymentsMade, 1);
    ASSERT_TRUE(w.reader->save().has_value());
    EXPECT_EQ(unreadTitles(w.group->objects(u"members"_s)),
              (QStringList{u"p0"_s, u"p1"_s, u"q"_s}));
    EXPECT_EQ(w.stored(u"Group"_s, u"g"_s, u"members"_s), (QStringList{u"p0"_s, u"p1"_s, u"q"_s}));
    EXPECT_EQ(w.stored(u"Tag"_s, u"t"_s, u"payments"_s), (QStringList{u"p0"_s, u"q"_s}));
}

// The previous value of a list that was not read is the stored list, read only when asked for.
TEST(UnreadToMany, PreviousValuesHoldTheListBeforeTheTurn)
{
    Accounts w;
    QList<ObjectsChange> heard;
    QObject::connect(w.reader.get(), &ObjectContext::objectsDidChange,
                     [&heard](const ObjectsChange &change) { heard.append(change); });
    w.newPayment(u"q"_s)->setObject(u"account"_s, w.a);
    w.newPayment(u"r"_s)->setObject(u"account"_s, w.a);
    // Ends the turn directly, without the event loop. The two appends are reported in one
    // notification.
    w.reader->processPendingChanges();
    // Still just q and r: sending the notification with its previous values has not read the
    // stored list.
    EXPECT_EQ(unreadPaymentsMade, 2);
    ASSERT_EQ(heard.size(), 1);
    ASSERT_TRUE(heard[0].updated.contains(w.a));
    const QVariantMap previous = heard[0].previousValues.value(w.a);
    EXPECT_EQ(unreadTitles(previous.value(u"payments"_s).value<QList<ManagedObject *>>()),
              (QStringList{u"p0"_s, u"p1"_s, u"p2"_s}));

    // The next turn's previous value holds the earlier turn's new member.
    w.newPayment(u"s"_s)->setObject(u"account"_s, w.a);
    w.reader->processPendingChanges();
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(unreadTitles(heard[1]
                               .previousValues.value(w.a)
                               .value(u"payments"_s)
                               .value<QList<ManagedObject *>>()),
              (QStringList{u"p0"_s, u"p1"_s, u"p2"_s, u"q"_s, u"r"_s}));
}

TEST(UnreadToMany, UndoAndRedoOfAnAppend)
{
    Accounts w;
    // The insertion, the title and the account are recorded in one turn, so a single undo takes
    // back all three. A's list is read for the first time after that undo and must not contain q.
    UndoManager undo;
    w.reader->setUndoManager(&undo);
    ManagedObject *q = w.newPayment(u"q"_s);
    q->setObject(u"account"_s, w.a);
    QCoreApplication::processEvents();
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(q->isDeleted());
    EXPECT_EQ(unreadTitles(w.a->objects(u"payments"_s)), (QStringList{u"p0"_s, u"p1"_s, u"p2"_s}));
    // The list has been read by now, so this redo puts q into a list that is already loaded, again
    // behind the stored members.
    ASSERT_TRUE(undo.redo());
    EXPECT_FALSE(q->isDeleted());
    EXPECT_EQ(unreadTitles(w.a->objects(u"payments"_s)),
              (QStringList{u"p0"_s, u"p1"_s, u"p2"_s, u"q"_s}));
    ASSERT_TRUE(w.reader->save().has_value());
    EXPECT_EQ(w.stored(u"Account"_s, u"A"_s, u"payments"_s),
              (QStringList{u"p0"_s, u"p1"_s, u"p2"_s, u"q"_s}));
}

} // namespace
} // namespace tarnwick::platform
