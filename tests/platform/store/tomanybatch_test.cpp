#include "storetestmodel.h"

#include <platform/store/objectcontext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

QStringList valuesOf(const QList<ManagedObject *> &objects, const QString &key)
{
    QStringList values;
    for (const ManagedObject *object : objects)
        values.append(object->value(key).toString());
    return values;
}

// Reading a to-many of one fetched object loads it for the objects fetched with it at once;
// every list must be what the object would get when loaded alone: in its order, without
// targets deleted since, and with what this context changed kept.
TEST(ToManyBatch, ListsOfFetchedObjectsAreTheirOwn)
{
    StoreFixture fixture;
    QHash<QString, ManagedObject *> tags;
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s}) {
        tags.insert(name, fixture.context->insertObject(u"Tag"_s));
        tags[name]->setValue(u"stringValue"_s, name);
    }
    const QList<QStringList> tagged = {{u"a"_s, u"b"_s},         {},       {u"b"_s},
                                       {u"b"_s, u"c"_s, u"a"_s}, {u"a"_s}, {u"b"_s, u"c"_s}};
    for (qsizetype i = 0; i < tagged.size(); ++i) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        payment->setValue(u"bcNo"_s, int(i));
        for (const QString &name : tagged.at(i))
            payment->addObject(u"tags"_s, tags.value(name));
    }
    ManagedObject *first = fixture.context->insertObject(u"Group"_s);
    first->setValue(u"name"_s, u"first"_s);
    ManagedObject *second = fixture.context->insertObject(u"Group"_s);
    second->setValue(u"name"_s, u"second"_s);
    for (const QString &title : {u"z"_s, u"x"_s, u"y"_s}) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, title);
        payment->setValue(u"bcNo"_s, 100);
        first->addObject(u"payments"_s, payment);
    }
    ASSERT_TRUE(fixture.context->save().has_value());

    auto reader = fixture.newContext();
    const auto payments = *reader->fetch(
        {u"Payment"_s, Predicate::format(u"bcNo < 100"_s), {{u"bcNo"_s, true, {}}}, 0, true});
    ASSERT_EQ(payments.size(), 6);
    const auto groups = *reader->fetch({u"Group"_s, {}, {{u"name"_s, true, {}}}, 0, true});
    ASSERT_EQ(groups.size(), 2);
    // After the fetches: a tag goes in another context, one payment's tags change here
    // (unsaved), and a payment of the first group moves to the second here.
    auto other = fixture.newContext();
    const auto gone =
        *other->fetch({u"Tag"_s, Predicate::format(u"stringValue = 'c'"_s), {}, 0, true});
    ASSERT_EQ(gone.size(), 1);
    other->deleteObject(gone.front());
    ASSERT_TRUE(other->save().has_value());
    const auto tagB =
        *reader->fetch({u"Tag"_s, Predicate::format(u"stringValue = 'b'"_s), {}, 0, true});
    ASSERT_EQ(tagB.size(), 1);
    payments[4]->addObject(u"tags"_s, tagB.front());
    const auto moved =
        *reader->fetch({u"Payment"_s, Predicate::format(u"title = 'x'"_s), {}, 0, true});
    ASSERT_EQ(moved.size(), 1);
    moved.front()->setObject(u"paymentGroup"_s, groups[1]);

    // The middle one first: those before it are loaded later, alone or together.
    QList<QStringList> read(payments.size());
    read[2] = valuesOf(payments[2]->objects(u"tags"_s), u"stringValue"_s);
    for (qsizetype i = 0; i < payments.size(); ++i)
        read[i] = valuesOf(payments[i]->objects(u"tags"_s), u"stringValue"_s);
    EXPECT_EQ(read,
              (QList<QStringList>{
                  {u"a"_s, u"b"_s}, {}, {u"b"_s}, {u"b"_s, u"a"_s}, {u"a"_s, u"b"_s}, {u"b"_s}}));
    EXPECT_EQ(valuesOf(groups[0]->objects(u"payments"_s), u"title"_s),
              (QStringList{u"z"_s, u"y"_s}));
    EXPECT_EQ(valuesOf(groups[1]->objects(u"payments"_s), u"title"_s), QStringList{u"x"_s});

    // Owners far apart from each other are asked for by key.
    auto sparse = fixture.newContext();
    const auto ends = *sparse->fetch({u"Payment"_s,
                                      Predicate::format(u"bcNo = 0 OR bcNo = 5"_s),
                                      {{u"bcNo"_s, true, {}}},
                                      0,
                                      true});
    ASSERT_EQ(ends.size(), 2);
    EXPECT_EQ(valuesOf(ends[0]->objects(u"tags"_s), u"stringValue"_s),
              (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(valuesOf(ends[1]->objects(u"tags"_s), u"stringValue"_s), QStringList{u"b"_s});
}

} // namespace
} // namespace tarnwick::platform
