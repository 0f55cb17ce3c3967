/*
 * Drives an undo manager attached to an object context and checks values, relationships on both
 * sides, deletion state and stored rows after undo and redo. Changes are made on objects, a run of
 * the event loop ends the turn and closes its undo step, and then the step is undone or redone.
 * Where the stored state matters, the context is saved and a new context reads it back. Tests that
 * need a clean start save their setup, end the turn and clear the recorded actions before the
 * change under test.
 */
#include "storetestmodel.h"

#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

// Attaches the undo manager to the fixture's context before each test. Contexts made later with
// newContext() have none until a test sets it.
class StoreUndo : public ::testing::Test {
protected:
    void SetUp() override { fixture.context->setUndoManager(&undo); }
    // Lets pending events run, which ends the current turn. Changes made between two calls become
    // one undo step, so a test calls this before undo() when it wants them reverted together.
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
    // The first step holds the three insertions together with the title and the group. The second
    // step, below, holds just the changed title and the changed group.
    endTurn();

    payment->setValue(u"title"_s, u"b"_s);
    payment->setObject(u"paymentGroup"_s, second);
    endTurn();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"a"_s);
    EXPECT_EQ(payment->object(u"paymentGroup"_s), first);
    // Both inverse lists are checked, since setting paymentGroup back has to add the payment to
    // one group's list and remove it from the other's.
    EXPECT_EQ(first->objects(u"payments"_s), QList<ManagedObject *>{payment});
    EXPECT_TRUE(second->objects(u"payments"_s).isEmpty());

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"b"_s);
    EXPECT_EQ(second->objects(u"payments"_s), QList<ManagedObject *>{payment});
    EXPECT_TRUE(first->objects(u"payments"_s).isEmpty());

    ASSERT_TRUE(undo.undo());
    // The first of these undoes the redone second turn, the other the turn with the insertions.
    // None of the three objects was saved, so nothing remains to be written.
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(payment->isDeleted());
    EXPECT_FALSE(context.hasChanges());
}

// Deletes one object held through a to-many relationship and one held through a to-one, saves, and
// then undoes. The pointers taken before the delete must be valid objects again, with their
// relationships restored from both sides.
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
    // Clears the setup's insertions, so that the single undo below can only concern the two
    // deletes. The turn is ended first so that its step is complete when the actions are removed.
    undo.removeAllActions();

    context.deleteObject(tag);
    context.deleteObject(address);
    endTurn();
    // The rows are gone from the store before the undo, so the save after it has to write the tag,
    // the address and the links to them anew.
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

// A run of insertions registered as one action: undo takes every object back and leaves the
// objects that were there as they were, redo brings the same objects back, also across saves.
TEST_F(StoreUndo, InsertionsAsOneActionAreTakenBackAndBroughtBackTogether)
{
    ObjectContext &context = *fixture.context;
    ManagedObject *group = context.insertObject(u"Group"_s);
    ManagedObject *earlier = context.insertObject(u"Payment"_s);
    earlier->setObject(u"paymentGroup"_s, group);
    ASSERT_TRUE(context.save());
    endTurn();
    undo.removeAllActions();

    // The explicit group encloses the run of insertions, and the two are closed in the reverse
    // order of opening.
    undo.beginUndoGrouping();
    context.beginInsertionsAsOneUndo();
    QList<ManagedObject *> made;
    for (int i = 0; i < 3; ++i) {
        ManagedObject *payment = context.insertObject(u"Payment"_s);
        ManagedObject *address = context.insertObject(u"Address"_s);
        payment->setValue(u"title"_s, QString::number(i));
        payment->setObject(u"paymentGroup"_s, group);
        payment->setObject(u"creditorAddress"_s, address);
        // Payments and addresses alternate, so payment i is at index 2 * i and its address follows
        // it. The checks below use indexes 4 and 5 for the payment titled \"2\" and its address.
        made << payment << address;
    }
    context.endInsertionsAsOneUndo();
    undo.endUndoGrouping();
    endTurn();
    // Counts rows through a context of its own, so unsaved state in the tested context plays no
    // part. A failed count gives -1, which matches none of the expected numbers.
    const auto stored = [this](const QString &entity) {
        FetchRequest request;
        request.entityName = entity;
        return fixture.newContext()->count(request).value_or(-1);
    };

    // The first round undoes and redoes objects that have never been stored. The second saves them
    // first, so its undo has to remove rows and its redo has to bring the objects back after those
    // rows are gone.
    for (const bool saving : {false, true}) {
        SCOPED_TRACE(saving ? "saved in between" : "unsaved");
        if (saving) {
            ASSERT_TRUE(context.save());
        }
        ASSERT_TRUE(undo.undo());
        EXPECT_TRUE(std::all_of(made.cbegin(), made.cend(),
                                [](const ManagedObject *object) { return object->isDeleted(); }));
        EXPECT_EQ(group->objects(u"payments"_s), QList<ManagedObject *>{earlier});
        // Nothing is left after one undo, which shows that the six insertions and their changes
        // were recorded as a single step.
        EXPECT_FALSE(undo.canUndo());
        if (saving) {
            ASSERT_TRUE(context.save());
            // Only the earlier payment remains stored; it was created without an address, hence 0
            // addresses.
            EXPECT_EQ(stored(u"Payment"_s), 1);
            EXPECT_EQ(stored(u"Address"_s), 0);
        }

        ASSERT_TRUE(undo.redo());
        EXPECT_TRUE(std::none_of(made.cbegin(), made.cend(),
                                 [](const ManagedObject *object) { return object->isDeleted(); }));
        EXPECT_EQ(group->objects(u"payments"_s).size(), 4);
        EXPECT_EQ(made.at(4)->value(u"title"_s).toString(), u"2"_s);
        EXPECT_EQ(made.at(4)->object(u"creditorAddress"_s), made.at(5));
    }
    // The redo of the second round came after a save that removed the rows, so this save must
    // insert them again: 1 + 3 payments and 3 addresses.
    ASSERT_TRUE(context.save());
    EXPECT_EQ(stored(u"Payment"_s), 4);
    EXPECT_EQ(stored(u"Address"_s), 3);
}

