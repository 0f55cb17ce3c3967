#include "windowspayments.h"

#include "convertwinaddress.h"
#include "windowsdebitaccounts.h"

#include <import/importreport.h>
#include <import/messagelines.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <model/organisingentities.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/postaccountnumbervalidator.h>
#include <rules/templatematching.h>

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString &paymentColumns()
{
    static const QString columns =
        u"PaymentId, BookingText, Amount, Currency, BankInstruction, Message, Flag, "
        "PaymentType, ComReference, DueDate, Archived, AccountId, BenAccount, BankAccount, "
        "BankBC, BankBIC, CategoryId"_s;
    return columns;
}

std::optional<QDateTime> windowsDate(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, u"yyyy-MM-dd HH:mm:ss"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<platform::Decimal> amountOf(const WindowsQuery &row)
{
    // An amount stored as text is no amount: the Windows edition kept numbers as numbers.
    if (!row.isNumber(u"Amount"_s))
        return std::nullopt;
    const QString text = row.text(u"Amount"_s).value_or(QString());
    auto amount = platform::Decimal::fromString(text);
    if (!amount)
        return std::nullopt;
    return *amount;
}

QString trimmedText(const WindowsQuery &row, const QString &column)
{
    return row.text(column).value_or(QString()).trimmed();
}

bool isEuroOrFranc(const Payment &payment)
{
    const QString currency = payment.currency().value_or(QString()).toLower();
    return currency == u"eur"_s || currency == u"chf"_s;
}

bool hasFullAddress(const Address *address)
{
    return address && !address->fullAddress().isEmpty();
}

bool isKnownType(const WindowsQuery &row)
{
    static const QList<qint64> known = {0, 1, 4, 5, 7, 9, 17, 18, 19, 20};
    return known.contains(row.integer(u"PaymentType"_s).value_or(0));
}

// The texts that tell the payment apart in the import report: the recipient as the payment
// names it, else as the row does.
QString describe(const WindowsQuery &row, const Payment *payment)
{
    const Address *creditor = payment ? payment->creditorAddress() : nullptr;
    QString recipient = creditor ? creditor->name().value_or(QString()) : QString();
    if (recipient.isEmpty())
        if (const auto ben = ConvertWinAddress::fromRow(row, WindowsAddressType::ben, nullptr))
            recipient = ben->stringValue();
    if (recipient.isEmpty())
        recipient = trimmedText(row, u"BenAccount"_s);
    const std::optional<QDateTime> due = windowsDate(row.text(u"DueDate"_s));
    return ImportReport::describePayment(recipient, row.text(u"Amount"_s).value_or(QString()),
                                         row.text(u"Currency"_s).value_or(QString()),
                                         due ? due->date().toString(Qt::ISODate) : QString());
}

bool hasMatchingTemplate(const PaymentViewModel &model, platform::ObjectContext &context)
{
    return !matchingTemplates(model, context).isEmpty();
}

} // namespace

WindowsPayments::WindowsPayments(WindowsDatabase &sql, qint64 clientID,
                                 QHash<QString, platform::ObjectId> addresses)
    : m_sql(sql)
    , m_clientID(clientID)
    , m_addresses(std::move(addresses))
    , m_templateMatcher(hasMatchingTemplate)
{}

QString WindowsPayments::likePattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(u"\\"_s, u"\\\\"_s);
    escaped.replace(u"%"_s, u"\\%"_s);
    escaped.replace(u"_"_s, u"\\_"_s);
    return escaped;
}

platform::Expected<QHash<QString, DebitAccount *>, WindowsDatabaseError>
WindowsPayments::accountMap(const QStringList &accounts, platform::ObjectContext &context)
{
    QHash<QString, DebitAccount *> map;
    if (accounts.isEmpty())
        return map;
    QStringList conditions;
    for (qsizetype index = 0; index < accounts.size(); ++index)
        conditions.append(u"Number LIKE ? ESCAPE '\\'"_s);
    auto query = m_sql.prepare(u"SELECT AccountId, Number FROM "_s +
                               windowsTableName(WindowsTable::account) + u" WHERE "_s +
                               conditions.join(u" OR "_s));
    if (!query)
        return platform::Unexpected(query.error());
    for (qsizetype index = 0; index < accounts.size(); ++index)
        (*query)->bindText(int(index) + 1, likePattern(accounts[index]));
    QHash<QString, QString> identifiers;
    for (;;) {
        auto row = (*query)->next();
        if (!row)
            return platform::Unexpected(row.error());
        if (!*row)
            break;
        const QString number = (*query)->text(u"Number"_s).value_or(QString());
        if (const auto identifier = (*query)->text(u"AccountId"_s))
            identifiers.insert(number, *identifier);
        else
            identifiers.remove(number);
    }

    auto fetched = context.fetch(DebitAccount::fetchRequest());
    if (!fetched)
        return map;
    for (platform::ManagedObject *object : std::as_const(*fetched)) {
        auto *account = dynamic_cast<DebitAccount *>(object);
        const OldVersionDebitData *old = account ? account->oldVersionData() : nullptr;
        const std::optional<QString> number = old ? old->accountID() : std::nullopt;
        if (!number || !accounts.contains(*number))
            continue;
        if (const auto found = identifiers.constFind(*number); found != identifiers.constEnd())
            map.insert(*found, account);
    }
    return map;
}

