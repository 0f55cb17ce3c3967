/*
 * Builds payment orders in an in-memory store, so that tests can write payment files with
 * repeatable content. The constructor opens the store and makes the context into which the
 * builders insert their objects. The builders link downwards from account to order to group to
 * payment, each taking the object above it, and minimalOrder() runs the whole chain. writer() then
 * gives a serializer whose IBAN formats, identifiers and clock come from this code.
 */
#include "paymentorderfixture.h"

#include <model/documentmodel.h>
#include <platform/store/fetchrequest.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

FakeIBANFormats::FakeIBANFormats()
    : m_formats({{u"CH"_s, u"CH2!n5!n12!c"_s},
                 {u"LI"_s, u"LI2!n5!n12!c"_s},
                 {u"DE"_s, u"DE2!n8!n10!n"_s},
                 {u"GB"_s, u"GB2!n4!a6!n8!n"_s}})
{}

std::optional<QString> FakeIBANFormats::format(const QString &countryCode) const
{
    // The keys are upper case, so "ch" finds the entry of "CH"; a country outside the table, such
    // as "FR", gives no format.
    const auto found = m_formats.constFind(countryCode.toUpper());
    if (found == m_formats.cend())
        return std::nullopt;
    return *found;
}

PaymentOrderFixture::PaymentOrderFixture()
{
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(opened.has_value());
    // EXPECT only records the failure, so the constructor has to leave by itself. The context then
    // stays null, and the builders use it unchecked.
    if (!opened)
        return;
    store = *opened;
    auto created = platform::ObjectContext::create(store);
    EXPECT_TRUE(created.has_value());
    if (created)
        context = std::move(*created);
}

PaymentOrderFixture::~PaymentOrderFixture()
{
    context.reset();
}

QDateTime PaymentOrderFixture::now()
{
    return QDateTime(QDate(2025, 1, 31), QTime(14, 25, 7));
}

QDateTime PaymentOrderFixture::day(int year, int month, int dayOfMonth)
{
    return QDate(year, month, dayOfMonth).startOfDay();
}

Address *PaymentOrderFixture::address(const std::optional<QString> &name,
                                      const std::optional<QString> &street,
                                      const std::optional<QString> &buildingNo,
                                      const std::optional<QString> &postalCode,
                                      const std::optional<QString> &city,
                                      const std::optional<QString> &countryCode)
{
    Address *made = Address::insertNew(*context);
    made->setName(name);
    made->setStreet(street);
    made->setBuildingNo(buildingNo);
    made->setPostalCode(postalCode);
    made->setCity(city);
    made->setCountryCode(countryCode);
    return made;
}

DebitAccount *PaymentOrderFixture::debitAccount()
{
    auto *account = context->insert<DebitAccount>(u"DebitAccount"_s);
    account->setName(u"Geschäftskonto"_s);
    account->setNumber(u"CH89 0023 5000 0123 4567 8"_s);
    account->setRawFormat(1);
    account->setAddress(
        address(u"Muster AG"_s, u"Bahnhofstrasse"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"CH"_s));
    return account;
}

PaymentInstruction *PaymentOrderFixture::order(DebitAccount *account)
{
    auto *made = context->insert<PaymentInstruction>(u"PaymentInstruction"_s);
    made->setDebitAccount(account);
    made->setName(u"Zahlungsauftrag"_s);
    // Equals the amount of a single payment(), so the order of minimalOrder() adds up.
    made->setSum(platform::Decimal(100));
    return made;
}

PaymentsGroup *PaymentOrderFixture::group(PaymentInstruction *order)
{
    auto *made = context->insert<PaymentsGroup>(u"PaymentsGroup"_s);
    made->setInstruction(order);
    made->setExecutionDate(day(2025, 2, 3));
    made->setRawDebitAdvice(1);
    return made;
}

Payment *PaymentOrderFixture::payment(PaymentsGroup *group, PaymentKind kind)
{
    Payment *made = Payment::insertNew(*context);
    made->setPaymentGroup(group);
    // Only the type follows the kind: currency, creditor account and address stay the same, so a
    // test of another kind sets what that kind needs.
    made->setRawType(rawValue(kind));
    made->setRawViewType(rawValue(PaymentViewType::national));
    made->setAmount(platform::Decimal(100));
    made->setCurrency(u"CHF"_s);
    made->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
    made->setCreditorAddress(
        address(u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s, u"Bern"_s, u"CH"_s));
    return made;
}

void PaymentOrderFixture::writeCountriesBeforePostalCodes(const QStringList &countries)
{
    platform::FetchRequest request;
    request.entityName = u"Address"_s;
    const auto addresses = context->fetch(request);
    // A failed ASSERT leaves only this method; the calling test runs on unless it checks for fatal
    // failures.
    ASSERT_TRUE(addresses.has_value());
    for (platform::ManagedObject *object : *addresses) {
        auto *address = dynamic_cast<Address *>(object);
        ASSERT_NE(address, nullptr);
        // The stored country is raised to upper case but the caller's list is not, so the list
        // must hold "CH", not "ch".
        const QString country = address->countryCode().value_or(QString()).toUpper();
        const QString code = address->postalCode().value_or(QString());
        if (code.isEmpty() || !countries.contains(country))
            continue;
        // "3011" in CH becomes "CH-3011". Nothing detects an earlier prefix, so a second call
        // would give "CH-CH-3011".
        address->setPostalCode((country == u"LI"_s ? u"FL"_s : country) + u'-' + code);
    }
}

PaymentInstruction *PaymentOrderFixture::minimalOrder()
{
    PaymentInstruction *made = order(debitAccount());
    payment(group(made));
    return made;
}

ISO20022Serialization PaymentOrderFixture::writer() const
{
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<FakeIBANFormats>();
    // The lambda shares the fixture's counter instead of copying its value: if one writer has used
    // 1 to 3, the next starts at 4, and identifiersMade() sees them all.
    environment.newIdentifier = [counter = m_identifiers] {
        return QString::number(++*counter).rightJustified(32, u'0');
    };
    environment.now = [] { return now(); };
    return ISO20022Serialization(std::move(environment));
}

} // namespace tarnwick::test
