/*
 * Archives a payment order, offers some of its fields to queries, and formats and compares orders
 * for lists. The order stores only the key of its debit account; title and identifier are fetched
 * through the document at each call, so they are empty while the order has no document. Its
 * payments are found in the opposite direction, by a query for payments that carry the order's
 * key. The comparisons work on the same display texts and account lookups.
 */
#include "payinstruction.h"

#include "bkquery.h"
#include "debitaccount.h"
#include "payment.h"
#include "qzdocument.h"
#include "recordcoding.h"

#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;
using namespace yorvel::detail;
using tarnwick::platform::Decimal;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

// The reference cast throws std::bad_cast when a record of another class reaches one of the
// comparisons.
const PayInstruction &order(const BKRecord &record)
{
    return dynamic_cast<const PayInstruction &>(record);
}

std::weak_ordering compareTexts(const QString &left, const QString &right)
{
    return QString::compare(left, right) <=> 0;
}

std::weak_ordering compareDates(const std::optional<QDateTime> &left,
                                const std::optional<QDateTime> &right)
{
    // With at least one date missing, the presence flags decide: a missing date sorts before a
    // present one, and two missing dates are equal.
    if (!left || !right)
        return left.has_value() <=> right.has_value();
    return left->toMSecsSinceEpoch() <=> right->toMSecsSinceEpoch();
}

} // namespace

PayInstruction::PayInstruction()
    : PayInstruction(nullptr, std::nullopt)
{}

// Only the key is taken from the account, so the pointer need not outlive the call. Path and
// currency start as present but empty texts, whereas a null account leaves the key missing.
PayInstruction::PayInstruction(const BKRecord *debitAccount,
                               const std::optional<QDateTime> &exportDate)
    : m_debitAccountKey(debitAccount ? debitAccount->key() : std::nullopt)
    , m_path(QString())
    , m_exportDate(exportDate)
    , m_totalAmount(Decimal(0))
    , m_currency(QString())
{}

std::shared_ptr<BKRecord> PayInstruction::copy() const
{
    return std::make_shared<PayInstruction>(*this);
}

QString PayInstruction::className() const
{
    return u"PayInstruction"_s;
}

QStringList PayInstruction::superclassNames() const
{
    return {u"BKRecord"_s};
}

// Queries see a flag as 1 or 0 and a missing account key as an empty value; any field not handled
// here goes to the base class.
BKFieldValue PayInstruction::valueForField(BKField field) const
{
    switch (field) {
    case BKField::inArchive:
        return std::int32_t(m_inArchive ? 1 : 0);
    case BKField::status:
        return std::int32_t(m_status);
    case BKField::debitAccountKey:
        return m_debitAccountKey ? BKFieldValue(Decimal(*m_debitAccountKey)) : BKFieldValue();
    default:
        return BKRecord::valueForField(field);
    }
}

// Names and value kinds must match those in encode, because each value is found by its name alone.
void PayInstruction::decode(KeyedDecoder &decoder)
{
    BKRecord::decode(decoder);
    m_debitAccountKey = decodeNumber(decoder, u"DebitAccountKey");
    m_path = decoder.decodeString(u"Path");
    m_exportDate = decoder.decodeObjectOf<QDateTime>(u"ExportDate");
    m_totalAmount = decoder.decodeObjectOf<Decimal>(u"TotalAmount");
    m_currency = decoder.decodeString(u"Currency");
    m_paymentCount = decoder.decodeInteger(u"PaymentCount");
    m_multipleCurrencies = decoder.decodeBool(u"MultipleCurrencies");
    m_express = decoder.decodeBool(u"Express");
    m_withPriority = decoder.decodeBool(u"WithPriority");
    m_salaryInstruction = decoder.decodeBool(u"SalaryInstruction");
    m_inArchive = decoder.decodeBool(u"InArchive");
    m_exported = decoder.decodeBool(u"Exported");
    // The cast keeps the low 32 bits, so a stored -1 would be read as 4294967295.
    m_status = static_cast<std::uint32_t>(decoder.decodeInteger(u"Status"));
}

void PayInstruction::encode(KeyedEncoder &encoder) const
{
    BKRecord::encode(encoder);
    encoder.encodeObject(u"DebitAccountKey", objectOrNothing(m_debitAccountKey));
    encoder.encodeObject(u"Path", objectOrNothing(m_path));
    encoder.encodeObject(u"ExportDate", objectOrNothing(m_exportDate));
    encoder.encodeObject(u"TotalAmount", objectOrNothing(m_totalAmount));
    encoder.encodeObject(u"Currency", objectOrNothing(m_currency));
    encoder.encodeInteger(u"PaymentCount", m_paymentCount);
    encoder.encodeBool(u"MultipleCurrencies", m_multipleCurrencies);
    encoder.encodeBool(u"Express", m_express);
    encoder.encodeBool(u"WithPriority", m_withPriority);
    encoder.encodeBool(u"SalaryInstruction", m_salaryInstruction);
    encoder.encodeBool(u"InArchive", m_inArchive);
    encoder.encodeBool(u"Exported", m_exported);
    encoder.encodeInteger(u"Status", m_status);
}

// Resolves the key anew at each call. The result is null without a key or document, and also when
// the record found is not a DebitAccount, so callers must test it.
std::shared_ptr<DebitAccount> PayInstruction::debitAccount() const
{
    if (!m_debitAccountKey || !document())
        return nullptr;
    return std::dynamic_pointer_cast<DebitAccount>(
        document()->debitAccountForKey(*m_debitAccountKey));
}

QString PayInstruction::debitAccountId() const
{
    const auto account = debitAccount();
    return account ? account->accountIdString().value_or(QString()) : QString();
}

