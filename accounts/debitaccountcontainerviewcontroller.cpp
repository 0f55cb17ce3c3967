#include "debitaccountcontainerviewcontroller.h"

#include "debitaccountviewcontroller.h"
#include "processinginfoviewcontroller.h"

#include <rules/debitaccountviewmodel.h>

#include <platform/undomanager.h>

#include <QAction>
#include <QKeySequence>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tarnwick {

DebitAccountContainerViewController::DebitAccountContainerViewController(QWidget *parent)
    : QWidget(parent)
    , m_manager(new platform::UndoManager(this))
    , m_steps(new QStackedWidget(this))
    , m_first(new DebitAccountViewController(m_steps))
    , m_second(new ProcessingInfoViewController(m_steps))
{
    m_steps->addWidget(m_first);
    m_steps->addWidget(m_second);
    // The stack sizes itself to the step on view, not to the larger of the two.
    m_second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(m_steps);

    auto *undo = new QAction(this);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QAction::triggered, m_manager, &platform::UndoManager::undo);
    auto *redo = new QAction(this);
    redo->setShortcut(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(redo, &QAction::triggered, m_manager, &platform::UndoManager::redo);
    addActions({undo, redo});
    setWillCancel({});
    // Every change of the model is an undo step; the history is forgotten between the steps,
    // what was changed is not.
    connect(m_manager, &platform::UndoManager::canUndoChanged, this, [this](bool canUndo) {
        if (canUndo)
            m_hasEdits = true;
    });

    m_first->setCompletion([editor = QPointer(this)] {
        if (editor)
            editor->switchStep(editor->m_first, editor->m_second);
    });
    m_second->setBackHandler([editor = QPointer(this)] {
        if (editor)
            editor->switchStep(editor->m_second, editor->m_first);
    });
    m_second->setCompletion([editor = QPointer(this)] {
        if (!editor)
            return;
        editor->m_finished = true;
        // The opener may close the window and so this editor: call a copy.
        const auto completion = editor->m_completion;
        completion();
    });
}

DebitAccountContainerViewController::~DebitAccountContainerViewController()
{
    // The steps' undo actions call back into the steps, which go before the manager.
    m_manager->removeAllActions();
}

bool DebitAccountContainerViewController::shouldFetchFromContacts() const
{
    return m_first->shouldFetchFromContacts();
}

void DebitAccountContainerViewController::setShouldFetchFromContacts(bool fetch)
{
    m_first->setShouldFetchFromContacts(fetch);
}

void DebitAccountContainerViewController::setSaveTitle(const QString &title)
{
    m_saveTitle = title;
    m_second->continueButton()->setText(title);
}

DebitAccountViewModel *DebitAccountContainerViewController::model() const
{
    return m_model;
}

void DebitAccountContainerViewController::setModel(DebitAccountViewModel *model)
{
    Q_ASSERT(model);
    if (!model)
        return;
    if (m_model && m_model != model && m_model->parent() == this)
        m_model->deleteLater();
    m_model = model;
    model->setParent(this);
    model->setUndoManager(m_manager);
    m_first->setModel(model);
    m_second->setModel(model);
    if (isVisible())
        appear();
}

void DebitAccountContainerViewController::setWillCancel(std::function<void()> willCancel)
{
    auto cancelled = [editor = QPointer(this), willCancel = std::move(willCancel)] {
        if (editor)
            editor->m_finished = true;
        if (willCancel)
            willCancel();
    };
    m_first->setWillCancel(cancelled);
    m_second->setWillCancel(std::move(cancelled));
}

void DebitAccountContainerViewController::setHelpAnchorOpener(HelpAnchorOpener opener)
{
    m_first->setHelpAnchorOpener(opener);
    m_second->setHelpAnchorOpener(std::move(opener));
}

void DebitAccountContainerViewController::showErrors(const DebitAccountValidator::Errors &errors)
{
    m_first->showErrors(errors);
    m_second->showErrors(errors);
}

QPushButton *DebitAccountContainerViewController::saveButton() const
{
    return m_second->continueButton();
}

BaseAccountViewController *DebitAccountContainerViewController::currentStep() const
{
    return static_cast<BaseAccountViewController *>(m_steps->currentWidget());
}

void DebitAccountContainerViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    appear();
}

void DebitAccountContainerViewController::appear()
{
    // The account step's first appearance needs the model.
    if (m_hasAppeared || !m_model)
        return;
    m_hasAppeared = true;
    m_first->viewWillAppear();
    // What the editor filled in by itself (the holder from the user's own card) is no edit of
    // the user's, nor a step to undo; the first edit of the user's is then the first step.
    m_manager->removeAllActions();
    m_hasEdits = false;
}

void DebitAccountContainerViewController::switchStep(BaseAccountViewController *from,
                                                     BaseAccountViewController *to)
{
    // Undo never reaches back into the other step.
    m_manager->removeAllActions();
    from->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    to->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_steps->setCurrentWidget(to);
    to->viewWillAppear();
    // The window takes the size of the coming step. Every widget up to the window is told,
    // since a scroll area does not pass the change of its content on, and the window would
    // otherwise size itself to the hint it remembered from before.
    if (QWidget *editorWindow = window(); editorWindow != this) {
        for (QWidget *widget = m_steps; widget && widget != editorWindow;
             widget = widget->parentWidget())
            widget->updateGeometry();
        editorWindow->adjustSize();
    }
}

} // namespace tarnwick
