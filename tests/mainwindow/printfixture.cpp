#include "printfixture.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <platform/clock.h>
#include <platform/decimal.h>
#include <platform/store/persistentstore.h>

#include <QTimeZone>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

PrintFixture::PrintFixture()
{
    platform::Clock::pinNow(pinnedNow());
    auto store = platform::PersistentStore::openInMemory(documentModel());
    if (!store)
        std::abort();
    auto made = platform::ObjectContext::create(*store);
    if (!made)
        std::abort();
    context = std::move(made).value();
}

PrintFixture::~PrintFixture()
{
    context.reset();
    platform::Clock::pinNow(std::nullopt);
}

QDateTime PrintFixture::pinnedNow()
{
    return QDateTime(QDate(2024, 3, 31), QTime(8, 15), QTimeZone::utc());
}

Payment *PrintFixture::payment(const char *amount, const std::optional<QString> &currency,
                               const QString &title)
{
    Payment *payment = Payment::insertNew(*context);
    if (amount)
        payment->setAmount(*platform::Decimal::fromString(QString::fromLatin1(amount)));
    payment->setCurrency(currency);
    if (!title.isEmpty())
        payment->setTitle(title);
    return payment;
}

QList<Payment *> PrintFixture::samplePayments()
{
    const QDateTime day(QDate(2024, 4, 2), QTime(0, 0));

    Payment *chf = payment("1234.5", u"CHF"_s);
    Address *creditor = Address::insertNew(*context);
    creditor->setName(u"Müller & Söhne <AG>"_s);
    creditor->setPostalCode(u"8001"_s);
    creditor->setCity(u"Zürich"_s);
    creditor->setCountryCode(u"CH"_s);
    chf->setCreditorAddress(creditor);
    chf->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
    chf->setMessage(u"Rechnung \"42\" <script>alert('x')</script>"_s);
    chf->setExecutionDate(day);

    Payment *eur = payment("99.95", u"EUR"_s, u"Hotel am See"_s);
    eur->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    eur->setReferenceNumber(u"RF18 5390 0754 7034"_s);
    eur->setExecutionDate(day.addDays(1));

    Payment *none = payment("10", std::nullopt, u"Ohne Währung"_s);
    return {chf, eur, none};
}

PaymentInstruction *PrintFixture::sampleInstruction(const QList<Payment *> &payments)
{
    auto *account = context->insert<DebitAccount>(u"DebitAccount"_s);
    account->setName(u"Geschäftskonto"_s);
    account->setNumber(u"CH56 0483 5012 3456 7800 9"_s);

    auto *instruction = context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    instruction->setName(u"Geschäftskonto"_s);
    instruction->setCreationDate(pinnedNow());
    instruction->setPath(u"/home/anna/Zahlungen/Geschäftskonto-240331.xml"_s);
    instruction->setDebitAccount(account);
    instruction->setSum(*platform::Decimal::fromString(u"1334.45"_s));
    for (int index = 0; index < 2; ++index) {
        Payment *payment = payments.at(index);
        auto *group = context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
        group->setCurrency(payment->currency()->toUpper());
        group->setExecutionDate(payment->executionDate());
        group->setTotalAmount(payment->amount());
        group->setInstruction(instruction);
        payment->setPaymentGroup(group);
    }
    return instruction;
}

} // namespace tarnwick::test
