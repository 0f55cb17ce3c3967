#include <support/rules/masterdatafixture.h>
#include "vectorfile.h"

#include <rules/paymentviewmodel.h>
#include <rules/qrbill.h>
#include <rules/qrreferencevalidator.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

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
            u"1949.75"_s, u"CHF"_s,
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
    // The trailer is three letters: a blank after it is refused, the line kept to say so.
    lines = billLines();
    lines[30] = u"EPD "_s;
    EXPECT_EQ(errorOf(lines), (Error{Error::Code::invalidEPD, 0, u"EPD "_s}));
}

// A change of \a lines, line by line: the field and its new text.
using Change = QList<std::pair<QRBill::Field, QString>>;

QStringList changed(QStringList lines, const Change &change)
{
    for (const auto &[field, text] : change) {
        const int index = static_cast<int>(field);
        while (lines.size() <= index)
            lines.append(QString());
        lines[index] = text;
    }
    return lines;
}

// A normal IBAN with a creditor reference, in place of the QR-IBAN with its QR reference.
Change creditorReference(const QString &reference = u"RF18539007547034"_s)
{
    return {{QRBill::Field::iban, u"CH9300762011623852957"_s},
            {QRBill::Field::referenceType, u"SCOR"_s},
            {QRBill::Field::reference, reference}};
}

TEST(QRBill, TakesWhatTheStandardAllows)
{
    using F = QRBill::Field;
    const Change cases[] = {
        {},
        {{F::version, u"0201"_s}},
        {{F::amount, QString()}},
        {{F::amount, u"0.00"_s}, {F::currency, u"EUR"_s}},
        {{F::amount, u"999999999.99"_s}},
        // A combined creditor address, no debtor, a structured one.
        {{F::creditorAddressType, u"K"_s},
         {F::creditorBuildingNumberOrAddressLine2, u"2501 Biel"_s},
         {F::creditorPostalCode, QString()},
         {F::creditorTown, QString()}},
        {{F::ultimateDebtorAddressType, QString()},
         {F::ultimateDebtorName, QString()},
         {F::ultimateDebtorStreetOrAddressLine1, QString()},
         {F::ultimateDebtorBuildingNumberOrAddressLine2, QString()},
         {F::ultimateDebtorCountry, QString()}},
        {{F::ultimateDebtorAddressType, u"S"_s},
         {F::ultimateDebtorStreetOrAddressLine1, u"Grosse Marktgasse"_s},
         {F::ultimateDebtorBuildingNumberOrAddressLine2, u"28"_s},
         {F::ultimateDebtorPostalCode, u"9400"_s},
         {F::ultimateDebtorTown, u"Rorschach"_s},
         {F::ultimateDebtorCountry, u"LI"_s}},
        // Creditor references and none with a normal IBAN, of Switzerland or Liechtenstein.
        creditorReference(),
        creditorReference(u"RF541234"_s) + Change{{F::iban, u"LI21088100002324013AA"_s}},
        {{F::iban, u"CH9300762011623852957"_s},
         {F::referenceType, u"NON"_s},
         {F::reference, QString()}},
        // The longest texts and the Latin characters of the standard.
        {{F::creditorName, QString(70, u'N')}, {F::creditorTown, QString(35, u'T')}},
        {{F::creditorName, u"Ștefan Țurcanu & Fils, Müller-Lüdenscheidt ÿ Œuvre €"_s}},
        {{F::unstructuredMessage, QString(140, u'm')}, {F::billingInformation, QString()}},
        {{F::alternativeProcedure2, QString(100, u'a')}, {F(34), QString()}, {F(35), QString()}},
    };
    for (const Change &change : cases) {
        const auto bill = QRBill::fromLines(changed(billLines(), change));
        EXPECT_TRUE(bill.has_value())
            << (change.isEmpty() ? -1 : static_cast<int>(change.first().first)) << " "
            << (bill ? QString() : bill.error().line).toStdString();
    }
    EXPECT_TRUE(QRBill::fromLines(billLines().mid(0, 31)).has_value());

    // Banks draw no distinction of case in a creditor reference; it is kept in capitals.
    for (const QString &reference : {u"rf18539007547034"_s, u"Rf18539007547034"_s}) {
        const auto bill = QRBill::fromLines(changed(billLines(), creditorReference(reference)));
        ASSERT_TRUE(bill.has_value()) << reference.toStdString();
        EXPECT_EQ(bill->referenceNumber, u"RF18539007547034"_s);
    }
    const auto lowerLetters =
        QRBill::fromLines(changed(billLines(), creditorReference(u"rf43abcdefghijklmnopq"_s)));
    ASSERT_TRUE(lowerLetters.has_value());
    EXPECT_EQ(lowerLetters->referenceNumber, u"RF43ABCDEFGHIJKLMNOPQ"_s);
}