TEST_F(StoreUndo, WithoutTurnsEachChangeOfANewObjectIsAStepOfItsOwn)
{
    // Without grouping by event each change is a step of its own. Three are recorded here: the
    // insertion, the title \"a\" and the title \"b\", and they are undone in the opposite order.
    undo.setGroupsByEvent(false);
    ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
    payment->setValue(u"title"_s, u"a"_s);
    payment->setValue(u"title"_s, u"b"_s);

    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(payment->isDeleted());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"a"_s);
    ASSERT_TRUE(undo.undo());
    EXPECT_FALSE(payment->isDeleted());
    EXPECT_TRUE(payment->value(u"title"_s).isNull());
    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(payment->isDeleted());
    // Two redos bring back the insertion and then the title \"a\"; the step that sets \"b\" is
    // still waiting to be redone.
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(payment->value(u"title"_s).toString(), u"a"_s);
}

TEST_F(StoreUndo, RecordsNothingWhileDisabled)
{
    undo.disableUndoRegistration();
    fixture.context->insertObject(u"Tag"_s)->setValue(u"stringValue"_s, u"x"_s);
    endTurn();
    // Registration is turned on again only after the turn has ended, so whatever the context does
    // at the end of the turn is covered too.
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.canUndo());

    auto background = fixture.newContext();
    EXPECT_EQ(background->undoManager(), nullptr);
}

TEST_F(StoreUndo, AStepOfManyInsertionsAndRepeatedChangesUndoesAndRedoesWhole)
{
    ObjectContext &context = *fixture.context;
    ManagedObject *group = context.insertObject(u"Group"_s);
    ManagedObject *kept = context.insertObject(u"Payment"_s);
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    kept->setValue(u"title"_s, u"before"_s);
    kept->setObject(u"paymentGroup"_s, group);
    ASSERT_TRUE(context.save());
    endTurn();
    undo.removeAllActions();

    // One turn: the existing payment changed three times, a hundred new ones joining the group
    // and the tag, each changed after its insertion.
    QList<ManagedObject *> added;
    for (int i = 0; i < 100; ++i) {
        // The last pass has i = 99 and 99 % 3 = 0, so the turn ends with \"during 0\". Redo must
        // give this last value, and undo the one from before the turn, not one of those in
        // between.
        kept->setValue(u"title"_s, u"during %1"_s.arg(i % 3));
        ManagedObject *payment = context.insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, u"new"_s);
        payment->setObject(u"paymentGroup"_s, group);
        payment->addObject(u"tags"_s, tag);
        payment->setValue(u"title"_s, u"new %1"_s.arg(i));
        added.append(payment);
    }
    // The kept payment leaves the group in the same turn, so after redo the group holds exactly
    // the hundred new payments, and 100 is also the stored count.
    kept->setObject(u"paymentGroup"_s, nullptr);
    endTurn();
    // Taken before the undo, so the list after redo is compared, order included, with what the tag
    // really held at the end of the turn.
    const QList<ManagedObject *> tagged = tag->objects(u"payments"_s);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(kept->value(u"title"_s).toString(), u"before"_s);
    EXPECT_EQ(kept->object(u"paymentGroup"_s), group);
    EXPECT_EQ(group->objects(u"payments"_s), QList<ManagedObject *>{kept});
    EXPECT_TRUE(tag->objects(u"payments"_s).isEmpty());
    EXPECT_TRUE(std::all_of(added.cbegin(), added.cend(),
                            [](const ManagedObject *payment) { return payment->isDeleted(); }));

    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(kept->value(u"title"_s).toString(), u"during 0"_s);
    EXPECT_EQ(kept->object(u"paymentGroup"_s), nullptr);
    EXPECT_EQ(group->objects(u"payments"_s), added);
    EXPECT_EQ(tag->objects(u"payments"_s), tagged);
    EXPECT_EQ(added.last()->value(u"title"_s).toString(), u"new 99"_s);
    EXPECT_EQ(added.last()->objects(u"tags"_s), QList<ManagedObject *>{tag});
    ASSERT_TRUE(context.save());

    auto reader = fixture.newContext();
    const auto stored = reader->existingObject(group->objectId());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)->objects(u"payments"_s).size(), 100);
}

