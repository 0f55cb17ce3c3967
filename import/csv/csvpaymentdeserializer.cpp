#include "csvpaymentdeserializer.h"

#include "csvamount.h"
#include "csvlineparser.h"
#include "csvpaymentreasons.h"
#include "csvpaymentsreading.h"

#include <import/messagelines.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <model/organisingentities.h>
#include <platform/calendarday.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/predicate.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/bankpaymentrules.h>
#include <rules/clearingsystem.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/iid.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <rules/messagelinelength.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymentviewmodel.h>
#include <rules/sepachecker.h>
#include <rules/sepaviewmodelchecker.h>
#include <rules/streetparser.h>

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

enum Column {
    typeColumn = 0,
    debitAccountColumn = 1,
    amountColumn = 2,
    currencyColumn = 3,
    executionDateColumn = 4,
    creditorAccountColumn = 5,
    creditorAgentAccountColumn = 6,
    creditorAgentIDColumn = 7,
    creditorAgentIsBICColumn = 8,
    accountingTextColumn = 9,
    invoiceIDColumn = 10,
    invoiceDateColumn = 11,
    salaryColumn = 12,
    tagsColumn = 13,
    messageColumn = 14,
    creditorNameColumn = 15,
    creditorPostalCodeColumn = 17,
    creditorCityColumn = 18,
    creditorCountryColumn = 19,
    agentNameColumn = 20,
    agentPostalCodeColumn = 22,
    agentCityColumn = 23,
    agentCountryColumn = 24,
    referenceColumn = 25,
    chargeBearerColumn = 26,
    urgentColumn = 27,
};

// Current codes of ISO 4217, fixed here so that the accepted currencies do not change with the
// locale data of the machine.
constexpr std::array<const char16_t *, 180> isoCurrencyCodes = {
    u"AED", u"AFN", u"ALL", u"AMD", u"ANG", u"AOA", u"ARS", u"AUD", u"AWG", u"AZN", u"BAM", u"BBD",
    u"BDT", u"BGN", u"BHD", u"BIF", u"BMD", u"BND", u"BOB", u"BOV", u"BRL", u"BSD", u"BTN", u"BWP",
    u"BYN", u"BZD", u"CAD", u"CDF", u"CHE", u"CHF", u"CHW", u"CLF", u"CLP", u"CNY", u"COP", u"COU",
    u"CRC", u"CUC", u"CUP", u"CVE", u"CZK", u"DJF", u"DKK", u"DOP", u"DZD", u"EGP", u"ERN", u"ETB",
    u"EUR", u"FJD", u"FKP", u"GBP", u"GEL", u"GHS", u"GIP", u"GMD", u"GNF", u"GTQ", u"GYD", u"HKD",
    u"HNL", u"HTG", u"HUF", u"IDR", u"ILS", u"INR", u"IQD", u"IRR", u"ISK", u"JMD", u"JOD", u"JPY",
    u"KES", u"KGS", u"KHR", u"KMF", u"KPW", u"KRW", u"KWD", u"KYD", u"KZT", u"LAK", u"LBP", u"LKR",
    u"LRD", u"LSL", u"LYD", u"MAD", u"MDL", u"MGA", u"MKD", u"MMK", u"MNT", u"MOP", u"MRU", u"MUR",
    u"MVR", u"MWK", u"MXN", u"MXV", u"MYR", u"MZN", u"NAD", u"NGN", u"NIO", u"NOK", u"NPR", u"NZD",
    u"OMR", u"PAB", u"PEN", u"PGK", u"PHP", u"PKR", u"PLN", u"PYG", u"QAR", u"RON", u"RSD", u"RUB",
    u"RWF", u"SAR", u"SBD", u"SCR", u"SDG", u"SEK", u"SGD", u"SHP", u"SLE", u"SLL", u"SOS", u"SRD",
    u"SSP", u"STN", u"SVC", u"SYP", u"SZL", u"THB", u"TJS", u"TMT", u"TND", u"TOP", u"TRY", u"TTD",
    u"TWD", u"TZS", u"UAH", u"UGX", u"USD", u"USN", u"UYI", u"UYU", u"UYW", u"UZS", u"VED", u"VES",
    u"VND", u"VUV", u"WST", u"XAF", u"XAG", u"XAU", u"XBA", u"XBB", u"XBC", u"XBD", u"XCD", u"XDR",
    u"XOF", u"XPD", u"XPF", u"XPT", u"XSU", u"XTS", u"XUA", u"XXX", u"YER", u"ZAR", u"ZMW", u"ZWL",
};