void WindowsPayments::applyType(Payment &payment, const WindowsQuery &row)
{
    const QString ben = trimmedText(row, u"BenAccount"_s);
    const QString bank = trimmedText(row, u"BankAccount"_s);
    const QString bic = trimmedText(row, u"BankBIC"_s);
    const PaymentKind currencyKind =
        isEuroOrFranc(payment) ? PaymentKind::iban : PaymentKind::foreignCurrency;
    switch (row.integer(u"PaymentType"_s).value_or(0)) {
    case 0:
        payment.setRawViewType(rawValue(PaymentViewType::orange));
        payment.setRawType(rawValue(PaymentKind::isr));
        if (hasFullAddress(payment.creditorAgentAddress()) &&
            hasFullAddress(payment.creditorAddress()))
            payment.setCreditorAgentAccountID(formatPostAccountNumber(ben));
        else
            payment.setCreditorAccountID(formatPostAccountNumber(ben));
        break;
    case 1:
        payment.setRawViewType(rawValue(PaymentViewType::red));
        payment.setRawType(rawValue(bank.isEmpty() ? PaymentKind::is1 : PaymentKind::is2));
        payment.setCreditorAgentID(row.text(u"BankBC"_s));
        payment.setIsCreditorAgentBIC(false);
        payment.setCreditorAccountID(bank.isEmpty() ? formatPostAccountNumber(ben) : ben);
        payment.setCreditorAgentAccountID(formatPostAccountNumber(bank));
        break;
    case 4:
    case 9:
        payment.setRawViewType(rawValue(PaymentViewType::international));
        payment.setRawType(rawValue(PaymentKind::foreign));
        payment.setCreditorAccountID(ben);
        payment.setCreditorAgentID(bic.isEmpty() ? bank : bic);
        payment.setIsCreditorAgentBIC(!bic.isEmpty());
        break;
    case 5:
        payment.setRawViewType(rawValue(PaymentViewType::national));
        payment.setRawType(rawValue(currencyKind));
        payment.setCreditorAccountID(ben);
        payment.setCreditorAgentID(row.text(u"BankBC"_s));
        payment.setIsCreditorAgentBIC(false);
        break;
    case 7:
        payment.setRawViewType(rawValue(PaymentViewType::internationalCash));
        payment.setRawType(rawValue(PaymentKind::bankCheque));
        break;
    case 17:
        payment.setRawViewType(rawValue(PaymentViewType::international));
        payment.setRawType(rawValue(PaymentKind::foreignSEPA));
        payment.setCreditorAccountID(ben);
        payment.setCreditorAgentID(row.text(u"BankBIC"_s));
        payment.setIsCreditorAgentBIC(true);
        break;
    case 18:
    case 19:
    case 20: {
        payment.setRawViewType(rawValue(PaymentViewType::qr));
        payment.setRawType(rawValue(currencyKind));
        payment.setCreditorAccountID(ben);
        payment.setCreditorAgentID(row.text(u"BankBC"_s));
        const DebitAccount *account = payment.debitAccount();
        const Address *holder = account ? account->address() : nullptr;
        payment.setUltimateDebtorAddress(holder ? holder->copy() : nullptr);
        break;
    }
    default:
        break;
    }
}

