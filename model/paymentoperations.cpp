#include "paymentoperations.h"

#include "address.h"
#include "basepayment.h"
#include "debitaccount.h"
#include "organisingentities.h"

#include <model/entityinfo.h>
#include <model/tagobjects.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

HasInformation *insertNewWithInformation(const QString &entityName,
                                         platform::ObjectContext &context)
{
    platform::ManagedObject *object = context.insertObject(entityName);
    auto *informed = dynamic_cast<HasInformation *>(object);
    Q_ASSERT_X(informed, "insertNewWithInformation", "the entity carries creation data");
    if (!informed) {
        if (object)
            context.deleteObject(object);
        return nullptr;
    }
    informed->setInfo(EntityInfo::create(context));
    return informed;
}

Payment *Payment::insertNew(platform::ObjectContext &context)
{
    return dynamic_cast<Payment *>(insertNewWithInformation(entityName.toString(), context));
}

PaymentTemplate *PaymentTemplate::insertNew(platform::ObjectContext &context)
{
    return dynamic_cast<PaymentTemplate *>(
        insertNewWithInformation(entityName.toString(), context));
}

namespace {

DebitAccount *accountWithNumber(const DebitAccount *source, platform::ObjectContext &context)
{
    const QString number = source ? source->number().value_or(QString()) : QString();
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"number = %@"_s, number);
    request.limit = 1;
    const auto fetched = context.fetch(request);
    if (!fetched || fetched->isEmpty())
        return nullptr;
    return dynamic_cast<DebitAccount *>(fetched->first());
}

Address *copied(const Address *address, platform::ObjectContext &context)
{
    return address ? address->copy(&context) : nullptr;
}

} // namespace

Payment *Payment::copy(bool keepingExecutionDate, platform::ObjectContext *into,
                       const DoneCheck &isDone, const DateRule &defaultExecutionDate,
                       CopyTargets *targets)
{
    platform::ObjectContext *target = into ? into : context();
    if (!target)
        return nullptr;
    Payment *duplicate = insertNew(*target);
    if (!duplicate)
        return nullptr;
    duplicate->setEndToEndID(std::nullopt);
    duplicate->setExecutionDate(keepingExecutionDate ? executionDate()
                                                     : defaultExecutionDate(target));
    duplicate->setFormCode(formCode());
    duplicate->setRawLegacyType(rawLegacyType());
    duplicate->setInArchive(false);
    duplicate->setIsActive(true);
    duplicate->setSenderCurrencyISO(senderCurrencyISO());
    duplicate->setTaxAccountID(taxAccountID());
    duplicate->setPaymentGroup(nullptr);

    const bool sameContext = context() == target;
    if (sameContext) {
        duplicate->setDebitAccount(debitAccount());
    } else if (targets) {
        // A fetch considers every object inserted and not yet saved: once per number, not once
        // per copy of a long run.
        const DebitAccount *source = debitAccount();
        const QString number = source ? source->number().value_or(QString()) : QString();
        auto found = targets->accounts.find(number);
        if (found == targets->accounts.end())
            found = targets->accounts.insert(number, accountWithNumber(source, *target));
        duplicate->setDebitAccount(*found);
    } else {
        duplicate->setDebitAccount(accountWithNumber(debitAccount(), *target));
    }

    duplicate->setAccountingCreditID(accountingCreditID());
    duplicate->setAccountingText(accountingText());
    duplicate->setAmount(amount());
    duplicate->setCreditorAccountID(creditorAccountID());
    duplicate->setCreditorAgentAccountID(creditorAgentAccountID());
    duplicate->setCreditorAgentID(creditorAgentID());
    duplicate->setCurrency(currency());
    duplicate->setInstructionForDebtorAgent(instructionForDebtorAgent());
    duplicate->setInvoiceDate(invoiceDate());
    duplicate->setInvoiceID(invoiceID());
    duplicate->setIsCreditorAgentBIC(isCreditorAgentBIC());
    duplicate->setIsSalaryPayment(isSalaryPayment());
    duplicate->setMessage(message());
    duplicate->setRawChargeBearer(rawChargeBearer());
    duplicate->setRawServiceLevelCode(rawServiceLevelCode());
    duplicate->setRawType(rawType());
    duplicate->setRawViewType(rawViewType());
    duplicate->setReferenceNumber(referenceNumber());
    duplicate->setTitle(title());

    // The editor writes into the address objects a payment refers to, so a copy that shared
    // them would let an edit of the copy rewrite the original, even one already sent. Each
    // copy gets addresses of its own, in its own document too.
    duplicate->setCreditorAddress(copied(creditorAddress(), *target));
    duplicate->setCreditorAgentAddress(copied(creditorAgentAddress(), *target));
    duplicate->setUltimateCreditorAddress(copied(ultimateCreditorAddress(), *target));
    duplicate->setUltimateDebtorAddress(copied(ultimateDebtorAddress(), *target));

    if (sameContext) {
        duplicate->setObjects(u"tags"_s, objects(u"tags"_s));
    } else {
        QStringList texts;
        for (const Tag *tag : tags()) {
            if (const auto text = tag->stringValue())
                texts.append(*text);
        }
        QList<Tag *> found;
        if (!targets) {
            found = tagObjects(texts, *target);
        } else {
            QStringList unknown;
            for (const QString &text : std::as_const(texts)) {
                if (!targets->tags.contains(text) && !unknown.contains(text))
                    unknown.append(text);
            }
            if (!unknown.isEmpty()) {
                for (const QString &text : std::as_const(unknown))
                    targets->tags.insert(text, {});
                for (Tag *tag : tagObjects(unknown, *target))
                    targets->tags[tag->stringValue().value_or(QString())].append(tag);
            }
            QSet<QString> seen;
            for (const QString &text : std::as_const(texts)) {
                if (!seen.contains(text)) {
                    seen.insert(text);
                    found += targets->tags.value(text);
                }
            }
        }
        for (Tag *tag : std::as_const(found))
            duplicate->addObject(u"tags"_s, tag);
    }

    duplicate->setIsDone(isDone(*duplicate));
    return duplicate;
}

} // namespace tarnwick