QString PayInstruction::debitAccountTitle() const
{
    const auto account = debitAccount();
    return account ? account->title().value_or(QString()) : QString();
}

// Only the path text is parsed, so the file need not exist: "/out/may/pay.txt" gives "pay.txt",
// and a missing path gives "".
QString PayInstruction::exportFileName() const
{
    return QFileInfo(m_path.value_or(QString())).fileName();
}

QString PayInstruction::displayAmount() const
{
    // A total over several currencies has no single unit, so no number is shown.
    if (m_multipleCurrencies)
        return u"***"_s;
    return m_totalAmount ? groupedAmountText(*m_totalAmount) : QString();
}

std::optional<QString> PayInstruction::displayCurrency() const
{
    if (m_multipleCurrencies)
        return u"***"_s;
    return m_currency;
}

// The order keeps no list of payments; each call queries the payment table for this order's key.
// The result is sorted by due date, then currency, then recipient account. Without a document
// there is no table to search and the result is empty.
std::vector<std::shared_ptr<BKRecord>> PayInstruction::payments() const
{
    if (!document())
        return {};
    BKRule rule = BKRule::isActiveRule();
    rule.addRuleForNumberField(BKField::payInstructionKey, 4,
                               key() ? std::optional<Decimal>(Decimal(*key())) : std::nullopt);
    return document()->processQuery(
        BKQuery(u"QZPayments"_s, rule, &Payment::orderForPrintingRecords));
}

// The title only breaks ties between equal dates, so the account lookups through the document are
// skipped for orders whose dates differ.
std::weak_ordering PayInstruction::orderByExportDate(const BKRecord &left, const BKRecord &right)
{
    const std::weak_ordering dates =
        compareDates(order(left).m_exportDate, order(right).m_exportDate);
    if (!std::is_eq(dates))
        return dates;
    return compareTexts(order(left).debitAccountTitle(), order(right).debitAccountTitle());
}

std::weak_ordering PayInstruction::orderByDebitAccountTitle(const BKRecord &left,
                                                            const BKRecord &right)
{
    const std::weak_ordering titles =
        compareTexts(order(left).debitAccountTitle(), order(right).debitAccountTitle());
    if (!std::is_eq(titles))
        return titles;
    return compareDates(order(left).m_exportDate, order(right).m_exportDate);
}

// Equal identifiers fall through to export date and then account title, giving three sort levels.
std::weak_ordering PayInstruction::orderByDebitAccountId(const BKRecord &left,
                                                         const BKRecord &right)
{
    const std::weak_ordering ids =
        compareTexts(order(left).debitAccountId(), order(right).debitAccountId());
    return std::is_eq(ids) ? orderByExportDate(left, right) : ids;
}

std::weak_ordering PayInstruction::orderByExportFileName(const BKRecord &left,
                                                         const BKRecord &right)
{
    return compareTexts(order(left).exportFileName(), order(right).exportFileName());
}

std::weak_ordering PayInstruction::orderByDisplayAmount(const BKRecord &left, const BKRecord &right)
{
    return compareTexts(order(left).displayAmount(), order(right).displayAmount());
}

std::weak_ordering PayInstruction::orderByDisplayCurrency(const BKRecord &left,
                                                          const BKRecord &right)
{
    return compareTexts(order(left).displayCurrency().value_or(QString()),
                        order(right).displayCurrency().value_or(QString()));
}

// The first arg call fills the nine lowest placeholders, %1 to %9, and the second the remaining
// %10 to %14, so a new field needs its number and its argument in the same position.
QString PayInstruction::description() const
{
    return u"%1\n   \tdebitAccountKey:%2\n   \tpath:%3\n   \texportDate:%4\n   \ttotalAmount:%5\n"
           u"   \tcurrency:%6\n   \tpaymentCount:%7\n   \tmultipleCurrencies:%8\n   \texpress:%9\n"
           u"   \twithPriority:%10\n   \tsalaryInstruction:%11\n   \tinArchive:%12\n"
           u"   \texported:%13\n   \tstatus:%14"_s
               .arg(BKRecord::description(),
                    m_debitAccountKey ? QString::number(*m_debitAccountKey) : u"(null)"_s,
                    textOrNull(m_path),
                    m_exportDate ? m_exportDate->toString(Qt::ISODate) : u"(null)"_s,
                    m_totalAmount ? m_totalAmount->toString() : u"(null)"_s, textOrNull(m_currency),
                    QString::number(m_paymentCount), flag(m_multipleCurrencies), flag(m_express))
               .arg(flag(m_withPriority), flag(m_salaryInstruction), flag(m_inArchive),
                    flag(m_exported), QString::number(m_status));
}

// Groups the integer digits in threes from the right. For -1234567.5 the fixed text is
// "1234567.50"; its 7 integer digits get a separator before index 1 and index 4, which gives
// "-1,234,567.50" where the locale uses comma and point.
QString groupedAmountText(const Decimal &amount)
{
    const QLocale locale;
    if (amount.isZero())
        return u"0"_s + locale.decimalPoint() + u"00"_s;
    // The sign is taken off first because the loop counts characters: "-123" has four and would
    // become "-,123".
    const QString fixed = amount.abs().toFixed(2);
    const qsizetype point = fixed.indexOf(u'.');
    const QString integer = fixed.left(point);
    QString grouped;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        // Without the test for i > 0, a length divisible by three, such as "123", would begin with
        // a separator.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += integer.at(i);
    }
    const QString text = grouped + locale.decimalPoint() + fixed.mid(point + 1);
    return amount.isNegative() ? u"-"_s + text : text;
}

} // namespace yorvel
