/*
 * Drives a live fetch through a real store and checks both what it lists and what it reports. Each
 * test changes objects in a context; when the turn ends, by the event loop or by
 * processPendingChanges(), the controller brings its list up to date and sends one
 * didChangeContent, whose Changes are collected for comparison. Listening starts after
 * performFetch(), so the first report is that of the changes under test. The background test takes
 * a longer path, where a save made in another context has to be merged in first.
 */
#include "storetestmodel.h"

#include <platform/store/fetchedresultscontroller.h>
#include <platform/store/objectcontext.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>

using namespace Qt::StringLiterals;

namespace tarnwick::platform {
namespace {

using Changes = FetchedResultsController::Changes;

// GoogleTest builds a new fixture for each test, so the store is empty and `reports` starts with
// nothing heard. Controllers are locals of the test body and so go before the context they fetch
// from.
class LiveFetch : public ::testing::Test {
protected:
    QList<Changes> watch(FetchedResultsController &controller)
    {
        // With the controller as receiver the connection ends with it, and the captured fixture
        // outlives both.
        QObject::connect(&controller, &FetchedResultsController::didChangeContent, &controller,
                         [this](const Changes &changes) { reports.append(changes); });
        return {};
    }

    test::StoreFixture fixture;
    QList<Changes> reports;
};

TEST_F(LiveFetch, ReportsInsertsDeletesUpdatesAndMovesOncePerTurn)
{
    ObjectContext &context = *fixture.context;
    QList<ManagedObject *> tags;
    for (const char16_t *name : {u"b", u"d", u"f"}) {
        tags.append(context.insertObject(u"Tag"_s));
        tags.last()->setValue(u"stringValue"_s, QString::fromUtf16(name));
    }
    ASSERT_TRUE(context.save());
    // The predicate lets the test drop an object from the list without deleting it: setting its
    // text to z is enough.
    FetchedResultsController controller(&context,
                                        {u"Tag"_s,
                                         Predicate::format(u"stringValue != %@"_s, u"z"_s),
                                         {{u"stringValue"_s, true, {}}},
                                         0,
                                         true});
    ASSERT_TRUE(controller.performFetch());
    watch(controller);
    EXPECT_EQ(controller.fetchedObjects(), tags);

    // From b, d, f the turn makes c (new), e (was b), z (was d, filtered out) and g (was f), so
    // the list must read fresh, tags[0], tags[2].
    ManagedObject *fresh = context.insertObject(u"Tag"_s);
    fresh->setValue(u"stringValue"_s, u"c"_s);
    tags[0]->setValue(u"stringValue"_s, u"e"_s);
    tags[1]->setValue(u"stringValue"_s, u"z"_s);
    tags[2]->setValue(u"stringValue"_s, u"g"_s);
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].inserted, QList<ManagedObject *>{fresh});
    // tags[1] still exists in the context; for the list, no longer matching is a deletion.
    EXPECT_EQ(reports[0].deleted, QList<ManagedObject *>{tags[1]});
    EXPECT_TRUE(reports[0].updated.contains(tags[0]));
    EXPECT_TRUE(reports[0].moved.contains(tags[0]));
    // tags[0] goes from index 0 to 1 and counts as moved; tags[2] has a new key too but stands at
    // index 2 before and after.
    EXPECT_FALSE(reports[0].moved.contains(tags[2]));
    EXPECT_EQ(reports[0].previousValues.value(tags[0]).value(u"stringValue"_s).toString(), u"b"_s);
    EXPECT_EQ(controller.fetchedObjects(), (QList<ManagedObject *>{fresh, tags[0], tags[2]}));

    context.deleteObject(fresh);
    context.processPendingChanges();
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1].deleted, QList<ManagedObject *>{fresh});
}

