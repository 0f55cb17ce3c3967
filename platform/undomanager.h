#pragma once

#include "tarnwick_platform_export.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace tarnwick::platform {

/// Records how to revert changes, as steps of closures registered against a target.
///
/// All registrations of one event-loop turn form one step: the first registration opens an
/// implicit group, and a queued call closes it when control returns to the event loop. A nested
/// event loop (a modal dialog, `QEventLoop::exec()`) runs that queued call too, so it closes the
/// implicit group early and what follows the dialog becomes a step of its own. Explicit groups
/// nest into the step of their turn; an empty group leaves no step.
///
/// Registrations made while undoing go to the redo stack and those made while redoing go to the
/// undo stack, so a setter that registers its own inverse gets redo for free.
class TARNWICK_PLATFORM_EXPORT UndoManager final : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    /// Records `action` in the open step. `target` only identifies the action for
    /// `removeAllActions(target)`; it is never dereferenced.
    void registerUndo(const void *target, Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    /// Open groups, the implicit one of this turn included.
    int groupingLevel() const;
    /// On by default; off, a registration outside an explicit group is a step of its own.
    bool groupsByEvent() const;
    void setGroupsByEvent(bool on);

    /// Names the step being recorded or, with none open, the step undo would revert next.
    void setActionName(const QString &name);
    QString undoActionName() const;
    QString redoActionName() const;

    bool canUndo() const;
    bool canRedo() const;
    /// Reverts the latest step; refused (false) with an explicit group open or during undo/redo.
    bool undo();
    bool redo();
    bool isUndoing() const;
    bool isRedoing() const;

    /// Calls nest: registration is back on after as many enables as disables.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    void removeAllActions();
    /// Drops the actions of `target` from both stacks and the open step, and steps left empty.
    void removeAllActions(const void *target);

    /// Changes whenever registrations begin to go into another step, or the one they go into
    /// loses actions: a recorder may keep what it registered into the step of one number.
    quint64 stepSerial() const { return m_stepSerial; }

Q_SIGNALS:
    /// Emitted before a group opens or closes and before undo or redo starts: a recorder that
    /// batches changes registers what it holds here, so that it joins the step it belongs to.
    void checkpoint();
    void canUndoChanged(bool canUndo);
    void canRedoChanged(bool canRedo);
    void undoActionNameChanged(const QString &name);
    void redoActionNameChanged(const QString &name);

private:
    struct Entry {
        const void *target;
        Action action;
    };
    struct Step {
        std::vector<Entry> entries;
        QString name;
    };
    enum class Stack { Undo, Redo };

    void openImplicitGroup();
    void scheduleImplicitClose();
    void closeImplicitGroup();
    void commitOpenStep();
    bool revert(Stack from);
    bool hasExplicitGroup() const;
    bool openStepIsUndoable() const;
    void announce();

    std::vector<Step> m_undoStack;
    std::vector<Step> m_redoStack;
    Step m_openStep;
    int m_groupingLevel = 0;
    bool m_implicitGroupOpen = false;
    bool m_implicitCloseQueued = false;
    bool m_implicitCloseDeferred = false;
    bool m_groupsByEvent = true;
    int m_disableCount = 0;
    quint64 m_stepSerial = 0;
    bool m_undoing = false;
    bool m_redoing = false;

    bool m_announcedCanUndo = false;
    bool m_announcedCanRedo = false;
    QString m_announcedUndoName;
    QString m_announcedRedoName;
};

} // namespace tarnwick::platform
