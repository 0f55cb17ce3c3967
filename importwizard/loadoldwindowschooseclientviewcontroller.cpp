#include "loadoldwindowschooseclientviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldWindowsChooseClientViewController::LoadOldWindowsChooseClientViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_titleLabel(new QLabel(LocalizedStrings::loadOldClientSelectionTitle(), this))
    , m_tableView(new QTableWidget(0, 1, this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
{
    m_titleLabel->setWordWrap(true);
    // Tab leaves the list instead of walking its cells.
    m_tableView->setTabKeyNavigation(false);
    m_tableView->setHorizontalHeaderLabels({LocalizedStrings::loadOldClientSelectionHeader()});
    m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_tableView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);
    m_continueButton->setDefault(true);
    m_continueButton->setEnabled(false);
    setMinimumSize(420, 280);
    connect(m_tableView, &QTableWidget::itemSelectionChanged, this,
            [this] { m_continueButton->setEnabled(!m_tableView->selectedRanges().isEmpty()); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { chooseSelectedClient(); });
    setWindowTitle(LocalizedStrings::loadOldClientSelectionWindowTitle());
}

void LoadOldWindowsChooseClientViewController::setItems(const QList<Item> &items)
{
    m_items = items;
    m_tableView->clearSelection();
    m_tableView->setRowCount(int(items.size()));
    for (int row = 0; row < items.size(); ++row) {
        auto *item = new QTableWidgetItem(items.at(row).name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_tableView->setItem(row, 0, item);
    }
    if (!items.isEmpty())
        m_tableView->selectRow(0);
    m_continueButton->setEnabled(!m_tableView->selectedRanges().isEmpty());
}

void LoadOldWindowsChooseClientViewController::chooseSelectedClient()
{
    const QList<QTableWidgetSelectionRange> ranges = m_tableView->selectedRanges();
    if (ranges.isEmpty() || !m_didChoosen)
        return;
    const int row = ranges.first().topRow();
    if (row >= 0 && row < m_items.size())
        m_didChoosen(m_items.at(row).id);
}

} // namespace tarnwick
