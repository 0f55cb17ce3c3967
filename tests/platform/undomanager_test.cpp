/*
 * Checks how registered inverse actions are grouped into steps and moved between an undo and a
 * redo stack. A setter registers its inverse with the manager; registrations of one event loop
 * turn share an implicit group, which closes when the loop runs or when undo() is called. Running
 * a step calls the setters again, and what they register meanwhile becomes the opposite step.
 * Explicit groups nest inside the implicit one unless grouping by event is switched off.
 */
#include <platform/undomanager.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using tarnwick::platform::UndoManager;
using namespace Qt::StringLiterals;

namespace {

// The implicit group is closed by work queued for the event loop. The test bodies run outside a
// loop, so a turn ends only when the queue is run by hand.
void endTurn()
{
    QCoreApplication::processEvents();
}

/// A value whose setter registers its own inverse, the way view models and the store do.
struct Field {
    // Not owned, and it must be set before set() is called, which dereferences it unchecked.
    UndoManager *undoManager = nullptr;
    int value = 0;

    // Captures the old value before overwriting it. Going from 0 to 1 registers set(0); when undo
    // runs that, the same code registers set(1), which the manager keeps for redo. The address of
    // the field is both the target and part of the action, so a field must not move while its
    // actions may still run.
    void set(int newValue)
    {
        const int old = value;
        undoManager->registerUndo(this, [this, old] { set(old); });
        value = newValue;
    }
};

} // namespace

TEST(UndoManager, SetterThatRegistersItsInverseGetsRedo)
{
    UndoManager manager;
    Field field{&manager};
    field.set(1);
    endTurn();
    field.set(2);
    endTurn();

    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(field.value, 1);
    ASSERT_TRUE(manager.redo());
    EXPECT_EQ(field.value, 2);
    manager.undo();
    manager.undo();
    EXPECT_EQ(field.value, 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.undo());
    manager.redo();
    manager.redo();
    EXPECT_EQ(field.value, 2);
    EXPECT_FALSE(manager.canRedo());

    // Undo leaves 1 and a redo step to 2. A fresh change outside undo and redo then discards that
    // redo step at once, before the turn ends.
    manager.undo();
    field.set(5);
    EXPECT_FALSE(manager.canRedo());
    EXPECT_FALSE(manager.redo());
    EXPECT_EQ(field.value, 5);
}

TEST(UndoManager, GroupsAllRegistrationsOfOneTurn)
{
    UndoManager manager;
    // The vector gets its full size before the first set(), because growing it later would move
    // the fields and leave registered actions with stale addresses.
    std::vector<Field> fields(14, Field{&manager});
    for (int i = 0; i < 14; ++i)
        fields[i].set(i + 1);
    endTurn();
    EXPECT_EQ(manager.groupingLevel(), 0);
    fields[0].set(100);
    endTurn();

    // The newest step holds only the change from 1 to 100; the one below it holds all 14 first
    // assignments.
    manager.undo();
    EXPECT_EQ(fields[0].value, 1);
    manager.undo();
    for (const auto &field : fields)
        EXPECT_EQ(field.value, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, UndoClosesTheStepOfTheCurrentTurn)
{
    UndoManager manager;
    Field field{&manager};
    field.set(1);
    field.set(2);
    // The implicit group is still open here, yet it counts as undoable. undo() closes it first, so
    // one call reverts both assignments, from 2 by way of 1 to 0.
    EXPECT_TRUE(manager.canUndo());
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(field.value, 0);
    // What follows in the same turn is a step of its own.
    field.set(3);
    endTurn();
    manager.undo();
    EXPECT_EQ(field.value, 0);
}

TEST(UndoManager, ExplicitGroupsNestIntoTheStepOfTheirTurn)
{
    UndoManager manager;
    Field a{&manager};
    Field b{&manager};
    a.set(1);
    // The first assignment has already opened the implicit group, so these two groups sit at the
    // second and third level and add no steps of their own.
    manager.beginUndoGrouping();
    b.set(1);
    manager.beginUndoGrouping();
    b.set(2);
    manager.endUndoGrouping();
    manager.endUndoGrouping();
    endTurn();

    manager.undo();
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, EmptyGroupLeavesNoStep)
{
    // With grouping by event the implicit group encloses the empty ones and must vanish too;
    // without it the outer explicit group is itself the step to drop.
    for (const bool byEvent : {true, false}) {
        SCOPED_TRACE(byEvent);
        UndoManager manager;
        manager.setGroupsByEvent(byEvent);
        manager.beginUndoGrouping();
        manager.beginUndoGrouping();
        manager.endUndoGrouping();
        manager.endUndoGrouping();
        endTurn();
        EXPECT_FALSE(manager.canUndo());
        EXPECT_FALSE(manager.undo());
    }
}

TEST(UndoManager, WithoutGroupingByEventEachOuterGroupIsAStep)
{
    UndoManager manager;
    manager.setGroupsByEvent(false);
    Field field{&manager};
    // With no group open and no implicit one, each of these two registrations is a step. The undo
    // calls below therefore go from 4 to 2, past the explicit group, and then to 1.
    field.set(1);
    field.set(2);
    manager.beginUndoGrouping();
    field.set(3);
    field.set(4);
    manager.endUndoGrouping();

    manager.undo();
    EXPECT_EQ(field.value, 2);
    manager.undo();
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, RefusesUndoWithAnExplicitGroupOpen)
{
    UndoManager manager;
    Field field{&manager};
    field.set(1);
    endTurn();
    manager.beginUndoGrouping();
    field.set(2);
    // The closed step from the first turn is there, but the open explicit group blocks it as well.
    // Undoing now would split a group whose owner has not finished.
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.undo());
    EXPECT_EQ(field.value, 2);
    manager.endUndoGrouping();
    EXPECT_TRUE(manager.undo());
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, GroupOpenAcrossTurnsIsOneStep)
{
    UndoManager manager;
    Field field{&manager};
    manager.beginUndoGrouping();
    field.set(1);
    endTurn();
    field.set(2);
    endTurn();
    manager.endUndoGrouping();
    // The remaining level is the implicit group around the explicit one. The two turns that ended
    // meanwhile could not close it, so both assignments stay in one step until the next turn ends.
    EXPECT_EQ(manager.groupingLevel(), 1);
    endTurn();
    EXPECT_EQ(manager.groupingLevel(), 0);

    manager.undo();
    EXPECT_EQ(field.value, 0);
    EXPECT_FALSE(manager.canUndo());
}

