/*
 * Builds payment orders through PaymentOrderFixture, writes them as pain.001 files and compares
 * the outcome with golden files, single element paths or an expected error. The writer offers the
 * finished bytes through data and the element tree through serialize, and much of what succeeds
 * also goes through the schema check. Writing changes the order: identifiers and a creation date
 * that it lacks are made and stored in it, so several tests look at the order again after the
 * call. Two larger orders, representativeOrder and abroadOrder, serve more than one test, and a
 * change to them reaches the golden files and the identifier counts as well.
 */
#include "paymentorderfixture.h"
#include <support/platform/schemacheck.h>

#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/iso20022/iso20022transaction.h>
#include <paymentfiles/paymentfilecheck.h>
#include <rules/paymentorderability.h>
#include <model/storedcodes.h>
#include <model/paymentsgroup.h>
#include <paymentfiles/iso20022/xmlelement.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <functional>
#include <optional>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Error = ISO20022SerializationError;

// Helpers print elements and texts readably in failures.
std::string str(const QString &text)
{
    return text.toStdString();
}

// One order with three groups that between them use every rule of the writer that the golden
// file's comment file explains line by line.
PaymentInstruction *representativeOrder(PaymentOrderFixture &f)
{
    // RepeatsStoredIdentifiersInASecondFile counts on this shape: three groups and eight payments
    // make 1 + 3 + 2 * 8 identifiers. It also reads the first group and the first payment by their
    // numbers, so adding, removing or reordering payments here means changing that test and the
    // golden file.
    DebitAccount *account = f.debitAccount();
    account->setFeeAccountNumber(u"CH93 0076 2011 6238 5295 7"_s);
    PaymentInstruction *order = f.order(account);
    // The amounts set below are 1234.5, 4200 and 0.5, together 5435. The other 500 falls to the
    // five payments that set no amount and keep the one the fixture gives them. Currencies are
    // added up as plain numbers.
    order->setSum(platform::Decimal::fromString(u"5935.00").value());
    // Half past midnight local time, so that the UTC moment falls on the day before where local
    // time is ahead of UTC. A writer that put the local time into the file would differ from the
    // golden file in the date too.
    order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(0, 30, 5)));

    // Express group led by an orange slip.
    PaymentsGroup *express = f.group(order);
    // Priority 2 is what makes a group express; WritesBlockPaymentTypeOnlyForSEPASalaryOrExpress
    // shows it as HIGH in the block, with CH01 added for an orange slip.
    express->setRawInstructionPriority(2);
    express->setRawDebitAdvice(3);
    express->setBatchBooking(true);

    Payment *isr = f.payment(express, PaymentKind::isr);
    isr->setRawViewType(rawValue(PaymentViewType::orange));
    isr->setAmount(platform::Decimal::fromString(u"1234.5").value());
    isr->setCreditorAccountID(u"01-39139-1"_s);
    isr->setReferenceNumber(u"12345 67890 12345 6"_s);
    isr->setCreditorAddress(f.address(u"Elektrizitätswerk Seldwyla"_s, u"Industriestrasse"_s,
                                      u"12a"_s, u"8400"_s, u"Winterthur"_s, u"ch"_s));

    Payment *is1 = f.payment(express, PaymentKind::is1);
    is1->setRawViewType(rawValue(PaymentViewType::red));
    is1->setCreditorAccountID(u"80-2-2"_s);
    // The phrase has 18 characters, so twelve of them make 216 and the cut leaves 140, the longest
    // message the writer takes. The cut falls after "Rechnung 2025-", so the text does not end in
    // a blank that trimming could remove.
    is1->setMessage(QString(u"Rechnung 2025-017 "_s).repeated(12).left(140));
    is1->setCreditorAddress(f.address(u"Verein Alpenrose"_s, u"Dorfstrasse"_s, QString(), u"3800"_s,
                                      u"Interlaken"_s, u"CH"_s));

    Payment *is2 = f.payment(express, PaymentKind::is2);
    is2->setRawViewType(rawValue(PaymentViewType::red));
    is2->setCreditorAccountID(u"CH30 0076 2000 0987 6543 2"_s);
    // A name of blanks only is allowed here because a red slip needs no creditor name. The order
    // must still be written.
    is2->setCreditorAddress(
        f.address(u"   "_s, u"Hauptgasse"_s, u"3"_s, u"4500"_s, u"Solothurn"_s, u"CH"_s));
    is2->setMessage(u"Miete Februar"_s);

    // SEPA salary group.
    PaymentsGroup *salaries = f.group(order);
    // Both flags belong to the group, and the block then carries SEPA and SALA as its payment type
    // in place of one in the transaction.
    salaries->setIsSEPA(true);
    salaries->setIsSalary(true);
    salaries->setRawDebitAdvice(2);

    Payment *sepa = f.payment(salaries, PaymentKind::foreignSEPA);
    sepa->setRawViewType(rawValue(PaymentViewType::international));
    // Currency in small letters: the file check must accept it, or the whole order would be
    // refused.
    sepa->setCurrency(u"eur"_s);
    sepa->setAmount(platform::Decimal(4200));
    sepa->setRawChargeBearer(rawValue(ChargeBearer::slev));
    sepa->setIsSalaryPayment(true);
    sepa->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    sepa->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));
    sepa->setMessage(u"Lohn Januar"_s);

    // Plain group: each transaction says its own payment type.
    PaymentsGroup *plain = f.group(order);
    plain->setRawDebitAdvice(4);

    Payment *qrr = f.payment(plain, PaymentKind::iban);
    qrr->setRawViewType(rawValue(PaymentViewType::qr));
    // This is a QR-IBAN, which shows in its clearing number 31999. The writer refuses such an
    // account without a QR reference, and refuses a QR reference for an ordinary IBAN, so the
    // account and the reference below belong together.
    qrr->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
    qrr->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
    qrr->setMessage(u"Zürich – Bahnhofstr. 1 €"_s);

    Payment *scor = f.payment(plain, PaymentKind::iban);
    scor->setRawServiceLevelCode(2);
    scor->setRawChargeBearer(rawValue(ChargeBearer::shar));
    scor->setCreditorAgentID(u"00762"_s);
    // The creditor reference is typed in small letters with blanks; the file carries it in
    // capitals and without them, as WritesReferencesAndOtherScriptsAsEntered checks.
    scor->setReferenceNumber(u"rf18 5390 0754 7034"_s);
    scor->setUltimateCreditorAddress(f.address(u"Beispiel Holding AG"_s, u"Bundesplatz"_s, u"2"_s,
                                               u"3003"_s, u"Bern"_s, u"CH"_s));

    Payment *foreign = f.payment(plain, PaymentKind::foreign);
    foreign->setRawViewType(rawValue(PaymentViewType::international));
    foreign->setCurrency(u"USD"_s);
    foreign->setAmount(platform::Decimal::fromString(u"0.5").value());
    foreign->setRawChargeBearer(rawValue(ChargeBearer::debt));
    foreign->setCreditorAccountID(u"123 456 789"_s);
    // The account is no IBAN, and neither a BIC nor a clearing number is given, so the bank is
    // known by this address alone. Without it the writer would end with incorrectAddress.
    foreign->setCreditorAgentAddress(f.address(u"First Example Bank"_s, u"Main Street"_s, u"100"_s,
                                               u"10001"_s, u"New York"_s, u"US"_s));
    foreign->setCreditorAddress(f.address(u"Example Corp."_s, u"Fifth Avenue"_s, u"350"_s,
                                          u"10118"_s, u"New York"_s, u"US"_s));

    Payment *currency = f.payment(plain, PaymentKind::foreignCurrency);
    currency->setRawViewType(rawValue(PaymentViewType::international));
    currency->setCurrency(u"GBP"_s);
    currency->setRawServiceLevelCode(4);
    currency->setIsCreditorAgentBIC(true);
    currency->setCreditorAgentID(u"NWBKGB2L"_s);
    currency->setCreditorAgentAddress(f.address(u"National Westminster Bank"_s, u"Bishopsgate"_s,
                                                u"250"_s, u"EC2M 4AA"_s, u"London"_s, u"GB"_s));
    currency->setCreditorAccountID(u"GB29 NWBK 6016 1331 9268 19"_s);
    currency->setCreditorAddress(f.address(u"Example Trading Ltd"_s, u"King Street"_s, u"1"_s,
                                           u"M2 4WU"_s, u"Manchester"_s, u"GB"_s));
    return order;
}

