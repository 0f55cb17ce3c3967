#pragma once

#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/ibanformatsprovider.h>

#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

class Address;
class DebitAccount;
class PaymentInstruction;

namespace bench {

/// Knows the Swiss IBAN format only, which is all the benchmarks' orders use.
class SwissFormats final : public IBANFormatsProvider {
public:
    std::optional<QString> format(const QString &countryCode) const override;
};

/// A payment order in a store in memory.
struct Order {
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
    DebitAccount *account = nullptr;
    PaymentInstruction *order = nullptr;
};

/// An address in Zürich for `name`.
Address *makeAddress(platform::ObjectContext &context, const QString &name);

/// The first payment of \a order that the file check refuses, named with its position and the
/// check's error code; nothing when the file check takes them all. A benchmark whose order the
/// program would refuse measures a path no user takes: it stops with this text instead.
std::optional<QString> refusedPayment(const PaymentInstruction &order,
                                      const std::shared_ptr<const IBANFormatsProvider> &formats);

/// An order of Muster AG from its Swiss franc account, made on 31 January 2025 at nine, still
/// without payments.
Order makeOrderSkeleton();

} // namespace bench
} // namespace tarnwick
