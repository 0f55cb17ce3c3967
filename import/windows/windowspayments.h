#pragma once

#include "windowsdatabase.h"

#include <platform/store/managedobject.h>

#include <QHash>
#include <QStringList>

#include <functional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;
class ImportReport;
class Payment;
class PaymentViewModel;
class Tag;
class WindowsQuery;

/// Reads one client's payments on the accounts the user kept into the import's store.
class WindowsPayments {
public:
    /// Whether the store holds a template that fits the payment already.
    using TemplateMatcher =
        std::function<bool(const PaymentViewModel &model, platform::ObjectContext &context)>;

    WindowsPayments(WindowsDatabase &sql, qint64 clientID,
                    QHash<QString, platform::ObjectId> addresses);

    void setTemplateMatcher(TemplateMatcher matcher) { m_templateMatcher = std::move(matcher); }
    /// Where payments left out or changed are noted; none notes nothing.
    void setReport(ImportReport *report) { m_report = report; }

    /// Makes the payments of the accounts with these numbers in `context`, which is not saved.
    /// The client's payments on other accounts are left out, and noted in the report. Payments
    /// made before a failure stay.
    platform::Expected<void, WindowsDatabaseError> read(const QStringList &accounts,
                                                        const QHash<QString, Tag *> &tags,
                                                        platform::ObjectContext &context);

    /// The accounts of the store by their Windows identifier ("AccountId").
    platform::Expected<QHash<QString, DebitAccount *>, WindowsDatabaseError>
    accountMap(const QStringList &accounts, platform::ObjectContext &context);

    /// Type, form and account numbers of the payment from its row; the addresses and the debit
    /// account must be set before.
    static void applyType(Payment &payment, const WindowsQuery &row);

    /// The text matched literally by `LIKE ? ESCAPE '\'`.
    static QString likePattern(const QString &text);

private:
    WindowsDatabase &m_sql;
    qint64 m_clientID;
    QHash<QString, platform::ObjectId> m_addresses;
    TemplateMatcher m_templateMatcher;
    ImportReport *m_report = nullptr;
};

} // namespace tarnwick
