#include "objectlistcommands.h"

#include "removablearraycontroller.h"

#include <resources/localizedstrings.h>
#include <ui/documentwindow.h>
#include <ui/rowcontextmenu.h>
#include <ui/toolbaritems.h>

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Takes the keys that delete from a list before its table sees them.
class DeleteKeys final : public QObject {
public:
    DeleteKeys(QObject *parent, std::function<void()> deleteSelection)
        : QObject(parent)
        , m_deleteSelection(std::move(deleteSelection))
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
                m_deleteSelection();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_deleteSelection;
};

} // namespace

ObjectListCommands::ObjectListCommands(DocumentWindowController *window, Actions actions)
    : QObject(window)
    , m_window(window)
    , m_actions(std::move(actions))
{
    auto *toolBar = new QToolBar(window);
    toolBar->setObjectName(u"toolBar"_s);
    m_createNewItem = addToolBarAction(toolBar, u"createNewItem"_s, u"general.button.create"_s,
                                       m_actions.createToolTipKey);
    m_editItem = addToolBarAction(toolBar, u"editItem"_s, u"general.button.edit"_s,
                                  u"general.button.edit"_s);
    m_trashItem = addToolBarAction(toolBar, u"trashItem"_s, u"general.menu.edit.delete"_s,
                                   u"general.menu.edit.delete"_s);
    toolBar->addSeparator();
    m_searchItem = addToolBarSearchField(toolBar, u"searchItem"_s);
    connect(m_createNewItem, &QAction::triggered, this, [this] { m_actions.create(); });
    connect(m_editItem, &QAction::triggered, this, [this] { m_actions.edit(); });
    connect(m_trashItem, &QAction::triggered, this, [this] { remove(); });
    static_cast<QVBoxLayout *>(window->layout())->addWidget(toolBar);
}

void ObjectListCommands::setList(RemovableArrayController *objects, QTableView *table)
{
    m_objects = objects;
    connect(objects, &RemovableArrayController::selectedObjectsChanged, this,
            [this] { updateToolbar(); });
    connectRowContextMenu(table, m_window,
                          [this](QMenu *menu, int row) { buildContextMenu(menu, row); });
    // The list comes first, then the search below it.
    QWidget::setTabOrder(table, m_searchItem);
    updateToolbar();
}

QList<platform::ManagedObject *> ObjectListCommands::targetObjects(int clickedRow) const
{
    if (!m_objects || clickedRow < 0)
        return {};
    if (m_objects->selectionIndexes().contains(clickedRow))
        return m_objects->selectedObjects();
    if (platform::ManagedObject *clicked = m_objects->objectAt(clickedRow))
        return {clicked};
    return {};
}

void ObjectListCommands::buildContextMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    menu->addAction(LocalizedStrings::lookup(u"general.button.create"_s), this,
                    [this] { m_actions.create(); });
    if (!m_objects || !m_objects->objectAt(clickedRow))
        return;
    menu->addAction(LocalizedStrings::lookup(u"general.button.edit"_s), this,
                    [this, clickedRow] { m_actions.editClicked(clickedRow); });
    menu->addAction(LocalizedStrings::lookup(u"general.menu.edit.delete"_s), this,
                    [this, clickedRow] { removeClicked(clickedRow); });
}

void ObjectListCommands::updateToolbar()
{
    const bool selected = m_objects && !m_objects->selectionIndexes().isEmpty();
    m_editItem->setEnabled(selected);
    m_trashItem->setEnabled(selected);
}

void ObjectListCommands::remove()
{
    if (m_objects)
        m_objects->remove();
}

void setUpObjectTable(QTableView *table, RemovableArrayController *objects,
                      std::function<void()> deleteSelection)
{
    table->setObjectName(u"tableView"_s);
    table->setModel(objects);
    table->setSelectionModel(objects->selectionModel());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the list instead of walking its cells; an editor still passes it on.
    table->setTabKeyNavigation(false);
    table->installEventFilter(new DeleteKeys(table, std::move(deleteSelection)));
}

void ObjectListCommands::removeClicked(int clickedRow)
{
    if (!m_objects)
        return;
    for (platform::ManagedObject *object : targetObjects(clickedRow))
        m_objects->removeObject(object);
}

} // namespace tarnwick