TEST(QRBill, RefusesWhatTheStandardForbidsNamingTheField)
{
    using F = QRBill::Field;
    using P = QRBill::Error::Problem;
    const struct {
        Change change;
        F field;
        P problem;
    } cases[] = {
        {{{F::coding, u"2"_s}}, F::coding, P::invalidValue},
        {{{F::iban, QString()}}, F::iban, P::missing},
        {{{F::iban, u"CH44 3199 9123 0008 8901 2"_s}}, F::iban, P::tooLong},
        {{{F::iban, u"CH4431999123000889013"_s}}, F::iban, P::invalidValue},
        {{{F::iban, u"ch4431999123000889012"_s}}, F::iban, P::invalidValue},
        {{{F::iban, u"DE89370400440532013000"_s}}, F::iban, P::tooLong},
        {{{F::iban, u"AT611904300234573201"_s}}, F::iban, P::invalidValue},
        {{{F::creditorAddressType, QString()}}, F::creditorAddressType, P::missing},
        {{{F::creditorAddressType, u"s"_s}}, F::creditorAddressType, P::invalidValue},
        {{{F::creditorAddressType, u"X"_s}}, F::creditorAddressType, P::invalidValue},
        {{{F::creditorName, QString()}}, F::creditorName, P::missing},
        {{{F::creditorName, QString(71, u'N')}}, F::creditorName, P::tooLong},
        {{{F::creditorStreetOrAddressLine1, QString(71, u'S')}},
         F::creditorStreetOrAddressLine1,
         P::tooLong},
        {{{F::creditorBuildingNumberOrAddressLine2, QString(17, u'1')}},
         F::creditorBuildingNumberOrAddressLine2,
         P::tooLong},
        {{{F::creditorPostalCode, QString()}}, F::creditorPostalCode, P::missing},
        {{{F::creditorPostalCode, QString(17, u'1')}}, F::creditorPostalCode, P::tooLong},
        {{{F::creditorTown, QString()}}, F::creditorTown, P::missing},
        {{{F::creditorTown, QString(36, u'T')}}, F::creditorTown, P::tooLong},
        {{{F::creditorCountry, QString()}}, F::creditorCountry, P::missing},
        {{{F::creditorCountry, u"ch"_s}}, F::creditorCountry, P::invalidValue},
        {{{F::creditorCountry, u"CHE"_s}}, F::creditorCountry, P::invalidValue},
        {{{F::creditorCountry, u"XQ"_s}}, F::creditorCountry, P::invalidValue},
        // A combined address has its postal code and town on its second line only.
        {{{F::creditorAddressType, u"K"_s}}, F::creditorPostalCode, P::mustBeEmpty},
        {{{F::creditorAddressType, u"K"_s},
          {F::creditorBuildingNumberOrAddressLine2, QString()},
          {F::creditorPostalCode, QString()},
          {F::creditorTown, QString()}},
         F::creditorBuildingNumberOrAddressLine2,
         P::missing},
        {{{F::creditorAddressType, u"K"_s},
          {F::creditorBuildingNumberOrAddressLine2, QString(71, u'2')},
          {F::creditorPostalCode, QString()},
          {F::creditorTown, QString()}},
         F::creditorBuildingNumberOrAddressLine2,
         P::tooLong},
        {{{F::ultimateCreditorName, u"Somebody"_s}}, F::ultimateCreditorName, P::mustBeEmpty},
        {{{F::ultimateCreditorCountry, u"CH"_s}}, F::ultimateCreditorCountry, P::mustBeEmpty},
        {{{F::amount, u"1 949.75"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"1949,75"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"1949.7"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"1949"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"01949.75"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"-5.00"_s}}, F::amount, P::invalidValue},
        {{{F::amount, u"1000000000.00"_s}}, F::amount, P::tooLong},
        {{{F::currency, QString()}}, F::currency, P::missing},
        {{{F::currency, u"USD"_s}}, F::currency, P::invalidValue},
        {{{F::currency, u"chf"_s}}, F::currency, P::invalidValue},
        {{{F::ultimateDebtorAddressType, QString()}}, F::ultimateDebtorAddressType, P::missing},
        {{{F::ultimateDebtorName, QString()}}, F::ultimateDebtorName, P::missing},
        {{{F::ultimateDebtorCountry, QString()}}, F::ultimateDebtorCountry, P::missing},
        {{{F::referenceType, QString()}}, F::referenceType, P::missing},
        {{{F::referenceType, u"qrr"_s}}, F::referenceType, P::invalidValue},
        {{{F::referenceType, u"SCOR"_s}, {F::reference, u"RF18539007547034"_s}},
         F::referenceType,
         P::notAllowedWithIBAN},
        {{{F::referenceType, u"NON"_s}, {F::reference, QString()}},
         F::referenceType,
         P::notAllowedWithIBAN},
        {{{F::iban, u"CH9300762011623852957"_s}}, F::referenceType, P::notAllowedWithIBAN},
        {{{F::reference, QString()}}, F::reference, P::missing},
        {{{F::reference, u"210000000003139471430009016"_s}}, F::reference, P::invalidValue},
        {{{F::reference, u"21000000000313947143000901"_s}}, F::reference, P::invalidValue},
        {{{F::reference, u"21 00000 00003 13947 14300 09017"_s}}, F::reference, P::tooLong},
        {creditorReference(u"RF19539007547034"_s), F::reference, P::invalidValue},
        {creditorReference(u"RF18 5390 0754 7034"_s), F::reference, P::invalidValue},
        {creditorReference(u"RF18"_s + QString(22, u'1')), F::reference, P::tooLong},
        {creditorReference(u"539007547034"_s), F::reference, P::invalidValue},
        {{{F::iban, u"CH9300762011623852957"_s},
          {F::referenceType, u"NON"_s},
          {F::reference, u"RF18539007547034"_s}},
         F::reference,
         P::mustBeEmpty},
        {{{F::unstructuredMessage, QString(141, u'm')}}, F::unstructuredMessage, P::tooLong},
        {{{F::unstructuredMessage, QString(90, u'm')}}, F::billingInformation, P::tooLong},
        {{{F::billingInformation, QString(141, u'b')}, {F::unstructuredMessage, QString()}},
         F::billingInformation,
         P::tooLong},
        {{{F::alternativeProcedure1, QString(101, u'a')}}, F::alternativeProcedure1, P::tooLong},
        {{{F::alternativeProcedure2, QString(101, u'a')}}, F::alternativeProcedure2, P::tooLong},
        {{{F(35), u"third alternative"_s}}, F::alternativeProcedure2, P::unexpectedLine},
        // Control characters and anything beyond the Latin set, in any field.
        {{{F::creditorName, u"Robert\tSchneider"_s}}, F::creditorName, P::characterNotAllowed},
        {{{F::creditorName, u"Schneider – Söhne"_s}}, F::creditorName, P::characterNotAllowed},
        {{{F::ultimateDebtorTown, u"Zürich 😀"_s}}, F::ultimateDebtorTown, P::characterNotAllowed},
        {{{F::unstructuredMessage, u"Счёт 15"_s}}, F::unstructuredMessage, P::characterNotAllowed},
        {{{F::billingInformation, u"//S1/10/\u0085"_s}},
         F::billingInformation,
         P::characterNotAllowed},
    };
    for (const auto &c : cases) {
        const QStringList lines = changed(billLines(), c.change);
        SCOPED_TRACE(static_cast<int>(c.change.first().first));
        const auto bill = QRBill::fromLines(lines);
        ASSERT_FALSE(bill.has_value());
        EXPECT_EQ(bill.error().code, QRBill::Error::Code::invalidField);
        EXPECT_EQ(static_cast<int>(bill.error().field), static_cast<int>(c.field));
        EXPECT_EQ(static_cast<int>(bill.error().problem), static_cast<int>(c.problem));
        // The line as read: the field's, or the one after the last field.
        EXPECT_EQ(bill.error().line,
                  lines.value(c.problem == P::unexpectedLine ? lines.size() - 1
                                                             : static_cast<int>(c.field)));
    }

    const struct {
        QString version;
        bool valid;
    } versions[] = {{u"0200"_s, true},   {u"0299"_s, true},  {u"02"_s, false},
                    {u"0200 "_s, false}, {u"02AB"_s, false}, {u"0300"_s, false}};
    for (const auto &v : versions) {
        const auto bill = QRBill::fromLines(changed(billLines(), {{F::version, v.version}}));
        EXPECT_EQ(bill.has_value(), v.valid) << v.version.toStdString();
        if (!v.valid && !bill) {
            EXPECT_EQ(bill.error(), (Error{Error::Code::invalidVersion, 0, v.version}));
        }
    }
}

