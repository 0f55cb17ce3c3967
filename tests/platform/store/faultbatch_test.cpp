#include "storetestmodel.h"

#include <platform/store/objectcontext.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using test::StoreFixture;

// Reading a to-one of fetched objects loads the targets of the whole fetch at once; what each
// object then points at must be what it would point at when loaded one by one.
TEST(FaultBatch, ToOnesOfFetchedObjectsResolveAsOneByOne)
{
    StoreFixture fixture;
    for (int i = 0; i < 6; ++i) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        payment->setValue(u"bcNo"_s, i);
        if (i == 4)
            continue; // no address
        ManagedObject *address = fixture.context->insertObject(u"Address"_s);
        address->setValue(u"name"_s, u"Address %1"_s.arg(i));
        payment->setObject(u"creditorAddress"_s, address);
    }
    ASSERT_TRUE(fixture.context->save().has_value());

    auto reader = fixture.newContext();
    const auto payments = *reader->fetch({u"Payment"_s, {}, {{u"bcNo"_s, true, {}}}, 0, true});
    ASSERT_EQ(payments.size(), 6);
    // After the fetch: one address goes in another context, one payment points elsewhere in
    // this one (unsaved).
    auto other = fixture.newContext();
    const auto third = *other->fetch(
        {u"Address"_s, Predicate::format(u"name = %@"_s, u"Address 3"_s), {}, 0, true});
    other->deleteObject(third.front());
    ASSERT_TRUE(other->save().has_value());
    ManagedObject *moved = reader->insertObject(u"Address"_s);
    moved->setValue(u"name"_s, u"Moved"_s);
    payments[5]->setObject(u"creditorAddress"_s, moved);

    QStringList names;
    for (const ManagedObject *payment : payments)
        names.append(payment->value(u"creditorAddress.name"_s).toString());
    EXPECT_EQ(names, (QStringList{u"Address 0"_s, u"Address 1"_s, u"Address 2"_s, QString(),
                                  QString(), u"Moved"_s}));
}

} // namespace
} // namespace tarnwick::platform
