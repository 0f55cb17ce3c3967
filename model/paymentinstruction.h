#pragma once

#include "scriptingreference.h"

#include <platform/decimal.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/managedobject.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tarnwick {

class DebitAccount;
class Payment;
class PaymentsGroup;

/// A payment order: the payments of one debit account that go to the bank in one file.
class PaymentInstruction : public platform::ManagedObject, public Scriptable {
public:
    static constexpr QStringView scriptingClass = u"payment order";
    static constexpr QStringView entityName = u"PaymentInstruction";
    /// A fetch request for this entity, without predicate or sort.
    static platform::FetchRequest fetchRequest();

    std::optional<QString> id() const;
    void setId(const std::optional<QString> &value);
    std::optional<QString> name() const;
    void setName(const std::optional<QString> &value);
    std::optional<QDateTime> creationDate() const;
    void setCreationDate(const std::optional<QDateTime> &value);
    std::optional<QString> path() const;
    void setPath(const std::optional<QString> &value);
    std::optional<platform::Decimal> sum() const;
    void setSum(const std::optional<platform::Decimal> &value);
    bool inArchive() const;
    void setInArchive(bool value);
    QList<PaymentsGroup *> childs() const;
    DebitAccount *debitAccount() const;
    void setDebitAccount(DebitAccount *value);

    /// The payments of every group, group after group, each group's in their stored order.
    QList<Payment *> payments() const;
};

} // namespace tarnwick
