#pragma once

#include "objectlistcommands.h"

#include <platform/store/objectcontext.h>
#include <ui/documentwindow.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;

namespace tarnwick {

class PaymentTemplate;
class RemovableArrayController;

/// The list of a document's payment templates, the content of a
/// `PaymentTemplateSettingsWindowController`: name, postal code, town and account of each,
/// deleted with the Delete key, opened with a double click.
class PaymentTemplatesSettingsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit PaymentTemplatesSettingsViewController(QWidget *parent = nullptr);
    ~PaymentTemplatesSettingsViewController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);
    RemovableArrayController *arrayController() const { return m_arrayController; }
    QTableView *tableView() const { return m_tableView; }

    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    /// The Delete key: deletes the selected templates, or beeps when there are none.
    void deleteSelection();
    /// Opens the template at \a clickedRow in the window's editor; nothing outside the list.
    void openClicked(int clickedRow);

private:
    QPointer<platform::ObjectContext> m_context;
    RemovableArrayController *m_arrayController = nullptr;
    QTableView *m_tableView = nullptr;
    std::function<void()> m_beep;
};

/// The window of a document's payment templates, showing a
/// `PaymentTemplatesSettingsViewController` under a toolbar (create, edit, delete, search), with
/// a context menu on the table. Templates are created and edited in the payment editor, shown
/// as a sheet on this window.
class PaymentTemplateSettingsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit PaymentTemplateSettingsWindowController(QWidget *parent = nullptr);

    PaymentTemplatesSettingsViewController *listController() const;
    QAction *createNewItem() const { return m_commands->createNewItem(); }
    QAction *editItem() const { return m_commands->editItem(); }
    QAction *trashItem() const { return m_commands->trashItem(); }
    QLineEdit *searchItem() const { return m_commands->searchItem(); }
    /// Runs the search 0.7 seconds after the last keystroke.
    QTimer *searchTimer() const { return m_searchTimer; }
    /// The editor last opened, while it is open.
    DocumentWindowController *detailsController() const { return m_detailsController; }

    /// The templates a context-menu command on \a clickedRow acts on: the selection when the
    /// row is in it, else that row's template alone; none for no row.
    QList<PaymentTemplate *> targetTemplates(int clickedRow) const;
    /// Fills \a menu for a click on \a clickedRow (-1 for none).
    void buildContextMenu(QMenu *menu, int clickedRow)
    {
        m_commands->buildContextMenu(menu, clickedRow);
    }
    void edit();
    void editClicked(int clickedRow);
    void remove() { m_commands->remove(); }
    void removeClicked(int clickedRow) { m_commands->removeClicked(clickedRow); }
    /// Opens the payment editor for \a paymentTemplate (a new template for none) as a sheet on
    /// this window.
    void showDetails(PaymentTemplate *paymentTemplate);
    /// Filters the list by \a text: title and creditor names from the first character, account
    /// numbers from the fourth; an empty text shows every template.
    void searchWithField(const QString &text);

private:
    ObjectListCommands *m_commands;
    QTimer *m_searchTimer = nullptr;
    QPointer<DocumentWindowController> m_detailsController;
};

} // namespace tarnwick
