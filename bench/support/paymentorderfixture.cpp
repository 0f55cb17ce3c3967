#include "paymentorderfixture.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <paymentfiles/paymentfilecheck.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

std::optional<QString> SwissFormats::format(const QString &countryCode) const
{
    if (countryCode.compare(u"CH"_s, Qt::CaseInsensitive) == 0)
        return u"CH2!n5!n12!c"_s;
    return std::nullopt;
}

Address *makeAddress(platform::ObjectContext &context, const QString &name)
{
    Address *address = Address::insertNew(context);
    address->setName(name);
    address->setStreet(u"Bahnhofstrasse"_s);
    address->setBuildingNo(u"12"_s);
    address->setPostalCode(u"8001"_s);
    address->setCity(u"Zürich"_s);
    address->setCountryCode(u"CH"_s);
    return address;
}

std::optional<QString> refusedPayment(const PaymentInstruction &order,
                                      const std::shared_ptr<const IBANFormatsProvider> &formats)
{
    int position = 0;
    for (const Payment *payment : order.payments()) {
        ++position;
        if (const auto error = PaymentFileCheck::check(*payment, formats))
            return u"the file check refuses payment %1 of the fixture (error %2)"_s.arg(position)
                .arg(int(*error));
    }
    return std::nullopt;
}

Order makeOrderSkeleton()
{
    Order made;
    made.store = *platform::PersistentStore::openInMemory(documentModel());
    made.context = std::move(*platform::ObjectContext::create(made.store));
    platform::ObjectContext &context = *made.context;

    made.account = context.insert<DebitAccount>(u"DebitAccount"_s);
    made.account->setNumber(u"CH89 0023 5000 0123 4567 8"_s);
    made.account->setAddress(makeAddress(context, u"Muster AG"_s));
    made.order = context.insert<PaymentInstruction>(u"PaymentInstruction"_s);
    made.order->setDebitAccount(made.account);
    made.order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(9, 0)));
    return made;
}

} // namespace tarnwick::bench
