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

namespace tarnwick {

struct AlertDescription;
class Tag;
class TagsArrayController;

/// The list of a document's tags, the content of a `TagsWindowController`: sorted by name,
/// renamed in place (a name another listed tag has is refused with an alert), deleted with the
/// Delete key.
class TagsViewController final : public QWidget {
    Q_OBJECT

public:
    /// Shows an alert as a sheet of the list's window; nothing follows its button.
    using AlertPresenter = std::function<void(const AlertDescription &alert)>;

    explicit TagsViewController(QWidget *parent = nullptr);
    ~TagsViewController() override;

    platform::ObjectContext *managedObjectContext() const { return m_context; }
    void setManagedObjectContext(platform::ObjectContext *context);
    TagsArrayController *arrayController() const { return m_arrayController; }
    QTableView *tableView() const { return m_tableView; }

    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

    /// Starts editing the name at \a row with its text selected; nothing outside the list.
    void editRow(int row);
    /// Whether another listed tag than the one at \a row has the name \a text (trimmed).
    bool isNameInUse(int row, const QString &text) const;
    /// Whether the name typed into \a row may be kept: refused, with the duplicate alert, when
    /// another listed tag already has it (trimmed, letter case counts).
    bool textShouldEndEditing(int row, const QString &text);
    /// The Delete key: deletes the selected tags, or beeps when there are none.
    void deleteSelection();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadAfterFirstTag(const void *sender);

    QPointer<platform::ObjectContext> m_context;
    TagsArrayController *m_arrayController = nullptr;
    QTableView *m_tableView = nullptr;
    AlertPresenter m_presentAlert;
    std::function<void()> m_beep;
};

/// The window of a document's tags, showing a `TagsViewController` under a toolbar (create,
/// edit, delete, search), with a context menu on the table.
class TagsWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit TagsWindowController(QWidget *parent = nullptr);

    TagsViewController *listController() const;
    QAction *createNewItem() const { return m_commands->createNewItem(); }
    QAction *editItem() const { return m_commands->editItem(); }
    QAction *trashItem() const { return m_commands->trashItem(); }
    QLineEdit *searchItem() const { return m_commands->searchItem(); }

    /// The tags a context-menu command on \a clickedRow acts on: the selection when the row is
    /// in it, else that row's tag alone; none for no row.
    QList<Tag *> targetTags(int clickedRow) const;
    /// Fills \a menu for a click on \a clickedRow (-1 for none).
    void buildContextMenu(QMenu *menu, int clickedRow)
    {
        m_commands->buildContextMenu(menu, clickedRow);
    }
    void updateToolbar() { m_commands->updateToolbar(); }
    /// Creates a tag and starts editing its name.
    void addNewTag();
    void edit();
    void editClicked(int clickedRow);
    void remove() { m_commands->remove(); }
    void removeClicked(int clickedRow) { m_commands->removeClicked(clickedRow); }
    /// Filters the list by a part of the name, letter case and accents aside.
    void search(const QString &text);

private:
    ObjectListCommands *m_commands;
};

} // namespace tarnwick