platform::Expected<void, WindowsDatabaseError>
WindowsPayments::read(const QStringList &accounts, const QHash<QString, Tag *> &tags,
                      platform::ObjectContext &context)
{
    auto accountsByID = accountMap(accounts, context);
    if (!accountsByID)
        return platform::Unexpected(accountsByID.error());
    // Identifiers are compared as the database's LIKE did: ignoring the case of ASCII letters.
    QHash<QString, DebitAccount *> keptAccounts;
    for (auto found = accountsByID->constBegin(); found != accountsByID->constEnd(); ++found)
        keptAccounts.insert(found.key().toLower(), found.value());

    QStringList columns = {paymentColumns()};
    for (WindowsAddressType type : {WindowsAddressType::ben, WindowsAddressType::bank})
        if (const QString group = addressColumns(m_sql, WindowsTable::payment, type);
            !group.isEmpty())
            columns.append(group);
    // All of the client's payments are read, so that those on accounts left out can be named.
    auto query =
        m_sql.prepare(u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s +
                      windowsTableName(WindowsTable::payment) + u" WHERE MandatorId = ?"_s);
    if (!query)
        return platform::Unexpected(query.error());
    (*query)->bindInt64(1, m_clientID);

    // Past and weekend dates are what an archive of old payments holds.
    const PaymentValidator::Errors checks = PaymentValidator::storedChecks();

    WindowsQuery &row = **query;
    for (;;) {
        auto next = row.next();
        if (!next)
            return platform::Unexpected(next.error());
        if (!*next)
            break;
        DebitAccount *debitAccount =
            keptAccounts.value(row.text(u"AccountId"_s).value_or(QString()).toLower());
        if (!debitAccount) {
            if (m_report)
                m_report->add(
                    ImportReport::Kind::payment, ImportReport::Outcome::leftOut,
                    describe(row, nullptr),
                    LocalizedStrings::lookup(u"load_old.report.reason.account_not_kept"_s));
            continue;
        }
        Payment *payment = Payment::insertNew(context);
        payment->setDebitAccount(debitAccount);
        payment->setAccountingText(row.text(u"BookingText"_s));
        payment->setAmount(amountOf(row));
        payment->setCurrency(row.text(u"Currency"_s));
        payment->setInstructionForDebtorAgent(row.text(u"BankInstruction"_s));
        payment->setReferenceNumber(row.text(u"ComReference"_s));
        payment->setInArchive(windowsDate(row.text(u"Archived"_s)).has_value());
        payment->setExecutionDate(windowsDate(row.text(u"DueDate"_s)));

        const qint64 flag = row.integer(u"Flag"_s).value_or(0);
        payment->setIsSalaryPayment((flag & 1) != 0);
        if (flag & 2)
            payment->setRawServiceLevelCode(rawValue(ServiceLevel::urgp));
        if (flag & 8)
            payment->setRawChargeBearer(rawValue(ChargeBearer::debt));
        if (flag & 16)
            payment->setRawChargeBearer(rawValue(ChargeBearer::shar));
        if (flag & 32)
            payment->setRawChargeBearer(rawValue(ChargeBearer::cred));

        if (const auto ben = ConvertWinAddress::fromRow(row, WindowsAddressType::ben, nullptr))
            payment->setCreditorAddress(importedAddress(m_addresses, ben->stringValue(), context));
        if (const auto bank = ConvertWinAddress::fromRow(row, WindowsAddressType::bank, nullptr))
            payment->setCreditorAgentAddress(
                importedAddress(m_addresses, bank->stringValue(), context));

        applyType(*payment, row);
        if (m_report) {
            const auto note = [&](const QString &reasonKey) {
                m_report->add(ImportReport::Kind::payment, ImportReport::Outcome::changed,
                              describe(row, payment), LocalizedStrings::lookup(reasonKey));
            };
            if (!payment->amount())
                note(u"load_old.report.reason.amount_unreadable"_s);
            if (!isKnownType(row))
                note(u"load_old.report.reason.unknown_type"_s);
        }
        if (const QString message = row.text(u"Message"_s).value_or(QString()); !message.isEmpty())
            applyImportedMessage(message, *payment);
        if (const auto category = row.text(u"CategoryId"_s)) {
            if (Tag *tag = tags.value(*category))
                (void)payment->addObject(u"tags"_s, tag);
        }
        payment->setIsActive(true);

        PaymentViewModel model(PaymentViewModel::Value::forPayment(payment), context);
        // Only checked payments go into payment orders.
        payment->setIsDone(PaymentValidator::validate(model, checks).empty());
        if (!m_templateMatcher || !m_templateMatcher(model, context))
            model.saveTemplate(nullptr, false);
    }
    return {};
}

} // namespace tarnwick
