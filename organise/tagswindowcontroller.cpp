#include "tagswindowcontroller.h"

#include "tagsarraycontroller.h"

#include <model/organisingentities.h>
#include <platform/notificationcenter.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/alertdescription.h>
#include <ui/rowcontextmenu.h>
#include <ui/toolbaritems.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Where the window's frame is kept between runs.
const QString frameKey = u"tags."_s;

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

/// Lets the name editor close only on a name the list accepts; a refused name keeps the cell
/// in editing, as the alert asks the user to type another.
class TagNameDelegate final : public QStyledItemDelegate {
public:
    TagNameDelegate(TagsViewController *list, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_list(list)
    {}

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The view also commits when the current row changes; a refused name is not stored.
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (line && m_list->isNameInUse(index.row(), line->text()))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A change of the tag reported while the user types must not overwrite the typing.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->isModified())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *line = qobject_cast<QLineEdit *>(watched);
        if (!line)
            return QStyledItemDelegate::eventFilter(watched, event);
        const int row = line->property("tarnwickRow").toInt();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                              key == Qt::Key_Backtab;
            if (ends && !m_list->textShouldEndEditing(row, line->text()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // The alert's own window takes the focus; that is no end of editing.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
                return true;
            if (!m_list->textShouldEndEditing(row, line->text())) {
                QTimer::singleShot(0, line, [line] { line->setFocus(); });
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setProperty("tarnwickRow", index.row());
        return editor;
    }

private:
    TagsViewController *m_list;
};

} // namespace

TagsViewController::TagsViewController(QWidget *parent)
    : QWidget(parent)
    , m_arrayController(new TagsArrayController(this))
    , m_tableView(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    m_tableView->setObjectName(u"tableView"_s);
    m_tableView->setModel(m_arrayController);
    m_tableView->setSelectionModel(m_arrayController->selectionModel());
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    m_tableView->setItemDelegate(new TagNameDelegate(this, m_tableView));
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->installEventFilter(this);
    layout->addWidget(m_tableView);

    m_presentAlert = [this](const AlertDescription &alert) {
        std::unique_ptr<QMessageBox> box = makeAlert(alert, window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box.release()->open();
    };
    m_beep = [] { QApplication::beep(); };
    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didCreateTag, nullptr, this,
        [this](const platform::Notification &notification) {
            reloadAfterFirstTag(notification.sender);
        });
}

TagsViewController::~TagsViewController() = default;

void TagsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
    m_arrayController->setManagedObjectContext(context);
}

void TagsViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_arrayController->fetch();
}

bool TagsViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into a name editor go to the editor, not to the table.
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            deleteSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TagsViewController::reloadAfterFirstTag(const void *sender)
{
    // This list's own first tag is listed already, and may be in editing.
    if (sender == m_arrayController)
        return;
    m_arrayController->fetch();
}

void TagsViewController::editRow(int row)
{
    const QModelIndex index = m_arrayController->index(row, 0);
    if (!index.isValid())
        return;
    m_tableView->setCurrentIndex(index);
    m_tableView->edit(index);
    if (auto *line = qobject_cast<QLineEdit *>(m_tableView->indexWidget(index)))
        line->selectAll();
}

bool TagsViewController::isNameInUse(int row, const QString &text) const
{
    // The edited tag itself is left out by its row: its own name, trimmed or not, is no
    // duplicate.
    const QString typed = text.trimmed();
    const QList<platform::ManagedObject *> &tags = m_arrayController->arrangedObjects();
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const auto *tag = dynamic_cast<const Tag *>(tags.at(i));
        if (i != row && tag && displayStringValue(*tag).value_or(QString()) == typed)
            return true;
    }
    return false;
}

bool TagsViewController::textShouldEndEditing(int row, const QString &text)
{
    if (!isNameInUse(row, text))
        return true;
    AlertDescription alert;
    alert.messageText = LocalizedStrings::lookup(u"tags.error.duplicate.title"_s);
    alert.informativeText = LocalizedStrings::lookup(u"tags.error.duplicate.message"_s);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    if (m_presentAlert)
        m_presentAlert(alert);
    return false;
}

void TagsViewController::deleteSelection()
{
    if (m_arrayController->selectionIndexes().isEmpty()) {
        if (m_beep)
            m_beep();
        return;
    }
    m_arrayController->remove();
}

TagsWindowController::TagsWindowController(QWidget *parent)
    : DocumentWindowController(text("general.menu.master_data.tags"), parent)
{
    createToolBar();
    auto *list = new TagsViewController(this);
    setContentViewController(list);
    connect(list->arrayController(), &RemovableArrayController::selectedObjectsChanged, this,
            [this] { updateToolbar(); });
    QTableView *table = list->tableView();
    connectRowContextMenu(table, this,
                          [this](QMenu *menu, int row) { buildContextMenu(menu, row); });
    updateToolbar();
    resize(400, 400);
    setFrameAutosaveName(frameKey);
}

