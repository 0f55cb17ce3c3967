/*
 * Shows a document's column-layout presets in a one-column table and lets the user rename, delete
 * and copy them. An edit in a cell runs from the table through the model's setData to the
 * controller's rename, which may refuse it. Deleting and copying change the object context and
 * then call reload. The model keeps plain pointers from the latest fetch, so a reload has to
 * follow an insertion or a deletion. The window adds a toolbar that works on the table's selection
 * and is enabled or disabled as that selection changes.
 */
#include "layoutpresetswindowcontroller.h"

#include <model/tablelayout.h>
#include <resources/localizedstrings.h>
#include <ui/toolbaritems.h>

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick {

// With "Plan" and "Plan 4" in used, "Plan 3" gives base "Plan" and starts at 4; that is taken, so
// the result is "Plan 5". "Plan" itself has no number and starts at "Plan 1".
QString duplicatePresetName(const QString &name, QSet<QString> &used)
{
    QStringList words = name.split(u' ');
    QString base = name;
    qint64 counter = 1;
    bool isNumber = false;
    // split gives one empty word even for an empty name, so there is a last word to read. Text
    // that is no number, or one too large for qint64, leaves isNumber false and the whole name
    // stays the base.
    const qint64 last = words.constLast().toLongLong(&isNumber, 10);
    // The largest number cannot count on; such a name is taken as a whole.
    if (isNumber && last < std::numeric_limits<qint64>::max()) {
        words.removeLast();
        base = words.join(u' ');
        counter = last + 1;
    }
    // The trimming matters when the base is empty: the name "3" leaves no words, so the form " 4"
    // becomes "4".
    const auto form = [&base](qint64 number) {
        QString text = base + u' ' + QString::number(number);
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && (text.at(begin) == u' ' || text.at(begin) == u'\t'))
            ++begin;
        while (end > begin && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
            --end;
        return text.mid(begin, end - begin);
    };
    QString candidate = form(counter);
    // The bound on counter keeps ++counter from overflowing.
    while (used.contains(candidate) && counter < std::numeric_limits<qint64>::max())
        candidate = form(++counter);
    // Copies made together must not share a name.
    used.insert(candidate);
    return candidate;
}

// Adapts the fetched list to the table. It does not own the presets, and it leaves the decision on
// a new name to the owner, which knows the alert.
class LayoutPresetsViewController::Model final : public QAbstractTableModel {
public:
    explicit Model(LayoutPresetsViewController *owner)
        : QAbstractTableModel(owner)
        , m_owner(owner)
    {}

    void setPresets(const QList<TableLayout *> &presets)
    {
        // The reset makes the view drop its selection and any index it held, so reload has to save
        // the selection before it calls this.
        beginResetModel();
        m_presets = presets;
        endResetModel();
    }
    const QList<TableLayout *> &presets() const { return m_presets; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(m_presets.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The edit role gives the same text as the display role, so the editor opens with the
        // current name instead of an empty field.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_presets.at(index.row())->displayName().value_or(QString());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return LocalizedStrings::lookup(u"layout_presets.all.column_title"_s);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // On refusal rename has written nothing, so the cell keeps its old name and no dataChanged
        // is sent.
        if (!m_owner->rename(m_presets.at(index.row()), value.toString()))
            return false;
        Q_EMIT dataChanged(index, index);
        return true;
    }

private:
    LayoutPresetsViewController *m_owner;
    QList<TableLayout *> m_presets;
};

LayoutPresetsViewController::LayoutPresetsViewController(QWidget *parent)
    : QWidget(parent)
{
    m_model = new Model(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // Tab leaves the list; a name being edited still passes it on.
    m_table->setTabKeyNavigation(false);
    // The selection model exists only once setModel has run, so this connection has to come after
    // it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LayoutPresetsViewController::selectionChanged);
    // A reset clears the selection without the selection model's own signal. Without this
    // connection the toolbar would stay enabled after the last preset is gone.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &LayoutPresetsViewController::selectionChanged);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is in viewport coordinates, hence the mapping through the viewport below. A
    // click under the last row gives row -1, for which the menu stays empty.
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = buildContextMenu(m_table->indexAt(at).row());
        // The list is the menu's parent, so without this each closed menu would live on until the
        // list is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // The default presenter, which setAlertPresenter can replace. open() returns at once, so
    // release() hands the box over to its own delete-on-close.
    m_presentAlert = [this](const AlertDescription &alert) {
        QMessageBox *box = makeAlert(alert, window()).release();
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
    };
}

LayoutPresetsViewController::~LayoutPresetsViewController() = default;

void LayoutPresetsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    // The old context must be let go first, or its changes would still reload a list that shows
    // another document.
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (context)
        // Presets saved from the main window, or undone, show up here too.
        connect(context, &platform::ObjectContext::objectsDidChange, this,
                [this](const platform::ObjectsChange &change) {
                    // The change may hold objects of other kinds; only an inserted or deleted
                    // layout is worth a reset of the table.
                    const auto isLayout = [](const platform::ManagedObject *object) {
                        return dynamic_cast<const TableLayout *>(object) != nullptr;
                    };
                    if (std::any_of(change.inserted.cbegin(), change.inserted.cend(), isLayout) ||
                        std::any_of(change.deleted.cbegin(), change.deleted.cend(), isLayout))
                        reload();
                });
    // Without a context this empties the list.
    reload();
}

void LayoutPresetsViewController::reload()
{
    // Taken before the reset drops the selection. The old pointers are only compared with the new
    // list and not followed, so a preset deleted meanwhile is simply not found. One that moved
    // from row 2 to row 3 is selected at row 3.
    const QList<TableLayout *> selected = selectedPresets();
    m_model->setPresets(m_context ? TableLayout::presets(*m_context) : QList<TableLayout *>{});
    for (const TableLayout *preset : selected)
        if (const qsizetype row = m_model->presets().indexOf(preset); row >= 0)
            m_table->selectionModel()->select(m_model->index(int(row), 0),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);
}

QList<TableLayout *> LayoutPresetsViewController::arrangedPresets() const
{
    return m_model->presets();
}

QList<TableLayout *> LayoutPresetsViewController::selectedPresets() const
{
    QList<TableLayout *> selected;
    // The rows come in the selection model's order, which need not be the order on screen.
    for (const QModelIndex &row : m_table->selectionModel()->selectedRows())
        selected.append(m_model->presets().at(row.row()));
    return selected;
}

QList<TableLayout *> LayoutPresetsViewController::targetPresets(int clickedRow) const
{
    if (clickedRow < 0 || clickedRow >= m_model->presets().size())
        return {};
    // With rows 1 and 3 selected, a click on row 3 gives both presets, while a click on row 2
    // gives that row's preset alone.
    if (m_table->selectionModel()->isRowSelected(clickedRow)) {
        const QList<TableLayout *> selected = selectedPresets();
        if (!selected.isEmpty())
            return selected;
    }
    return {m_model->presets().at(clickedRow)};
}

QMenu *LayoutPresetsViewController::buildContextMenu(int clickedRow)
{
    auto *menu = new QMenu(this);
    const QList<TableLayout *> targets = targetPresets(clickedRow);
    if (targets.isEmpty())
        return menu;
    // The list may reload while the menu is open. A reset invalidates the persistent index, and
    // the edit command then does nothing instead of opening another row.
    const QPersistentModelIndex clicked = m_model->index(clickedRow, 0);
    connect(menu->addAction(LocalizedStrings::lookup(u"payments.duplicate"_s)), &QAction::triggered,
            this, [this, targets] { duplicate(targets); });
    connect(menu->addAction(LocalizedStrings::lookup(u"general.button.edit"_s)),
            &QAction::triggered, this, [this, clicked] {
                if (clicked.isValid())
                    m_table->edit(clicked);
            });
    connect(menu->addAction(LocalizedStrings::lookup(u"general.menu.edit.delete"_s)),
            &QAction::triggered, this, [this, targets] { remove(targets); });
    return menu;
}

bool LayoutPresetsViewController::rename(TableLayout *preset, const QString &name)
{
    // The preset itself is left out, so confirming an unchanged name is no clash. The comparison
    // is exact: "Rent" and "rent" can stand side by side.
    QSet<QString> others;
    for (const TableLayout *listed : m_model->presets())
        if (listed != preset)
            others.insert(listed->displayName().value_or(QString()));
    // Trimmed before the check, so that " Rent " clashes with an existing "Rent".
    const QString trimmed = [&name] {
        QString text = name;
        while (text.startsWith(u' ') || text.startsWith(u'\t'))
            text.remove(0, 1);
        while (text.endsWith(u' ') || text.endsWith(u'\t'))
            text.chop(1);
        return text;
    }();
    if (others.contains(trimmed)) {
        AlertDescription alert;
        alert.messageText = LocalizedStrings::lookup(u"layout_presets.duplicate_alert.title"_s);
        alert.informativeText =
            LocalizedStrings::lookup(u"layout_presets.duplicate_alert.message"_s);
        alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
        if (m_presentAlert)
            m_presentAlert(alert);
        return false;
    }
    preset->setDisplayName(trimmed);
    return true;
}

void LayoutPresetsViewController::remove(const QList<TableLayout *> &presets)
{
    if (!m_context || presets.isEmpty())
        return;
    // Cleared first, so that the reload below has no deleted presets to look for.
    m_table->clearSelection();
    for (TableLayout *preset : presets)
        m_context->deleteObject(preset);
    // Brings the table up to date before returning, whenever the context announces the change.
    reload();
}

void LayoutPresetsViewController::duplicate(const QList<TableLayout *> &presets)
{
    if (presets.isEmpty())
        return;
    // Each chosen name joins this set. Copying "Plan" and "Plan 1" together gives "Plan 2" and
    // then "Plan 3".
    QSet<QString> used;
    for (const TableLayout *listed : m_model->presets())
        if (listed->name())
            used.insert(*listed->name());
    QList<TableLayout *> copies;
    for (const TableLayout *preset : presets) {
        TableLayout *copy = preset->duplicateLayout();
        if (!copy)
            continue;
        copy->setName(duplicatePresetName(copy->name().value_or(QString()), used));
        copies.append(copy);
    }
    // Only the copies shall end up selected, and they have rows only after the reload, so the
    // order is clear, reload, select.
    m_table->clearSelection();
    reload();
    for (const TableLayout *copy : std::as_const(copies))
        m_table->selectionModel()->select(m_model->index(int(m_model->presets().indexOf(copy)), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void LayoutPresetsViewController::edit()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        m_table->edit(rows.first());
}

void LayoutPresetsViewController::keyPressEvent(QKeyEvent *event)
{
    // Both keys end here even with nothing selected: the beep is the answer, and the event goes no
    // further.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        const QList<TableLayout *> selected = selectedPresets();
        if (selected.isEmpty())
            QApplication::beep();
        else
            remove(selected);
        return;
    }
    QWidget::keyPressEvent(event);
}

LayoutPresetsWindowController::LayoutPresetsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"layout_presets.all.window_title"_s),
                               parent)
{
    m_listController = new LayoutPresetsViewController;
    m_toolbar = new QToolBar(this);
    // One string key gives both the label and the tooltip. The object name is not translated, so
    // an action can be found by it in any language.
    const auto add = [this](const QString &name, const QString &key, auto action) {
        QAction *item = m_toolbar->addAction(LocalizedStrings::lookup(key));
        item->setObjectName(name);
        item->setToolTip(LocalizedStrings::lookup(key));
        connect(item, &QAction::triggered, this, action);
    };
    // The commands ask for the selection when they are triggered, not when the toolbar is built.
    add(u"editAction"_s, u"general.button.edit"_s, [this] { m_listController->edit(); });
    add(u"removeAction"_s, u"general.menu.edit.delete"_s,
        [this] { m_listController->remove(m_listController->selectedPresets()); });
    add(u"duplicateAction"_s, u"payments.duplicate"_s,
        [this] { m_listController->duplicate(m_listController->selectedPresets()); });
    connect(m_listController, &LayoutPresetsViewController::selectionChanged, this,
            &LayoutPresetsWindowController::updateToolbar);

    // The document hands the list its context through the window's content.
    setContentViewController(m_listController);
    // The content has to be set first; inserting at 0 then puts the toolbar above it.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(0, m_toolbar);
    // Nothing is selected yet, so the actions start out disabled.
    updateToolbar();
    resize(600, 400);
}

QAction *LayoutPresetsWindowController::toolbarAction(const QString &name) const
{
    return toolBarAction(m_toolbar, name);
}

void LayoutPresetsWindowController::updateToolbar()
{
    // One test serves the whole toolbar because its three commands all need a selected preset.
    const bool any = !m_listController->selectedPresets().isEmpty();
    for (QAction *action : m_toolbar->actions())
        action->setEnabled(any);
}

} // namespace tarnwick
