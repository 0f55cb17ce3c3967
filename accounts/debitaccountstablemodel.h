#pragma once

#include <platform/store/predicate.h>

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;

/// The debit accounts of a document that match a filter, by name: name, number and the default
/// flag, which the user ticks in place. Inactive accounts are drawn faint and cannot be ticked.
/// The rows follow every change of the context.
class DebitAccountsTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, number, isDefault };
    static constexpr int columns = 3;

    explicit DebitAccountsTableModel(QObject *parent = nullptr);

    platform::ObjectContext *context() const { return m_context; }
    void setContext(platform::ObjectContext *context);
    /// None shows every account.
    void setPredicate(std::optional<platform::Predicate> predicate);
    const std::optional<platform::Predicate> &predicate() const { return m_predicate; }
    /// Fetches the rows again.
    void fetch();

    const QList<DebitAccount *> &accounts() const { return m_accounts; }
    DebitAccount *account(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    /// The user ticked or unticked the default flag of \a account.
    void defaultToggled(tarnwick::DebitAccount *account);

private:
    QPointer<platform::ObjectContext> m_context;
    std::optional<platform::Predicate> m_predicate;
    QList<DebitAccount *> m_accounts;
};

} // namespace tarnwick
