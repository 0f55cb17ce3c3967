/*
 * Collects registered actions in one open step and keeps finished steps on an undo and a redo
 * stack. The grouping level counts open groups, and m_implicitGroupOpen tells whether the lowest
 * is the implicit one; together they decide where an entry goes and whether undo may run.
 * commitOpenStep puts a finished step on the undo stack, while revert takes a step off one stack,
 * runs it, and puts the inverses it collected on the other. announce signals only what differs
 * from the last values announced.
 */
#include "undomanager.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace tarnwick::platform {

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(const void *target, Action action)
{
    Q_ASSERT_X(action, "UndoManager::registerUndo", "empty action");
    // While registration is off, the redo stack is left alone too.
    if (!isUndoRegistrationEnabled() || !action)
        return;
    const bool standalone = m_groupingLevel == 0 && !m_groupsByEvent;
    if (m_groupingLevel == 0 && m_groupsByEvent)
        openImplicitGroup();
    m_openStep.entries.push_back({target, std::move(action)});
    if (standalone)
        commitOpenStep();
    // A new change makes the undone steps meaningless; the inverses recorded by undo or redo
    // themselves must not throw away the other stack.
    if (!m_undoing && !m_redoing)
        m_redoStack.clear();
    announce();
}

void UndoManager::beginUndoGrouping()
{
    Q_EMIT checkpoint();
    if (m_groupingLevel == 0 && m_groupsByEvent)
        openImplicitGroup();
    ++m_groupingLevel;
    announce();
}

void UndoManager::endUndoGrouping()
{
    Q_ASSERT_X(hasExplicitGroup(), "UndoManager::endUndoGrouping", "no group open");
    if (!hasExplicitGroup())
        return;
    // The group is still open here, so what a recorder registers now joins this step.
    Q_EMIT checkpoint();
    --m_groupingLevel;
    // Reached only when no implicit group lies beneath this one; otherwise the level stops at 1
    // and the step waits for the queued close.
    if (m_groupingLevel == 0) {
        commitOpenStep();
    } else if (m_groupingLevel == 1 && m_implicitGroupOpen && m_implicitCloseDeferred) {
        // The turn that opened the implicit group ended while this group was open; the step
        // closes at the end of the current turn instead.
        m_implicitCloseDeferred = false;
        scheduleImplicitClose();
    }
    announce();
}

int UndoManager::groupingLevel() const
{
    return m_groupingLevel;
}

bool UndoManager::groupsByEvent() const
{
    return m_groupsByEvent;
}

void UndoManager::setGroupsByEvent(bool on)
{
    // An implicit group that is already open stays open until its queued close or an undo or redo.
    m_groupsByEvent = on;
}

void UndoManager::setActionName(const QString &name)
{
    // The name may come before the first action of the turn. If no action follows, commitOpenStep
    // drops the step and the name with it.
    if (m_groupingLevel == 0 && m_groupsByEvent && !m_undoing && !m_redoing)
        openImplicitGroup();
    // Inside undo or redo the level is at least 1, so an action that sets a name renames the
    // opposite step.
    if (m_groupingLevel > 0)
        m_openStep.name = name;
    else if (!m_undoStack.empty())
        m_undoStack.back().name = name;
    announce();
}

QString UndoManager::undoActionName() const
{
    if (openStepIsUndoable() && !m_openStep.entries.empty())
        return m_openStep.name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

bool UndoManager::canUndo() const
{
    if (m_undoing || m_redoing || hasExplicitGroup())
        return false;
    // Entries in the open step count, because revert commits that step before it looks at the
    // stack.
    return !m_undoStack.empty() || !m_openStep.entries.empty();
}

bool UndoManager::canRedo() const
{
    if (m_undoing || m_redoing || hasExplicitGroup())
        return false;
    return !m_redoStack.empty();
}

bool UndoManager::undo()
{
    return revert(Stack::Undo);
}

bool UndoManager::redo()
{
    return revert(Stack::Redo);
}

bool UndoManager::isUndoing() const
{
    return m_undoing;
}

bool UndoManager::isRedoing() const
{
    return m_redoing;
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    Q_ASSERT_X(m_disableCount > 0, "UndoManager::enableUndoRegistration", "not disabled");
    if (m_disableCount > 0)
        --m_disableCount;
}

bool UndoManager::isUndoRegistrationEnabled() const
{
    return m_disableCount == 0;
}

void UndoManager::removeAllActions()
{
    // Tells a recorder that entries it registered earlier may be gone, although the groups stay
    // open and the step keeps its name.
    ++m_stepSerial;
    m_undoStack.clear();
    m_redoStack.clear();
    m_openStep.entries.clear();
    announce();
}

void UndoManager::removeAllActions(const void *target)
{
    const auto dropTarget = [target](Step &step) {
        std::erase_if(step.entries,
                      [target](const Entry &entry) { return entry.target == target; });
        return step.entries.empty();
    };
    ++m_stepSerial;
    std::erase_if(m_undoStack, dropTarget);
    std::erase_if(m_redoStack, dropTarget);
    // The result is not needed: an open step left empty stays open for further entries, and is
    // dropped if it closes without them.
    dropTarget(m_openStep);
    announce();
}

void UndoManager::openImplicitGroup()
{
    Q_ASSERT(m_groupingLevel == 0);
    m_implicitGroupOpen = true;
    m_groupingLevel = 1;
    scheduleImplicitClose();
}

void UndoManager::scheduleImplicitClose()
{
    // One queued call is enough. If undo closes the group early and a later change in the same
    // turn opens another, the call already waiting closes that one.
    if (m_implicitCloseQueued)
        return;
    m_implicitCloseQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { closeImplicitGroup(); }, Qt::QueuedConnection);
}

