#pragma once

#include <model/createsmartfolderviewmodel.h>
#include <model/dbitemsobserver.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class DebitAccount;
class SmartFolder;
class SmartFolderConditionView;
class Tag;

/// The sheet in which the user creates or edits a smart folder: its name, whether any or all
/// conditions must hold, and one row per condition. Nothing is written before the save button;
/// the save is one undo step.
class CreateSmartFolderViewController final : public QWidget {
    Q_OBJECT

public:
    /// The height of one condition row.
    static constexpr int itemHeight = 30;

    explicit CreateSmartFolderViewController(QWidget *parent = nullptr);
    ~CreateSmartFolderViewController() override;

    platform::ObjectContext *context() const { return m_context; }
    /// The document's context; the sheet closes when the context goes.
    void setContext(platform::ObjectContext *context);
    CreateSmartFolderViewModel *viewModel() const { return m_viewModel; }

    QLineEdit *nameField() const { return m_nameField; }
    QComboBox *typePopup() const { return m_typePopup; }
    QPushButton *saveButton() const { return m_saveButton; }
    QCheckBox *includeTrash() const { return m_includeTrash; }
    QCheckBox *includeSent() const { return m_includeSent; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    /// The rows, in the order of the conditions.
    QList<SmartFolderConditionView *> rows() const;
    /// The height the rows take: one row height per condition.
    int tableHeight() const;

    /// Keeps the offered tags and debit accounts in step with the document. Needs `context`.
    void setupObservers();
    /// Rebuilds every row from the view model's conditions.
    void reloadData();
    void typeChanged();
    /// Writes the folder as one undo step and closes the sheet.
    void create();
    /// Closes the sheet; nothing is written.
    void dismissSheet();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void insertCondition(const SmartFolderCondition *after);
    void removeCondition(const SmartFolderCondition *condition);
    void resizeSheet(int delta);
    void updateKeyViewLoop();

    QPointer<platform::ObjectContext> m_context;
    CreateSmartFolderViewModel *m_viewModel = nullptr;
    std::unique_ptr<DBItemsObserver<Tag>> m_tagsObserver;
    std::unique_ptr<DBItemsObserver<DebitAccount>> m_accountsObserver;
    std::shared_ptr<EventSubscription<ValueChange<QString>>> m_nameSubscription;
    QLineEdit *m_nameField = nullptr;
    QComboBox *m_typePopup = nullptr;
    QWidget *m_table = nullptr;
    QVBoxLayout *m_tableLayout = nullptr;
    QPushButton *m_saveButton = nullptr;
    QCheckBox *m_includeTrash = nullptr;
    QCheckBox *m_includeSent = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

/// Registers the scene "create_smart" of the storyboard "MainPageHelpers".
void registerSmartFolderScenes();

/// Opens the smart-folder sheet on \a window for \a folder (a new folder for none), on the
/// document's \a context. The sheet deletes itself when it closes.
CreateSmartFolderViewController *presentCreateSmartFolderSheet(QWidget *window,
                                                               platform::ObjectContext &context,
                                                               SmartFolder *folder);

} // namespace tarnwick