TEST(UndoManager, NestedEventLoopClosesTheImplicitGroupEarly)
{
    UndoManager manager;
    Field field{&manager};
    field.set(1);
    // A modal dialog's loop runs the queued close, so the turn is split in two steps.
    QEventLoop modal;
    QTimer::singleShot(0, &modal, &QEventLoop::quit);
    modal.exec();
    field.set(2);
    endTurn();
    // As a single step this would have gone back to 0 instead of 1.
    manager.undo();
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, NameSetBeforeAnExplicitGroupNamesTheStep)
{
    UndoManager manager;
    Field field{&manager};
    // No group is open and nothing is registered yet, so the manager has to hold the name for the
    // step that follows. The name then travels with the step to the redo stack and back.
    manager.setActionName(u"Move to Trash"_s);
    manager.beginUndoGrouping();
    field.set(1);
    manager.endUndoGrouping();
    endTurn();

    EXPECT_EQ(manager.undoActionName(), u"Move to Trash"_s);
    manager.undo();
    EXPECT_EQ(manager.redoActionName(), u"Move to Trash"_s);
    manager.redo();
    EXPECT_EQ(manager.undoActionName(), u"Move to Trash"_s);
}

TEST(UndoManager, RoutesRegistrationsMadeWhileUndoingAndRedoing)
{
    UndoManager manager;
    std::vector<std::string> log;
    // Only the address matters: it identifies the target of the registrations.
    const int target = 0;
    std::function<void()> forward;
    std::function<void()> backward;
    forward = [&] {
        log.push_back(manager.isRedoing() ? "redo" : "forward");
        EXPECT_FALSE(manager.isUndoing());
        manager.registerUndo(&target, backward);
    };
    backward = [&] {
        log.push_back(manager.isUndoing() ? "undo" : "backward");
        EXPECT_FALSE(manager.isRedoing());
        manager.registerUndo(&target, forward);
    };
    // Registered without being run, so the log starts with the first undo rather than with
    // "forward".
    manager.registerUndo(&target, backward);
    endTurn();
    Field other{&manager};
    other.set(1);
    endTurn();
    manager.undo();

    // The redo stack is kept by registrations made while undoing.
    manager.undo();
    // The redo stack now holds the step of the other field with this one on top. The redo and undo
    // below use only the top step; the last two redo calls run both and bring the field back to 1.
    EXPECT_TRUE(manager.canRedo());
    manager.redo();
    manager.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"undo", "redo", "undo"}));
    EXPECT_TRUE(manager.canRedo());
    EXPECT_FALSE(manager.canUndo());
    manager.redo();
    manager.redo();
    EXPECT_EQ(other.value, 1);
}

TEST(UndoManager, RunsTheActionsOfAStepNewestFirst)
{
    UndoManager manager;
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i)
        manager.registerUndo(&manager, [&order, i] { order.push_back(i); });
    manager.undo();
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
}

