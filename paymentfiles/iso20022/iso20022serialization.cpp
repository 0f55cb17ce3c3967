#include "iso20022serialization.h"

#include "iso20022parties.h"
#include "iso20022paymentinformation.h"
#include "iso20022transaction.h"

#include <paymentfiles/addresslending.h>

#include <rules/paymenttext.h>

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <platform/clock.h>
#include <platform/decimal.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = ISO20022SerializationError;

QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? u"2.0"_s : version;
}

// The initiating party is the account holder; an order whose account names nobody falls back
// to the order's own name. A name the sanitiser empties counts as none.
std::optional<QString> initiatingPartyName(const PaymentInstruction &order)
{
    if (const DebitAccount *account = order.debitAccount()) {
        if (const Address *address = account->address()) {
            const std::optional<QString> name = address->name();
            if (name && !sanitizedPaymentText(*name).isEmpty())
                return name;
        }
    }
    return order.name();
}

} // namespace

ISO20022Serialization::ISO20022Serialization(Environment environment)
    : m_environment(std::move(environment))
{}

QString ISO20022Serialization::randomIdentifier()
{
    // The 32 hexadecimal digits of a random UUID in capitals, written at once: every payment
    // of an order without an end-to-end identifier gets one.
    const QByteArray bytes = QUuid::createUuid().toRfc4122();
    constexpr char digits[] = "0123456789ABCDEF";
    QString identifier(bytes.size() * 2, Qt::Uninitialized);
    QChar *out = identifier.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QLatin1Char(digits[value >> 4]);
        *out++ = QLatin1Char(digits[value & 0x0F]);
    }
    return identifier;
}

QDateTime ISO20022Serialization::currentTime()
{
    return platform::Clock::now();
}

namespace {

// Namespaces are plain attributes so that they stand on the root, in this order.
XMLElement documentElement()
{
    XMLElement document(u"Document"_s);
    document.setAttribute(u"xmlns"_s, ISO20022Serialization::schemaURL.toString());
    document.setAttribute(u"xmlns:xsi"_s, u"http://www.w3.org/2001/XMLSchema-instance"_s);
    document.setAttribute(u"xsi:schemaLocation"_s,
                          ISO20022Serialization::schemaURL.toString() + u"  "_s +
                              ISO20022Serialization::schemaFileName.toString());
    return document;
}

} // namespace

platform::Expected<XMLElement, Error>
ISO20022Serialization::serialize(PaymentInstruction &order) const
{
    const DebitAccount *account = order.debitAccount();
    if (!account)
        return platform::Unexpected(Error::debitAccountIncorrect);

    XMLElement document = documentElement();
    auto header = Header(m_environment).serialize(order);
    if (!header)
        return platform::Unexpected(header.error());

    // Every block is made before any is attached, so that a failure returns no document.
    const PaymentInformation information(m_environment);
    std::vector<XMLElement> blocks;
    for (PaymentsGroup *group : order.childs()) {
        auto block = information.serialize(*group, *account);
        if (!block)
            return platform::Unexpected(block.error());
        blocks.push_back(std::move(*block));
    }

    XMLElement &initiation = document.append(XMLElement(u"CstmrCdtTrfInitn"_s));
    initiation.append(std::move(*header));
    for (XMLElement &block : blocks)
        initiation.append(std::move(block));
    return document;
}

platform::Expected<QByteArray, Error> ISO20022Serialization::data(PaymentInstruction &order) const
{
    QByteArray streamed;
    QBuffer buffer(&streamed);
    buffer.open(QIODevice::WriteOnly);
    const auto plain = write(order, buffer);
    if (!plain)
        return platform::Unexpected(plain.error());
    if (*plain)
        return streamed;
    // The identifiers the first pass made are stored by now, so the tree repeats them.
    const auto document = serialize(order);
    if (!document)
        return platform::Unexpected(document.error());
    return document->documentData();
}

