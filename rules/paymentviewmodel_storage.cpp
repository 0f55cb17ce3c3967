#include <rules/paymentviewmodel.h>

#include <rules/iid.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <model/organisingentities.h>
#include <model/paymentinstructions.h>
#include <platform/notificationcenter.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>
#include <rules/bankpaymentrules.h>
#include <rules/clearingsystem.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>
#include <rules/sepaviewmodelchecker.h>

#include <model/tagobjects.h>

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// A stored text that is there and not empty.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

/// Account numbers are stored without their space characters; other white space stays.
QString withoutBlanks(QString number)
{
    return number.remove(u' ');
}

/// A text of the model as it is stored: an emptied field is no value at all.
std::optional<QString> stored(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> countryOf(const Address *address)
{
    return address ? nonEmpty(address->countryCode()) : std::nullopt;
}

/// The bank named by a Swiss or Liechtenstein IBAN; none for any other account, whose
/// characters at those places say nothing about a bank ("16-123456-7").
std::optional<QString> bankOfSwissIBAN(const QString &number)
{
    const QString text = withoutBlanks(number).toUpper();
    if (!BankPaymentRules::looksLikeIBAN(text) ||
        !(text.startsWith(u"CH"_s) || text.startsWith(u"LI"_s)))
        return std::nullopt;
    return iid(text);
}

PaymentViewType viewType(qint32 raw)
{
    if (raw < qint32(PaymentViewType::orange) || raw > qint32(PaymentViewType::qr))
        return PaymentViewType::orange;
    return PaymentViewType(raw);
}

} // namespace

void PaymentViewModel::loadValue()
{
    BasePayment *entity = m_value.entity();
    const bool isNewPayment = !m_value.isTemplate() && !m_value.payment();
    if (!m_value.isTemplate()) {
        Payment *payment = m_value.payment();
        setDebitAccount(payment ? payment->debitAccount() : nullptr);
        const std::optional<QDateTime> date = payment ? payment->executionDate() : std::nullopt;
        setExecutionDate(date ? *date : defaultExecutionDate(m_context));
        if (isNewPayment) {
            setType(defaultPaymentType());
            setAccountingNumber(platform::UserDefaults::standard()
                                    .value<QString>(newPaymentDefaultKeys::accountingNumber)
                                    .value_or(QString()));
        }
    }
    // A new template starts as a QR bill, the kind of nearly every bill now: the type of the
    // payment saved last says nothing of the next template.
    if (m_value.isTemplate() && !entity)
        setType(PaymentViewType::qr);
    setTitle(entity ? entity->title().value_or(QString()) : QString());
    setCurrencyCode(entity ? entity->currency().value_or(QString()) : QString());
    if (entity) {
        fill(*entity, TemplateFilling::all);
        if (const std::optional<QString> reference = nonEmpty(entity->referenceNumber()))
            setReferenceNumber(*reference);
    }
    if (isNewPayment && m_context)
        setDebitAccount(defaultDebitAccount(*m_context));
    setIsCreditorAgentIDIsBIC(entity ? entity->isCreditorAgentBIC() : true);
}

