#include "masterdatafixture.h"
#include "vectorfile.h"

#include <rules/paymentviewmodel.h>
#include <rules/qrbill.h>
#include <rules/qrreferencevalidator.h>
#include <support/testenvironment.h>

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Error = QRBill::Error;

// A bill of the Swiss implementation guidelines' shape: 31 required lines, then billing
// information and an alternative procedure.
QStringList billLines()
{
    return {u"SPC"_s, u"0200"_s, u"1"_s, u"CH4431999123000889012"_s,
            // creditor
            u"S"_s, u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"1268"_s, u"2501"_s, u"Biel"_s,
            u"CH"_s,
            // ultimate creditor
            u""_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s,
            // amount, currency
            u"1 949.75"_s, u"CHF"_s,
            // ultimate debtor
            u"K"_s, u"Pia-Maria Rutschmann-Schnyder"_s, u"Grosse Marktgasse 28"_s,
            u"9400 Rorschach"_s, u""_s, u""_s, u"CH"_s,
            // reference, message, trailer
            u"QRR"_s, u"210000000003139471430009017"_s, u"Order of 15 June 2020"_s, u"EPD"_s,
            u"//S1/10/10201409/11/200701/20/140.000-53/30/102673831"_s,
            u"eBill/B/41010560425610173"_s, u"ignored"_s};
}

TEST(QRBill, ReadsEveryLine)
{
    const auto bill = QRBill::fromLines(billLines());
    ASSERT_TRUE(bill.has_value());
    EXPECT_EQ(bill->type, u"SPC"_s);
    EXPECT_EQ(bill->iban, u"CH4431999123000889012"_s);
    EXPECT_EQ(bill->creditorAddress, (QRAddress{u"S"_s, u"Robert Schneider AG"_s, u"Rue du Lac"_s,
                                                u"1268"_s, u"2501"_s, u"Biel"_s, u"CH"_s}));
    EXPECT_EQ(bill->ultimateDebtor.addr2, u"9400 Rorschach"_s);
    EXPECT_EQ(bill->currency, u"CHF"_s);
    EXPECT_EQ(bill->referenceNumber, u"210000000003139471430009017"_s);
    EXPECT_EQ(bill->addInfoUnstructed, u"Order of 15 June 2020"_s);
    EXPECT_EQ(bill->alternativeParamters, u"eBill/B/41010560425610173"_s);
    EXPECT_EQ(bill->amountValue(), platform::Decimal::fromParts(194975, -2));

    const auto short31 = QRBill::fromLines(billLines().mid(0, 31));
    ASSERT_TRUE(short31.has_value());
    EXPECT_EQ(short31->addInfoBillInfo, QString());
    EXPECT_EQ(short31->alternativeParamters, QString());
}

TEST(QRBill, RefusesBrokenPayloads)
{
    QStringList lowerCase = billLines();
    lowerCase[0] = u"sPc"_s;
    lowerCase[1] = u"0201"_s;
    lowerCase[30] = u"ePd"_s;
    EXPECT_TRUE(QRBill::fromLines(lowerCase).has_value());

    const auto errorOf = [](const QStringList &lines) {
        const auto bill = QRBill::fromLines(lines);
        return bill ? std::nullopt : std::optional<Error>(bill.error());
    };
    EXPECT_EQ(errorOf(billLines().mid(0, 30)), (Error{Error::Code::invalidLength, 30, {}}));
    EXPECT_EQ(errorOf({}), (Error{Error::Code::invalidLength, 0, {}}));
    QStringList lines = billLines();
    lines[0] = u"SPX"_s;
    EXPECT_EQ(errorOf(lines), (Error{Error::Code::invalidType, 0, u"SPX"_s}));
    lines = billLines();
    lines[1] = u"0100"_s;
    EXPECT_EQ(errorOf(lines), (Error{Error::Code::invalidVersion, 0, u"0100"_s}));
    lines = billLines();
    lines.removeAt(29); // no unstructured message: the trailer moves up
    EXPECT_EQ(errorOf(lines), (Error{Error::Code::invalidEPD, 0, lines[30]}));
}