// A turn that changes many objects of a long list (more than are put back one by one): the list
// ends as a fresh fetch orders it, equal keys in the order of the turn's changes after those that
// stayed, and the report names each change once.
TEST_F(LiveFetch, ManyChangesInOneTurnLeaveTheListAsAFreshFetch)
{
    ObjectContext &context = *fixture.context;
    QList<ManagedObject *> tags;
    for (int i = 0; i < 60; ++i) {
        tags.append(context.insertObject(u"Tag"_s));
        // Two digits keep text order equal to number order. Each key is used twice, as tags[0] and
        // tags[30] both get k00, so ties are part of the test.
        tags.last()->setValue(u"stringValue"_s, u"k%1"_s.arg(i % 30, 2, 10, QChar(u'0')));
    }
    ASSERT_TRUE(context.save());
    const FetchRequest request{u"Tag"_s,
                               Predicate::format(u"stringValue != %@"_s, u"z"_s),
                               {{u"stringValue"_s, true, {}}},
                               0,
                               true};
    FetchedResultsController controller(&context, request);
    ASSERT_TRUE(controller.performFetch());
    watch(controller);

    QList<ManagedObject *> fresh;
    for (int i = 0; i < 20; ++i) {
        fresh.append(context.insertObject(u"Tag"_s));
        fresh.last()->setValue(u"stringValue"_s, u"k%1"_s.arg(29 - i, 2, 10, QChar(u'0')));
    }
    // Twenty tags get another key, for example tags[3] goes from k03 to k22 since 3 * 7 + 1 = 22.
    // None lands on its old key, as that would need 6i + 1 to be a multiple of 30.
    for (int i = 0; i < 60; i += 3)
        tags[i]->setValue(u"stringValue"_s, u"k%1"_s.arg((i * 7 + 1) % 30, 2, 10, QChar(u'0')));
    tags[1]->setValue(u"stringValue"_s, u"z"_s);
    context.deleteObject(tags[2]);
    // Writing the value already there must not count as an update; the size of 20 expected below
    // would otherwise be 21.
    tags[4]->setValue(u"stringValue"_s, tags[4]->value(u"stringValue"_s));
    QCoreApplication::processEvents();

    ASSERT_EQ(reports.size(), 1);
    QList<ManagedObject *> expected = tags;
    expected.removeOne(tags[1]);
    expected.removeOne(tags[2]);
    // Changed ones go after those with equal keys that stayed: the new ones first, then the
    // changed ones in the order they changed.
    QList<ManagedObject *> stayed;
    QList<ManagedObject *> moving = fresh;
    // Positions are looked up in `tags`, since `expected` has already lost two entries and its own
    // indexes have shifted.
    for (ManagedObject *tag : std::as_const(expected))
        (tags.indexOf(tag) % 3 == 0 ? moving : stayed).append(tag);
    const ObjectSorter sorter(request.sortDescriptors);
    const auto bySorter = [&sorter](const ManagedObject *a, const ManagedObject *b) {
        return sorter.compare(a, b) < 0;
    };
    std::stable_sort(stayed.begin(), stayed.end(), bySorter);
    std::stable_sort(moving.begin(), moving.end(), bySorter);
    expected.clear();
    // merge() takes from the first range on a tie, which puts the stayed ones ahead. For k10 that
    // gives tags[10], tags[40], then fresh[19], then tags[27] and tags[57], which were both
    // changed to it.
    std::merge(stayed.cbegin(), stayed.cend(), moving.cbegin(), moving.cend(),
               std::back_inserter(expected), bySorter);
    EXPECT_EQ(controller.fetchedObjects(), expected);
    // Compared as sets, because the request sorts by the text alone and leaves the order of equal
    // keys open.
    QList<ManagedObject *> fetched = *context.fetch(request);
    EXPECT_EQ(QSet<ManagedObject *>(fetched.cbegin(), fetched.cend()),
              QSet<ManagedObject *>(expected.cbegin(), expected.cend()));

    const Changes &report = reports.first();
    EXPECT_EQ(QSet<ManagedObject *>(report.inserted.cbegin(), report.inserted.cend()),
              QSet<ManagedObject *>(fresh.cbegin(), fresh.cend()));
    EXPECT_EQ(QSet<ManagedObject *>(report.deleted.cbegin(), report.deleted.cend()),
              (QSet<ManagedObject *>{tags[1], tags[2]}));
    EXPECT_EQ(report.updated.size(), 20);
    for (ManagedObject *tag : report.moved)
        EXPECT_TRUE(report.updated.contains(tag));
    EXPECT_TRUE(report.moved.contains(tags[3]));
}