QByteArray readFixture(const QString &name)
{
    // A file that cannot be opened gives empty bytes, not an error. Callers must either test for
    // that or let the comparison with real output fail.
    QFile file(fixturesFolder() + u"/paymentfiles/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TEST(ISO20022Serialization, WritesTheRepresentativeOrderAsReviewed)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = representativeOrder(f);

    // The order is written once only, since writing stores new identifiers in it. A fresh fixture
    // starts its numbering from 1, which is why the golden file can hold fixed identifiers.
    const auto data = f.writer().data(*order);
    ASSERT_TRUE(data.has_value()) << errorCode(data.error());
    const QByteArray golden = readFixture(u"pain001-order.xml"_s);
    // Without this step an absent golden file would be reported as a difference in content.
    ASSERT_FALSE(golden.isEmpty()) << "golden file missing";
    if (*data != golden) {
        // The output is kept for a comparison by hand. FAIL then leaves the test, so the schema
        // check below runs only when the bytes match.
        QFile actual(QDir::homePath() + u"/pain001-order.actual.xml"_s);
        if (actual.open(QIODevice::WriteOnly))
            actual.write(*data);
        FAIL() << "differs from the golden file; written to " << str(actual.fileName());
    }
    expectValidPain001(*data);
}

// Payments abroad in currencies of other decimals, to banks named by their national clearing
// code, and a SEPA payment by its IBAN alone.
PaymentInstruction *abroadOrder(PaymentOrderFixture &f)
{
    PaymentInstruction *order = f.order(f.debitAccount());
    // 250 + 1000 + 1.234 + 75.5 makes 1326.734, and the SEPA payment, which sets no amount, brings
    // the remaining 100. The total mixes five currencies and keeps three decimals because of the
    // dinar.
    order->setSum(platform::Decimal::fromString(u"1426.734").value());
    order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(0, 30, 5)));
    PaymentsGroup *group = f.group(order);

    Payment *aba = f.payment(group, PaymentKind::foreign);
    aba->setRawViewType(rawValue(PaymentViewType::international));
    aba->setCurrency(u"USD"_s);
    aba->setAmount(platform::Decimal(250));
    aba->setRawChargeBearer(rawValue(ChargeBearer::debt));
    // A plain account number says nothing about its bank, so the clearing code and the bank's
    // address are given as well.
    aba->setCreditorAccountID(u"000123456789"_s);
    aba->setCreditorAgentID(u"021000021"_s);
    aba->setCreditorAgentAddress(f.address(u"JPMorgan Chase Bank"_s, u"Madison Avenue"_s, u"383"_s,
                                           u"10179"_s, u"New York"_s, u"US"_s));
    aba->setCreditorAddress(f.address(u"Example Corp."_s, u"Fifth Avenue"_s, u"350"_s, u"10118"_s,
                                      u"New York"_s, u"US"_s));

    Payment *yen = f.payment(group, PaymentKind::foreignCurrency);
    yen->setRawViewType(rawValue(PaymentViewType::international));
    yen->setCurrency(u"JPY"_s);
    yen->setAmount(platform::Decimal(1000));
    yen->setIsCreditorAgentBIC(true);
    yen->setCreditorAgentID(u"BOTKJPJT"_s);
    yen->setCreditorAccountID(u"1234567"_s);
    yen->setCreditorAddress(f.address(u"Yamada Shoji"_s, u"Marunouchi"_s, u"2-7-1"_s, u"100-0005"_s,
                                      u"Tokyo"_s, u"JP"_s));

    Payment *dinar = f.payment(group, PaymentKind::foreignCurrency);
    dinar->setRawViewType(rawValue(PaymentViewType::international));
    dinar->setCurrency(u"BHD"_s);
    // Three decimals are right for the dinar. The same precision in the minimal order's currency
    // is refused, as the case of 10.005 in RefusesPaymentsTheBanksRefuse shows, so the check must
    // go by the currency.
    dinar->setAmount(platform::Decimal::fromString(u"1.234").value());
    dinar->setIsCreditorAgentBIC(true);
    dinar->setCreditorAgentID(u"NBOBBHBM"_s);
    dinar->setCreditorAccountID(u"0001299123456"_s);
    dinar->setCreditorAddress(f.address(u"Gulf Trading W.L.L."_s, u"Government Avenue"_s, u"1"_s,
                                        u"317"_s, u"Manama"_s, u"BH"_s));

    Payment *brazil = f.payment(group, PaymentKind::foreign);
    brazil->setRawViewType(rawValue(PaymentViewType::international));
    brazil->setCurrency(u"BRL"_s);
    brazil->setAmount(platform::Decimal::fromString(u"75.5").value());
    brazil->setCreditorAccountID(u"12345-6"_s);
    brazil->setCreditorAgentID(u"0341"_s);
    // Street, building number and postal code are empty strings here, not absent ones.
    // WritesTheBankAddressPartsThatWereGiven covers a bank address whose parts are absent.
    brazil->setCreditorAgentAddress(
        f.address(u"Itau Unibanco"_s, QString(), QString(), QString(), u"Sao Paulo"_s, u"BR"_s));
    brazil->setCreditorAddress(f.address(u"Oliveira Ltda"_s, u"Avenida Paulista"_s, u"1000"_s,
                                         u"01310-100"_s, u"Sao Paulo"_s, u"BR"_s));

    Payment *sepa = f.payment(group, PaymentKind::foreignSEPA);
    sepa->setRawViewType(rawValue(PaymentViewType::international));
    sepa->setCurrency(u"EUR"_s);
    // The flag promises a BIC, but none is set. For a SEPA payment the IBAN is enough and the
    // order is written; a foreign payment to the same sort of IBAN fails with emptyBIC, as
    // FailsOnTheFirstProblemOfAMinimalOrder shows.
    sepa->setIsCreditorAgentBIC(true);
    sepa->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    sepa->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));
    return order;
}

// Each currency with its own decimals, a bank named by a national clearing code with the code
// of its system (none where the country's is not known), no agent for SEPA by IBAN alone.
TEST(ISO20022Serialization, WritesPaymentsAbroadAsReviewed)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = abroadOrder(f);

    const auto data = f.writer().data(*order);
    ASSERT_TRUE(data.has_value()) << errorCode(data.error());
    // The bytes are not tested for emptiness: if the file cannot be read, the comparison below
    // fails and the message names the golden file.
    const QByteArray golden = readFixture(u"pain001-abroad.xml"_s);
    if (*data != golden) {
        QFile actual(QDir::tempPath() + u"/pain001-abroad.actual.xml"_s);
        if (actual.open(QIODevice::WriteOnly))
            actual.write(*data);
        // ADD_FAILURE lets the test go on, unlike FAIL in the test of the representative order, so
        // the schema check also judges output that differs.
        ADD_FAILURE() << "differs from the golden file; written to " << str(actual.fileName());
    }
    expectValidPain001(*data);
}