platform::Expected<bool, Error> ISO20022Serialization::write(PaymentInstruction &order,
                                                             QIODevice &device) const
{
    // The same steps as `serialize`, in the same order, so that a failure leaves the same
    // identifiers stored; each transaction is written as soon as it is made.
    const DebitAccount *account = order.debitAccount();
    if (!account)
        return platform::Unexpected(Error::debitAccountIncorrect);
    auto header = Header(m_environment).serialize(order);
    if (!header)
        return platform::Unexpected(header.error());

    XMLDocumentStream stream(device);
    stream.open(documentElement());
    stream.open(XMLElement(u"CstmrCdtTrfInitn"_s));
    stream.write(*header);
    const PaymentInformation information(m_environment);
    const TransactionInformation transaction(m_environment);
    for (PaymentsGroup *group : order.childs()) {
        const auto head = information.serializeHead(*group, *account);
        if (!head)
            return platform::Unexpected(head.error());
        stream.open(*head);
        for (const XMLElement &child : head->children())
            stream.write(child);
        const bool writesPaymentType = PaymentInformation::transactionsWritePaymentType(*group);
        const QList<Payment *> payments = group->payments();
        // Each transaction reads its payment's addresses once: lent, they stay no objects of
        // the document after the file.
        AddressLending addresses(payments);
        for (qsizetype i = 0; i < payments.size(); ++i) {
            addresses.reach(i);
            const auto made = transaction.serialize(*payments.at(i), writesPaymentType);
            if (!made)
                return platform::Unexpected(made.error());
            stream.write(*made);
        }
        stream.close();
    }
    stream.close();
    stream.close();
    return stream.finish();
}

bool fitsControlSum(const platform::Decimal &sum)
{
    constexpr qsizetype controlSumDigits = 18;
    const QString text = controlSumText(sum);
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }) <=
           controlSumDigits;
}

ISO20022Serialization::Header::Header(const Environment &environment)
    : m_environment(environment)
{}

platform::Expected<XMLElement, Error>
ISO20022Serialization::Header::serialize(PaymentInstruction &order) const
{
    XMLElement header(u"GrpHdr"_s);

    // An empty identifier would be an empty "MsgId", which the schema refuses: it is made anew
    // like a missing one. A stored identifier stays whole; only the written one is cut.
    QString identifier = order.id().value_or(QString());
    if (identifier.isEmpty()) {
        identifier = u"MSG"_s + m_environment.newIdentifier();
        order.setId(identifier);
    }
    header.append(u"MsgId"_s, firstCharacters(identifier, 35));

    std::optional<QDateTime> created = order.creationDate();
    if (!created) {
        created = m_environment.now();
        order.setCreationDate(created);
    }
    header.append(u"CreDtTm"_s, created->toUTC().toString(Qt::ISODate));
    const QList<Payment *> payments = order.payments();
    header.append(u"NbOfTxs"_s, QString::number(payments.size()));

    // The bank checks the control sum against the transactions and refuses the whole file when
    // they differ, so it is their sum, whatever the order kept from before a payment changed.
    if (!order.sum())
        return platform::Unexpected(Error::emptySum);
    platform::Decimal sum;
    for (const Payment *payment : payments)
        sum += payment->amount().value_or(platform::Decimal(0));
    if (!fitsControlSum(sum))
        return platform::Unexpected(Error::totalTooWide);
    header.append(u"CtrlSum"_s, controlSumText(sum));

    PaymentUser initiator;
    initiator.name = initiatingPartyName(order);
    auto party = User().serialize({u"InitgPty"_s, initiator});
    if (!party)
        return platform::Unexpected(party.error());
    XMLElement &contact = party->append(XMLElement(u"CtctDtls"_s));
    contact.append(u"Nm"_s, softwareName.toString());
    contact.append(u"Othr"_s, applicationVersion());
    header.append(std::move(*party));
    return header;
}

} // namespace tarnwick