TEST(QRBill, ReadsThePublicSamplesWithEveryField)
{
    const QString folder = test::testDataFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "no public test data";
    const auto read = [&folder](const QString &name) {
        QFile file(QDir(folder).filePath(u"qrbill/"_s + name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Split as the image reader splits: CR LF or LF.
        return QRBill::fromLines(
            QString::fromUtf8(file.readAll()).split(QRegularExpression(u"\r\n|\n"_s)));
    };
    const auto six = read(u"six_01.payload.txt"_s);
    ASSERT_TRUE(six.has_value()) << static_cast<int>(six.error().field);
    EXPECT_EQ(six->iban, u"CH6431961000004421557"_s);
    EXPECT_EQ(six->creditorAddress, (QRAddress{u"S"_s, u"Max Muster & Söhne"_s, u"Musterstrasse"_s,
                                               u"123"_s, u"8000"_s, u"Seldwyla"_s, u"CH"_s}));
    EXPECT_EQ(six->ultimateCreditor, QRAddress());
    EXPECT_EQ(six->amount, u"50.00"_s);
    EXPECT_EQ(six->currency, u"CHF"_s);
    EXPECT_EQ(six->ultimateDebtor, (QRAddress{u"S"_s, u"Simon Muster"_s, u"Musterstrasse"_s, u"1"_s,
                                              u"8000"_s, u"Seldwyla"_s, u"CH"_s}));
    EXPECT_EQ(six->referenceType, u"QRR"_s);
    EXPECT_EQ(six->referenceNumber, u"000008207791225857421286694"_s);
    EXPECT_EQ(six->addInfoUnstructed, u"Payment of travel"_s);
    EXPECT_EQ(six->addInfoBillInfo, QString());

    const auto full = read(u"sm_full.payload.txt"_s);
    ASSERT_TRUE(full.has_value()) << static_cast<int>(full.error().field);
    EXPECT_EQ(full->iban, u"CH3389144927977473182"_s);
    EXPECT_EQ(full->creditorAddress, (QRAddress{u"S"_s, u"Test Recipient AG"_s, u"Teststreet"_s,
                                                u"42a"_s, u"9000"_s, u"Zürich"_s, u"CH"_s}));
    EXPECT_EQ(full->amount, u"1337.42"_s);
    EXPECT_EQ(full->currency, u"EUR"_s);
    EXPECT_EQ(full->ultimateDebtor, (QRAddress{u"S"_s, u"Sender AG"_s, u"Senderstreet"_s, u"99C"_s,
                                               u"1234"_s, u"Sendertown"_s, u"AT"_s}));
    EXPECT_EQ(full->referenceType, u"SCOR"_s);
    EXPECT_EQ(full->referenceNumber, u"RF541234"_s);
    EXPECT_EQ(full->addInfoUnstructed, u"This is a test Message"_s);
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
    lines[8] = QString();
    lines[9] = QString();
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