// A country written before the postal code of an address in that country ("CH-3800",
// "DE-50667") gives the very file the code alone gives, the country in "Ctry" only; the judge
// takes what the writer writes.
TEST(ISO20022Serialization, ACountryBeforeThePostalCodeGivesTheReviewedFiles)
{
    // The builders are kept as function pointers beside the golden file each one belongs to, so
    // the loop can make a new order for every entry.
    const struct {
        const char16_t *golden;
        PaymentInstruction *(*make)(PaymentOrderFixture &);
    } orders[] = {{u"pain001-order.xml", representativeOrder},
                  {u"pain001-abroad.xml", abroadOrder}};
    for (const auto &o : orders) {
        const QString name = QString::fromUtf16(o.golden);
        SCOPED_TRACE(str(name));
        // A new fixture for each order restarts the numbering of identifiers; with a shared one
        // the second file would carry higher numbers than its golden file.
        PaymentOrderFixture f;
        PaymentInstruction *order = o.make(f);
        const auto formats = std::make_shared<FakeIBANFormats>();
        // Judges the payments anew at every call, in the order of payments(), so the two results
        // can be compared position by position. It holds references to order and formats and must
        // not outlive this pass of the loop.
        const auto refusals = [&] {
            QList<QList<PaymentOrderability::Refusal>> each;
            for (const Payment *payment : order->payments())
                each.append(PaymentOrderability::judge(*payment, formats).refusals());
            return each;
        };
        // Must be taken before the postal codes are rewritten, because the rewriting changes the
        // addresses of this very order. Afterwards there would be nothing left to compare with.
        const auto judgedBefore = refusals();
        // The list names countries used in the two orders. BR and BH, which abroadOrder uses too,
        // are not among them.
        f.writeCountriesBeforePostalCodes({u"CH"_s, u"DE"_s, u"US"_s, u"GB"_s, u"JP"_s});
        EXPECT_TRUE(refusals() == judgedBefore);
        const auto data = f.writer().data(*order);
        ASSERT_TRUE(data.has_value()) << errorCode(data.error());
        // Compared with the same golden file as the unchanged order, so a country left in PstCd
        // would show here.
        EXPECT_EQ(*data, readFixture(name));
        expectValidPain001(*data);
    }
}

// The schema check is what catches empty identifiers and names; make sure it does.
TEST(ISO20022Serialization, SchemaCheckRefusesAnEmptyIdentifier)
{
    // Without the means for a schema check, expectValidPain001 could not report the failure that
    // this test waits for, so the test is skipped with the reason.
    if (const QString reason = pain001SchemaCheckUnavailable(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    static QByteArray spoiled;
    // The variable is static and keeps its content after the test, so it is filled anew here; a
    // repeated run would otherwise start from the bytes already spoiled.
    spoiled = readFixture(u"pain001-order.xml"_s);
    // This identifier is that of the first block in the golden file: the message takes number 1
    // and the block number 2. If the numbering changed, nothing would be replaced, the file would
    // stay valid and the test would fail for want of an error.
    spoiled.replace("<PmtInfId>00000000000000000000000000000002</PmtInfId>",
                    "<PmtInfId></PmtInfId>");
    // Passes when the check reports exactly one nonfatal failure and its text contains
    // "minLength". An additional message from the check would fail this test too.
    EXPECT_NONFATAL_FAILURE(expectValidPain001(spoiled), "minLength");
}

TEST(ISO20022Serialization, RepeatsStoredIdentifiersInASecondFile)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = representativeOrder(f);
    // The builder sets a creation date. It is cleared here so that the writer has to take the time
    // from its environment and store it.
    order->setCreationDate(std::nullopt);
    const ISO20022Serialization writer = f.writer();

    const auto first = writer.data(*order);
    ASSERT_TRUE(first.has_value());
    // The count is kept before the second writing, to be compared with the count after it.
    const int made = f.identifiersMade();
    // One message, three blocks and two per payment.
    EXPECT_EQ(made, 1 + 3 + 2 * 8);
    // The second writing finds identifiers and creation date already in the order. It must reuse
    // them: a resent file with new ones would look like a different order.
    const auto second = writer.data(*order);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(f.identifiersMade(), made);

    // One counter serves all identifiers, in document order: message 1, first block 2, first
    // payment 3 and its end-to-end identification 4. MSG and ETE are prefixes before 32 digits,
    // which makes 35 characters, the longest the schema takes.
    EXPECT_EQ(order->id(), u"MSG00000000000000000000000000000001"_s);
    EXPECT_EQ(order->creationDate(), PaymentOrderFixture::now());
    EXPECT_EQ(order->childs().first()->id(), u"00000000000000000000000000000002"_s);
    Payment *payment = order->payments().first();
    EXPECT_EQ(payment->id(), u"00000000000000000000000000000003"_s);
    EXPECT_EQ(payment->endToEndID(), u"ETE00000000000000000000000000000004"_s);
    expectValidPain001(*second);
}

TEST(ISO20022Serialization, GeneratesMessageIdentifierFromARandomUUID)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // Only the IBAN formats are set. With no source of identifiers given, the writer falls back to
    // its own random ones, whereas the fixture's writer counts.
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<FakeIBANFormats>();

    const auto document = ISO20022Serialization(environment).serialize(*order);
    ASSERT_TRUE(document.has_value());
    const QString written = document->textAt(u"CstmrCdtTrfInitn/GrpHdr/MsgId");
    // A pattern instead of a value, because the digits change from run to run. The anchors fix the
    // length at 3 + 32 = 35 characters.
    EXPECT_TRUE(QRegularExpression(u"^MSG[0-9A-F]{32}$"_s).match(written).hasMatch())
        << str(written);
    EXPECT_EQ(order->id(), written);
    expectValidPain001(document->documentData());

    // The digits are a random UUID's, in its own order, in capitals.
    const QString made = ISO20022Serialization::randomIdentifier();
    // Reads the 32 hexadecimal digits back as 16 bytes in network order. The version is found at
    // its place only if the digits kept the UUID's own order, and turning the UUID back into text
    // must give the same 32 digits.
    const QUuid uuid = QUuid::fromRfc4122(QByteArray::fromHex(made.toLatin1()));
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(uuid.toString(QUuid::Id128).toUpper(), made);
}

TEST(ISO20022Serialization, CutsLongIdentifiersOnlyInTheFile)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // Forty characters are five more than the schema takes. The message, the block and the payment
    // get the same text, so one expected value serves three paths.
    const QString forty = u"M"_s.repeated(40);
    order->setId(forty);
    order->childs().first()->setId(forty);
    order->payments().first()->setId(forty);
    // Exactly 35 characters, because this identification is not cut: one more and the order would
    // be refused.
    order->payments().first()->setEndToEndID(u"E"_s.repeated(35));

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    const QString cut = forty.left(35);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/MsgId"), cut);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/PmtInfId"), cut);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/PmtId/InstrId"), cut);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/PmtId/EndToEndId"),
              u"E"_s.repeated(35));
    // The cut belongs to the written file. The stored identifiers keep their 40 characters, and
    // since they were there already, no new one is asked for.
    EXPECT_EQ(order->id(), forty);
    EXPECT_EQ(order->payments().first()->id(), forty);
    EXPECT_EQ(f.identifiersMade(), 0);
    expectValidPain001(document->documentData());
}

