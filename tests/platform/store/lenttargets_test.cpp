#include "storetestmodel.h"

#include <platform/store/objectcontext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

QString creditorName(const ManagedObject &payment)
{
    const ManagedObject *address = payment.object(u"creditorAddress"_s);
    return address ? address->value(u"name"_s).toString() : u"-"_s;
}

// Lent targets must read what the context would read through its own objects (its unsaved
// changes included), and once given back, the links are faults that read the context's own
// objects again.
TEST(LentTargets, ReadWhatTheContextReadsAndLeaveItsObjectsAsTheyWere)
{
    StoreFixture fixture;
    QList<ManagedObject *> addresses;
    for (const QString &name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}) {
        addresses.append(fixture.context->insertObject(u"Address"_s));
        addresses.last()->setValue(u"name"_s, name);
    }
    // a, b, b again, c, a again, none, d (deleted below), e (changed below).
    const QList<int> addressOf = {0, 1, 1, 2, 0, -1, 3, 4};
    for (qsizetype i = 0; i < addressOf.size(); ++i) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        payment->setValue(u"bcNo"_s, int(i));
        if (addressOf.at(i) >= 0)
            payment->setObject(u"creditorAddress"_s, addresses.at(addressOf.at(i)));
    }
    ASSERT_TRUE(fixture.context->save().has_value());

    auto reader = fixture.newContext();
    const auto payments = *reader->fetch({u"Payment"_s, {}, {{u"bcNo"_s, true, {}}}, 0, true});
    ASSERT_EQ(payments.size(), 8);
    // After the fetch: the row of d goes in another context, and e changes here, unsaved.
    auto other = fixture.newContext();
    const auto gone =
        *other->fetch({u"Address"_s, Predicate::format(u"name = 'd'"_s), {}, 0, true});
    ASSERT_EQ(gone.size(), 1);
    other->deleteObject(gone.front());
    ASSERT_TRUE(other->save().has_value());
    ManagedObject *changed = payments[7]->object(u"creditorAddress"_s);
    ASSERT_TRUE(changed);
    changed->setValue(u"name"_s, u"e2"_s);
    // a made here through the fifth payment: the first one's link to it is still a fault.
    ManagedObject *shared = payments[4]->object(u"creditorAddress"_s);
    ASSERT_TRUE(shared);

    std::vector<ManagedObject *> owners(payments.cbegin(), payments.cend());
    {
        const LentTargets lent = reader->lendToOnes(owners, {u"creditorAddress"_s, u"info"_s});
        // b once and c: a and e are the context's own, d's row is gone.
        EXPECT_EQ(lent.size(), 2u);
        QStringList names;
        for (const ManagedObject *payment : payments)
            names.append(creditorName(*payment));
        EXPECT_EQ(names,
                  (QStringList{u"a"_s, u"b"_s, u"b"_s, u"c"_s, u"a"_s, u"-"_s, u"-"_s, u"e2"_s}));
        EXPECT_EQ(payments[0]->object(u"creditorAddress"_s), shared);
        EXPECT_EQ(payments[1]->object(u"creditorAddress"_s)->context(), nullptr);
        EXPECT_EQ(payments[1]->object(u"creditorAddress"_s),
                  payments[2]->object(u"creditorAddress"_s));
        EXPECT_EQ(payments[7]->object(u"creditorAddress"_s), changed);
        // A link set meanwhile keeps its new target.
        payments[3]->setObject(u"creditorAddress"_s, changed);
    }
    EXPECT_EQ(creditorName(*payments[3]), u"e2"_s);
    EXPECT_EQ(payments[0]->object(u"creditorAddress"_s), shared);
    EXPECT_EQ(creditorName(*payments[1]), u"b"_s);
    EXPECT_EQ(payments[1]->object(u"creditorAddress"_s)->context(), reader.get());
    // What the reader changed is all it changed.
    EXPECT_EQ(reader->updatedObjects().size(), 2);
}

} // namespace
} // namespace tarnwick::platform