void PaymentViewModel::fill(const BasePayment &entity, TemplateFillingType fillingType)
{
    m_isAlertEnabled = false;
    // The store keeps moments in UTC; the invoice date is the day where the user is.
    if (const std::optional<QDateTime> date = entity.invoiceDate())
        setInvoiceDate(date->toLocalTime().date());
    if (const std::optional<platform::Decimal> value = entity.amount();
        value && *value > platform::Decimal())
        setAmount(*value);
    setType(viewType(entity.rawViewType()));
    if (const auto text = nonEmpty(entity.creditorAccountID()))
        setFirstNumber(*text);
    if (const auto text = nonEmpty(entity.currency()))
        setCurrencyCode(*text);
    if (const auto text = nonEmpty(entity.accountingText()))
        setAccountingText(*text);
    if (const auto text = nonEmpty(entity.accountingCreditID()))
        setAccountingNumber(*text);
    if (const auto text = nonEmpty(entity.invoiceID()))
        setInvoiceNumber(*text);
    const bool tagsAndMessage = fillingType.testFlag(TemplateFilling::tagsAndMessage);
    if (const QList<Tag *> entityTags = entity.tags(); tagsAndMessage && !entityTags.isEmpty()) {
        QStringList texts;
        for (const Tag *tag : entityTags) {
            if (tag->isDeleted())
                continue;
            if (const auto text = nonEmpty(tag->stringValue()))
                texts.append(*text);
        }
        setTags(texts);
    }
    fillAddresses(entity, fillingType);
    if (const auto text = nonEmpty(entity.creditorAgentID()))
        setCreditorAgentID(*text);
    setIsSalary(entity.isSalaryPayment());
    setIsUrgent(entity.rawServiceLevelCode() == rawValue(ServiceLevel::urgp));
    setFee(entity.rawChargeBearer());
    if (const auto text = nonEmpty(entity.message()); tagsAndMessage && text)
        setMessage(*text);
    m_isAlertEnabled = true;
}

void PaymentViewModel::fillAddresses(const BasePayment &entity, TemplateFillingType fillingType)
{
    const auto load = [](AddressViewModel *model, const Address *address) {
        if (model)
            model->load(address);
    };
    Address *creditor = entity.creditorAddress();
    Address *bank = entity.creditorAgentAddress();
    switch (type()) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
        if (bank) {
            if (fillingType.testFlag(TemplateFilling::bankAddress))
                load(firstAddress(), bank);
            if (fillingType.testFlag(TemplateFilling::creditorAddress))
                load(secondAddress(), creditor);
            if (type() == PaymentViewType::red) {
                if (const auto text = nonEmpty(entity.creditorAccountID()))
                    setSecondNumber(*text);
            }
            if (const auto text = nonEmpty(entity.creditorAgentAccountID()))
                setFirstNumber(*text);
            setCountryCode(countryOf(bank).value_or(countryOf(creditor).value_or(QString())));
        } else {
            if (fillingType.testFlag(TemplateFilling::creditorAddress))
                load(firstAddress(), creditor);
            // Without a bank the final beneficiary's IBAN is kept where the slip's own
            // account goes otherwise (see writeFields).
            if (type() == PaymentViewType::red) {
                if (const auto text = nonEmpty(entity.creditorAgentAccountID()))
                    setSecondNumber(*text);
            }
            setCountryCode(countryOf(creditor).value_or(QString()));
        }
        return;
    case PaymentViewType::national:
        load(firstAddress(), creditor);
        load(secondAddress(), bank);
        if (const auto text = nonEmpty(entity.creditorAgentAccountID()))
            setSecondNumber(*text);
        setCountryCode(countryOf(creditor).value_or(countryOf(bank).value_or(QString())));
        return;
    case PaymentViewType::international:
        load(firstAddress(), creditor);
        load(secondAddress(), bank);
        setIsCreditorAgentIDIsBIC(entity.isCreditorAgentBIC());
        setCountryCode(countryOf(bank).value_or(QString()));
        setCreditorCountryCode(countryOf(creditor).value_or(QString()));
        return;
    case PaymentViewType::internationalCash:
        return;
    case PaymentViewType::qr:
        load(secondAddress(), entity.ultimateDebtorAddress());
        load(firstAddress(), creditor);
        load(thirdHiddenAddress(), entity.ultimateCreditorAddress());
        setCountryCode(countryOf(creditor).value_or(countryOf(bank).value_or(QString())));
        return;
    }
}