// The end-to-end identification comes back in the creditor's and the bank's statements: cut, it
// would be another one. A longer one, as the earlier edition stored, is refused, by the file
// check the order step asks and by the writer itself.
TEST(ISO20022Serialization, RefusesAnEndToEndIdentificationLongerThanTheSchemaTakes)
{
    // Stored by earlier editions: too long, characters outside the SWIFT set the schema's
    // pattern allows, only blanks, or a blank a bank would not give back.
    for (const QString &stored :
         {u"E"_s.repeated(36), u"Réf_2027#1&<x>"_s, u"   "_s, u" ETE1"_s, u"ETE1\u00A0"_s}) {
        // Each text breaks a different rule: 36 characters, signs outside the set, blanks alone, a
        // leading blank, and a trailing no-break space that looks like an ordinary one.
        SCOPED_TRACE(str(stored));
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        Payment *payment = order->payments().first();
        payment->setEndToEndID(stored);
        // The same payment is put to the file check directly and then to the writer. The check
        // names the exact cause, while the writer reports it as paymentInvalid, so a caller that
        // wants the reason has to ask the check.
        EXPECT_EQ(PaymentFileCheck::check(*payment, std::make_shared<FakeIBANFormats>()),
                  PaymentFileCheck::Error::endToEndID);
        const auto document = f.writer().serialize(*order);
        ASSERT_FALSE(document.has_value());
        EXPECT_EQ(document.error(), Error::paymentInvalid);
        // The writer must not trim or shorten the stored value on its way to the refusal.
        EXPECT_EQ(payment->endToEndID(), stored);
    }
    // Every sign of the set, 35 characters, is written as stored.
    {
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        // The first part has 17 characters and the nines add 18, which makes 35. The blank stands
        // inside the text, since one at either end would be refused.
        const QString signs = u"Az09+?/-:().,'| x"_s + u"9"_s.repeated(18);
        order->payments().first()->setEndToEndID(signs);
        const auto document = f.writer().serialize(*order);
        ASSERT_TRUE(document.has_value()) << errorCode(document.error());
        EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/PmtId/EndToEndId"), signs);
        expectValidPain001(document->documentData());
    }

    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    Payment *payment = order->payments().first();
    payment->setEndToEndID(u"E"_s.repeated(36));

    // Taken on its own, with no order whose account the check could see, the transaction
    // writer refuses it too.
    payment->setPaymentGroup(nullptr);
    ISO20022Serialization::Environment environment;
    environment.ibanFormats = std::make_shared<FakeIBANFormats>();
    // The transaction writer is called directly, past the check of the whole order. Its own length
    // test is reached that way, and the error is endToEndIDTooLong instead of paymentInvalid.
    const auto transaction =
        ISO20022Serialization::TransactionInformation(environment).serialize(*payment, true);
    ASSERT_FALSE(transaction.has_value());
    EXPECT_EQ(transaction.error(), Error::endToEndIDTooLong);
}

// An empty identifier would be an empty element, which the schema refuses.
TEST(ISO20022Serialization, TreatsEmptyIdentifiersAsMissing)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // An empty QString inside the optional still counts as a value, so a test for presence alone
    // would take it for an identifier. The writer has to look at the text as well.
    order->setId(QString());
    order->childs().first()->setId(QString());
    order->payments().first()->setId(QString());
    order->payments().first()->setEndToEndID(QString());

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    // The numbers 1 to 4 run as for an order that never had identifiers, and the new values
    // replace the empty ones in the order itself.
    EXPECT_EQ(order->id(), u"MSG00000000000000000000000000000001"_s);
    EXPECT_EQ(order->childs().first()->id(), u"00000000000000000000000000000002"_s);
    EXPECT_EQ(order->payments().first()->id(), u"00000000000000000000000000000003"_s);
    EXPECT_EQ(order->payments().first()->endToEndID(), u"ETE00000000000000000000000000000004"_s);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/PmtId/InstrId"),
              u"00000000000000000000000000000003"_s);
    expectValidPain001(document->documentData());
}

TEST(ISO20022Serialization, WritesTheRootNamespacesAsPlainAttributesInOrder)
{
    PaymentOrderFixture f;
    const auto data = f.writer().data(*f.minimalOrder());
    ASSERT_TRUE(data.has_value());
    // Compares the very first bytes, so the order of the attributes, the indentation of four
    // blanks and the two blanks inside schemaLocation are fixed too. An XML comparison would not
    // notice a change in any of these.
    EXPECT_TRUE(data->startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Document xmlns=\"http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:schemaLocation=\"http://www.six-interbank-clearing.com/de/pain.001.001.03.ch.02.xsd"
        "  pain.001.001.03.ch.02.xsd\">\n"
        "    <CstmrCdtTrfInitn>\n"))
        << data->left(400).toStdString();
    expectValidPain001(*data);
}

TEST(ISO20022Serialization, SchemaNamespaceIsTheSchemasTarget)
{
    const QString folder = testDataFolder();
    QFile schema(folder + u"/xsd/pain.001.001.03.ch.02.xsd"_s);
    // The folder is tested as well as the file: with an empty folder name the path would start at
    // the root of the file system. Without the schema there is nothing to compare, so the test is
    // skipped.
    if (folder.isEmpty() || !schema.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the public schema is absent; set TARNWICK_TESTDATA_DIR";
    // Builds the attribute just as the schema has to spell it and searches the raw bytes for it. A
    // namespace that differed in one character would make the written files belong to another
    // schema.
    const QByteArray target =
        "targetNamespace=\"" + ISO20022Serialization::schemaURL.toString().toUtf8() + '"';
    EXPECT_TRUE(schema.readAll().contains(target));
}

// "CreDtTm" is the moment in UTC, "ReqdExctnDt" the local day.
TEST(ISO20022Serialization, WritesCreationInUTCAndExecutionAsLocalDay)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // A quarter past midnight on 1 March is expected as 23:15:09 on 28 February, so the test
    // relies on a local time one hour ahead of UTC on that date. The execution date below is the
    // same day and must not move with it.
    order->setCreationDate(QDateTime(QDate(2025, 3, 1), QTime(0, 15, 9)));
    order->childs().first()->setExecutionDate(PaymentOrderFixture::day(2025, 3, 1));

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/CreDtTm"), u"2025-02-28T23:15:09Z"_s);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/ReqdExctnDt"), u"2025-03-01"_s);
    expectValidPain001(document->documentData());
}

TEST(ISO20022Serialization, OrderWithoutGroupsHasOnlyTheHeader)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.order(f.debitAccount());
    // The order claims a sum of 100.00 but holds no payments. The sum must be present, or the
    // writer ends with emptySum, yet its value does not reach CtrlSum.
    order->setSum(platform::Decimal::fromString(u"100.00").value());

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    const XMLElement *initiation = document->child(u"CstmrCdtTrfInitn");
    ASSERT_NE(initiation, nullptr);
    // The single child is the header, GrpHdr, whose fields are read below.
    ASSERT_EQ(initiation->children().size(), 1u);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/NbOfTxs"), u"0"_s);
    // The sum of the transactions, whatever the order kept: the bank compares the two.
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/CtrlSum"), u"0"_s);
}