TEST_F(StoreUndo, AFetchedObjectChangesOneValueKeepsTheOthersAndUndoesIt)
{
    // The value ends in 123 milliseconds, so a store that kept whole seconds would fail the
    // comparison.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1735689600123LL, Qt::UTC);
    ManagedObject *written = fixture.context->insertObject(u"Payment"_s);
    written->setValue(u"title"_s, u"Miete Jänner"_s);
    // Written as -1234.50 and compared below with -1234.5: the amounts must be equal as numbers,
    // whatever the count of trailing zeros.
    written->setValue(u"amount"_s, QVariant::fromValue(*Decimal::fromString(u"-1234.50"_s)));
    written->setValue(u"executionDate"_s, when);
    written->setValue(u"rawType"_s, 21);
    // The length is given because the data starts with a zero byte; without it the text
    // constructor would stop there and yield an empty array.
    written->setValue(u"data"_s, QByteArray("\0\1\2", 3));
    ManagedObject *empty = fixture.context->insertObject(u"Payment"_s);
    empty->setValue(u"title"_s, QString(u""_s));
    ASSERT_TRUE(fixture.context->save());
    const ObjectId id = written->objectId();
    const ObjectId emptyId = empty->objectId();

    auto reader = fixture.newContext();
    reader->setUndoManager(&undo);
    // The fixture's context shares this undo manager and recorded the insertions above; they are
    // dropped so that the undo below meets the reader's change alone.
    undo.removeAllActions();
    ManagedObject *read = *reader->existingObject(id);
    // Captures `read` by reference, so the same checks apply to the later context's object once
    // `read` points to it. Apart from the title, the expected values stay fixed: changing the
    // title must disturb none of them.
    const auto expectStored = [&](const QString &title) {
        EXPECT_EQ(read->value(u"title"_s).toString(), title);
        EXPECT_EQ(read->value(u"amount"_s).value<Decimal>(), *Decimal::fromString(u"-1234.5"_s));
        EXPECT_EQ(read->value(u"executionDate"_s).toDateTime(), when);
        EXPECT_EQ(read->value(u"rawType"_s).toLongLong(), 21);
        EXPECT_EQ(read->value(u"data"_s).toByteArray(), QByteArray("\0\1\2", 3));
        // This test never sets isActive, yet it must read as true, whereas count64 and ratio must
        // still count as not set.
        EXPECT_TRUE(read->value(u"isActive"_s).toBool());
        EXPECT_FALSE(read->isSet(u"count64"_s));
        EXPECT_FALSE(read->isSet(u"ratio"_s));
    };
    expectStored(u"Miete Jänner"_s);
    // An empty text is still a text, apart from one never set.
    ManagedObject *readEmpty = *reader->existingObject(emptyId);
    EXPECT_TRUE(readEmpty->isSet(u"title"_s));
    EXPECT_TRUE(readEmpty->value(u"title"_s).toString().isEmpty());
    EXPECT_FALSE(readEmpty->isSet(u"amount"_s));

    read->setValue(u"title"_s, u"Miete Februar"_s);
    endTurn();
    expectStored(u"Miete Februar"_s);
    EXPECT_EQ(read->changedValues().keys(), QStringList{u"title"_s});
    ASSERT_TRUE(undo.undo());
    expectStored(u"Miete Jänner"_s);
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(reader->save());

    auto later = fixture.newContext();
    read = *later->existingObject(id);
    expectStored(u"Miete Februar"_s);
}

