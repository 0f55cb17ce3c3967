#include <support/model/documentfixture.h>

#include <model/entityinfo.h>
#include <model/amounttexts.h>
#include <model/managedobjectcontextobserver.h>
#include <model/sharedsearchtexts.h>
#include <model/tagobjects.h>
#include <model/organisingentities.h>
#include <model/paymentsgroup.h>
#include <model/tablelayout.h>

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

const QString ibanA = u"CH9300762011623852957"_s;

Tag *tag(platform::ObjectContext &context, const QString &text)
{
    Tag *made = Tag::insertNew(context);
    made->setStringValue(text);
    return made;
}

} // namespace

TEST(PaymentOperations, InsertionGivesCreationData)
{
    DocumentFixture document;
    Payment *payment = Payment::insertNew(*document.context);
    PaymentTemplate *paymentTemplate = PaymentTemplate::insertNew(*document.context);
    for (const HasInformation *informed :
         {static_cast<HasInformation *>(payment), static_cast<HasInformation *>(paymentTemplate)}) {
        const EntityInfo *info = informed->info();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->creationDate(), DocumentFixture::pinnedNow());
        EXPECT_EQ(info->modificationDate(), DocumentFixture::pinnedNow());
        EXPECT_EQ(info->creationUser(), u"anna"_s);
        EXPECT_EQ(info->modificationUser(), u"anna"_s);
    }
}

TEST(PaymentOperations, TagObjectsReuseExactTextsAndCreateTheRest)
{
    DocumentFixture document;
    Tag *rent = tag(*document.context, u"Miete"_s);
    tag(*document.context, u"miete"_s);
    ASSERT_TRUE(document.context->save());
    const QList<Tag *> tags = tagObjects({u"Miete"_s, u"Neu"_s, u"Neu"_s}, *document.context);
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags.at(0), rent);
    EXPECT_EQ(tags.at(1)->stringValue(), u"Neu"_s);
    EXPECT_TRUE(tags.at(1)->isInserted());
}

TEST(PaymentTexts, IdentifiersTitlesAndAddressTests)
{
    DocumentFixture document;
    Payment *payment = document.payment(nullptr, "1", u"CHF"_s, std::nullopt);
    payment->setCreditorAccountID(u"CH93 0076 2011\t6238"_s);
    EXPECT_EQ(payment->clearCreditorAccountID(), u"CH9300762011\t6238"_s);
    EXPECT_FALSE(payment->clearCreditorAgentID().has_value());

    payment->setRawType(1);
    payment->setCreditorAgentAccountID(u""_s);
    EXPECT_EQ(payment->displayCreditorID(), payment->creditorAccountID());
    payment->setCreditorAgentAccountID(u"01-162-8"_s);
    EXPECT_EQ(payment->displayCreditorID(), u"01-162-8"_s);

    EXPECT_EQ(payment->displayTitle(), u"CH93 0076 2011\t6238"_s);
    EXPECT_FALSE(payment->isCreditorAddressNotNil());
    Address *creditor = Address::insertNew(*document.context);
    payment->setCreditorAddress(creditor);
    EXPECT_FALSE(payment->isCreditorAddressNotNil());
    creditor->setCity(u"Bern"_s);
    EXPECT_TRUE(payment->isCreditorAddressNotNil());
    creditor->setName(u"Muster AG"_s);
    EXPECT_EQ(payment->displayTitle(), u"Muster AG"_s);
    payment->setTitle(u"Miete"_s);
    EXPECT_EQ(payment->displayTitle(), u"Miete"_s);
    payment->setCreditorAccountID(std::nullopt);
    payment->setTitle(u""_s);
    creditor->setName(u""_s);
    EXPECT_EQ(payment->displayTitle(), QString());
}