TEST(QRBill, Amounts)
{
    QRBill bill;
    const QList<std::pair<QString, std::optional<platform::Decimal>>> cases = {
        {u"1 234.50"_s, platform::Decimal::fromParts(123450, -2)},
        {u""_s, std::nullopt},
        {u"  "_s, std::nullopt},
        {u"12,50"_s, std::nullopt},
        {u"NaN"_s, std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        bill.amount = text;
        EXPECT_EQ(bill.amountValue(), expected) << text.toStdString();
    }
}

TEST(QRBill, BillingInformation)
{
    QRBill bill;
    bill.addInfoBillInfo = u"//S1/10/10201409/11/200701/20/140.000-53/30/102673831"_s;
    EXPECT_EQ(bill.billingInformation(),
              (QRBill::BillingInformation{u"10201409"_s, u"140.000-53"_s, QDate(2020, 7, 1)}));
    // A value that ends the text is read.
    bill.addInfoBillInfo = u"//S1/10/10201409"_s;
    EXPECT_EQ(bill.billingInformation(), (QRBill::BillingInformation{u"10201409"_s, {}, {}}));
    bill.addInfoBillInfo = u"//S1/11/991231/10/A/"_s;
    EXPECT_EQ(bill.billingInformation(),
              (QRBill::BillingInformation{u"A"_s, u""_s, QDate(1999, 12, 31)}));
    bill.addInfoBillInfo = u"//S1/11/201399/10/1/"_s;
    EXPECT_EQ(bill.billingInformation()->invoiceDate, std::nullopt);
    bill.addInfoBillInfo = u"//s1/10/10201409/11/200701/"_s;
    EXPECT_EQ(bill.billingInformation(), std::nullopt);
}

TEST(QRBill, AppliesToAPayment)
{
    const test::MasterDataFixture masterData;
    QStringList lines = billLines();
    lines[4] = u"K"_s; // the creditor as a combined address in Liechtenstein
    lines[6] = u"Städtle 1"_s;
    lines[7] = u" 9490  Vaduz"_s;
    lines[23] = u"D-10115 Berlin"_s;
    const auto bill = QRBill::fromLines(lines);
    ASSERT_TRUE(bill.has_value());

    PaymentViewModel model;
    EXPECT_TRUE(bill->apply(model));
    EXPECT_EQ(model.firstNumber(), u"CH4431999123000889012"_s);
    EXPECT_EQ(model.currencyCode(), u"CHF"_s);
    EXPECT_EQ(model.message(), u"Order of 15 June 2020"_s);
    EXPECT_EQ(model.referenceNumber(), u"210000000003139471430009017"_s);
    EXPECT_EQ(model.amount(), platform::Decimal::fromParts(194975, -2));
    EXPECT_EQ(model.type(), PaymentViewType::qr);
    EXPECT_EQ(model.rawType(), 5);
    EXPECT_EQ(model.invoiceNumber(), u"10201409"_s);
    EXPECT_EQ(model.invoiceDate(), QDate(2020, 7, 1));
    EXPECT_EQ(model.accountingText(), u"140.000-53"_s);
    const AddressViewModel *creditor = model.firstAddress();
    EXPECT_EQ(creditor->name(), u"Robert Schneider AG"_s);
    EXPECT_EQ(creditor->street(), u"Städtle"_s);
    EXPECT_EQ(creditor->buildingNo(), u"1"_s);
    EXPECT_EQ(creditor->postalCode(), u"9490"_s);
    EXPECT_EQ(creditor->city(), u"Vaduz"_s);
    const AddressViewModel *debtor = model.secondAddress();
    EXPECT_EQ(debtor->street(), u"Grosse Marktgasse"_s);
    EXPECT_EQ(debtor->buildingNo(), u"28"_s);
    EXPECT_EQ(debtor->postalCode(), QString());
    EXPECT_EQ(debtor->city(), u"D-10115 Berlin"_s);

    // The same bill again changes nothing the user saw; another currency does.
    EXPECT_FALSE(bill->apply(model));
    model.setCurrencyCode(u"EUR"_s);
    EXPECT_TRUE(bill->apply(model));

    QRBill empty = *bill;
    empty.amount = u" "_s;
    empty.addInfoBillInfo = u"//s1/10/1/"_s;
    model.setAmount(platform::Decimal(7));
    model.setInvoiceNumber(u"kept"_s);
    empty.apply(model);
    EXPECT_EQ(model.amount(), platform::Decimal(7));
    EXPECT_EQ(model.invoiceNumber(), u"kept"_s);
}

TEST(QRBill, StructuredAddressesAreTakenAsTheyAre)
{
    const auto bill = QRBill::fromLines(billLines());
    ASSERT_TRUE(bill.has_value());
    PaymentViewModel model;
    bill->apply(model, nullptr);
    const AddressViewModel *creditor = model.firstAddress();
    EXPECT_EQ(creditor->street(), u"Rue du Lac"_s);
    EXPECT_EQ(creditor->buildingNo(), u"1268"_s);
    EXPECT_EQ(creditor->postalCode(), u"2501"_s);
    EXPECT_EQ(creditor->city(), u"Biel"_s);
    EXPECT_EQ(model.secondAddress()->postalCode(), u"9400"_s);
    EXPECT_EQ(model.secondAddress()->city(), u"Rorschach"_s);
}

TEST(QRReferenceValidator, ChecksQRAndCreditorReferences)
{
    EXPECT_TRUE(QRReferenceValidator::isValid(u"21 00000 00003 13947 14300 09017"_s));
    EXPECT_FALSE(QRReferenceValidator::isValid(u"21 00000 00003 13947 14300 09016"_s));
    EXPECT_TRUE(QRReferenceValidator::isValid(u"rf18 5390 0754 7034"_s));
    EXPECT_FALSE(QRReferenceValidator::isValid(u"RF19 5390 0754 7034"_s));

    const QString folder = test::testDataFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no public test data";
    const auto sections =
        test::readVectorSections(QDir(folder).filePath(u"vectors/isr-qr-reference.txt"_s));
    if (sections.isEmpty())
        GTEST_SKIP() << "reference vectors missing";
    for (const QString &reference : sections.value(u"valid"_s))
        EXPECT_TRUE(QRReferenceValidator::isValid(reference)) << reference.toStdString();
    for (const QString &reference : sections.value(u"creditor-reference-iso11649-valid"_s))
        EXPECT_TRUE(QRReferenceValidator::isValid(reference)) << reference.toStdString();
    for (const QString &line : sections.value(u"invalid"_s)) {
        const QString reference = line.section(u' ', 0, 0);
        // A wrong length is the payment validator's to refuse.
        if (reference.size() == 27) {
            EXPECT_FALSE(QRReferenceValidator::isValid(reference)) << reference.toStdString();
        }
    }
}

} // namespace
} // namespace tarnwick
