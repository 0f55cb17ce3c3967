#include "address.h"
#include "basepayment.h"
#include "debitaccount.h"
#include "paymentsgroup.h"

#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

// The objects scripts reach from a payment or a group, each given a builder that names it
// inside the specifier of the object it was reached from.

DebitAccount *Payment::scriptingDebitAccount()
{
    if (!context())
        return nullptr;
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"payments contains %@"_s, this);
    const auto fetched = context()->fetch(request);
    if (!fetched || fetched->isEmpty())
        return nullptr;
    auto *account = dynamic_cast<DebitAccount *>(fetched->first());
    if (account) {
        account->setObjectSpecifierBuilder(propertySpecifierBuilder(
            *this, u"scriptingDebitAccount"_s, DebitAccount::scriptingClass.toString()));
    }
    return account;
}

Address *Payment::scriptingCreditor()
{
    Address *address = displayCreditorAddress();
    if (address) {
        address->setObjectSpecifierBuilder(propertySpecifierBuilder(
            *this, u"scriptingCreditor"_s, Address::scriptingClass.toString()));
    }
    return address;
}

Address *Payment::scriptingBank()
{
    Address *address = creditorAgentAddress();
    if (address) {
        address->setObjectSpecifierBuilder(propertySpecifierBuilder(
            *this, u"scriptingBank"_s, Address::scriptingClass.toString()));
    }
    return address;
}

QList<Payment *> PaymentsGroup::scriptingPayments()
{
    if (!context())
        return {};
    platform::FetchRequest request = Payment::fetchRequest();
    request.predicate = platform::Predicate::format(u"paymentGroup == %@"_s, this);
    request.sortDescriptors = {{u"amount"_s}};
    const auto fetched = context()->fetch(request);
    if (!fetched)
        return {};
    QList<Payment *> payments;
    for (platform::ManagedObject *object : *fetched) {
        if (auto *payment = dynamic_cast<Payment *>(object)) {
            payment->setObjectSpecifierBuilder(
                indexSpecifierBuilder(*this, u"scriptingPayments"_s, payments.size(),
                                      Payment::scriptingClass.toString()));
            payments.append(payment);
        }
    }
    return payments;
}

} // namespace tarnwick
