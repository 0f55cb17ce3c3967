#pragma once

#include "baseaccountviewcontroller.h"

#include <rules/debitaccountvalidator.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QStackedWidget;

namespace tarnwick {

namespace platform {
class UndoManager;
}

class DebitAccountViewModel;
class DebitAccountViewController;
class ProcessingInfoViewController;

/// The editor of one debit account, the content of a `DebitAccountWindowController`: first the
/// account data, then the processing information, over one model. The editor has an undo
/// manager of its own, never the document's, and forgets its history at each change of step.
class DebitAccountContainerViewController final : public QWidget {
    Q_OBJECT

public:
    explicit DebitAccountContainerViewController(QWidget *parent = nullptr);
    ~DebitAccountContainerViewController() override;

    /// Whether the editor fills the holder's address from the user's own contact card.
    bool shouldFetchFromContacts() const;
    void setShouldFetchFromContacts(bool fetch);
    QString saveTitle() const { return m_saveTitle; }
    /// The title of the last step's button.
    void setSaveTitle(const QString &title);
    DebitAccountViewModel *model() const;
    /// The edited account; the editor owns it from now on and gives it its undo manager.
    void setModel(DebitAccountViewModel *model);
    /// Called once the last step finished with the account complete.
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    /// Called when the user cancels on either step, before the window closes.
    void setWillCancel(std::function<void()> willCancel);
    void setHelpAnchorOpener(HelpAnchorOpener opener);
    /// Marks the fields of \a errors on both steps, the account number first.
    void showErrors(const DebitAccountValidator::Errors &errors);

    /// The last step's button, which completes the account.
    QPushButton *saveButton() const;
    DebitAccountViewController *accountStep() const { return m_first; }
    ProcessingInfoViewController *processingStep() const { return m_second; }
    BaseAccountViewController *currentStep() const;
    platform::UndoManager *undoManager() const { return m_manager; }
    /// Whether the user changed anything since the editor opened, on either step.
    bool hasEdits() const { return m_hasEdits; }
    /// Whether the user ended the editor with one of its buttons (Cancel, the last step's).
    bool isFinished() const { return m_finished; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appear();
    void switchStep(BaseAccountViewController *from, BaseAccountViewController *to);

    platform::UndoManager *m_manager = nullptr;
    QStackedWidget *m_steps = nullptr;
    DebitAccountViewController *m_first = nullptr;
    ProcessingInfoViewController *m_second = nullptr;
    QPointer<DebitAccountViewModel> m_model;
    QString m_saveTitle;
    std::function<void()> m_completion = [] {};
    bool m_hasAppeared = false;
    bool m_hasEdits = false;
    bool m_finished = false;
};

} // namespace tarnwick