void TagsWindowController::createToolBar()
{
    auto *toolBar = new QToolBar(this);
    toolBar->setObjectName(u"toolBar"_s);
    m_createNewItem = addToolBarAction(toolBar, u"createNewItem"_s, u"general.button.create"_s,
                                       u"general.button.create"_s);
    m_editItem = addToolBarAction(toolBar, u"editItem"_s, u"general.button.edit"_s,
                                  u"general.button.edit"_s);
    m_trashItem = addToolBarAction(toolBar, u"trashItem"_s, u"general.menu.edit.delete"_s,
                                   u"general.menu.edit.delete"_s);
    toolBar->addSeparator();
    m_searchItem = addToolBarSearchField(toolBar, u"searchItem"_s);
    connect(m_createNewItem, &QAction::triggered, this, [this] { addNewTag(); });
    connect(m_editItem, &QAction::triggered, this, [this] { edit(); });
    connect(m_trashItem, &QAction::triggered, this, [this] { remove(); });
    // The tags are few: the list follows every keystroke.
    connect(m_searchItem, &QLineEdit::textChanged, this,
            [this](const QString &typed) { search(typed); });
    static_cast<QVBoxLayout *>(layout())->addWidget(toolBar);
}

TagsViewController *TagsWindowController::listController() const
{
    return dynamic_cast<TagsViewController *>(contentViewController());
}

QList<Tag *> TagsWindowController::targetTags(int clickedRow) const
{
    TagsViewController *list = listController();
    if (!list || clickedRow < 0)
        return {};
    TagsArrayController *tags = list->arrayController();
    QList<platform::ManagedObject *> objects;
    const QList<int> selected = tags->selectionIndexes();
    if (selected.contains(clickedRow))
        objects = tags->selectedObjects();
    else if (platform::ManagedObject *clicked = tags->objectAt(clickedRow))
        objects = {clicked};
    QList<Tag *> result;
    for (platform::ManagedObject *object : objects) {
        auto *tag = dynamic_cast<Tag *>(object);
        if (!tag)
            return {};
        result.append(tag);
    }
    return result;
}

void TagsWindowController::buildContextMenu(QMenu *menu, int clickedRow)
{
    menu->clear();
    menu->addAction(text("general.button.create"), this, [this] { addNewTag(); });
    TagsViewController *list = listController();
    if (!list || !dynamic_cast<Tag *>(list->arrayController()->objectAt(clickedRow)))
        return;
    menu->addAction(text("general.button.edit"), this,
                    [this, clickedRow] { editClicked(clickedRow); });
    menu->addAction(text("general.menu.edit.delete"), this,
                    [this, clickedRow] { removeClicked(clickedRow); });
}

void TagsWindowController::updateToolbar()
{
    TagsViewController *list = listController();
    const bool selected = list && !list->arrayController()->selectionIndexes().isEmpty();
    m_editItem->setEnabled(selected);
    m_trashItem->setEnabled(selected);
}

void TagsWindowController::addNewTag()
{
    TagsViewController *list = listController();
    if (!list)
        return;
    TagsArrayController *tags = list->arrayController();
    tags->add();
    if (tags->selectsInsertedObjects() && tags->getCount() > 0)
        list->editRow(tags->getCount() - 1);
}

void TagsWindowController::edit()
{
    TagsViewController *list = listController();
    if (!list)
        return;
    const QList<int> selected = list->arrayController()->selectionIndexes();
    if (!selected.isEmpty())
        list->editRow(selected.first());
}

void TagsWindowController::editClicked(int clickedRow)
{
    if (TagsViewController *list = listController(); list && clickedRow >= 0)
        list->editRow(clickedRow);
}

void TagsWindowController::remove()
{
    if (TagsViewController *list = listController())
        list->arrayController()->remove();
}

void TagsWindowController::removeClicked(int clickedRow)
{
    TagsViewController *list = listController();
    if (!list || clickedRow < 0)
        return;
    for (Tag *tag : targetTags(clickedRow))
        list->arrayController()->removeObject(tag);
}

void TagsWindowController::search(const QString &typed)
{
    TagsViewController *list = listController();
    if (!list)
        return;
    if (typed.isEmpty())
        list->arrayController()->setFilterPredicate(std::nullopt);
    else
        list->arrayController()->setFilterPredicate(
            platform::Predicate::format(u"stringValue contains[cd] %@"_s, typed));
}

} // namespace tarnwick
