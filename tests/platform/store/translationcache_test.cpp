/*
 * Compares fetches and counts made with kept requests against the same requests built anew, while
 * the context's objects are inserted, changed, deleted and saved between rounds. Other tests
 * repeat a request that fails, and start fetches from an object factory while an outer fetch is
 * still reading its rows.
 */
#include "storetestmodel.h"

#include <platform/store/objectcontext.h>

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

// Orders by address, so two results can be compared by which objects they hold, whatever order the
// store returned them in.
QList<ManagedObject *> sorted(QList<ManagedObject *> objects)
{
    std::sort(objects.begin(), objects.end());
    return objects;
}

// A request kept by its caller is translated once per context; whatever happens to the
// context's unsaved objects afterwards, it must select what the same request made afresh
// selects.
TEST(TranslationCache, KeptRequestsSelectAsFreshOnesWhileUnsavedObjectsChange)
{
    StoreFixture fixture;
    ObjectContext &context = *fixture.context;
    ManagedObject *savedGroup = context.insertObject(u"Group"_s);
    QList<ManagedObject *> payments;
    for (int i = 1; i <= 3; ++i) {
        payments.append(context.insertObject(u"Payment"_s));
        payments.last()->setValue(u"bcNo"_s, i);
        payments.last()->setValue(u"title"_s, u"Payment %1"_s.arg(i));
    }
    payments[0]->setObject(u"paymentGroup"_s, savedGroup);
    ASSERT_TRUE(context.save().has_value());
    // Inserted after the save, so it has no row when the first step runs; the save in the third
    // step stores it.
    ManagedObject *unsavedGroup = context.insertObject(u"Group"_s);
    auto other = fixture.newContext();
    ManagedObject *foreignGroup = *other->existingObject(savedGroup->objectId());

    const auto own = [](ManagedObject *object) { return QVariant::fromValue(object); };
    const struct {
        const char *format;
        QVariantList arguments;
        qsizetype limit;
    } requests[] = {
        {"paymentGroup == %@", {own(savedGroup)}, 0},
        {"paymentGroup == %@", {own(unsavedGroup)}, 0},
        {"paymentGroup != %@", {own(unsavedGroup)}, 0},
        {"paymentGroup == %@", {own(foreignGroup)}, 0},
        {"SELF IN %@", {QVariant(QVariantList{own(payments[1]), own(payments[2])})}, 0},
        {"bcNo = %@", {5}, 1},
        {"bcNo >= %@", {2}, 1},
        {"title beginswith[c] %@", {u"payment"_s}, 0},
    };
    // Parsed once, before any step runs, and used again in every round. The arguments hold
    // pointers to objects whose state the steps then change.
    QList<FetchRequest> kept;
    for (const auto &r : requests)
        kept.append({u"Payment"_s,
                     *Predicate::parse(QString::fromLatin1(r.format), r.arguments),
                     {},
                     r.limit,
                     true});

    // Set by the second step and used again by the last one, so the steps depend on running in the
    // listed order.
    ManagedObject *inserted = nullptr;
    const struct {
        const char *step;
        std::function<void()> change;
    } steps[] = {
        {"as saved", [] {}},
        {"an unsaved payment in the unsaved group",
         [&] {
             inserted = context.insertObject(u"Payment"_s);
             inserted->setValue(u"bcNo"_s, 5);
             inserted->setObject(u"paymentGroup"_s, unsavedGroup);
         }},
        {"saved", [&] { ASSERT_TRUE(context.save().has_value()); }},
        {"a saved payment moves to the other group, unsaved",
         [&] { payments[0]->setObject(u"paymentGroup"_s, unsavedGroup); }},
        {"a held payment deleted, unsaved", [&] { context.deleteObject(payments[1]); }},
        {"the held group deleted, unsaved", [&] { context.deleteObject(savedGroup); }},
        {"saved again", [&] { ASSERT_TRUE(context.save().has_value()); }},
        {"another context saves a match",
         [&] {
             // Gives the store a second payment with bcNo 5 beside the inserted one. The next step
             // sets the inserted one to 6 without saving, so its row still says 5 while the object
             // says 6, and `bcNo = 5` with limit 1 has to cope with both.
             ManagedObject *payment = other->insertObject(u"Payment"_s);
             payment->setValue(u"bcNo"_s, 5);
             ASSERT_TRUE(other->save().has_value());
         }},
        {"the inserted payment changes its key, unsaved",
         [&] { inserted->setValue(u"bcNo"_s, 6); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // An ASSERT that fails inside a step returns from that lambda only, so the comparisons
        // below still run.
        step.change();
        for (qsizetype i = 0; i < kept.size(); ++i) {
            SCOPED_TRACE(requests[i].format);
            const FetchRequest fresh{
                u"Payment"_s,
                *Predicate::parse(QString::fromLatin1(requests[i].format), requests[i].arguments),
                {},
                requests[i].limit,
                true};
            const auto expected = context.fetch(fresh);
            const auto fetched = context.fetch(kept[i]);
            ASSERT_TRUE(expected.has_value());
            ASSERT_TRUE(fetched.has_value());
            EXPECT_EQ(sorted(*fetched), sorted(*expected));
            EXPECT_EQ(*context.count(kept[i]), *context.count(fresh));
        }
    }
}

TEST(TranslationCache, AnUnknownKeyStaysAnError)
{
    StoreFixture fixture;
    const FetchRequest request{u"Payment"_s, Predicate::format(u"noSuchKey = 1"_s), {}, 0, true};
    // The second round repeats the request after it has failed once: the earlier failure must not
    // turn into a result.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(fixture.context->fetch(request).has_value());
        EXPECT_FALSE(fixture.context->count(request).has_value());
    }
    // The same predicate on an entity that has the key is another entry.
    const Predicate predicate = Predicate::format(u"name = %@"_s, u"x"_s);
    EXPECT_FALSE(fixture.context->fetch({u"Payment"_s, predicate, {}, 0, true}).has_value());
    EXPECT_TRUE(fixture.context->fetch({u"Group"_s, predicate, {}, 0, true}).has_value());
}

// Code run while a fetch reads its rows (here an object factory) may fetch with more predicates
// than the context keeps, so that the running fetch's entry and its prepared statement are
// dropped under it: the running fetch must still read every row, each as one object.
TEST(TranslationCache, FetchesRunWhileRowsAreReadLeaveTheRunningFetchWhole)
{
    // Stays null while the writer inserts its notes, so the factory starts no fetches then. Both
    // variables are captured by reference and have to outlive the contexts that call the factory.
    ObjectContext *fetching = nullptr;
    bool fetched = false;
    ModelBuilder builder(u"Notes"_s, u"1"_s);
    builder.entity(u"Note"_s).attribute(u"n"_s, AttributeType::Int32).factory([&] {
        if (fetching && !fetched) {
            // Set before the loop, because the inner fetches may make notes through this same
            // factory and would otherwise start the loop again.
            fetched = true;
            for (int n = 0; n < 40; ++n) {
                const auto found =
                    fetching->fetch({u"Note"_s, Predicate::format(u"n = %d"_s, n), {}, 0, true});
                // EXPECT rather than ASSERT, since the factory returns a value and ASSERT needs a
                // function returning void. One match is right for each n from 0 to 39, as the
                // notes hold 0 to 49 once each.
                EXPECT_TRUE(found.has_value() && found->size() == 1);
            }
        }
        return std::make_unique<ManagedObject>();
    });
    auto store = *PersistentStore::openInMemory(*builder.build());
    {
        auto writer = *ObjectContext::create(store);
        for (int n = 0; n < 50; ++n)
            writer->insertObject(u"Note"_s)->setValue(u"n"_s, n);
        ASSERT_TRUE(writer->save().has_value());
    }
    auto context = *ObjectContext::create(store);
    fetching = context.get();
    const auto all = context->fetch({u"Note"_s, Predicate::format(u"n >= 0"_s), {}, 0, true});
    fetching = nullptr;
    ASSERT_TRUE(fetched);
    ASSERT_TRUE(all.has_value());
    QList<int> numbers;
    for (const ManagedObject *note : *all)
        numbers.append(note->value(u"n"_s).toInt());
    std::sort(numbers.begin(), numbers.end());
    QList<int> expected;
    for (int n = 0; n < 50; ++n)
        expected.append(n);
    EXPECT_EQ(numbers, expected);
    // The inner fetches ask for notes that the outer one also returns. A note made twice would
    // pass the check of the numbers only if it replaced another, while a pointer listed twice
    // shows here as a set smaller than the list.
    EXPECT_EQ(QSet<ManagedObject *>(all->begin(), all->end()).size(), all->size());
}

} // namespace
} // namespace tarnwick::platform