// Three payments share title and rawType and differ in bcNo, so a change to one that leaked into
// another through a shared value would show up in expectValues().
TEST_F(StoreUndo, FetchedObjectsOfTheSameTextsChangeUndoAndRefreshEachAlone)
{
    for (int i = 0; i < 3; ++i) {
        ManagedObject *payment = fixture.context->insertObject(u"Payment"_s);
        payment->setValue(u"title"_s, u"Miete"_s);
        payment->setValue(u"rawType"_s, 7);
        payment->setValue(u"bcNo"_s, 100 + i);
    }
    ASSERT_TRUE(fixture.context->save());

    auto reader = fixture.newContext();
    reader->setUndoManager(&undo);
    undo.removeAllActions();
    // Sorting by bcNo ties each index to a payment: index i has bcNo 100 + i, as long as the
    // numbers are unchanged.
    FetchRequest request{u"Payment"_s, {}, {{u"bcNo"_s, true}}, 0, true};
    const QList<ManagedObject *> read = *reader->fetch(request);
    ASSERT_EQ(read.size(), 3);
    const auto expectValues = [&](const QStringList &titles, const QList<int> &numbers) {
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i]->value(u"title"_s).toString(), titles[i]) << i;
            EXPECT_EQ(read[i]->value(u"bcNo"_s).toInt(), numbers[i]) << i;
            EXPECT_EQ(read[i]->value(u"rawType"_s).toInt(), 7) << i;
        }
    };
    // A reader's own copy of a text read changes alone.
    QString taken = read[0]->value(u"title"_s).toString();
    taken.append(u" (Kopie)"_s);
    expectValues({u"Miete"_s, u"Miete"_s, u"Miete"_s}, {100, 101, 102});

    QList<ObjectsChange> heard;
    QObject::connect(reader.get(), &ObjectContext::objectsDidChange, reader.get(),
                     [&heard](const ObjectsChange &change) { heard.append(change); });
    // The later attribute first, one of them twice.
    read[1]->setValue(u"bcNo"_s, 201);
    read[1]->setValue(u"title"_s, u"Miete Februar"_s);
    read[1]->setValue(u"bcNo"_s, 202);
    endTurn();
    expectValues({u"Miete"_s, u"Miete Februar"_s, u"Miete"_s}, {100, 202, 102});
    const QVariantMap changed = read[1]->changedValues();
    // A QVariantMap keeps its keys sorted, so bcNo comes before title whatever the order of the
    // changes.
    EXPECT_EQ(changed.keys(), (QStringList{u"bcNo"_s, u"title"_s}));
    EXPECT_EQ(changed.value(u"bcNo"_s).toInt(), 202);
    ASSERT_EQ(heard.size(), 1);
    const QVariantMap previous = heard[0].previousValues.value(read[1]);
    EXPECT_EQ(previous.keys(), (QStringList{u"bcNo"_s, u"title"_s}));
    // The previous value is the one from before the turn, 101, not 201, which bcNo held between
    // its two changes.
    EXPECT_EQ(previous.value(u"bcNo"_s).toInt(), 101);
    EXPECT_EQ(previous.value(u"title"_s).toString(), u"Miete"_s);
    EXPECT_TRUE(heard[0].previousValues.value(read[0]).isEmpty());

    ASSERT_TRUE(undo.undo());
    expectValues({u"Miete"_s, u"Miete"_s, u"Miete"_s}, {100, 101, 102});
    ASSERT_TRUE(undo.redo());
    ASSERT_TRUE(reader->save());
    EXPECT_FALSE(read[1]->hasChanges());
    expectValues({u"Miete"_s, u"Miete Februar"_s, u"Miete"_s}, {100, 202, 102});

    // Saved by another context: read again here, with what it was before.
    auto writer = fixture.newContext();
    (*writer->existingObject(read[1]->objectId()))->setValue(u"title"_s, u"Miete März"_s);
    // Drops what was heard from the reader's own undo, redo and save, so that the one notification
    // expected below is the one caused by the writer.
    heard.clear();
    ASSERT_TRUE(writer->save());
    endTurn();
    expectValues({u"Miete"_s, u"Miete März"_s, u"Miete"_s}, {100, 202, 102});
    EXPECT_FALSE(read[1]->hasChanges());
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].previousValues.value(read[1]).value(u"title"_s).toString(),
              u"Miete Februar"_s);

    auto later = fixture.newContext();
    const QList<ManagedObject *> stored = *later->fetch(request);
    ASSERT_EQ(stored.size(), 3);
    // Sorted by bcNo the stored numbers are 100, 102 and 202, so the changed payment has moved
    // from index 1 to index 2.
    EXPECT_EQ(stored[1]->value(u"title"_s).toString(), u"Miete"_s);
    EXPECT_EQ(stored[2]->value(u"title"_s).toString(), u"Miete März"_s);
    EXPECT_EQ(stored[2]->value(u"bcNo"_s).toInt(), 202);
}

} // namespace
} // namespace tarnwick::platform
