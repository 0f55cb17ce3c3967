/*
 * Shows a document's tags in a table where names are edited in place, and connects that table to
 * toolbar commands, a context menu and a search field. A name editor asks the list view, through
 * its delegate, whether the typed name is free; on a clash an alert appears and the editor stays
 * open. The window looks its list up through the content view when a command runs, and creating
 * and filtering go through the list's array controller.
 */
#include "tagswindowcontroller.h"

#include "tagsarraycontroller.h"

#include <model/organisingentities.h>
#include <platform/notificationcenter.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/alertdescription.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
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
        // This check is silent, unlike textShouldEndEditing: a commit that did not come through
        // the event filter drops a duplicate name without raising another alert.
        if (line && m_list->isNameInUse(index.row(), line->text()))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A change of the tag reported while the user types must not overwrite the typing.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->isModified())
            return;
        // A new editor is unmodified until the user types, so its first fill gets this far.
        QStyledItemDelegate::setEditorData(editor, index);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *line = qobject_cast<QLineEdit *>(watched);
        if (!line)
            return QStyledItemDelegate::eventFilter(watched, event);
        // Put there by createEditor, as an event filter is handed only the widget and no index.
        // The row is the one the editor was opened on.
        const int row = line->property("tarnwickRow").toInt();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape is not among these keys, so it reaches the base filter and closes the editor
            // without storing, which is the way out of a refused name.
            const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                              key == Qt::Key_Backtab;
            // Returning true swallows the key; otherwise the base filter would commit the name and
            // close the editor.
            if (ends && !m_list->textShouldEndEditing(row, line->text()))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            // The alert's own window takes the focus; that is no end of editing.
            if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
                return true;
            if (!m_list->textShouldEndEditing(row, line->text())) {
                // Focus is taken back only once the current focus change has finished. With the
                // editor as the timer's context, nothing runs if it is destroyed first.
                QTimer::singleShot(0, line, [line] { line->setFocus(); });
                return true;
            }
        }
        // An accepted name gets here, and the base filter then commits it through setModelData and
        // closes the editor.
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
    // Keys typed into a name editor go to the editor, not to the table.
    setUpObjectTable(m_tableView, m_arrayController, [this] { deleteSelection(); });
    // Typing on a selected cell opens no editor; a double click or the platform's edit key does,
    // and so does editRow.
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                 QAbstractItemView::EditKeyPressed);
    m_tableView->setItemDelegate(new TagNameDelegate(this, m_tableView));
    layout->addWidget(m_tableView);

    // The alert opens without blocking, so textShouldEndEditing returns its refusal while the box
    // is still up. After release() nothing here owns the box, and it deletes itself on closing.
    m_presentAlert = [this](const AlertDescription &alert) {
        std::unique_ptr<QMessageBox> box = makeAlert(alert, window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box.release()->open();
    };
    m_beep = [] { QApplication::beep(); };
    // No sender is named here, so reloadAfterFirstTag has to tell this list's own notifications
    // from those of others.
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
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only a show made by the program fetches afresh.
    if (!event->spontaneous())
        m_arrayController->fetch();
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
    // edit() makes the editor at once, so indexWidget can return it on the next line for its text
    // to be selected.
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
        // Both sides are trimmed and letter case counts: " Rent " clashes with "Rent" but not with
        // "rent". A tag without a name compares as empty, so a blank name clashes with it.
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
    // The answer stays false with no presenter set, so a duplicate is refused even when no alert
    // can be shown.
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

// The command closures look the list up when they run, which lets them be made here before the
// list exists.
TagsWindowController::TagsWindowController(QWidget *parent)
    : DocumentWindowController(text("general.menu.master_data.tags"), parent)
    , m_commands(new ObjectListCommands(
          this, {u"general.button.create"_s, [this] { addNewTag(); }, [this] { edit(); },
                 [this](int clickedRow) { editClicked(clickedRow); }}))
{
    // The tags are few: the list follows every keystroke.
    connect(searchItem(), &QLineEdit::textChanged, this,
            [this](const QString &typed) { search(typed); });
    auto *list = new TagsViewController(this);
    setContentViewController(list);
    m_commands->setList(list->arrayController(), list->tableView());
    resize(400, 400);
    setFrameAutosaveName(frameKey);
}

TagsViewController *TagsWindowController::listController() const
{
    // Null while the content is not a TagsViewController, which is why callers test the result.
    return dynamic_cast<TagsViewController *>(contentViewController());
}

QList<Tag *> TagsWindowController::targetTags(int clickedRow) const
{
    return objectsOfClass<Tag>(m_commands->targetObjects(clickedRow));
}

void TagsWindowController::addNewTag()
{
    TagsViewController *list = listController();
    if (!list)
        return;
    TagsArrayController *tags = list->arrayController();
    tags->add();
    // Relies on the array controller placing a just-added tag in the last row. When inserted
    // objects are not selected, the tag is created but no editing starts.
    if (tags->selectsInsertedObjects() && tags->getCount() > 0)
        list->editRow(tags->getCount() - 1);
}

void TagsWindowController::edit()
{
    TagsViewController *list = listController();
    if (!list)
        return;
    const QList<int> selected = list->arrayController()->selectionIndexes();
    // With several tags selected, only the first index of the selection is edited.
    if (!selected.isEmpty())
        list->editRow(selected.first());
}

void TagsWindowController::editClicked(int clickedRow)
{
    // A click on no row (-1) does nothing; a row past the end is turned away by editRow.
    if (TagsViewController *list = listController(); list && clickedRow >= 0)
        list->editRow(clickedRow);
}

void TagsWindowController::search(const QString &typed)
{
    TagsViewController *list = listController();
    if (!list)
        return;
    // An empty field drops the filter, so the full list returns. Other text is passed as an
    // argument, apart from the format string.
    if (typed.isEmpty())
        list->arrayController()->setFilterPredicate(std::nullopt);
    else
        list->arrayController()->setFilterPredicate(
            platform::Predicate::format(u"stringValue contains[cd] %@"_s, typed));
}

} // namespace tarnwick