TEST(ISO20022Serialization, GroupWithoutPaymentsHasNoTransactions)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.order(f.debitAccount());
    f.group(order);

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    const XMLElement *block = document->child(u"CstmrCdtTrfInitn")->child(u"PmtInf");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->child(u"CdtTrfTxInf"), nullptr);
    // Transactions come last in a block, so without any the debtor's agent closes it. An empty
    // CdtTrfTxInf must not appear in their place.
    EXPECT_EQ(block->children().back().name(), u"DbtrAgt"_s);
}

// Each case spoils one thing in an otherwise valid order and names the error that must come out. A
// bad amount or currency ends in paymentInvalid, while faults in the account, the parties or the
// addresses have errors of their own. "CH89 002" has three digits where a Swiss IBAN carries the
// five of the clearing number, so no bank can be read from it.
TEST(ISO20022Serialization, FailsOnTheFirstProblemOfAMinimalOrder)
{
    struct Case {
        const char *what;
        std::function<void(PaymentOrderFixture &, PaymentInstruction &)> spoil;
        Error error;
    };
    const Case cases[] = {
        {"no debit account", [](auto &, auto &o) { o.setDebitAccount(nullptr); },
         Error::debitAccountIncorrect},
        {"no sum", [](auto &, auto &o) { o.setSum(std::nullopt); }, Error::emptySum},
        {"group without date",
         [](auto &, auto &o) { o.childs().first()->setExecutionDate(std::nullopt); },
         Error::emptyExecutionDate},
        {"account without address", [](auto &, auto &o) { o.debitAccount()->setAddress(nullptr); },
         Error::debitAccountIncorrect},
        {"account address without name",
         [](auto &, auto &o) { o.debitAccount()->address()->setName(std::nullopt); },
         Error::debitAccountIncorrect},
        {"account without number",
         [](auto &, auto &o) { o.debitAccount()->setNumber(std::nullopt); },
         Error::debitAccountIncorrect},
        {"account without iid", [](auto &, auto &o) { o.debitAccount()->setNumber(u"CH89 002"_s); },
         Error::debitAccountIncorrect},
        {"payment without amount",
         [](auto &, auto &o) { o.payments().first()->setAmount(std::nullopt); },
         Error::paymentInvalid},
        {"payment without currency",
         [](auto &, auto &o) { o.payments().first()->setCurrency(std::nullopt); },
         Error::paymentInvalid},
        {"payment with empty currency",
         [](auto &, auto &o) { o.payments().first()->setCurrency(QString()); },
         Error::paymentInvalid},
        {"currency of four letters",
         [](auto &, auto &o) { o.payments().first()->setCurrency(u"CHFX"_s); },
         Error::paymentInvalid},
        {"currency with a digit",
         [](auto &, auto &o) { o.payments().first()->setCurrency(u"C1F"_s); },
         Error::paymentInvalid},
        {"currency of accented letters",
         [](auto &, auto &o) { o.payments().first()->setCurrency(u"ÇHF"_s); },
         Error::paymentInvalid},
        // To an IBAN that does not name its bank, as a Swiss one does.
        {"BIC flag without agent id",
         [](auto &, auto &o) {
             Payment *p = o.payments().first();
             p->setRawType(rawValue(PaymentKind::foreign));
             p->setCreditorAccountID(u"DE89370400440532013000"_s);
             p->setIsCreditorAgentBIC(true);
         },
         Error::emptyBIC},
        {"foreign without BIC or agent address",
         [](auto &, auto &o) {
             // A German IBAN with no BIC, clearing number or bank address leaves the bank unnamed.
             // The writer then asks for the bank's address and reports that as the fault.
             Payment *p = o.payments().first();
             p->setRawType(rawValue(PaymentKind::foreign));
             p->setCreditorAccountID(u"DE89370400440532013000"_s);
         },
         Error::incorrectAddress},
        {"creditor street absent",
         [](auto &, auto &o) { o.payments().first()->creditorAddress()->setStreet(std::nullopt); },
         Error::incorrectAddress},
        {"creditor country of three letters",
         [](auto &, auto &o) { o.payments().first()->creditorAddress()->setCountryCode(u"CHE"_s); },
         Error::incorrectAddress},
        {"ultimate creditor without name",
         [](auto &f, auto &o) {
             // The name is absent here, which is refused. A name that is present but comes to
             // nothing merely leaves the ultimate creditor out, as
             // FallsBackOrLeavesOutNamesThatSanitiseToNothing shows.
             o.payments().first()->setUltimateCreditorAddress(
                 f.address(std::nullopt, u"Gasse"_s, u"1"_s, u"3000"_s, u"Bern"_s, u"CH"_s));
         },
         Error::notExistUserNameAndIdentification},
        {"initiating party without any name",
         [](auto &, auto &o) {
             // Both sources of the name must be taken away, because the initiating party falls
             // back to the order's name. The header is written before the block, so its error
             // comes before the debtor's debitAccountIncorrect.
             o.debitAccount()->address()->setName(u"\U0001F600"_s);
             o.setName(std::nullopt);
         },
         Error::notExistUserNameAndIdentification},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture and order for every case, since both the spoiling and the writing change
        // the order.
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        c.spoil(f, *order);
        const auto document = f.writer().serialize(*order);
        ASSERT_FALSE(document.has_value());
        EXPECT_EQ(document.error(), c.error);
    }
}

TEST(ISO20022Serialization, FailsBeforeMakingIdentifiersWithoutDebitAccount)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    order->setDebitAccount(nullptr);
    ASSERT_FALSE(f.writer().serialize(*order).has_value());
    // The account is looked at before anything is stored: no identifier is asked for, and neither
    // the order's identifier nor its creation date is set by the failed attempt.
    EXPECT_EQ(f.identifiersMade(), 0);
    EXPECT_EQ(order->id(), std::nullopt);
    EXPECT_EQ(order->creationDate(), std::nullopt);
}

TEST(ISO20022Serialization, KeepsIdentifiersMadeBeforeAFailure)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // The first payment is complete and the second has no amount, so the writer fails after it has
    // already given identifiers to the message, the block and the first payment.
    Payment *second = f.payment(order->childs().first());
    second->setAmount(std::nullopt);

    const auto data = f.writer().data(*order);
    ASSERT_FALSE(data.has_value());
    EXPECT_EQ(data.error(), Error::paymentInvalid);
    // What was stored before the failure is not taken back. Once the fault is mended, the next
    // attempt uses the same identifiers, as RepeatsStoredIdentifiersInASecondFile shows for stored
    // ones.
    EXPECT_EQ(order->id(), u"MSG00000000000000000000000000000001"_s);
    EXPECT_EQ(order->creationDate(), PaymentOrderFixture::now());
    EXPECT_EQ(order->childs().first()->id(), u"00000000000000000000000000000002"_s);
    EXPECT_EQ(order->payments().first()->endToEndID(), u"ETE00000000000000000000000000000004"_s);
    // The refused payment is refused before it gets identifiers of its own.
    EXPECT_EQ(second->id(), std::nullopt);
}

