/*
 * Creates payments and templates with their creation data, and copies payments within a context or
 * into another one. A copy starts as a new payment, takes over the field values that differ from
 * its defaults, then gets its account, addresses and tags. Within one context, account and tags
 * are shared; across contexts they are matched by account number and tag text in the target. A
 * `CopyTargets` passed to a run of copies holds the accounts and tags already looked up, along
 * with one creation moment and user, so it should serve a single target context.
 */
#include "paymentoperations.h"

#include "address.h"
#include "basepayment.h"
#include "debitaccount.h"
#include "organisingentities.h"

#include <model/entityinfo.h>
#include <model/tagobjects.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

// Inserts first and checks the class afterwards. Where asserts are compiled out, an object of an
// unsuitable entity is deleted again, so no stray object stays in the context.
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

// The cast from the shared base is checked and passes null on, so callers must test the result.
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

// Finds the account by number because an object of one context cannot be linked to an object of
// another. A failed fetch and an empty result both give null. No sort is set, so with several
// matches it is not determined which one is taken.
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

// Gives null when there is no context to copy into or the insertion fails. `defaultExecutionDate`
// is called only when the date is not kept, while `isDone` is called for each copy made. The
// source payment is only read.
Payment *Payment::copy(bool keepingExecutionDate, platform::ObjectContext *into,
                       const DoneCheck &isDone, const DateRule &defaultExecutionDate,
                       CopyTargets *targets)
{
    platform::ObjectContext *target = into ? into : context();
    if (!target)
        return nullptr;
    Payment *duplicate = nullptr;
    if (targets) {
        // One moment and one user for the creation data of the whole run.
        if (!targets->created.isValid()) {
            // An invalid moment marks a run that has not begun, so the first copy fills both
            // values and the later ones reuse them.
            targets->created = platform::Clock::now().toUTC();
            targets->creator = platform::Clock::loginName();
        }
        duplicate = target->insert<Payment>(entityName.toString());
        if (duplicate)
            duplicate->setInfo(EntityInfo::create(*target, targets->created, targets->creator));
    } else {
        duplicate = insertNew(*target);
    }
    if (!duplicate)
        return nullptr;
    // A new payment holds its entity's defaults, and most of a payment's fields are empty: a
    // value the copy holds already needs no setter, each of which records a change.
    const auto keep = [duplicate](auto get, auto set, const auto &value) {
        if (!((duplicate->*get)() == value))
            (duplicate->*set)(value);
    };
    // The identifier is cleared, not copied, as two payments must not share one; `groupPayments`
    // gives the copy its own.
    keep(&Payment::endToEndID, &Payment::setEndToEndID, std::optional<QString>());
    keep(&Payment::executionDate, &Payment::setExecutionDate,
         keepingExecutionDate ? executionDate() : defaultExecutionDate(target));
    keep(&Payment::formCode, &Payment::setFormCode, formCode());
    keep(&Payment::rawLegacyType, &Payment::setRawLegacyType, rawLegacyType());
    // These two are fixed values: a copy of an archived or trashed payment starts out active and
    // outside the archive.
    keep(&Payment::inArchive, &Payment::setInArchive, false);
    keep(&Payment::isActive, &Payment::setIsActive, true);
    keep(&Payment::senderCurrencyISO, &Payment::setSenderCurrencyISO, senderCurrencyISO());
    keep(&Payment::taxAccountID, &Payment::setTaxAccountID, taxAccountID());
    // The copy must not count in any group's total before it is grouped itself.
    if (duplicate->paymentGroup())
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
        // A null result is stored too, so a number without an account in the target is searched
        // for once in the run. Source payments without an account or number share one entry.
        if (found == targets->accounts.end())
            found = targets->accounts.insert(number, accountWithNumber(source, *target));
        duplicate->setDebitAccount(*found);
    } else {
        duplicate->setDebitAccount(accountWithNumber(debitAccount(), *target));
    }

    keep(&Payment::accountingCreditID, &Payment::setAccountingCreditID, accountingCreditID());
    keep(&Payment::accountingText, &Payment::setAccountingText, accountingText());
    keep(&Payment::amount, &Payment::setAmount, amount());
    keep(&Payment::creditorAccountID, &Payment::setCreditorAccountID, creditorAccountID());
    keep(&Payment::creditorAgentAccountID, &Payment::setCreditorAgentAccountID,
         creditorAgentAccountID());
    keep(&Payment::creditorAgentID, &Payment::setCreditorAgentID, creditorAgentID());
    keep(&Payment::currency, &Payment::setCurrency, currency());
    keep(&Payment::instructionForDebtorAgent, &Payment::setInstructionForDebtorAgent,
         instructionForDebtorAgent());
    keep(&Payment::invoiceDate, &Payment::setInvoiceDate, invoiceDate());
    keep(&Payment::invoiceID, &Payment::setInvoiceID, invoiceID());
    keep(&Payment::isCreditorAgentBIC, &Payment::setIsCreditorAgentBIC, isCreditorAgentBIC());
    keep(&Payment::isSalaryPayment, &Payment::setIsSalaryPayment, isSalaryPayment());
    keep(&Payment::message, &Payment::setMessage, message());
    keep(&Payment::rawChargeBearer, &Payment::setRawChargeBearer, rawChargeBearer());
    keep(&Payment::rawServiceLevelCode, &Payment::setRawServiceLevelCode, rawServiceLevelCode());
    keep(&Payment::rawType, &Payment::setRawType, rawType());
    keep(&Payment::rawViewType, &Payment::setRawViewType, rawViewType());
    keep(&Payment::referenceNumber, &Payment::setReferenceNumber, referenceNumber());
    keep(&Payment::title, &Payment::setTitle, title());

    // The editor writes into the address objects a payment refers to, so a copy that shared
    // them would let an edit of the copy rewrite the original, even one already sent. Each
    // copy gets addresses of its own, in its own document too.
    if (Address *address = copied(creditorAddress(), *target))
        duplicate->setCreditorAddress(address);
    if (Address *address = copied(creditorAgentAddress(), *target))
        duplicate->setCreditorAgentAddress(address);
    if (Address *address = copied(ultimateCreditorAddress(), *target))
        duplicate->setUltimateCreditorAddress(address);
    if (Address *address = copied(ultimateDebtorAddress(), *target))
        duplicate->setUltimateDebtorAddress(address);

    if (sameContext) {
        duplicate->setObjects(u"tags"_s, objects(u"tags"_s));
    } else {
        QStringList texts;
        // A tag crosses contexts by its text alone, so one without text is left behind.
        for (const Tag *tag : tags()) {
            if (const auto text = tag->stringValue())
                texts.append(*text);
        }
        QList<Tag *> found;
        if (!targets) {
            found = tagObjects(texts, *target);
        } else {
            QStringList unknown;
            // Only texts the run has not met go to the lookup, each once: with "tax" known, the
            // texts "rent", "tax", "rent" leave just "rent".
            for (const QString &text : std::as_const(texts)) {
                if (!targets->tags.contains(text) && !unknown.contains(text))
                    unknown.append(text);
            }
            if (!unknown.isEmpty()) {
                // An empty entry is made for each text first, so a text that yields no tag still
                // counts as known and is not looked up again by the next copy.
                for (const QString &text : std::as_const(unknown))
                    targets->tags.insert(text, {});
                for (Tag *tag : tagObjects(unknown, *target))
                    targets->tags[tag->stringValue().value_or(QString())].append(tag);
            }
            // A payment has a few tags: a look back finds a repeated text sooner than a set.
            for (qsizetype i = 0; i < texts.size(); ++i) {
                // True only at a text's first appearance. For "rent", "tax", "rent" the third one
                // is found at index 0, not 2, and is skipped, so each tag list is added once.
                if (texts.indexOf(texts.at(i)) == i)
                    found += targets->tags.value(texts.at(i));
            }
        }
        for (Tag *tag : std::as_const(found))
            duplicate->addObject(u"tags"_s, tag);
    }

    // Must stay last: the check is handed the copy itself and can judge it only once its fields,
    // account, addresses and tags are in place.
    keep(&Payment::isDone, &Payment::setIsDone, isDone(*duplicate));
    return duplicate;
}

} // namespace tarnwick