void PaymentViewModel::save()
{
    if (!m_context)
        return;
    bool postNew = false;
    bool postTemplate = false;
    m_context->performAndWait([&] {
        if (m_value.isTemplate()) {
            saveTemplate(m_value.paymentTemplate(), true);
            postTemplate = !m_value.paymentTemplate();
            return;
        }
        savePayment();
        postNew = !m_value.payment() || m_context->hasChanges();
    });
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    if (postTemplate)
        center.post(paymentNotifications::didCreateTemplate);
    if (postNew)
        center.post(paymentNotifications::didCreateNew);
}

void PaymentViewModel::savePayment()
{
    // The group opens first, so that making a new payment is part of the one step too.
    if (m_undoManager)
        m_undoManager->beginUndoGrouping();
    const bool isNew = !m_value.payment();
    Payment *payment = m_value.payment() ? m_value.payment() : Payment::insertNew(*m_context);
    payment->setDebitAccount(debitAccount());
    payment->setReferenceNumber(referenceNumber());
    payment->setExecutionDate(executionDate());

    saveLastExecutionDate(executionDate());
    saveLastPaymentType(type());
    saveLastDebitAccount(debitAccount());

    payment->setMessage(message());
    payment->setIsActive(true);
    payment->setAmount(amount());
    // An emptied invoice number is gone, like an emptied invoice date.
    payment->setInvoiceID(stored(invoiceNumber()));
    payment->setInvoiceDate(invoiceDate() ? std::optional(invoiceDate()->startOfDay())
                                          : std::nullopt);
    writeFields(payment);
    // The form saved only what its checks passed; whether the debit account's file takes the
    // payment is judged on what was stored.
    payment->setIsDone(
        PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
            .isOrderable());
    if (payment->paymentGroup())
        regroupPaymentsInInstructions({payment}, *m_context);
    if (m_undoManager)
        m_undoManager->endUndoGrouping();
    // The document's history names what the editor did, as its Edit menu offers to undo it.
    platform::UndoManager *history = m_context->undoManager();
    if (history && history != m_undoManager)
        history->setActionName(
            LocalizedStrings::lookup(isNew ? u"payment_details.title.payment.new"_s
                                           : u"payment_details.title.payment.edit"_s));
}

void PaymentViewModel::saveTemplate(PaymentTemplate *paymentTemplate, bool includingPaymentData,
                                    TemplateMessage templateMessage)
{
    if (!m_context)
        return;
    m_context->performAndWait([&] {
        PaymentTemplate *target =
            paymentTemplate ? paymentTemplate : PaymentTemplate::insertNew(*m_context);
        target->setDebitAccount(debitAccount());
        target->setOcrReferenceNumber(ocrReferenceNumber);
        if (includingPaymentData || templateMessage == TemplateMessage::kept)
            target->setMessage(message());
        if (includingPaymentData) {
            target->setReferenceNumber(referenceNumber());
            target->setAmount(amount());
            target->setInvoiceID(stored(invoiceNumber()));
            target->setInvoiceDate(invoiceDate() ? std::optional(invoiceDate()->startOfDay())
                                                 : std::nullopt);
        }
        writeFields(target);

        // A template is judged as it loads, without the checks that only concern a date.
        const PaymentCheckValues loaded =
            PaymentCheckValues::loaded(Value::forTemplate(target), *m_context);
        target->setIsValid(
            PaymentValidator::validate(loaded, PaymentValidator::storedChecks()).empty());
    });
}

void PaymentViewModel::writeFields(BasePayment *entity)
{
    if (entity) {
        entity->setIsSalaryPayment(false);
        entity->setRawServiceLevelCode(0);
        entity->setRawChargeBearer(0);
        entity->setCreditorAccountID(withoutBlanks(firstNumber()));
        entity->setCurrency(currencyCode().toUpper());
        entity->setIsCreditorAgentBIC(false);

        // A field the user emptied is stored empty, so that a removed BIC or accounting text
        // does not come back. The second number is only a field of the slip forms: the other
        // types never load it and keep what is stored.
        entity->setAccountingText(stored(accountingText()));
        entity->setAccountingCreditID(stored(withoutBlanks(accountingNumber())));
        entity->setCreditorAgentID(stored(withoutBlanks(creditorAgentID())));
        const bool isSlip = type() == PaymentViewType::orange || type() == PaymentViewType::red;
        if (!secondNumber().isEmpty() || isSlip)
            entity->setCreditorAgentAccountID(stored(withoutBlanks(secondNumber())));

        writeAddresses(*entity);
        entity->setTitle(title());
    }
    writeTags(entity);
    if (entity) {
        entity->setRawType(qint32(storedKind(*entity)));
        entity->setRawViewType(qint32(type()));
    }
}