// Names that the bank's character set empties must not give an empty "Nm".
TEST(ISO20022Serialization, FallsBackOrLeavesOutNamesThatSanitiseToNothing)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    order->debitAccount()->address()->setName(u"   "_s);
    // A red slip needs no creditor name; a payment that needs one is refused without it.
    Payment *payment = order->payments().first();
    payment->setRawType(rawValue(PaymentKind::is2));
    payment->setRawViewType(rawValue(PaymentViewType::red));
    // The bar becomes a blank and the emoji is dropped, so nothing is left after trimming. The
    // text is not empty as stored, which is why the test for a name must come after the cleaning.
    payment->creditorAddress()->setName(u"| \U0001F600"_s);
    Payment *foreign = f.payment(order->childs().first(), PaymentKind::foreign);
    foreign->setCreditorAccountID(u"123"_s);
    // A tab as a name comes to nothing too. The whole ultimate creditor is then left out, although
    // the rest of the address is complete.
    foreign->setUltimateCreditorAddress(
        f.address(u"\t"_s, u"Gasse"_s, u"1"_s, u"3000"_s, u"Bern"_s, u"CH"_s));
    // The bank's name vanishes but its address remains, and that is enough to name the bank for an
    // account that is not an IBAN.
    foreign->setCreditorAgentAddress(
        f.address(u"\U0001F600"_s, u"Main Street"_s, u"1"_s, u"10001"_s, u"New York"_s, u"US"_s));

    // The debtor's name is the account's only name: without it the block cannot be written.
    EXPECT_EQ(f.writer().serialize(*order).error(), Error::debitAccountIncorrect);

    order->debitAccount()->address()->setName(u"Muster AG"_s);
    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value());
    const XMLElement &block = *document->child(u"CstmrCdtTrfInitn")->child(u"PmtInf");
    // The block ends with its two transactions in the order the payments were added: the last but
    // one is the red slip, the last the foreign payment. A third payment added above would shift
    // both.
    const XMLElement &transaction = block.children().at(block.children().size() - 2);
    EXPECT_EQ(transaction.child(u"Cdtr"), nullptr);
    EXPECT_EQ(block.children().back().child(u"UltmtCdtr"), nullptr);
    const XMLElement &agent = *block.children().back().child(u"CdtrAgt")->child(u"FinInstnId");
    EXPECT_EQ(agent.child(u"Nm"), nullptr);
    EXPECT_NE(agent.child(u"PstlAdr"), nullptr);
    expectValidPain001(document->documentData());
}

TEST(ISO20022Serialization, InitiatingPartyFallsBackToTheOrderName)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.minimalOrder();
    // The emoji name counts as no name, so the initiating party would take the order's name. The
    // debtor has no such fallback, and the minimal order has a block that needs the debtor.
    order->debitAccount()->address()->setName(u"\U0001F600"_s);
    order->setName(u"Auftrag – Februar"_s);
    // The debtor still needs a name of its own.
    const auto failed = f.writer().serialize(*order);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), Error::debitAccountIncorrect);

    // An order without groups writes the header alone. No debtor is asked for, so the fallback to
    // the order's name can be seen by itself.
    PaymentInstruction *empty = f.order(f.debitAccount());
    empty->debitAccount()->address()->setName(std::nullopt);
    empty->setName(u"Auftrag – Februar"_s);
    const auto document = f.writer().serialize(*empty);
    ASSERT_TRUE(document.has_value());
    // The dash the banks do not take goes as the hyphen they do.
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/InitgPty/Nm"), u"Auftrag - Februar"_s);
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/InitgPty/CtctDtls/Nm"), u"Tarnwick"_s);
    // The program version as text. This expectation has to follow when the version is raised.
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/InitgPty/CtctDtls/Othr"), u"2.0"_s);
}