// Objects a fetch already found before their turn was reported (made, then fetched) are
// updates, not newcomers, and stand once in the list; deletions and leavings keep the order of
// the others. For one object and for many (which are looked for in one walk), sorted or not.
TEST_F(LiveFetch, ObjectsFetchedBeforeTheirTurnAreUpdatedOnceAndTheRestKeepsItsOrder)
{
    for (const int count : {1, 40}) {
        for (const bool sorted : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << (sorted ? " sorted" : " unsorted"));
            // A store of its own for each of the four combinations, so rows of an earlier round
            // can't match.
            test::StoreFixture store;
            ObjectContext &context = *store.context;
            QList<ManagedObject *> old;
            // For a count of 1 these are four, of which the first is deleted and the third stops
            // matching; for 40 they are 82, with 21 deleted and 20 no longer matching.
            for (int i = 0; i < 2 * count + 2; ++i) {
                old.append(context.insertObject(u"Tag"_s));
                old.last()->setValue(u"stringValue"_s, u"m%1"_s.arg(i, 3, 10, QChar(u'0')));
            }
            ASSERT_TRUE(context.save());
            FetchRequest request{
                u"Tag"_s, Predicate::format(u"stringValue != %@"_s, u"z"_s), {}, 0, true};
            if (sorted)
                request.sortDescriptors = {{u"stringValue"_s, true, {}}};
            FetchedResultsController controller(&context, request);
            QList<ManagedObject *> fresh;
            for (int i = 0; i < count; ++i) {
                // Made after the save and before the fetch: performFetch() finds them while their
                // insertion still waits to be reported. Their a-keys sort ahead of the m-keys.
                fresh.append(context.insertObject(u"Tag"_s));
                fresh.last()->setValue(u"stringValue"_s, u"a%1"_s.arg(i, 3, 10, QChar(u'0')));
            }
            ASSERT_TRUE(controller.performFetch());
            const QList<ManagedObject *> fetched = controller.fetchedObjects();
            QList<Changes> seen;
            QObject::connect(&controller, &FetchedResultsController::didChangeContent, &controller,
                             [&seen](const Changes &changes) { seen.append(changes); });
            // Every other old one leaves, half of them deleted, half no longer matching.
            QList<ManagedObject *> leaving;
            for (int i = 0; i < 2 * count + 2; i += 2) {
                leaving.append(old.at(i));
                if (i % 4 == 0)
                    context.deleteObject(old.at(i));
                else
                    old.at(i)->setValue(u"stringValue"_s, u"z"_s);
            }
            context.processPendingChanges();

            ASSERT_EQ(seen.size(), 1);
            EXPECT_TRUE(seen[0].inserted.isEmpty());
            EXPECT_EQ(QSet<ManagedObject *>(seen[0].updated.cbegin(), seen[0].updated.cend()),
                      QSet<ManagedObject *>(fresh.cbegin(), fresh.cend()));
            EXPECT_EQ(QSet<ManagedObject *>(seen[0].deleted.cbegin(), seen[0].deleted.cend()),
                      QSet<ManagedObject *>(leaving.cbegin(), leaving.cend()));
            QList<ManagedObject *> stayed;
            for (ManagedObject *tag : std::as_const(old))
                if (!leaving.contains(tag))
                    stayed.append(tag);
            if (sorted) {
                // The fetched newcomers go back where their keys put them: before the old ones.
                EXPECT_EQ(controller.fetchedObjects(), fresh + stayed);
            } else {
                // Those that stay, the fetched newcomers among them, keep their places.
                QList<ManagedObject *> expected = fetched;
                expected.removeIf([&leaving](ManagedObject *tag) { return leaving.contains(tag); });
                EXPECT_EQ(controller.fetchedObjects(), expected);
            }
        }
    }
}

// The predicate looks across a relationship, so the tag must leave although only the payment was
// touched: deleting the payment empties the tag's inverse list.
TEST_F(LiveFetch, ATagLeavesWithItsLastPayment)
{
    ObjectContext &context = *fixture.context;
    ManagedObject *tag = context.insertObject(u"Tag"_s);
    ManagedObject *payment = context.insertObject(u"Payment"_s);
    payment->addObject(u"tags"_s, tag);
    ASSERT_TRUE(context.save());
    FetchedResultsController controller(
        &context, {u"Tag"_s, Predicate::format(u"payments.@count > 0"_s), {}, 0, true});
    ASSERT_TRUE(controller.performFetch());
    EXPECT_EQ(controller.fetchedObjects(), QList<ManagedObject *>{tag});
    watch(controller);

    context.deleteObject(payment);
    context.processPendingChanges();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].deleted, QList<ManagedObject *>{tag});
    EXPECT_TRUE(controller.fetchedObjects().isEmpty());
}

TEST_F(LiveFetch, SeesWhatABackgroundContextSaved)
{
    FetchedResultsController controller(fixture.context.get(), {u"Tag"_s, {}, {}, 0, true});
    ASSERT_TRUE(controller.performFetch());
    watch(controller);
    QSignalSpy changed(&controller, &FetchedResultsController::didChangeContent);
    // The merge can reach this thread before save() has returned over there, so the outcome
    // travels on its own.
    std::atomic<bool> saved = false;
    QSemaphore finished;
    ObjectContext::performBackgroundTask(fixture.store, [&](ObjectContext &background) {
        background.insertObject(u"Tag"_s)->setValue(u"stringValue"_s, u"from afar"_s);
        saved = background.save().has_value();
        finished.release();
    });
    // The spy's wait() runs this thread's event loop, through which the merged save arrives.
    ASSERT_TRUE(changed.wait(5000));
    // Only after this is `saved` sure to hold the outcome, as the task stores it before releasing
    // the semaphore.
    ASSERT_TRUE(finished.tryAcquire(1, 5000));
    EXPECT_TRUE(saved);
    ASSERT_EQ(controller.fetchedObjects().size(), 1);
    EXPECT_EQ(controller.fetchedObjects().first()->value(u"stringValue"_s).toString(),
              u"from afar"_s);
}

} // namespace
} // namespace tarnwick::platform
