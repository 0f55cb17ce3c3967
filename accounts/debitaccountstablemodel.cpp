#include "debitaccountstablemodel.h"

#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccountsTableModel::DebitAccountsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void DebitAccountsTableModel::setContext(platform::ObjectContext *context)
{
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (context)
        connect(context, &platform::ObjectContext::objectsDidChange, this, [this] { fetch(); });
    fetch();
}

void DebitAccountsTableModel::setPredicate(std::optional<platform::Predicate> predicate)
{
    m_predicate = std::move(predicate);
    fetch();
}

void DebitAccountsTableModel::fetch()
{
    QList<DebitAccount *> accounts;
    if (m_context) {
        platform::FetchRequest request = DebitAccount::fetchRequest();
        if (m_predicate)
            request.predicate = *m_predicate;
        request.sortDescriptors = {
            {u"name"_s, true, platform::SortDescriptor::Comparison::LocalizedCaseInsensitive}};
        if (const auto fetched = m_context->fetch(request)) {
            for (platform::ManagedObject *object : *fetched) {
                if (auto *account = dynamic_cast<DebitAccount *>(object))
                    accounts.append(account);
            }
        }
    }
    beginResetModel();
    m_accounts = accounts;
    endResetModel();
}

DebitAccount *DebitAccountsTableModel::account(int row) const
{
    return row >= 0 && row < m_accounts.size() ? m_accounts.at(row) : nullptr;
}

int DebitAccountsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_accounts.size());
}

int DebitAccountsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant DebitAccountsTableModel::data(const QModelIndex &index, int role) const
{
    const DebitAccount *row = account(index.row());
    if (!row || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == Column::name)
            return row->name().value_or(QString());
        if (index.column() == Column::number)
            return row->displayNumber();
        return {};
    case Qt::CheckStateRole:
        if (index.column() == Column::isDefault)
            return row->isDefault() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole: {
        if (row->isActive())
            return {};
        // Inactive accounts are drawn at half strength.
        QColor faint = QGuiApplication::palette().color(QPalette::Text);
        faint.setAlphaF(0.5f);
        return faint;
    }
    default:
        return {};
    }
}

QVariant DebitAccountsTableModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Column::name:
        return LocalizedStrings::lookup(u"master_data.debit_account.table_header.name"_s);
    case Column::number:
        return LocalizedStrings::lookup(u"master_data.debit_account.table_header.number"_s);
    case Column::isDefault:
        return LocalizedStrings::lookup(u"master_data.debit_account.table_header.is_default"_s);
    default:
        return {};
    }
}

Qt::ItemFlags DebitAccountsTableModel::flags(const QModelIndex &index) const
{
    const DebitAccount *row = account(index.row());
    if (!row || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == Column::isDefault) {
        flags |= Qt::ItemIsUserCheckable;
        // Only an active account can be the default.
        if (!row->isActive())
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

bool DebitAccountsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    DebitAccount *row = account(index.row());
    if (!row || role != Qt::CheckStateRole || index.column() != Column::isDefault ||
        !row->isActive())
        return false;
    row->setIsDefault(value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT defaultToggled(row);
    return true;
}

} // namespace tarnwick
