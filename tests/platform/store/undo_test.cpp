#include "storetestmodel.h"

#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

class StoreUndo : public ::testing::Test {
protected:
    void SetUp() override { fixture.context->setUndoManager(&undo); }
    void endTurn() { QCoreApplication::processEvents(); }

    test::StoreFixture fixture;
    UndoManager undo;
};

TEST_F(StoreUndo, OneUndoRevertsATurnAndKeepsInversesConsistent)
{
    ObjectContext &context = *fixture.context;
    ManagedObject *first = context.insertObject(u"Group"_s);
    ManagedObject *second = context.insertObject(u"Group"_s);
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"a"_s);
    payment->setObject(u"paymentGroup"_s, first);
    endTurn();

    payment->setValue(u"title"_s, u"b"_s);
    payment->setObject(u"paymentGroup"_s, second);
    endTurn();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"a"_s);
    EXPECT_EQ(payment->object(u"paymentGroup"_s), first);
    EXPECT_EQ(first->objects(u"payments"_s), QList<ManagedObject *>{payment});
    EXPECT_TRUE(second->objects(u"payments"_s).isEmpty());

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"b"_s);
    EXPECT_EQ(second->objects(u"payments"_s), QList<ManagedObject *>{payment});
    EXPECT_TRUE(first->objects(u"payments"_s).isEmpty());

    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(payment->isDeleted());
    EXPECT_FALSE(context.hasChanges());
}

TEST_F(StoreUndo, AnUndoneDeleteReturnsTheSameObjectAlsoAfterSaving)
{
    ObjectContext &context = *fixture.context;
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    ManagedObject *address = context.insertObject(u"Address"_s);
    payment->addObject(u"tags"_s, tag);
    payment->setObject(u"creditorAddress"_s, address);
    ASSERT_TRUE(context.save());
    endTurn();
    undo.removeAllActions();

    context.deleteObject(tag);
    context.deleteObject(address);
    endTurn();
    ASSERT_TRUE(context.save());
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(tag->isDeleted());
    EXPECT_EQ(payment->objects(u"tags"_s), QList<ManagedObject *>{tag});
    EXPECT_EQ(tag->objects(u"payments"_s), QList<ManagedObject *>{payment});
    EXPECT_EQ(payment->object(u"creditorAddress"_s), address);
    ASSERT_TRUE(context.save());

    auto reader = fixture.newContext();
    auto storedPayment = reader->existingObject(payment->objectId());
    ASSERT_TRUE(storedPayment);
    EXPECT_EQ((*storedPayment)->objects(u"tags"_s).size(), 1);
    EXPECT_TRUE((*storedPayment)->object(u"creditorAddress"_s));
}

TEST_F(StoreUndo, RecordsNothingWhileDisabled)
{
    undo.disableUndoRegistration();
    fixture.context->insertObject(u"Tag"_s)->setValue(u"stringValue"_s, u"x"_s);
    endTurn();
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.canUndo());

    auto background = fixture.newContext();
    EXPECT_EQ(background->undoManager(), nullptr);
}

} // namespace
} // namespace tarnwick::platform