// What the file says is what was entered: texts are refused when longer than the schema takes,
// never cut.
TEST(ISO20022Serialization, WritesTextsWholeOrRefusesThem)
{
    // The cases come in pairs on either side of a limit: 140 characters for a message and 70 for a
    // street, with 71 refused for a name. Postal code and town are tried at their longest, 16 and
    // 35. The message is made of "ä", which takes two bytes in UTF-8, so 140 of them are 280 bytes
    // and show that characters are counted.
    const struct {
        const char *what;
        std::function<void(Payment &, PaymentOrderFixture &)> change;
        std::optional<Error> expected;
    } cases[] = {
        {"140-character message",
         [](Payment &p, PaymentOrderFixture &) { p.setMessage(u"ä"_s.repeated(140)); },
         std::nullopt},
        {"141-character message",
         [](Payment &p, PaymentOrderFixture &) { p.setMessage(u"ä"_s.repeated(141)); },
         Error::messageTooLong},
        {"70-character street",
         [](Payment &p, PaymentOrderFixture &f) {
             p.setCreditorAddress(f.address(u"Anna"_s, u"s"_s.repeated(70), QString(), u"3011"_s,
                                            u"Bern"_s, u"CH"_s));
         },
         std::nullopt},
        {"71-character street",
         [](Payment &p, PaymentOrderFixture &f) {
             p.setCreditorAddress(f.address(u"Anna"_s, u"s"_s.repeated(71), QString(), u"3011"_s,
                                            u"Bern"_s, u"CH"_s));
         },
         Error::addressTooLong},
        {"16-character postal code and 35-character town",
         [](Payment &p, PaymentOrderFixture &f) {
             p.setCreditorAddress(f.address(u"Anna"_s, u"Gasse"_s, QString(), u"1"_s.repeated(16),
                                            u"t"_s.repeated(35), u"CH"_s));
         },
         std::nullopt},
        {"71-character name",
         [](Payment &p, PaymentOrderFixture &f) {
             p.setCreditorAddress(f.address(u"n"_s.repeated(71), u"Gasse"_s, QString(), u"3011"_s,
                                            u"Bern"_s, u"CH"_s));
         },
         Error::addressTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        c.change(*order->payments().first(), f);
        const auto data = f.writer().data(*order);
        // An empty expected value means the order must be written, and the schema then confirms
        // that a text of full length really fits.
        if (c.expected) {
            ASSERT_FALSE(data.has_value());
            EXPECT_EQ(data.error(), *c.expected);
        } else {
            ASSERT_TRUE(data.has_value()) << errorCode(data.error());
            expectValidPain001(*data);
        }
    }
}

// Handed a payment the banks refuse, the writer refuses the order rather than writing what the
// bank would reject or what the user did not enter.
TEST(ISO20022Serialization, RefusesPaymentsTheBanksRefuse)
{
    // Every change here must end in paymentInvalid. The two QR cases check the rule from both
    // sides: a QR-IBAN needs a QR reference, and a QR reference needs a QR-IBAN. The failing IBAN
    // differs from a valid one in its last digit alone, 8 for 7.
    const struct {
        const char *what;
        std::function<void(Payment &)> change;
    } cases[] = {
        {"three decimals",
         [](Payment &p) { p.setAmount(platform::Decimal::fromString(u"10.005").value()); }},
        {"zero", [](Payment &p) { p.setAmount(platform::Decimal(0)); }},
        {"negative", [](Payment &p) { p.setAmount(platform::Decimal(-5)); }},
        {"above the largest amount", [](Payment &p) { p.setAmount(platform::Decimal(100000001)); }},
        {"no currency in circulation", [](Payment &p) { p.setCurrency(u"XXX"_s); }},
        {"IBAN failing its check",
         [](Payment &p) { p.setCreditorAccountID(u"CH93 0076 2011 6238 5295 8"_s); }},
        {"lowercase BIC",
         [](Payment &p) {
             // The kind is changed to a foreign payment so that the bank's BIC matters, and it is
             // then given in small letters. Unlike a currency or an IBAN, it is not put into
             // capitals for the user.
             p.setRawType(rawValue(PaymentKind::foreign));
             p.setRawViewType(rawValue(PaymentViewType::international));
             p.setIsCreditorAgentBIC(true);
             p.setCreditorAgentID(u"cobadeffxxx"_s);
         }},
        {"QR-IBAN without reference",
         [](Payment &p) { p.setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s); }},
        {"QR reference to an ordinary IBAN",
         [](Payment &p) { p.setReferenceNumber(u"210000000003139471430009017"_s); }},
        {"creditor name of emoji only",
         [](Payment &p) { p.creditorAddress()->setName(u"\U0001F600"_s); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        c.change(*order->payments().first());
        const auto data = f.writer().data(*order);
        ASSERT_FALSE(data.has_value());
        EXPECT_EQ(data.error(), Error::paymentInvalid);
    }
}

// Dollars to a Swiss IBAN whose bank is named by its clearing number and, beside it, by the
// parts of its address a CSV line gave: a part never given is left out, not a refusal.
TEST(ISO20022Serialization, WritesTheBankAddressPartsThatWereGiven)
{
    const struct {
        const char *what;
        // Absent parts, as opposed to empty ones. A creditor address without a street or postal
        // code is refused, so the bank's address follows a looser rule.
        std::optional<QString> street, postalCode, city;
    } cases[] = {
        {"no street", std::nullopt, u"8098"_s, u"Zürich"_s},
        {"town alone", std::nullopt, std::nullopt, u"Zürich"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        Payment *payment = order->payments().first();
        payment->setRawType(rawValue(PaymentKind::foreignCurrency));
        payment->setCurrency(u"USD"_s);
        // The clearing number already names the bank, and the address stands beside it. That is
        // why an incomplete address can be accepted here.
        payment->setCreditorAgentID(u"00762"_s);
        payment->setCreditorAgentAddress(f.address(u"UBS Switzerland AG"_s, c.street, std::nullopt,
                                                   c.postalCode, c.city, u"CH"_s));
        const auto document = f.writer().serialize(*order);
        ASSERT_TRUE(document.has_value()) << errorCode(document.error());
        const QString address = u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/CdtrAgt/FinInstnId/PstlAdr"_s;
        EXPECT_EQ(document->textAt(address + u"/TwnNm"_s), u"Zürich"_s);
        EXPECT_EQ(document->textAt(address + u"/Ctry"_s), u"CH"_s);
        // textAt gives an empty text for a path that is not there, and an empty element would look
        // the same. The schema check at the end of the loop helps to tell them apart.
        EXPECT_EQ(document->textAt(address + u"/StrtNm"_s), QString());
        EXPECT_EQ(document->textAt(address + u"/PstCd"_s), c.postalCode.value_or(QString()));
        expectValidPain001(document->documentData());
    }
}

// SEPA knows euros only: a SEPA payment in another currency is refused, whether the kind or the
// service level makes it SEPA; in euros it is written, with the BIC the user typed.
TEST(ISO20022Serialization, WritesSEPAOnlyInEurosWithTheTypedBIC)
{
    // Makes a SEPA payment in one of two ways. For foreignSEPA the kind and the group's flag say
    // so; for a foreign payment the group stays plain and the service level of the payment says
    // it.
    const auto makeSEPA = [](PaymentOrderFixture &f, PaymentKind kind, const QString &currency) {
        PaymentInstruction *order = f.minimalOrder();
        order->childs().first()->setIsSEPA(kind == PaymentKind::foreignSEPA);
        Payment *payment = order->payments().first();
        payment->setRawType(rawValue(kind));
        payment->setRawViewType(rawValue(PaymentViewType::international));
        payment->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
        payment->setCurrency(currency);
        payment->setIsCreditorAgentBIC(true);
        payment->setCreditorAgentID(u"COBADEFFXXX"_s);
        if (kind == PaymentKind::foreign) {
            payment->setRawServiceLevelCode(rawValue(ServiceLevel::sepa));
            // The creditor's address is reused as the bank's, so that a lack of one cannot be the
            // reason for the refusal. The currency should be the only thing wrong.
            payment->setCreditorAgentAddress(payment->creditorAddress());
        }
        return order;
    };
    for (const PaymentKind kind : {PaymentKind::foreignSEPA, PaymentKind::foreign}) {
        SCOPED_TRACE(int(kind));
        PaymentOrderFixture f;
        PaymentInstruction *order = makeSEPA(f, kind, u"USD"_s);
        // The file check names the currency as the cause. The writer below turns that into
        // paymentInvalid, so testing the writer alone would not show that the right rule was hit.
        EXPECT_EQ(PaymentFileCheck::check(*order->payments().first(),
                                          std::make_shared<FakeIBANFormats>()),
                  PaymentFileCheck::Error::sepaCurrency);
        const auto refused = f.writer().serialize(*order);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), Error::paymentInvalid);
    }

    PaymentOrderFixture f;
    PaymentInstruction *order = makeSEPA(f, PaymentKind::foreignSEPA, u"EUR"_s);
    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value()) << errorCode(document.error());
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/CdtrAgt/FinInstnId/BIC"),
              u"COBADEFFXXX"_s);
    // The service level stands in the block's payment type because the group is marked as SEPA.
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/PmtTpInf/SvcLvl/Cd"), u"SEPA"_s);
    expectValidPain001(document->documentData());
}

// A payment abroad to a Swiss IBAN names its bank by the clearing number in it; a region the
// country table knows apart is written as its country; a sort code as its system writes it.
TEST(ISO20022Serialization, WritesWhatTheBankNeedsInItsOwnForm)
{
    // Returns the order together with its one payment, so that each use can change the payment
    // further before writing. The account decides how the bank is named.
    const auto makeForeign = [](PaymentOrderFixture &f, const QString &account) {
        PaymentInstruction *order = f.minimalOrder();
        Payment *payment = order->payments().first();
        payment->setRawType(rawValue(PaymentKind::foreign));
        payment->setRawViewType(rawValue(PaymentViewType::international));
        payment->setCurrency(u"USD"_s);
        payment->setCreditorAccountID(account);
        return std::pair(order, payment);
    };
    const QString agent = u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/CdtrAgt/FinInstnId/"_s;
    // The flag for a BIC is tried both ways with no BIC given. A Swiss IBAN names its bank by
    // itself, so the flag must change nothing, while for a German IBAN the same flag without a BIC
    // is an error.
    for (const bool byBIC : {true, false}) {
        SCOPED_TRACE(byBIC);
        PaymentOrderFixture f;
        auto [order, payment] = makeForeign(f, u"CH93 0076 2011 6238 5295 7"_s);
        payment->setIsCreditorAgentBIC(byBIC);
        // IC is a region with a code of its own in the country table, and it is written as ES.
        payment->creditorAddress()->setCountryCode(u"IC"_s);
        const auto document = f.writer().serialize(*order);
        ASSERT_TRUE(document.has_value()) << errorCode(document.error());
        EXPECT_EQ(document->textAt(agent + u"ClrSysMmbId/ClrSysId/Cd"_s), u"CHBCC"_s);
        // The five digits after the check digits of CH93 0076 2011 are 00762. They are written as
        // a number, without the leading zeros.
        EXPECT_EQ(document->textAt(agent + u"ClrSysMmbId/MmbId"_s), u"762"_s);
        EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/Cdtr/PstlAdr/Ctry"_s),
                  u"ES"_s);
        expectValidPain001(document->documentData());
    }

    PaymentOrderFixture f;
    auto [order, payment] = makeForeign(f, u"GB29 NWBK 6016 1331 9268 19"_s);
    payment->setCurrency(u"GBP"_s);
    // The hyphens are how a sort code is usually typed; the file takes the six digits alone,
    // 601613.
    payment->setCreditorAgentID(u"60-16-13"_s);
    payment->setCreditorAgentAddress(
        f.address(u"NatWest"_s, std::nullopt, std::nullopt, std::nullopt, u"London"_s, u"GB"_s));
    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value()) << errorCode(document.error());
    EXPECT_EQ(document->textAt(agent + u"ClrSysMmbId/ClrSysId/Cd"_s), u"GBDSC"_s);
    EXPECT_EQ(document->textAt(agent + u"ClrSysMmbId/MmbId"_s), u"601613"_s);
    expectValidPain001(document->documentData());
}

