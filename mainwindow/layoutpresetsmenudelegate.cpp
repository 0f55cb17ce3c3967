#include "layoutpresetsmenudelegate.h"

#include "paymentcolumns.h"
#include "paymentslistviewcontroller.h"
#include "paymentstablemodel.h"

#include <model/organisingentities.h>
#include <resources/localizedstrings.h>

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

using Kind = PaymentsGroupsViewController::Item::Kind;

void tieLayout(TableLayout &layout, const PaymentsGroupsViewController::Selection &selection)
{
    switch (selection.item.kind) {
    case Kind::header:
        return;
    case Kind::group:
        layout.assign(selection.item.group, selection.account);
        return;
    case Kind::smartFolder:
        // A folder has one layout: setting it takes the folder from any other.
        if (selection.item.smartFolder)
            selection.item.smartFolder->setLayout(&layout);
        return;
    case Kind::tag:
        if (selection.item.tag)
            selection.item.tag->setLayout(&layout);
        return;
    }
}

void updateLayout(TableLayout &layout, const PaymentsListViewController &list,
                  const std::optional<PaymentsGroupsViewController::Selection> &selection)
{
    const QHeaderView *header = list.tableView()->horizontalHeader();
    // A hidden column shows no width; it keeps the one it had, or its default one.
    QHash<QString, double> knownWidths;
    for (const PaymentColumn &column : paymentColumns())
        knownWidths.insert(columnIDText(column.id), column.defaultWidth);
    for (const TableLayoutColumn *column : layout.columns())
        if (column->width() > 0)
            knownWidths.insert(column->id().value_or(QString()), column->width());
    QList<TableLayout::ColumnState> columns;
    // In the order the user sees them; the leading status column is not stored.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString id = PaymentsTableModel::identifier(logical);
        if (id.isEmpty())
            continue;
        const bool hidden = header->isSectionHidden(logical);
        columns.append(
            {id, !hidden, hidden ? knownWidths.value(id) : double(header->sectionSize(logical))});
    }
    const QList<platform::SortDescriptor> &sort = list.model()->sortDescriptors();
    std::optional<QString> key;
    if (!sort.isEmpty() && !sort.first().keyPath.isEmpty())
        key = sort.first().keyPath;
    layout.update(columns, key, !sort.isEmpty() && sort.first().ascending);
    if (selection)
        tieLayout(layout, *selection);
}

LayoutPresetsMenuDelegate::LayoutPresetsMenuDelegate(QObject *parent)
    : QObject(parent)
{}

void LayoutPresetsMenuDelegate::setList(PaymentsListViewController *list)
{
    m_list = list;
}

void LayoutPresetsMenuDelegate::fillMenu(
    QMenu &menu, const std::optional<PaymentsGroupsViewController::Selection> &selection)
{
    m_selectedItem = selection;
    menu.clear();
    QAction *standard = menu.addAction(LocalizedStrings::lookup(u"layout_presets.default"_s));
    connect(standard, &QAction::triggered, this, [this] { apply(nullptr); });
    if (!m_context)
        return;
    const QList<TableLayout *> presets = TableLayout::presets(*m_context);
    if (!presets.isEmpty())
        menu.addSeparator();
    for (TableLayout *preset : presets) {
        QAction *entry = menu.addAction(preset->name().value_or(QString()));
        bool tied = false;
        if (selection) {
            switch (selection->item.kind) {
            case Kind::header:
                break;
            case Kind::group:
                tied = preset->isAssigned(selection->item.group, selection->account);
                break;
            case Kind::smartFolder:
                tied = preset->smartFolders().contains(selection->item.smartFolder);
                break;
            case Kind::tag:
                tied = preset->tags().contains(selection->item.tag);
                break;
            }
        }
        entry->setCheckable(tied);
        entry->setChecked(tied);
        connect(entry, &QAction::triggered, this, [this, preset] { apply(preset); });
    }
}

void LayoutPresetsMenuDelegate::apply(TableLayout *layout)
{
    if (!m_context || (layout && layout->isDeleted()))
        return;
    if (!layout)
        layout = TableLayout::defaultLayout(*m_context);
    if (m_selectedItem)
        tieLayout(*layout, *m_selectedItem);
    if (m_list)
        m_list->apply(layout);
}

CreateLayoutPresetViewController::CreateLayoutPresetViewController(QWidget *parent)
    : QWidget(parent)
{
    m_nameLabel = new QLabel(LocalizedStrings::lookup(u"layout_presets.create.name"_s), this);
    m_nameField = new QLineEdit(this);
    m_cancelButton = new QPushButton(LocalizedStrings::lookup(u"general.button.cancel"_s), this);
    m_doneButton = new QPushButton(LocalizedStrings::lookup(u"general.button.ok"_s), this);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cancelButton, &QPushButton::clicked, this,
            &CreateLayoutPresetViewController::dismiss);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_doneButton);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QHBoxLayout;
    name->addWidget(m_nameLabel);
    name->addWidget(m_nameField, 1);
    layout->addLayout(name);
    layout->addLayout(buttons);
    setWindowTitle(LocalizedStrings::lookup(u"layout_presets.menu.save_as"_s));
}

void CreateLayoutPresetViewController::setList(const PaymentsListViewController *list)
{
    m_list = list;
}

TableLayout *CreateLayoutPresetViewController::save()
{
    if (!m_context || !m_list) {
        dismiss();
        return nullptr;
    }
    const QString name = m_nameField->text().trimmed();
    TableLayout *layout = TableLayout::preset(name, *m_context);
    // The default layout has no name, so it is never taken for a preset here.
    if (!layout || layout->isDefault())
        layout = TableLayout::insertNew(*m_context, false);
    layout->setName(name);
    updateLayout(*layout, *m_list, m_selectedItem);
    dismiss();
    return layout;
}

void CreateLayoutPresetViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CreateLayoutPresetViewController::dismiss()
{
    close();
}

} // namespace tarnwick
