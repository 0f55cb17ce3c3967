#pragma once

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <model/storedcodes.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/ibanformatsprovider.h>

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick::test {

/// IBAN formats of CH, LI, DE and GB held in memory.
class FakeIBANFormats final : public IBANFormatsProvider {
public:
    FakeIBANFormats();
    std::optional<QString> format(const QString &countryCode) const override;

private:
    QHash<QString, QString> m_formats;
};

/// Payment orders in an in-memory document, and a writer whose identifiers count up from 1
/// ("00000000000000000000000000000001") and whose clock stands at `now()`.
class PaymentOrderFixture {
public:
    PaymentOrderFixture();
    ~PaymentOrderFixture();

    /// 31 January 2025 14:25:07 in Zurich.
    static QDateTime now();
    static QDateTime day(int year, int month, int dayOfMonth);

    Address *address(const std::optional<QString> &name, const std::optional<QString> &street,
                     const std::optional<QString> &buildingNo,
                     const std::optional<QString> &postalCode, const std::optional<QString> &city,
                     const std::optional<QString> &countryCode);
    /// An account named "Muster AG" at Bahnhofstrasse 1, 8001 Zürich, with an IBAN of the bank
    /// 00235.
    DebitAccount *debitAccount();
    /// An order of `account` with sum 100 and no identifier.
    PaymentInstruction *order(DebitAccount *account);
    /// A plain group of `order`, executed on 3 February 2025.
    PaymentsGroup *group(PaymentInstruction *order);
    /// A payment of 100 CHF to an IBAN in `group`, with creditor "Anna Beispiel" in Bern.
    Payment *payment(PaymentsGroup *group, PaymentKind kind = PaymentKind::iban);
    /// An order with one group and one payment, the smallest that writes a whole file.
    PaymentInstruction *minimalOrder();

    /// Writes the country of every address of the document whose country is one of
    /// \a countries before its postal code, as users write it: "CH-3011", "DE-50667", and
    /// Liechtenstein's "FL-9490".
    void writeCountriesBeforePostalCodes(const QStringList &countries);

    ISO20022Serialization writer() const;
    /// The identifiers handed out so far.
    int identifiersMade() const { return *m_identifiers; }

    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;

private:
    std::shared_ptr<int> m_identifiers = std::make_shared<int>(0);
};

} // namespace tarnwick::test