void UndoManager::closeImplicitGroup()
{
    m_implicitCloseQueued = false;
    // Undo or redo may have closed the group since the call was queued.
    if (!m_implicitGroupOpen)
        return;
    Q_EMIT checkpoint();
    if (m_groupingLevel > 1) {
        // An explicit group spans turns (a sheet waiting for the user): the step stays open
        // until that group ends.
        m_implicitCloseDeferred = true;
        return;
    }
    m_implicitGroupOpen = false;
    m_groupingLevel = 0;
    commitOpenStep();
    announce();
}

void UndoManager::commitOpenStep()
{
    // Changes even when the step is empty and dropped, since the next registration belongs to a
    // new step either way.
    ++m_stepSerial;
    if (!m_openStep.entries.empty())
        m_undoStack.push_back(std::move(m_openStep));
    // Also clears the name, which would otherwise pass to the next step.
    m_openStep = {};
}

bool UndoManager::revert(Stack from)
{
    if (m_undoing || m_redoing || hasExplicitGroup())
        return false;
    Q_EMIT checkpoint();
    // Checked again because a receiver of checkpoint may have opened a group.
    if (hasExplicitGroup())
        return false;
    if (m_implicitGroupOpen) {
        // Undo reverts what this turn did so far: the open step is closed first.
        m_implicitGroupOpen = false;
        m_implicitCloseDeferred = false;
        m_groupingLevel = 0;
        commitOpenStep();
    }
    auto &source = from == Stack::Undo ? m_undoStack : m_redoStack;
    auto &destination = from == Stack::Undo ? m_redoStack : m_undoStack;
    if (source.empty()) {
        announce();
        return false;
    }
    // Taken off the stack before its actions run, because an action may change the stacks, for
    // instance through removeAllActions.
    Step step = std::move(source.back());
    source.pop_back();

    bool &flag = from == Stack::Undo ? m_undoing : m_redoing;
    flag = true;
    // The inverses the actions register form the opposite step, under the same name.
    m_groupingLevel = 1;
    m_openStep = {{}, step.name};
    ++m_stepSerial;
    // Last change first: after 1 became 2 and then 3, the entries restore 1 and 2 in that order,
    // so running them backwards passes through 2 and ends at 1.
    for (auto entry = step.entries.rbegin(); entry != step.entries.rend(); ++entry)
        entry->action();
    // Changes the actions made but a recorder still holds belong to the opposite step.
    Q_EMIT checkpoint();
    Q_ASSERT_X(m_groupingLevel == 1, "UndoManager::revert", "unbalanced group in an action");
    m_groupingLevel = 0;
    flag = false;
    // If the actions registered no inverse, the opposite stack gains nothing and the step cannot
    // be brought back.
    if (!m_openStep.entries.empty())
        destination.push_back(std::move(m_openStep));
    m_openStep = {};
    ++m_stepSerial;
    announce();
    return true;
}

bool UndoManager::hasExplicitGroup() const
{
    // The implicit group accounts for one level: level 1 with it open means no explicit group,
    // while level 2 means one.
    return m_groupingLevel > (m_implicitGroupOpen ? 1 : 0);
}

bool UndoManager::openStepIsUndoable() const
{
    return m_implicitGroupOpen && m_groupingLevel == 1 && !m_undoing && !m_redoing;
}

void UndoManager::announce()
{
    // Inside undo or redo the stacks are in between; the Edit menu hears the outcome.
    if (m_undoing || m_redoing)
        return;
    const bool undoable = canUndo();
    const bool redoable = canRedo();
    const QString undoName = undoActionName();
    const QString redoName = redoActionName();
    if (undoable != m_announcedCanUndo) {
        // Stored before the signal, so that a slot leading back to announce finds this value
        // already announced.
        m_announcedCanUndo = undoable;
        Q_EMIT canUndoChanged(undoable);
    }
    if (redoable != m_announcedCanRedo) {
        m_announcedCanRedo = redoable;
        Q_EMIT canRedoChanged(redoable);
    }
    if (undoName != m_announcedUndoName) {
        m_announcedUndoName = undoName;
        Q_EMIT undoActionNameChanged(undoName);
    }
    if (redoName != m_announcedRedoName) {
        m_announcedRedoName = redoName;
        Q_EMIT redoActionNameChanged(redoName);
    }
}

} // namespace tarnwick::platform