// A SEPA payment's stored end-to-end identification keeps the SEPA rules for identifiers, and
// is refused as a long one is, never mended.
TEST(ISO20022Serialization, RefusesASEPAEndToEndIdentificationTheRulebookForbids)
{
    // The first identification begins with a slash and the second holds two in a row. A single
    // slash inside is accepted for a payment that is not SEPA, as the test with every sign of the
    // set shows.
    for (const QString &id : {u"/INV17"_s, u"INV//17"_s}) {
        SCOPED_TRACE(id.toStdString());
        PaymentOrderFixture f;
        PaymentInstruction *order = f.minimalOrder();
        order->childs().first()->setIsSEPA(true);
        Payment *payment = order->payments().first();
        payment->setRawType(rawValue(PaymentKind::foreignSEPA));
        payment->setRawViewType(rawValue(PaymentViewType::international));
        payment->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
        payment->setCurrency(u"EUR"_s);
        payment->setEndToEndID(id);
        const auto refused = f.writer().serialize(*order);
        ASSERT_FALSE(refused.has_value());
        // Either error will do: what counts is that the order is refused, not which stage of the
        // writer refuses it.
        EXPECT_TRUE(refused.error() == Error::endToEndIDTooLong ||
                    refused.error() == Error::paymentInvalid);
    }
}

// References as the creditor issued them, in capitals, without blanks and without padding;
// other scripts in their Latin letters.
TEST(ISO20022Serialization, WritesReferencesAndOtherScriptsAsEntered)
{
    PaymentOrderFixture f;
    PaymentInstruction *order = f.order(f.debitAccount());
    PaymentsGroup *group = f.group(order);
    Payment *scor = f.payment(group);
    scor->setReferenceNumber(u"rf18 5390 0754 7034"_s);
    scor->setMessage(u"Rechnung 17 – März"_s);
    Payment *plain = f.payment(group);
    plain->setMessage(u"Привет мир"_s);
    plain->setAmount(platform::Decimal::fromString(u"10.05").value());
    // 100 for the first payment, which keeps the fixture's amount, and 10.05 for the second.
    order->setSum(platform::Decimal::fromString(u"110.05").value());

    const auto document = f.writer().serialize(*order);
    ASSERT_TRUE(document.has_value()) << errorCode(document.error());
    const QString data = QString::fromUtf8(document->documentData());
    EXPECT_TRUE(data.contains(u"<Ref>RF18539007547034</Ref>"_s)) << data.toStdString();
    // Beside a structured reference the message goes into AddtlRmtInf. The second payment has no
    // reference, so its message is written as Ustrd below.
    EXPECT_TRUE(data.contains(u"<AddtlRmtInf>Rechnung 17 - März</AddtlRmtInf>"_s))
        << data.toStdString();
    // Cyrillic letters are turned into Latin ones, not dropped, so the message stays readable to
    // the creditor.
    EXPECT_TRUE(data.contains(u"<Ustrd>Privet mir</Ustrd>"_s)) << data.toStdString();
    EXPECT_TRUE(data.contains(u"<InstdAmt Ccy=\"CHF\">10.05</InstdAmt>"_s));
    expectValidPain001(document->documentData());
}

// The contact details name the program and its version, on every platform alike.
TEST(ISO20022Serialization, NamesTheProgramInTheContactDetails)
{
    PaymentOrderFixture f;
    const auto document = f.writer().serialize(*f.minimalOrder());
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->textAt(u"CstmrCdtTrfInitn/GrpHdr/InitgPty/CtctDtls/Nm"), u"Tarnwick"_s);
}

TEST(ISO20022Serialization, WritesBlockPaymentTypeOnlyForSEPASalaryOrExpress)
{
    // blockType lists the texts expected in the block's payment type, in document order. An empty
    // list means that the block has none and the transaction states its own.
    struct Case {
        const char *what;
        bool sepa;
        bool salary;
        qint32 priority;
        PaymentKind firstKind;
        QStringList blockType;
    };
    const Case cases[] = {
        {"plain", false, false, 0, PaymentKind::isr, {}},
        {"express isr", false, false, 2, PaymentKind::isr, {u"HIGH"_s, u"CH01"_s}},
        {"express iban", false, false, 2, PaymentKind::iban, {u"HIGH"_s}},
        {"sepa salary", true, true, 0, PaymentKind::iban, {u"SEPA"_s, u"SALA"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PaymentOrderFixture f;
        PaymentInstruction *order = f.order(f.debitAccount());
        PaymentsGroup *group = f.group(order);
        group->setIsSEPA(c.sepa);
        group->setIsSalary(c.salary);
        group->setRawInstructionPriority(c.priority);
        group->setRawDebitAdvice(0);
        Payment *payment = f.payment(group, c.firstKind);
        // The QR reference of an orange slip, or of a QR bill to its QR-IBAN.
        payment->setCreditorAccountID(
            c.firstKind == PaymentKind::isr ? u"01-39139-1"_s : u"CH44 3199 9123 0008 8901 2"_s);
        // The same 27 digits serve both kinds, since an orange slip and a QR-IBAN take a reference
        // of the same form. With the account chosen above, this keeps the payment valid in all
        // four cases.
        payment->setReferenceNumber(u"210000000003139471430009017"_s);

        const auto document = f.writer().serialize(*order);
        ASSERT_TRUE(document.has_value());
        const XMLElement &block = *document->child(u"CstmrCdtTrfInitn")->child(u"PmtInf");
        const XMLElement *type = block.child(u"PmtTpInf");
        const XMLElement *own = block.child(u"CdtTrfTxInf")->child(u"PmtTpInf");
        // The payment type stands either in the block or in the transaction, not in both. The two
        // comparisons are therefore opposites: one must be absent exactly when the other is
        // present.
        EXPECT_EQ(type == nullptr, c.blockType.isEmpty());
        EXPECT_EQ(own == nullptr, !c.blockType.isEmpty());
        QStringList texts;
        if (type) {
            // HIGH is the text of its own element, while SEPA, SALA and CH01 stand one level
            // deeper in a child. An element without text of its own is therefore read through its
            // first child.
            for (const XMLElement &child : type->children())
                texts << (child.text().isEmpty() ? child.children().front().text() : child.text());
        }
        EXPECT_EQ(texts, c.blockType);
        EXPECT_EQ(block.textAt(u"DbtrAcct/Tp/Prtry"), u"NOA"_s);
        // The block states who bears the charges only for SEPA. No fee account is set in this
        // test, unlike in representativeOrder, so ChrgsAcct must be absent in every case.
        EXPECT_EQ(block.child(u"ChrgBr") != nullptr, c.sepa);
        EXPECT_EQ(block.child(u"ChrgsAcct"), nullptr);
        expectValidPain001(document->documentData());
    }
}

} // namespace
} // namespace tarnwick::test