struct TypeCode {
    QStringView code;
    PaymentKind kind;
    PaymentViewType viewType;
};

// "2" takes its kind from the line, see `deserialize`.
constexpr std::array<TypeCode, 7> typeCodes = {{
    {u"1", PaymentKind::isr, PaymentViewType::orange},
    {u"2", PaymentKind::is1, PaymentViewType::red},
    {u"2.1", PaymentKind::is1, PaymentViewType::red},
    {u"2.2", PaymentKind::is2, PaymentViewType::red},
    {u"3", PaymentKind::iban, PaymentViewType::national},
    {u"4", PaymentKind::foreignCurrency, PaymentViewType::national},
    {u"6", PaymentKind::foreign, PaymentViewType::international},
}};

const TypeCode *typeCode(const QString &field)
{
    for (const TypeCode &type : typeCodes) {
        if (field == type.code)
            return &type;
    }
    return nullptr;
}

QString withoutBlanks(QString text)
{
    return text.remove(u' ');
}

// "d.M.yyyy" with one or two digits for day and month, kept as the start of that day where the
// user is, as every day is kept.
std::optional<QDateTime> dateOf(const QString &field)
{
    const QString text = trimmedBlanks(field);
    // Each part's digits, read in place: every line has two dates.
    int numbers[3] = {};
    qsizetype part = 0;
    qsizetype digits = 0;
    for (QChar character : text) {
        if (character == u'.') {
            if (digits == 0 || part == 2)
                return std::nullopt;
            ++part;
            digits = 0;
            continue;
        }
        if (character < u'0' || character > u'9' || ++digits > (part == 2 ? 4 : 2))
            return std::nullopt;
        numbers[part] = numbers[part] * 10 + (character.unicode() - u'0');
    }
    if (part != 2 || digits != 4)
        return std::nullopt;
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return std::nullopt;
    return platform::startOfCalendarDay(date);
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString CSVPaymentDeserializer::Error::text() const
{
    // A broken file may put a whole line where a code belongs.
    constexpr qsizetype longestShown = 40;
    const QString shown = value.size() > longestShown ? value.left(longestShown) + u'…' : value;
    switch (kind) {
    case Case::invalidFieldsCount:
        return LocalizedStrings::format(
            u"import_csv.error_list.invalid_count"_s,
            {FormatArgument{qint64(fieldsCount)}, FormatArgument{qint64(28)}});
    case Case::invalidType:
        return LocalizedStrings::formatValue(u"import_csv.error_list.unknown_type"_s, shown);
    case Case::invalidDebitAccount:
        // The number as the line wrote it, so that the user finds the account it meant.
        if (shown.isEmpty())
            return LocalizedStrings::lookup(u"import_csv.error_list.no_debit_account"_s);
        return LocalizedStrings::formatValue(u"import_csv.error_list.unknown_debit_account"_s,
                                             shown);
    case Case::invalidCreditorAccount:
        return LocalizedStrings::lookup(u"import_csv.error_list.invalid_credit_account"_s);
    case Case::invalidCombination:
        return LocalizedStrings::lookup(u"import_csv.error_list.invalid_combination"_s);
    case Case::invalidCurrency:
        return LocalizedStrings::formatValue(u"import_csv.error_list.slip_currency"_s, shown);
    case Case::invalidCurrencyISO:
        return LocalizedStrings::formatValue(u"import_csv.error_list.unknown_currency"_s, shown);
    case Case::invalidCurrencyDomestic:
        return LocalizedStrings::formatValue(u"import_csv.error_list.foreign_currency"_s, shown);
    case Case::ambiguousAmount:
        // The reader's reason names the amount and, where it reads two ways, both readings.
        if (!amountReading.text.isEmpty())
            return AmountFormatter().message(amountReading);
        return LocalizedStrings::lookup(u"import_csv.error_list.ambiguous_amount"_s);
    case Case::unreadableLine:
        return LocalizedStrings::lookup(u"import_csv.error_list.unreadable_line"_s);
    case Case::fieldTooLong:
        return LocalizedStrings::importCsvErrorListFieldTooLong(maximumFieldLength);
    case Case::lineTooLong:
        return LocalizedStrings::importCsvErrorListLineTooLong(csvMaximumLineLength);
    case Case::moreLines:
        return LocalizedStrings::formatInt(u"import_csv.error_list.more"_s, moreCount);
    }
    return {};
}

bool isISOCurrencyCode(const QString &code)
{
    static const QSet<QString> codes = [] {
        QSet<QString> set;
        for (const char16_t *item : isoCurrencyCodes)
            set.insert(QString::fromUtf16(item));
        return set;
    }();
    return codes.contains(code);
}

CSVPaymentDeserializer::CSVPaymentDeserializer(
    platform::ObjectContext &context, std::shared_ptr<platform::PersistentStore> masterData,
    Validation validation)
    : m_context(&context)
    , m_masterData(std::move(masterData))
    , m_validation(std::move(validation))
{
    if (!m_validation) {
        m_validation = [this](const PaymentCheckValues &values,
                              const PaymentValidator::Errors &checks) {
            const PaymentCheckLookups &lookups = checkLookups();
            return PaymentValidator::validate(values, checks, lookups.bankCheck(),
                                              lookups.ibanFormats());
        };
    }
}

CSVPaymentDeserializer::~CSVPaymentDeserializer() = default;

void CSVPaymentDeserializer::setContext(platform::ObjectContext &context)
{
    m_context = &context;
    // Objects of the previous context.
    m_accounts.clear();
    m_tags.clear();
}

bool CSVPaymentDeserializer::hasAddress(const QStringList &fields, int name, int street,
                                        int postalCode, int city)
{
    for (int column : {name, street, postalCode, city}) {
        if (!trimmedBlanks(fields.at(column)).isEmpty())
            return true;
    }
    return false;
}

Address *CSVPaymentDeserializer::makeAddress(const QStringList &fields, int name, int street,
                                             int postalCode, int city, int country)
{
    if (!hasAddress(fields, name, street, postalCode, city))
        return nullptr;
    Address *address = Address::insertNew(*m_context);
    if (!address)
        return nullptr;
    if (const QString text = trimmedBlanks(fields.at(name)); !text.isEmpty())
        address->setName(text);
    if (const QString text = trimmedBlanks(fields.at(postalCode)); !text.isEmpty())
        address->setPostalCode(text);
    if (const QString text = trimmedBlanks(fields.at(city)); !text.isEmpty())
        address->setCity(text);
    if (const QString text = trimmedBlanks(fields.at(street)); !text.isEmpty()) {
        const StreetParser parser(text);
        address->setStreet(parser.street());
        address->setBuildingNo(parser.buildingNo());
    }
    const QString countryCode = trimmedBlanks(fields.at(country));
    address->setCountryCode(countryCode.isEmpty() ? u"CH"_s : countryCode);
    return address;
}

bool CSVPaymentDeserializer::isTrue(const QString &field)
{
    const QString text = trimmedBlanks(field).toLower();
    return text == u"yes" || text == u"true" || text == u"1";
}

platform::Expected<Payment *, CSVPaymentDeserializer::Error>
CSVPaymentDeserializer::deserialize(const QStringList &fields)
{
    using Case = Error::Case;
    // The reading threads judge their lines: the rules read the master data through this
    // thread's context, not the main thread's, which a worker cannot read.
    const MasterDataThreadContext judging(masterDataContext());
    const qint64 line = m_lineIndex++;
    if (fields.size() != fieldsCount)
        return platform::Unexpected(Error{Case::invalidFieldsCount, fields.size()});
    for (const QString &field : fields) {
        if (field.size() > maximumFieldLength)
            return platform::Unexpected(Error{Case::fieldTooLong});
    }
    const TypeCode *type = typeCode(fields.at(typeColumn));
    if (!type)
        return platform::Unexpected(Error{Case::invalidType, 0, {}, fields.at(typeColumn)});
    const QString code = fields.at(typeColumn);

    const QString debitNumber = withoutBlanks(fields.at(debitAccountColumn));
    DebitAccount *account = debitAccount(debitNumber);
    if (!account)
        return platform::Unexpected(Error{Case::invalidDebitAccount, 0, {}, debitNumber});

    const QString a = trimmedBlanks(fields.at(creditorAccountColumn));
    const QString b = trimmedBlanks(fields.at(creditorAgentAccountColumn));
    const bool eitherAccount = code == u"1" || code == u"2" || code == u"2.2";
    if (eitherAccount ? a.isEmpty() && b.isEmpty() : a.isEmpty())
        return platform::Unexpected(Error{Case::invalidCreditorAccount});
    if (code == u"1" && !a.isEmpty() && !b.isEmpty() && a != b)
        return platform::Unexpected(Error{Case::invalidCombination});

    const QString currency = trimmedBlanks(fields.at(currencyColumn));
    const QString lowerCurrency = currency.toLower();
    const bool domesticCurrency = lowerCurrency == u"eur" || lowerCurrency == u"chf";
    if (code != u"4" && code != u"6" && !domesticCurrency)
        return platform::Unexpected(Error{Case::invalidCurrency, 0, {}, currency});
    if (code == u"4" && domesticCurrency)
        return platform::Unexpected(Error{Case::invalidCurrencyDomestic, 0, {}, currency});
    if (!isISOCurrencyCode(currency.toUpper()))
        return platform::Unexpected(Error{Case::invalidCurrencyISO, 0, {}, currency});
    // An unreadable amount leaves the payment incomplete, as the list shows; one that reads
    // two ways would be a guess at what to pay.
    const auto amount = CSVAmount::fromText(fields.at(amountColumn));
    if (!amount && amount.error().kind == CSVAmount::Error::Kind::ambiguous)
        return platform::Unexpected(Error{Case::ambiguousAmount, 0, amount.error().reading});

    // No creation data here: the staging payment never reaches the document, whose copy gets
    // its own at the copy, and its data would be one more row for every line of the file.
    Payment *payment = m_context->insert<Payment>(Payment::entityName.toString());
    if (!payment)
        return platform::Unexpected(Error{Case::invalidDebitAccount});
    payment->setDebitAccount(account);

    PaymentKind kind = type->kind;
    if (code == u"2") {
        const bool twoStage =
            (!a.isEmpty() && !b.isEmpty()) ||
            (hasAddress(fields, 15, 16, 17, 18) && hasAddress(fields, 20, 21, 22, 23));
        kind = twoStage ? PaymentKind::is2 : PaymentKind::is1;
    }
    payment->setRawType(qint32(kind));
    payment->setRawViewType(qint32(type->viewType));

    payment->setAmount(amount ? std::optional<platform::Decimal>(*amount) : std::nullopt);
    payment->setCurrency(currency);
    payment->setExecutionDate(dateOf(fields.at(executionDateColumn)));
    Address *creditor = makeAddress(fields, 15, 16, 17, 18, 19);
    payment->setCreditorAddress(creditor);
    // A creditor's country the line leaves out is found as the form of the line's type finds
    // it: a payment at home by its postal code, as the domestic forms do ("1200 Genf" is Swiss);
    // a payment abroad only where the postal directory lists the town under its postal code,
    // as the form abroad does, for anywhere else the file would name a country nobody gave.
    bool creditorCountryMissing = false;
    if (creditor && trimmedBlanks(fields.at(creditorCountryColumn)).isEmpty()) {
        const QString postalCode = trimmedBlanks(fields.at(creditorPostalCodeColumn));
        const std::optional<QString> country =
            code == u"6"
                ? directoryCountry(postalCode, trimmedBlanks(fields.at(creditorCityColumn)))
                : postalCodeCountry(postalCode);
        creditor->setCountryCode(country);
        creditorCountryMissing = !country;
    }
    Address *agent = makeAddress(fields, 20, 21, 22, 23, agentCountryColumn);
    // A bank at home named by its address without a country gets the one its postal code
    // shows, as the domestic forms give it ("9490 Vaduz" is Liechtenstein's).
    if (agent && code != u"6" && trimmedBlanks(fields.at(agentCountryColumn)).isEmpty())
        agent->setCountryCode(postalCodeCountry(trimmedBlanks(fields.at(agentPostalCodeColumn))));
    payment->setCreditorAgentAddress(agent);
    payment->setCreditorAccountID(a);

    if (kind == PaymentKind::is2) {
        payment->setCreditorAgentAccountID(b);
    } else if (kind == PaymentKind::isr) {
        if (b == a || a.isEmpty()) {
            payment->setCreditorAccountID(std::nullopt);
            payment->setCreditorAgentAccountID(b);
        } else if (payment->creditorAgentAddress()) {
            payment->setCreditorAccountID(std::nullopt);
            payment->setCreditorAgentAccountID(a);
        }
    }

    if (kind == PaymentKind::is2 || kind == PaymentKind::iban ||
        kind == PaymentKind::foreignCurrency || kind == PaymentKind::foreign) {
        QString agentID = trimmedBlanks(fields.at(creditorAgentIDColumn));
        if (agentID.isEmpty() && code != u"6") {
            payment->setCreditorAgentID(iid(payment->creditorAccountID().value_or(QString())));
        } else {
            payment->setCreditorAgentID(agentID);
        }
    }

    payment->setAccountingText(fields.at(accountingTextColumn));
    payment->setInvoiceID(trimmedBlanks(fields.at(invoiceIDColumn)));
    payment->setInvoiceDate(dateOf(fields.at(invoiceDateColumn)));
    if (code != u"6")
        payment->setIsSalaryPayment(isTrue(fields.at(salaryColumn)));

    for (const QString &piece : fields.at(tagsColumn).split(u',')) {
        const QString name = trimmedBlanks(piece);
        if (name.isEmpty())
            continue;
        if (Tag *tag = this->tag(name))
            payment->addObject(u"tags"_s, tag);
    }

    QString message = fields.at(messageColumn);
    message.replace(u"\\n"_s, u"\n"_s);
    if (!message.isEmpty()) {
        const qint32 rawViewType = payment->rawViewType();
        const auto viewType = PaymentViewType(rawViewType < 0 || rawViewType > 5 ? 0 : rawViewType);
        const int width = maxMessageLineLength(viewType, debitAccountFormat(account->rawFormat()));
        payment->setMessage(wrapMessage(message, width < 0 ? INT_MAX : width).join(u'\n'));
    }

    if (code == u"1")
        payment->setReferenceNumber(trimmedBlanks(fields.at(referenceColumn)));

    if (code == u"6") {
        payment->setRawServiceLevelCode(
            isTrue(fields.at(urgentColumn)) ? rawValue(ServiceLevel::urgp) : 0);
        const QString bearer = trimmedBlanks(fields.at(chargeBearerColumn)).toLower();
        const std::array<QStringView, 4> bearers = {u"debt", u"cred", u"shar", u"slev"};
        qint32 rawBearer = 0;
        for (qsizetype i = 0; i < qsizetype(bearers.size()); ++i) {
            if (bearer == bearers[i])
                rawBearer = qint32(i + 1);
        }
        payment->setRawChargeBearer(rawBearer);
        const bool bankWithoutCountry = hasAddress(fields, 20, 21, 22, 23) &&
                                        trimmedBlanks(fields.at(agentCountryColumn)).isEmpty();
        // The bank's country the line leaves out is the one its address shows, as the postal
        // directory lists it; else none, for the user to give: not the IBAN's, whose prefix
        // territories inside and outside SEPA share (French IBANs of New Caledonia's banks),
        // and not Switzerland.
        if (Address *bank = payment->creditorAgentAddress(); bank && bankWithoutCountry)
            bank->setCountryCode(directoryCountry(trimmedBlanks(fields.at(agentPostalCodeColumn)),
                                                  trimmedBlanks(fields.at(agentCityColumn))));
        completeForeignBank(*payment, isTrue(fields.at(creditorAgentIsBICColumn)));
    }

    if (payment->rawViewType() == qint32(PaymentViewType::national))
        completeBankAddress(*payment);

    // The editor's model puts a default date in place of a missing one, so the validator would
    // never see that the line's date could not be read. The line is judged by the values an
    // editor's model would load, without building one for every line.
    PaymentCheckValues values =
        PaymentCheckValues::loaded(PaymentViewModel::Value::forPayment(payment), *m_context);
    values.lookups = &checkLookups();
    // A payment abroad goes as SEPA where the editor, saving it, would send it so: by its
    // account, currency and bank, whatever its date and charges.
    if (code == u"6" && SEPAViewModelChecker::qualifies(values))
        payment->setRawType(qint32(PaymentKind::foreignSEPA));
    payment->setIsDone(payment->executionDate().has_value() && !creditorCountryMissing &&
                       !CSVPaymentReasons::isQRIBANOutsideQRBill(*payment) &&
                       m_validation(values, m_storedChecks).empty());
    m_paymentLines.insert(payment->objectId(), line);
    return payment;
}

void CSVPaymentDeserializer::completeForeignBank(Payment &payment, bool isBIC)
{
    const QString agent = payment.creditorAgentID().value_or(QString());
    Address *bank = payment.creditorAgentAddress();
    // A line that names the bank by neither a BIC nor an address leaves it to the IBAN, as the
    // form's BIC mode without a BIC does: a SEPA payment, or one to a Swiss IBAN, needs no more.
    payment.setIsCreditorAgentBIC(isBIC || (agent.isEmpty() && !bank));
    // A national bank number as its system writes it: a sort code printed "12-34-56" is 123456.
    if (!isBIC && !agent.isEmpty() && bank) {
        if (const auto system = ClearingSystem::of(bank->countryCode().value_or(QString()))) {
            if (const auto number = system->normalized(agent))
                payment.setCreditorAgentID(*number);
        }
    }
}

std::optional<QString> CSVPaymentDeserializer::directoryCountry(const QString &postalCode,
                                                                const QString &town)
{
    if (postalCode.isEmpty() || town.isEmpty())
        return std::nullopt;
    // A file names the same few places on thousands of lines: each code is read once.
    auto known = m_postalTowns.constFind(postalCode);
    if (known == m_postalTowns.cend()) {
        platform::ObjectContext *masterData = masterDataContext();
        if (!masterData)
            return std::nullopt;
        known = m_postalTowns.insert(postalCode, postalTowns(postalCode, *masterData));
    }
    return tarnwick::directoryCountry(*known, town);
}

std::optional<QString> CSVPaymentDeserializer::postalCodeCountry(const QString &postalCode)
{
    return tarnwick::postalCodeCountry(postalCode, [this](const QString &fourDigits) {
        // A file names the same few places on thousands of lines: each code is read once.
        auto known = m_postalCountries.constFind(fourDigits);
        if (known == m_postalCountries.cend()) {
            platform::ObjectContext *masterData = masterDataContext();
            if (!masterData)
                return std::optional<QString>();
            known = m_postalCountries.insert(fourDigits, countryCode(fourDigits, *masterData));
        }
        return *known;
    });
}

DebitAccount *CSVPaymentDeserializer::debitAccount(const QString &number)
{
    // Every line names an account: one fetch per number keeps long files fast. The accounts
    // of the import store do not change while a file is read.
    const auto known = m_accounts.constFind(number);
    if (known != m_accounts.constEnd())
        return *known;
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.predicate = platform::Predicate::format(u"number = %@"_s, number);
    request.limit = 1;
    const auto accounts = m_context->fetch(request);
    DebitAccount *account = accounts && !accounts->isEmpty()
                                ? dynamic_cast<DebitAccount *>(accounts->first())
                                : nullptr;
    if (accounts)
        m_accounts.insert(number, account);
    return account;
}

Tag *CSVPaymentDeserializer::tag(const QString &name)
{
    // The payments of a file that name a tag share one: the copy into the document looks its
    // tags up by name, so one object per name is all the list and the copy need, and a file
    // naming a few tags on thousands of lines does not make a tag for each.
    const auto known = m_tags.constFind(name);
    if (known != m_tags.constEnd())
        return *known;
    Tag *tag = Tag::insertNew(*m_context);
    if (tag)
        tag->setStringValue(name);
    m_tags.insert(name, tag);
    return tag;
}

platform::ObjectContext *CSVPaymentDeserializer::masterDataContext()
{
    if (!m_masterDataTried) {
        m_masterDataTried = true;
        if (m_masterData) {
            auto context = platform::ObjectContext::create(m_masterData);
            if (context)
                m_masterDataContext = std::move(*context);
            else
                qWarning() << "No master-data context for the CSV import:"
                           << context.error().detail;
        }
    }
    return m_masterDataContext.get();
}

const PaymentCheckLookups &CSVPaymentDeserializer::checkLookups()
{
    // One set of answers for the file: a bank or a country's IBAN format is looked up once, not
    // for every line. The formats come from this thread's own master-data context when there is
    // one, so that the import's worker never waits for the main thread.
    if (!m_lookups) {
        platform::ObjectContext *masterData = masterDataContext();
        // The SEPA area too: deciding SEPA for each line abroad reads no master data.
        std::shared_ptr<const SEPAArea> area;
        if (masterData) {
            if (auto read = SEPAArea::read(*masterData))
                area = std::make_shared<const SEPAArea>(std::move(*read));
        }
        m_lookups = masterData ? std::make_unique<PaymentCheckLookups>(
                                     std::make_shared<ExternalDataIBANFormatsProvider>(masterData),
                                     std::move(area))
                               : std::make_unique<PaymentCheckLookups>();
    }
    return *m_lookups;
}

void CSVPaymentDeserializer::completeBankAddress(Payment &payment)
{
    Address *address = payment.creditorAgentAddress();
    const auto filled = [](const std::optional<QString> &text) { return text && !text->isEmpty(); };
    if (address && filled(address->name()) && filled(address->city()) &&
        filled(address->postalCode()))
        return;
    const auto number = decimalInteger(payment.creditorAgentID().value_or(QString()));
    if (!number || *number < INT_MIN || *number > INT_MAX)
        return;
    // A file names the same few banks on thousands of lines: each is read once.
    auto known = m_bankAddresses.constFind(qint32(*number));
    if (known == m_bankAddresses.cend()) {
        platform::ObjectContext *masterData = masterDataContext();
        if (!masterData)
            return;
        const auto record = fetchBankRecord(qint32(*number), *masterData);
        if (!record)
            return;
        std::optional<BankAddress> read;
        if (*record) {
            const platform::ManagedObject &bank = **record;
            // The bank master pads its fields: a country of two blanks is none, as the
            // editor reads it, and the bank's country then comes from its postal code.
            const auto text = [&bank](const QString &key) -> std::optional<QString> {
                const QVariant value = bank.value(key);
                if (value.isNull())
                    return std::nullopt;
                return trimmedBlanks(value.toString());
            };
            BankAddress found;
            found.name = nonEmpty(text(u"bank"_s).value_or(QString()));
            found.city = nonEmpty(text(u"place"_s).value_or(QString()));
            found.postalCode = nonEmpty(text(u"zipCode"_s).value_or(QString()));
            const StreetParser parser(text(u"postalAddress"_s).value_or(QString()));
            found.street = parser.street();
            found.buildingNo = parser.buildingNo();
            std::optional<QString> country = nonEmpty(text(u"countryCode"_s).value_or(QString()));
            if (!found.postalCode)
                country = u"CH"_s;
            else if (!country)
                country = tarnwick::countryCode(*found.postalCode, *masterData);
            found.countryCode = country.value_or(u"CH"_s);
            read = found;
        }
        known = m_bankAddresses.insert(qint32(*number), read);
    }
    if (!*known)
        return;
    const BankAddress &bank = **known;
    if (!address)
        address = Address::insertNew(*m_context);
    if (!address)
        return;
    address->setName(bank.name);
    address->setCity(bank.city);
    address->setPostalCode(bank.postalCode);
    address->setStreet(bank.street);
    address->setBuildingNo(bank.buildingNo);
    address->setCountryCode(bank.countryCode);
    payment.setCreditorAgentAddress(address);
}

} // namespace tarnwick