TEST(PaymentTexts, CreditorAndInvoiceTexts)
{
    DocumentFixture document;
    Payment *payment = document.payment(nullptr, "1", u"CHF"_s, std::nullopt);
    EXPECT_EQ(payment->displayCreditor(), u", "_s);
    payment->setRawViewType(3);
    EXPECT_EQ(payment->displayCreditor(), u",  "_s);
    Address *creditor = Address::insertNew(*document.context);
    creditor->setName(u"Muster GmbH"_s);
    creditor->setPostalCode(u"10115"_s);
    creditor->setCity(u"Berlin"_s);
    payment->setCreditorAddress(creditor);
    EXPECT_EQ(payment->displayCreditor(), u"Muster GmbH, 10115 Berlin "_s);
    creditor->setCountryCode(u"DE"_s);
    EXPECT_EQ(payment->displayCreditor(), u"Muster GmbH, 10115 Berlin Deutschland"_s);
    QLocale::setDefault(QLocale(u"en_US"_s));
    EXPECT_EQ(payment->displayCreditor(), u"Muster GmbH, 10115 Berlin Germany"_s);
    payment->setRawViewType(2);
    EXPECT_EQ(payment->displayCreditor(), u"Muster GmbH, 10115 Berlin"_s);

    EXPECT_EQ(payment->invoiceInfo(), QString());
    payment->setInvoiceDate(DocumentFixture::day(2025, 3, 7));
    EXPECT_EQ(payment->invoiceInfo(), u"Mar 7, 2025"_s);
    payment->setInvoiceID(u"R-17"_s);
    EXPECT_EQ(payment->invoiceInfo(), u"R-17 / Mar 7, 2025"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
    EXPECT_EQ(payment->invoiceInfo(), u"R-17 / 07.03.2025"_s);
    payment->setInvoiceDate(std::nullopt);
    EXPECT_EQ(payment->invoiceInfo(), u"R-17"_s);
    EXPECT_EQ(payment->invoiceNo(), u"R-17"_s);
    payment->setInvoiceID(u""_s);
    EXPECT_EQ(payment->invoiceNo(), QString());
}

TEST(PaymentTexts, AmountAndAccountingTexts)
{
    DocumentFixture document;
    Payment *payment =
        document.payment(nullptr, "1234567.5", u"CHF"_s, DocumentFixture::day(2024, 1, 15));
    EXPECT_EQ(payment->displayAmount(), u"CHF\u00A01’234’567.50"_s);
    EXPECT_EQ(payment->amountText(), u"1234567.50"_s);
    payment->setAmount(decimal("-12.3"));
    EXPECT_EQ(payment->amountText(), u"-12.30"_s);
    QLocale::setDefault(QLocale(u"en_US"_s));
    payment->setAmount(decimal("1234567.5"));
    EXPECT_EQ(payment->displayAmount(), u"CHF\u00A01,234,567.50"_s);
    EXPECT_EQ(payment->amountText(), u"1234567.50"_s);
    payment->setAmount(std::nullopt);
    payment->setCurrency(u"EUR"_s);
    EXPECT_EQ(payment->displayAmount(), u"EUR\u00A00.00"_s);

    EXPECT_EQ(payment->displayAccountingText(), QString());
    EXPECT_EQ(payment->relativeAccountingText(), QString());
    payment->setAccountingText(u"Miete ${MONTH} ${QUARTER}"_s);
    EXPECT_EQ(payment->displayAccountingText(), u"Miete 01/2024 Q1/2024"_s);
    EXPECT_EQ(payment->relativeAccountingText(), payment->displayAccountingText());
    payment->setExecutionDate(std::nullopt);
    EXPECT_EQ(payment->displayAccountingText(), u"Miete 01/2025 Q1/2025"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}

TEST(AddressTexts, OfAnAddressEntity)
{
    DocumentFixture document;
    Address *address = Address::insertNew(*document.context);
    address->setName(u"Muster AG"_s);
    address->setCity(u"Zürich"_s);
    EXPECT_EQ(address->codeAndCity(), u"Zürich"_s);
    EXPECT_EQ(address->fullAddress(), u"Muster AG, Zürich"_s);
    EXPECT_FALSE(address->displayCountry().has_value());
    address->setPostalCode(u"8001"_s);
    EXPECT_EQ(address->codeAndCity(), u"8001 Zürich"_s);
    address->setCountryCode(u"CH"_s);
    EXPECT_EQ(address->displayCountry(), u"Schweiz"_s);
    EXPECT_EQ(address->value(u"fullAddress"_s).toString(), u"Muster AG, 8001, Zürich"_s);
}

TEST(SearchTexts, OfAddressesAndPayments)
{
    DocumentFixture document;
    Address *address = Address::insertNew(*document.context);
    address->setName(u"Muster AG"_s);
    address->setCity(u"Zürich"_s);
    address->generateSearchString();
    EXPECT_EQ(address->searchString(), u"Muster AG Zürich "_s);
    address->setCountryCode(u"ch"_s);
    address->generateSearchString();
    EXPECT_EQ(address->searchString(), u"Muster AG Zürich Schweiz"_s);

    Payment *payment = document.payment(nullptr, nullptr, u"CHF"_s, std::nullopt);
    payment->setCreditorAccountID(u"CH93"_s);
    payment->generateSearchString();
    EXPECT_EQ(payment->searchDateString(), u" "_s);
    EXPECT_EQ(payment->searchString(), u" CH93 CHF "_s);

    payment->setExecutionDate(DocumentFixture::day(2025, 3, 7));
    payment->setAmount(decimal("1234.5"));
    payment->setInvoiceID(u"R-17"_s);
    payment->setAccountingText(u"Miete ${MONTH}"_s);
    payment->generateSearchString();
    EXPECT_EQ(payment->searchDateString(), u"07.03.2025 07.03.25"_s);
    EXPECT_EQ(payment->searchString(), u"Miete 03/2025 R-17 CH93 CHF 1234.50"_s);
    QLocale::setDefault(QLocale(u"en_US"_s));
    payment->generateSearchString();
    EXPECT_EQ(payment->searchDateString(), u"Mar 7, 2025 3/7/25"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}

// A save makes the texts of all its objects together, sharing formatters and country names:
// each must read as the object makes it alone, and the next save must follow a new locale.
TEST(SearchTexts, MadeTogetherInASaveReadAsEachAlone)
{
    DocumentFixture document;
    QList<Payment *> payments;
    QList<Address *> addresses;
    const std::optional<QDateTime> dates[] = {DocumentFixture::day(2025, 3, 7), std::nullopt,
                                              DocumentFixture::day(2025, 12, 24),
                                              DocumentFixture::day(2025, 3, 7)};
    const std::optional<QString> codes[] = {u"ch"_s, u"CH"_s, std::nullopt, u"de"_s, u"XX"_s};
    for (const std::optional<QDateTime> &date : dates) {
        Payment *payment = document.payment(nullptr, "-12.5", u"EUR"_s, date);
        payment->setAccountingText(u"Lohn ${MONTH}"_s);
        payment->setInvoiceID(u"R-1"_s);
        payments.append(payment);
    }
    payments.append(document.payment(nullptr, nullptr, u"CHF"_s, std::nullopt));
    for (const std::optional<QString> &code : codes) {
        Address *address = Address::insertNew(*document.context);
        address->setName(u"Muster"_s);
        address->setCountryCode(code);
        addresses.append(address);
    }
    const auto expectEachAsAlone = [&] {
        ManagedObjectContextObserver::stampBeforeSave(*document.context);
        for (Payment *payment : std::as_const(payments)) {
            const auto together = payment->searchString();
            const auto dateTogether = payment->searchDateString();
            payment->generateSearchString();
            EXPECT_EQ(together, payment->searchString());
            EXPECT_EQ(dateTogether, payment->searchDateString());
        }
        for (Address *address : std::as_const(addresses)) {
            const auto together = address->searchString();
            address->generateSearchString();
            EXPECT_EQ(together, address->searchString());
        }
    };
    expectEachAsAlone();
    EXPECT_EQ(payments.first()->searchDateString(), u"07.03.2025 07.03.25"_s);
    EXPECT_EQ(addresses.first()->searchString(), u"Muster Schweiz"_s);
    ASSERT_TRUE(document.context->save());

    QLocale::setDefault(QLocale(u"en_US"_s));
    for (Payment *payment : std::as_const(payments))
        payment->setSearchDateString(std::nullopt);
    for (Address *address : std::as_const(addresses))
        address->setSearchString(std::nullopt);
    expectEachAsAlone();
    EXPECT_EQ(payments.first()->searchDateString(), u"Mar 7, 2025 3/7/25"_s);
    EXPECT_EQ(addresses.first()->searchString(), u"Muster Switzerland"_s);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}

// Once a currency recurs, a save writes its amounts without the number formatter: every
// amount must still read as the formatter writes it, in every locale and currency.
TEST(SearchTexts, AmountsOfASaveReadAsTheFormatterWritesThem)
{
    const char *locales[] = {"de_CH", "en_US", "fr_CH", "de_DE", "ar_EG", "hi_IN", "nl_NL"};
    const QString currencies[] = {u"CHF"_s, u"EUR"_s, u"JPY"_s, u"BHD"_s, QString(), u"chf"_s};
    const char *amounts[] = {"1234.5", "-0.05", "0",          "-9876543210.99",
                             "7",      "0.001", "-1000000",   "12345678901234.5",
                             "100.10", "-3",    "4999999.99", "0.5"};
    for (const char *locale : locales) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        SharedSearchTexts shared;
        for (const QString &currency : currencies) {
            for (int round = 0; round < 2; ++round) {
                for (const char *amount : amounts) {
                    EXPECT_EQ(shared.amountText(decimal(amount), currency),
                              accountingAmountText(decimal(amount), currency))
                        << locale << ' ' << currency.toStdString() << ' ' << amount;
                }
            }
        }
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
}

TEST(TableLayoutPaymentGroup, AccountLayoutFallsBackToTheGroupsLayout)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, ibanA);
    DebitAccount *other = document.account(u"Other"_s, ibanA);
    auto *layout = document.context->insert<TableLayout>(u"TableLayout"_s);
    EXPECT_EQ(TableLayoutPaymentGroup::fetch(1, nullptr, *document.context), nullptr);

    TableLayoutPaymentGroup *general = TableLayoutPaymentGroup::insertNew(*document.context);
    general->setRawGroup(rawGroup(SidebarGroup::payments));
    general->setLayout(layout);
    TableLayoutPaymentGroup *forAccount = TableLayoutPaymentGroup::insertNew(*document.context);
    forAccount->setRawGroup(1);
    forAccount->setAccount(account);
    forAccount->setLayout(layout);
    TableLayoutPaymentGroup *withoutLayout = TableLayoutPaymentGroup::insertNew(*document.context);
    withoutLayout->setRawGroup(2);
    ASSERT_TRUE(document.context->save());

    EXPECT_EQ(TableLayoutPaymentGroup::fetch(1, account, *document.context), forAccount);
    EXPECT_EQ(TableLayoutPaymentGroup::fetch(1, other, *document.context), general);
    EXPECT_EQ(TableLayoutPaymentGroup::fetch(1, nullptr, *document.context), general);
    EXPECT_EQ(TableLayoutPaymentGroup::fetch(2, nullptr, *document.context), nullptr);
}