TEST(UndoManager, DisablingNests)
{
    UndoManager manager;
    Field field{&manager};
    manager.disableUndoRegistration();
    manager.disableUndoRegistration();
    manager.enableUndoRegistration();
    EXPECT_FALSE(manager.isUndoRegistrationEnabled());
    // The value changes but no inverse is recorded, so the undo below ends at 1 and cannot reach
    // 0.
    field.set(1);
    endTurn();
    EXPECT_FALSE(manager.canUndo());
    manager.enableUndoRegistration();
    EXPECT_TRUE(manager.isUndoRegistrationEnabled());
    field.set(2);
    manager.undo();
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, RemovesAllActions)
{
    UndoManager manager;
    Field field{&manager};
    field.set(1);
    endTurn();
    field.set(2);
    endTurn();
    // One undo leaves a step on each stack, so the removal has both to clear. It drops the actions
    // without running them, and the value stays 1.
    manager.undo();
    manager.removeAllActions();
    EXPECT_FALSE(manager.canUndo());
    EXPECT_FALSE(manager.canRedo());
    EXPECT_FALSE(manager.undo());
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, RemovesTheActionsOfOneTarget)
{
    UndoManager manager;
    Field a{&manager};
    Field b{&manager};
    a.set(1);
    endTurn();
    a.set(2);
    b.set(1);
    endTurn();
    b.set(2);
    endTurn();
    a.set(3);
    endTurn();
    manager.undo();
    EXPECT_EQ(a.value, 2);

    // The redo step and the oldest step hold only actions of this target and disappear. The mixed
    // step keeps its other action, so two undo calls remain, taking the other field from 2 to 1 to
    // 0.
    manager.removeAllActions(&a);
    EXPECT_FALSE(manager.canRedo());
    manager.undo();
    EXPECT_EQ(b.value, 1);
    manager.undo();
    EXPECT_EQ(b.value, 0);
    EXPECT_FALSE(manager.canUndo());
    EXPECT_EQ(a.value, 2);
}

TEST(UndoManager, SignalsStateForTheEditMenu)
{
    UndoManager manager;
    QSignalSpy canUndo(&manager, &UndoManager::canUndoChanged);
    QSignalSpy canRedo(&manager, &UndoManager::canRedoChanged);
    QSignalSpy undoName(&manager, &UndoManager::undoActionNameChanged);
    QSignalSpy redoName(&manager, &UndoManager::redoActionNameChanged);
    Field field{&manager};

    field.set(1);
    manager.setActionName(u"Typing"_s);
    field.set(2);
    endTurn();
    // Two registrations and a name in one turn announce each state once, not once per
    // registration.
    ASSERT_EQ(canUndo.count(), 1);
    EXPECT_TRUE(canUndo.at(0).at(0).toBool());
    ASSERT_EQ(undoName.count(), 1);
    EXPECT_EQ(undoName.at(0).at(0).toString(), u"Typing"_s);

    manager.undo();
    EXPECT_EQ(canUndo.count(), 2);
    EXPECT_FALSE(canUndo.at(1).at(0).toBool());
    ASSERT_EQ(canRedo.count(), 1);
    EXPECT_TRUE(canRedo.at(0).at(0).toBool());
    ASSERT_EQ(redoName.count(), 1);
    EXPECT_EQ(redoName.at(0).at(0).toString(), u"Typing"_s);
}

TEST(UndoManager, CheckpointLetsABatchingRecorderJoinTheStep)
{
    // Holds inverses back until the manager asks, as a store that batches its change records.
    struct Recorder {
        UndoManager *undoManager;
        std::vector<std::function<void()>> pending;
        void flush()
        {
            // Emptying the list before the loop means that a flush started while registering would
            // find nothing to register twice.
            for (auto &inverse : std::exchange(pending, {}))
                undoManager->registerUndo(this, std::move(inverse));
        }
    };
    UndoManager manager;
    Recorder recorder{&manager, {}};
    QObject::connect(&manager, &UndoManager::checkpoint, &manager,
                     [&recorder] { recorder.flush(); });
    int value = 0;
    // Only appends to the pending list, so the manager learns nothing of the change until a
    // checkpoint. The function is captured by reference because its own inverse calls it.
    std::function<void(int)> set = [&](int newValue) {
        recorder.pending.push_back([&set, old = value] { set(old); });
        value = newValue;
    };

    Field field{&manager};
    field.set(1);
    set(1);
    endTurn();
    set(2);
    // This turn registered nothing with the manager directly. undo() must signal the checkpoint
    // before it looks for a step, or it would revert the earlier turn instead.
    ASSERT_TRUE(manager.undo());
    EXPECT_EQ(value, 1);
    manager.undo();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(field.value, 0);
    // Inverses recorded during the undo reach the redo stack only if they are flushed before that
    // undo ends; both values returning to 1 shows that they were.
    manager.redo();
    EXPECT_EQ(value, 1);
    EXPECT_EQ(field.value, 1);
}

TEST(UndoManager, ManagersNeverShareSteps)
{
    UndoManager window;
    UndoManager editor;
    UndoManager document;
    Field inWindow{&window};
    Field inEditor{&editor};
    Field inDocument{&document};
    inWindow.set(1);
    inEditor.set(1);
    inDocument.set(1);
    endTurn();

    // The single turn above closed the groups of all three managers, so each has one step and this
    // call uses up only its own.
    window.undo();
    EXPECT_EQ(inWindow.value, 0);
    EXPECT_EQ(inEditor.value, 1);
    EXPECT_EQ(inDocument.value, 1);
    EXPECT_FALSE(window.canUndo());
    EXPECT_TRUE(editor.canUndo());
    EXPECT_TRUE(document.canUndo());
}
