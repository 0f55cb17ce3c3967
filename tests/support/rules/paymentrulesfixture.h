#pragma once

#include <support/qstringprinter.h>

#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <ostream>

namespace tarnwick::test {

/// What the payment rules read, with the clock pinned at Wednesday 11 June 2025 14:25:
/// - a master-data store in a temporary file, so that workers read it through connections of
///   their own: the IBAN formats of the public registry file when the test data is at hand
///   (else CH, LI, DE, AT, FR and GB), never one for Monaco; the banks 762 and 9000; the SEPA
///   countries DE, AT, FR and MC in mixed case; the SEPA banks COBADEFFXXX and DEUTDEFF;
/// - an in-memory document.
/// While it lives its master-data context is the master-data view context.
class PaymentRulesFixture {
public:
    PaymentRulesFixture();
    ~PaymentRulesFixture();
    PaymentRulesFixture(const PaymentRulesFixture &) = delete;
    PaymentRulesFixture &operator=(const PaymentRulesFixture &) = delete;

    static QDateTime pinnedNow();
    /// A moment of the pinned week: \a day of June 2025 at \a hour.
    static QDateTime june(int day, int hour = 10);

    platform::ObjectContext &masterData() const { return *m_masterContext; }
    platform::ObjectContext &document() const { return *m_documentContext; }
    std::shared_ptr<platform::PersistentStore> masterDataStore() const { return m_masterStore; }
    std::shared_ptr<platform::PersistentStore> documentStore() const { return m_documentStore; }

    /// A master-data row, saved at once.
    platform::ManagedObject *insert(const QString &entity, const QVariantMap &values);

    DebitAccount *account();
    /// A payment of the document, dated \a date, with nothing else set.
    Payment *payment(const std::optional<QDateTime> &date);

private:
    QTemporaryDir m_folder;
    std::shared_ptr<platform::PersistentStore> m_masterStore;
    std::unique_ptr<platform::ObjectContext> m_masterContext;
    std::shared_ptr<platform::PersistentStore> m_documentStore;
    std::unique_ptr<platform::ObjectContext> m_documentContext;
    DebitAccount *m_account = nullptr;
};

/// Fills an address model; empty texts stay empty.
void fillAddress(AddressViewModel *address, const QString &name, const QString &postalCode,
                 const QString &city, const QString &street = {});

/// A complete payment of \a type in a model of its own: it passes every check but `emptyDate`.
void makeComplete(PaymentViewModel &model, PaymentViewType type, DebitAccount *account);

} // namespace tarnwick::test