void PaymentViewModel::writeAddresses(BasePayment &entity)
{
    platform::ObjectContext &context = *m_context;
    // A form without a country field stores the country given with an address (by the payment
    // or template it was loaded from, or the QR bill it was read from), else the one its postal
    // code shows.
    const auto write = [&context](const AddressViewModel *model, Address *current,
                                  const std::optional<QString> &country = std::nullopt) {
        return model ? model->address(current, context, country) : current;
    };
    // The form abroad stores the country chosen, else only the one the postal directory lists
    // the town under: never a country nobody gave.
    const auto writeChosen = [&context](const AddressViewModel *model, Address *current,
                                        const QString &chosen) {
        if (!model)
            return current;
        return model->address(current, context,
                              chosen.trimmed().isEmpty() ? std::nullopt
                                                         : std::optional<QString>(chosen),
                              AddressViewModel::CountryGuess::listedTown);
    };
    const bool withBank = secondAddress() && secondAddress()->hasContent();
    switch (type()) {
    case PaymentViewType::orange:
        if (withBank) {
            entity.setCreditorAgentAccountID(withoutBlanks(firstNumber()));
            entity.setCreditorAccountID(std::nullopt);
            entity.setCreditorAgentAddress(write(firstAddress(), entity.creditorAgentAddress()));
            entity.setCreditorAddress(write(secondAddress(), entity.creditorAddress()));
        } else {
            entity.setCreditorAddress(write(firstAddress(), entity.creditorAddress()));
            // A bank the slip no longer goes through must not stay with it.
            entity.setCreditorAgentAddress(nullptr);
        }
        return;
    case PaymentViewType::red:
        if (withBank) {
            entity.setCreditorAgentAddress(write(firstAddress(), entity.creditorAgentAddress()));
            entity.setCreditorAgentID(bankOfSwissIBAN(secondNumber()));
            entity.setCreditorAddress(write(secondAddress(), entity.creditorAddress()));
            entity.setCreditorAgentAccountID(withoutBlanks(firstNumber()));
            entity.setCreditorAccountID(withoutBlanks(secondNumber()));
        } else {
            entity.setCreditorAddress(write(firstAddress(), entity.creditorAddress()));
            entity.setCreditorAgentAddress(nullptr);
        }
        entity.setIsSalaryPayment(isSalary());
        return;
    case PaymentViewType::national:
        entity.setCreditorAddress(write(firstAddress(), entity.creditorAddress()));
        entity.setCreditorAgentAddress(write(secondAddress(), entity.creditorAgentAddress()));
        // A Swiss IBAN names its bank; for any other account the bank typed stays.
        if (const auto bank = bankOfSwissIBAN(firstNumber()))
            entity.setCreditorAgentID(bank);
        entity.setIsSalaryPayment(isSalary());
        return;
    case PaymentViewType::international:
        entity.setCreditorAddress(
            writeChosen(firstAddress(), entity.creditorAddress(), creditorCountryCode()));
        entity.setIsCreditorAgentBIC(isCreditorAgentIDIsBIC());
        if (!isCreditorAgentIDIsBIC()) {
            // A national bank number is kept as its system writes it (without the dashes of
            // a printed sort code), as the form shows it once typed.
            if (const auto system = ClearingSystem::of(countryCode())) {
                if (const auto number = system->normalized(creditorAgentID()))
                    entity.setCreditorAgentID(*number);
            }
            entity.setCreditorAgentAddress(
                writeChosen(secondAddress(), entity.creditorAgentAddress(), countryCode()));
        }
        entity.setRawServiceLevelCode(isUrgent() ? rawValue(ServiceLevel::urgp) : 0);
        entity.setRawChargeBearer(fee());
        return;
    case PaymentViewType::internationalCash:
        return;
    case PaymentViewType::qr: {
        // A bill's parties keep the countries the bill names; typed by hand, their postal code's.
        // A creditor an earlier build stored without one keeps to what its postal code and town
        // show together, as the order step writes it, also once either is typed anew.
        const AddressViewModel *creditor = firstAddress();
        entity.setCreditorAddress(
            creditor ? creditor->address(entity.creditorAddress(), context, std::nullopt,
                                         AddressViewModel::CountryGuess::storedBill)
                     : entity.creditorAddress());
        if (const auto bank = bankOfSwissIBAN(firstNumber()))
            entity.setCreditorAgentID(bank);
        entity.setUltimateDebtorAddress(write(secondAddress(), entity.ultimateDebtorAddress()));
        entity.setUltimateCreditorAddress(
            write(thirdHiddenAddress(), entity.ultimateCreditorAddress()));
        return;
    }
    }
}

