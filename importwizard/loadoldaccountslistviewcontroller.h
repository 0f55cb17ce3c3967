#pragma once

#include "loadoldbaseviewcontroller.h"

#include <rules/debitaccountvalidator.h>

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tarnwick {

class DebitAccountViewModel;
class LoadOldAccountsListViewControllerDelegate;
struct AccountReviewInput;

/// The review of the converted debit accounts: every account that failed a check is marked, and
/// the import goes on only once the user has mended or removed each marked one.
class LoadOldAccountsListViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    /// One row of the table.
    struct Account {
        std::optional<QString> name;
        std::optional<QString> number;
        bool isError = false;

        friend bool operator==(const Account &, const Account &) = default;
    };
    /// Opens the account editor over `window` with the account's problems marked; calls
    /// `completion` once the editor's own checks passed, and nothing when the user cancels.
    using Editor = std::function<void(QWidget *window, DebitAccountViewModel &model,
                                      const DebitAccountValidator::Errors &errors,
                                      std::function<void()> completion)>;
    enum Column { imageColumn, nameColumn, numberColumn };

    explicit LoadOldAccountsListViewController(QWidget *parent = nullptr);
    ~LoadOldAccountsListViewController() override;

    /// The editor new screens start with; none restores the wizard's own.
    static void setSharedEditor(Editor editor);
    void setEditor(Editor editor) { m_editor = std::move(editor); }

    /// The importer, or whoever goes on once the accounts are reviewed.
    void setDelegate(std::weak_ptr<LoadOldAccountsListViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<AccountReviewInput> &input() const { return m_input; }
    /// The accounts under review; the screen removes the ones the user removes from it.
    void setInput(std::shared_ptr<AccountReviewInput> input);
    const QList<Account> &items() const { return m_items; }

    void updateButtons();
    void editSelectedAccount();
    void removeSelectedAccount();
    void updateContinueButton();
    /// Saves what the review changed and, with no account marked, lets the import go on.
    void continueImport();

    QTableWidget *tableView() const { return m_tableView; }
    QLabel *textLabel() const { return m_textLabel; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *editButton() const { return m_editButton; }
    QPushButton *continueButton() const { return m_continueButton; }

private:
    void reloadItems();
    void reloadTable();
    int selectedRow() const;
    void saveInput();
    void finishEditing(DebitAccountViewModel &model, int row);

    std::weak_ptr<LoadOldAccountsListViewControllerDelegate> m_delegate;
    std::shared_ptr<AccountReviewInput> m_input;
    QList<Account> m_items;
    Editor m_editor;
    QPointer<DebitAccountViewModel> m_editing;
    QTableWidget *m_tableView;
    QLabel *m_textLabel;
    QPushButton *m_removeButton;
    QPushButton *m_editButton;
    QPushButton *m_continueButton;
};

} // namespace tarnwick
