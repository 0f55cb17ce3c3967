#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QTableView;

namespace tarnwick {

namespace platform {
class ManagedObject;
}

class DocumentWindowController;
class RemovableArrayController;

/// The commands of a window that lists a document's objects of one kind (its tags, its payment
/// templates): a toolbar with create, edit, delete and a search field, where edit and delete are
/// usable while objects are selected, and a context menu on the rows whose commands act on the
/// clicked row's objects. What creating, editing and searching do, the window says.
class ObjectListCommands final : public QObject {
public:
    struct Actions {
        /// The key of the create button's tool tip.
        QString createToolTipKey;
        std::function<void()> create;
        /// Edits the selection.
        std::function<void()> edit;
        /// Edits the object of the clicked row.
        std::function<void(int clickedRow)> editClicked;
    };

    /// Adds the toolbar to \a window's layout.
    ObjectListCommands(DocumentWindowController *window, Actions actions);

    /// The list the commands act on, shown in \a table, whose rows get the context menu.
    void setList(RemovableArrayController *objects, QTableView *table);

    QAction *createNewItem() const { return m_createNewItem; }
    QAction *editItem() const { return m_editItem; }
    QAction *trashItem() const { return m_trashItem; }
    QLineEdit *searchItem() const { return m_searchItem; }

    /// The objects a context-menu command on \a clickedRow acts on: the selection when the row
    /// is in it, else that row's object alone; none for no row.
    QList<platform::ManagedObject *> targetObjects(int clickedRow) const;
    /// Fills \a menu for a click on \a clickedRow (-1 for none): create, and edit and delete
    /// for a row that holds an object.
    void buildContextMenu(QMenu *menu, int clickedRow);
    void updateToolbar();
    /// Deletes the selected objects.
    void remove();
    /// Deletes the objects a command on \a clickedRow acts on.
    void removeClicked(int clickedRow);

private:
    DocumentWindowController *m_window;
    Actions m_actions;
    QPointer<RemovableArrayController> m_objects;
    QAction *m_createNewItem = nullptr;
    QAction *m_editItem = nullptr;
    QAction *m_trashItem = nullptr;
    QLineEdit *m_searchItem = nullptr;
};

/// Sets \a table up to show \a objects as the object lists do: whole rows selected, several at
/// once, no row headers, the last column stretched, the context menu left to the window. The
/// Delete and Backspace keys in the table run \a deleteSelection.
void setUpObjectTable(QTableView *table, RemovableArrayController *objects,
                      std::function<void()> deleteSelection);

/// \a objects as objects of class \a T; none when one of them is not.
template<class T>
QList<T *> objectsOfClass(const QList<platform::ManagedObject *> &objects)
{
    QList<T *> result;
    for (platform::ManagedObject *object : objects) {
        auto *typed = dynamic_cast<T *>(object);
        if (!typed)
            return {};
        result.append(typed);
    }
    return result;
}

} // namespace tarnwick
