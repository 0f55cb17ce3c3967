/*
 * Rewrites one migrated payment in place, reading and writing it by key. The entity mapping gets a
 * lambda that calls the migration step on the destination object alone; the source object is
 * ignored. That step first settles the payment's kind, then shifts the creditor data, and last
 * empties the ultimate creditor, which the shift still has to read.
 */
#include "basepaymentspolicy1to3.h"

#include "migrationvalues.h"
#include "storedcodes.h"

#include <platform/store/managedobject.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The country code of a BIC: its fifth and sixth characters.
QString bicCountry(const platform::ManagedObject &payment)
{
    const bool isBIC = migrationvalues::boolean(payment.value(u"isCreditorAgentBIC"_s));
    const QString agent = migrationvalues::text(payment.value(u"creditorAgentID"_s));
    // Six characters are the least that hold a full country code: "ABCDCH22" gives "ch", a
    // five-character text gives nothing.
    if (!isBIC || agent.size() <= 5)
        return {};
    return agent.mid(4, 2).toLower();
}

void reclassify(platform::ManagedObject &payment)
{
    // An empty country differs from "ch" too, so a foreign-currency payment without a usable BIC
    // is also converted.
    if (bicCountry(payment) == u"ch")
        return;
    if (migrationvalues::int32(payment.value(u"rawType"_s)) !=
        rawValue(PaymentKind::foreignCurrency))
        return;
    payment.setValue(u"rawType"_s, rawValue(PaymentKind::foreign));
    payment.setValue(u"rawViewType"_s, rawValue(PaymentViewType::international));
    payment.setObject(u"creditorAgentAddress"_s, nullptr);
}

// One filled field of the three is enough; an address holding only other data, or none at all,
// does not count.
bool isBeneficiary(const platform::ManagedObject *address)
{
    if (!address)
        return false;
    for (const QString &key : {u"name"_s, u"postalCode"_s, u"city"_s}) {
        if (!migrationvalues::text(address->value(key)).isEmpty())
            return true;
    }
    return false;
}

void moveBeneficiary(platform::ManagedObject &payment)
{
    if (migrationvalues::int32(payment.value(u"rawType"_s)) != rawValue(PaymentKind::isr))
        return;
    platform::ManagedObject *beneficiary = payment.object(u"ultimateCreditorAddress"_s);
    if (!isBeneficiary(beneficiary))
        return;
    // The old creditor's account and address are copied to the bank's fields before the next lines
    // overwrite them. The beneficiary has no account of its own here, so the creditor account ends
    // up empty.
    payment.setValue(u"creditorAgentAccountID"_s, payment.value(u"creditorAccountID"_s));
    payment.setObject(u"creditorAgentAddress"_s, payment.object(u"creditorAddress"_s));
    payment.setObject(u"creditorAddress"_s, beneficiary);
    payment.setValue(u"creditorAccountID"_s, QVariant());
}

} // namespace

platform::Expected<void, platform::StoreError>
BasePaymentsPolicy1to3::createRelationshipsForDestinationInstance(
    platform::ManagedObject &destination) const
{
    reclassify(destination);
    moveBeneficiary(destination);
    destination.setObject(u"ultimateCreditorAddress"_s, nullptr);
    return {};
}

platform::EntityMapping::Policy BasePaymentsPolicy1to3::entityPolicy()
{
    return [](const platform::ManagedObject &, platform::ManagedObject &destination) {
        return BasePaymentsPolicy1to3().createRelationshipsForDestinationInstance(destination);
    };
}

} // namespace tarnwick