QString PaymentViewModel::bankCountryOf(const AddressViewModel *address)
{
    if (!address || !address->hasContent())
        return {};
    return address->guessedCountry(AddressViewModel::CountryGuess::listedTown).value_or(QString());
}

void PaymentViewModel::writeTags(BasePayment *entity)
{
    const auto existing = m_context->count(Tag::fetchRequest());
    const bool documentHadTags = existing && *existing > 0;
    const QList<Tag *> resolved = tagObjects(tags(), *m_context);
    if (entity) {
        // The payment ends with exactly the model's tags; when it has them already, nothing is
        // touched, so an unchanged payment leaves the context without changes.
        QList<platform::ManagedObject *> targets(resolved.cbegin(), resolved.cend());
        const QList<Tag *> current = entity->tags();
        const QSet<const Tag *> currentSet(current.cbegin(), current.cend());
        const QSet<const Tag *> resolvedSet(resolved.cbegin(), resolved.cend());
        if (currentSet != resolvedSet)
            entity->setObjects(u"tags"_s, targets);
    }
    if (!documentHadTags)
        scheduleTagCreatedNotification();
}

PaymentKind PaymentViewModel::storedKind(const BasePayment &entity)
{
    switch (type()) {
    case PaymentViewType::orange:
        return PaymentKind::isr;
    case PaymentViewType::red:
        return entity.creditorAgentAccountID() ? PaymentKind::is2 : PaymentKind::is1;
    case PaymentViewType::national:
    case PaymentViewType::qr: {
        const QString currency = currencyCode().toLower();
        return currency == u"chf"_s || currency == u"eur"_s ? PaymentKind::iban
                                                            : PaymentKind::foreignCurrency;
    }
    case PaymentViewType::international: {
        SEPAViewModelChecker checker(this);
        checker.checkAll();
        return checker.isSEPA().value() ? PaymentKind::foreignSEPA : PaymentKind::foreign;
    }
    case PaymentViewType::internationalCash:
        return PaymentKind::bankCheque;
    }
    return PaymentKind::isr;
}

void PaymentViewModel::scheduleTagCreatedNotification()
{
    // Observers learn of it after the save has returned, from the model's own thread; should
    // the model go first, its destructor sends what is still owed.
    ++m_pendingTagNotifications;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_pendingTagNotifications > 0)
                postTagCreatedNotification();
        },
        Qt::QueuedConnection);
}

void PaymentViewModel::postTagCreatedNotification()
{
    --m_pendingTagNotifications;
    platform::NotificationCenter::defaultCenter().post(paymentNotifications::didCreateTag, this);
}

} // namespace tarnwick
