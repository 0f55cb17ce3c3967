/*
 * Builds payment orders in memory, serializes them through the writer that DTAOrders supplies and
 * compares the records byte for byte with stored golden files. The payments of one order vary the
 * fields that steer a record's layout: kind, currency, account form, agent, charge bearer and
 * message. Most tests end in expectGolden, which does the serializing, encoding and comparing. The
 * test about countries before postal codes needs no golden file, since it compares serializations
 * of one order with each other. A change to the writer's layout therefore shows up as a differing
 * line, and the golden file has to change along with it.
 */
#include "dtaorders.h"

#include <paymentfiles/dta/dtafile.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

// The golden files hold the file's Latin-1 bytes with a line feed after every 128 characters,
// so that each segment reads as one line; the comment file beside each names every field.
void expectGolden(DTAOrders &f, PaymentInstruction *order, const QString &name)
{
    // ASSERT and FAIL return from this function, not from the test that called it. Callers
    // therefore make it their last statement; code placed after it would still run on a failed
    // comparison.
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    ASSERT_EQ(text->size() % 128, 0);
    const auto bytes = DTAFile::encoded(*text);
    ASSERT_TRUE(bytes.has_value()) << "a character outside Latin-1";
    // The loop below cuts bytes while the check above counts characters. The cuts fall on segment
    // borders because both counts agree, one byte for one character.
    ASSERT_EQ(bytes->size(), text->size());

    QByteArray lines;
    // The line feeds exist just for the comparison and are not part of the serialized order. A
    // text of 256 characters becomes two lines of 129 bytes, 258 in all.
    for (qsizetype at = 0; at < bytes->size(); at += 128)
        lines += bytes->mid(at, 128) + '\n';
    const QByteArray golden = readDTAFixture(name);
    // The differing output is kept in the system's temporary folder, in the same line form as the
    // golden file, so the two can be compared with a diff tool. For ta826.dta the name is
    // ta826.dta.actual. A later failing run overwrites it. If the file cannot be opened the test
    // still fails, though the message names a path that may hold nothing new.
    if (lines != golden) {
        QFile actual(QDir::tempPath() + u"/"_s + name + u".actual"_s);
        if (actual.open(QIODevice::WriteOnly))
            actual.write(lines);
        FAIL() << "differs from the golden file; written to " << actual.fileName().toStdString();
    }
}

Address *bern(DTAOrders &f)
{
    return f.address(u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s, u"Bern"_s, u"CH"_s);
}

TEST(DTAGolden, EmptyOrderIsOneTotalRecord)
{
    DTAOrders f;
    // This order is built from the account directly instead of through dtaOrder(), and no payment
    // is added. The creation date is set to a fixed day so that the expected bytes do not depend
    // on when the test runs.
    PaymentInstruction *order = f.order(f.account);
    order->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(10, 0)));
    expectGolden(f, order, u"empty.dta"_s);
}

TEST(DTAGolden, TA826)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // A five-digit participant number keeps its reference left-aligned, as the field tests show.
    // Without its blanks this one has 16 digits, which leaves 11 blanks in the 27-character field.
    Payment *valid = f.dtaPayment(order, PaymentKind::isr);
    valid->setCreditorAccountID(u"12347"_s);
    valid->setReferenceNumber(u"12345 67890 12345 6"_s);
    valid->setAmount(platform::Decimal::fromString(u"1234.5").value());
    valid->setAccountingText(u"Strom ${MONTH}"_s);
    valid->setCreditorAddress(f.address(u"Werke Seldwyla"_s, u"Industriestrasse"_s, u"12a"_s,
                                        u"8400"_s, u"Winterthur"_s, u"CH"_s));

    // With a nine-digit account the reference is filled with zeros on the left instead: the 10
    // digits here take 17 leading zeros.
    Payment *postal = f.dtaPayment(order, PaymentKind::isr);
    postal->setCreditorAccountID(u"01-39139-1"_s);
    postal->setReferenceNumber(u"987654321 4"_s);

    // These 27 digits fill the reference field exactly, so no padding hides a shifted digit. The
    // amount below one franc has no digit before the comma (0.5 gives ",50"), and the null address
    // must come out as blank lines without moving the fields after it.
    Payment *long9 = f.dtaPayment(order, PaymentKind::isr);
    long9->setCreditorAccountID(u"01-162-8"_s);
    long9->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
    long9->setAmount(platform::Decimal::fromString(u"0.5").value());
    long9->setCreditorAddress(nullptr);

    expectGolden(f, order, u"ta826.dta"_s);
}

TEST(DTAGolden, TA827Bank)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // Bank accounts that are no IBAN, as payments of an earlier edition have them.
    Payment *withMessage = f.dtaPayment(order, PaymentKind::iban);
    // The account holds a dot and a dash and the agent number a blank, so the golden file also
    // settles how separators typed by a user are written.
    withMessage->setRawViewType(-1);
    withMessage->setCreditorAccountID(u"123.456-78"_s);
    withMessage->setCreditorAgentID(u"7 62"_s);
    withMessage->setMessage(u"Rechnung 4711\nKunde 815"_s);
    withMessage->setAccountingText(u"Büro"_s);

    Payment *salary = f.dtaPayment(order, PaymentKind::iban);
    salary->setRawViewType(-1);
    salary->setCreditorAccountID(u"987654"_s);
    salary->setCreditorAgentID(u"8390"_s);
    salary->setIsSalaryPayment(true);
    // A whole amount still gets its two decimals: 5000 is written as "5000,00".
    salary->setAmount(platform::Decimal(5000));

    expectGolden(f, order, u"ta827bank.dta"_s);
}

TEST(DTAGolden, TA827Postal)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // The four payments share one kind and differ in the fields that are set: a reference with an
    // agent, the account and agent alone, an agent with its own postal account, and no agent at
    // all. A change to how the writer picks between these cases should alter some of the lines and
    // leave the others as they are.
    Payment *reference = f.dtaPayment(order, PaymentKind::is1);
    reference->setCreditorAccountID(u"01-162-8"_s);
    reference->setCreditorAgentID(u"9000"_s);
    reference->setReferenceNumber(u"12 34567 89012 34567 89012 3"_s);

    Payment *account = f.dtaPayment(order, PaymentKind::is1);
    account->setCreditorAccountID(u"01-162-8"_s);
    account->setCreditorAgentID(u"9000"_s);

    // Two postal accounts meet in this payment and must not be swapped. In nine-digit form the
    // creditor's 12347 is 000012347, while the agent's 01-162-8 is 010001628, so a mix-up is
    // visible in the golden line.
    Payment *intermediary = f.dtaPayment(order, PaymentKind::is1);
    intermediary->setCreditorAccountID(u"12347"_s);
    intermediary->setCreditorAgentAccountID(u"01-162-8"_s);
    intermediary->setCreditorAgentAddress(f.address(u"Raiffeisenbank Aare"_s, u"Seestrasse"_s,
                                                    u"2"_s, u"3600"_s, u"Thun"_s, u"CH"_s));
    intermediary->setMessage(u"Beitrag 2025"_s);

    Payment *direct = f.dtaPayment(order, PaymentKind::is1);
    direct->setCreditorAccountID(u"30-38112-0"_s);
    direct->setCreditorAddress(bern(f));

    expectGolden(f, order, u"ta827postal.dta"_s);
}

TEST(DTAGolden, TA830)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // The slip's number is given as the agent account and not as the creditor account. The message
    // text is its own marker: if it reached the record, the words "not written" would stand out in
    // the differing line.
    Payment *slip = f.dtaPayment(order, PaymentKind::isr);
    slip->setCurrency(u"EUR"_s);
    slip->setCreditorAgentAccountID(u"01-162-8"_s);
    slip->setReferenceNumber(u"12 34567 89012 34567 89012 0"_s);
    slip->setMessage(u"not written"_s);

    // The bank comes with both a BIC and an address, and the address has no house number. This
    // payment and the next two use three different charge bearers: debt, slev and shar.
    Payment *ours = f.dtaPayment(order, PaymentKind::iban);
    ours->setRawViewType(-1);
    ours->setCurrency(u"EUR"_s);
    ours->setCreditorAccountID(u"0532013000"_s);
    ours->setCreditorAgentID(u"COBADEFFXXX"_s);
    ours->setCreditorAgentAddress(f.address(u"Commerzbank"_s, u"Kaiserplatz"_s, QString(),
                                            u"60311"_s, u"Frankfurt am Main"_s, u"DE"_s));
    ours->setRawChargeBearer(rawValue(ChargeBearer::debt));

    Payment *shared = f.dtaPayment(order, PaymentKind::foreign);
    shared->setCurrency(u"USD"_s);
    shared->setCreditorAccountID(u"000123456789"_s);
    shared->setCreditorAgentID(u"CHASUS33"_s);
    shared->setRawChargeBearer(rawValue(ChargeBearer::slev));
    shared->setMessage(u"Line one\nLine two\nLine three\nLine four"_s);

    // The currency is in lower case on purpose to fix what the writer makes of it, and there is
    // neither an agent ID nor an agent address. The account is the same as in the payment before,
    // so the two lines can be compared field by field.
    Payment *plain = f.dtaPayment(order, PaymentKind::foreignCurrency);
    plain->setCurrency(u"usd"_s);
    plain->setCreditorAccountID(u"000123456789"_s);
    plain->setRawChargeBearer(rawValue(ChargeBearer::shar));

    expectGolden(f, order, u"ta830.dta"_s);
}

TEST(DTAGolden, TA836)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    Payment *swiss = f.dtaPayment(order, PaymentKind::iban);
    swiss->setIsSalaryPayment(true);
    swiss->setMessage(u"Lohn Januar"_s);
    swiss->setRawChargeBearer(rawValue(ChargeBearer::debt));
    swiss->setAccountingText(u"Löhne ${MONTH}"_s);

    Payment *german = f.dtaPayment(order, PaymentKind::foreignSEPA);
    german->setCurrency(u"EUR"_s);
    german->setIsSalaryPayment(true);
    german->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    german->setCreditorAgentID(u"COBADEFFXXX"_s);
    german->setIsCreditorAgentBIC(true);
    german->setFormCode(0);
    german->setMessage(u"Invoice 2025-0042 of 15 January\nsecond line"_s);
    german->setRawChargeBearer(rawValue(ChargeBearer::slev));
    german->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));

    // The agent ID repeats the five digits that follow the IBAN's check digits, yet it is flagged
    // as a BIC, which it is not. The first message line is exactly 35 characters long, so a line
    // width even one smaller would cut it.
    Payment *slip = f.dtaPayment(order, PaymentKind::is2);
    slip->setCreditorAccountID(u"CH30 0076 2000 0987 6543 2"_s);
    slip->setCreditorAgentID(u"00762"_s);
    slip->setIsCreditorAgentBIC(true);
    slip->setFormCode(0);
    slip->setRawChargeBearer(rawValue(ChargeBearer::debt));
    slip->setMessage(u"Miete Februar 2025 Wohnung 3. Stock\nNebenkosten\nParkplatz 12"_s);

    // Here the agent ID is left out altogether, so the IBAN is all the writer has to go by for the
    // bank.
    Payment *none = f.dtaPayment(order, PaymentKind::foreignSEPA);
    none->setCurrency(u"EUR"_s);
    none->setCreditorAccountID(u"LI21 0881 0000 2324 013A A"_s);
    none->setFormCode(1);

    expectGolden(f, order, u"ta836.dta"_s);
}

// A "CH-" or "FL-" the user wrote before the postal code of a Swiss or Liechtenstein address
// gives the very record the code alone gives: a Swiss bank reads a code alone as its own. A
// record has no field for any other country, so one written there is kept.
TEST(DTAGolden, ACountryBeforeThePostalCodeGoesOnlyWhereTheCodeAloneSaysIt)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    Payment *postal = f.dtaPayment(order, PaymentKind::is1);
    postal->setCreditorAccountID(u"30-38112-0"_s);
    postal->setCreditorAddress(bern(f));
    Payment *liechtenstein = f.dtaPayment(order, PaymentKind::iban);
    liechtenstein->setCreditorAddress(
        f.address(u"Alpenbau Anstalt"_s, u"Städtle"_s, u"3"_s, u"9490"_s, u"Vaduz"_s, u"LI"_s));
    Payment *german = f.dtaPayment(order, PaymentKind::foreignSEPA);
    german->setCurrency(u"EUR"_s);
    german->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    german->setCreditorAgentID(u"COBADEFFXXX"_s);
    german->setIsCreditorAgentBIC(true);
    german->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));
    // This text is the yardstick for both comparisons below, so it has to be taken before
    // writeCountriesBeforePostalCodes changes the addresses.
    const auto plain = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(plain.has_value()) << errorCode(plain.error());

    f.writeCountriesBeforePostalCodes({u"CH"_s, u"LI"_s});
    const auto swiss = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(swiss.has_value()) << errorCode(swiss.error());
    EXPECT_EQ(*swiss, *plain);

    f.writeCountriesBeforePostalCodes({u"DE"_s});
    const auto abroad = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(abroad.has_value()) << errorCode(abroad.error());
    EXPECT_TRUE(abroad->contains(u"DE-50667 Köln"_s));
    // The three added characters "DE-" must use up blanks of the address line. A longer text would
    // mean that they had pushed the following fields out of place.
    EXPECT_EQ(abroad->size(), plain->size());
}

// Payments abroad to an IBAN keep the charges chosen for them, and a bank given by name and
// address is written in the two lines of its field.
TEST(DTAGolden, TA836Abroad)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // The three payments carry different charge bearers, debt, cred and shar, so a writer that put
    // one fixed value for all of them would fail here.
    Payment *byBIC = f.dtaPayment(order, PaymentKind::foreign);
    byBIC->setCurrency(u"USD"_s);
    byBIC->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    byBIC->setCreditorAgentID(u"COBADEFFXXX"_s);
    byBIC->setIsCreditorAgentBIC(true);
    byBIC->setRawChargeBearer(rawValue(ChargeBearer::debt));
    byBIC->setMessage(u"Invoice 2025-0042"_s);
    byBIC->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));

    Payment *byAddress = f.dtaPayment(order, PaymentKind::foreign);
    byAddress->setCurrency(u"GBP"_s);
    byAddress->setCreditorAccountID(u"GB29 NWBK 6016 1331 9268 19"_s);
    byAddress->setRawChargeBearer(rawValue(ChargeBearer::cred));
    // No agent ID is set, which leaves name and address as the only description of the bank. The
    // postal code contains a blank that belongs to it, unlike the blanks that group an IBAN.
    byAddress->setCreditorAgentAddress(f.address(u"National Westminster Bank"_s, u"Bishopsgate"_s,
                                                 u"250"_s, u"EC2M 4AA"_s, u"London"_s, u"GB"_s));
    byAddress->setCreditorAddress(f.address(u"Example Trading Ltd"_s, u"King Street"_s, u"1"_s,
                                            u"M2 4WU"_s, u"Manchester"_s, u"GB"_s));

    // SEPA by the IBAN alone: neither BIC nor bank, and no "A" for a BIC that is not there.
    Payment *ibanOnly = f.dtaPayment(order, PaymentKind::foreignSEPA);
    ibanOnly->setCurrency(u"EUR"_s);
    ibanOnly->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    ibanOnly->setIsCreditorAgentBIC(true);
    ibanOnly->setFormCode(1);
    ibanOnly->setRawChargeBearer(rawValue(ChargeBearer::shar));
    ibanOnly->setCreditorAddress(
        f.address(u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s, u"Köln"_s, u"DE"_s));

    expectGolden(f, order, u"ta836abroad.dta"_s);
}

// A Swiss or Liechtenstein IBAN names its bank itself, but a BIC typed beside it is what "A"
// announces: it stands in the bank's field, never 70 blanks after an "A".
TEST(DTAGolden, TA836SwissIBANsWithTheirBIC)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // This BIC has eleven characters and the next payment's has eight, so both lengths a BIC can
    // have are written into the same field.
    Payment *swiss = f.dtaPayment(order, PaymentKind::foreign);
    swiss->setCurrency(u"USD"_s);
    swiss->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
    swiss->setCreditorAgentID(u"UBSWCHZH80A"_s);
    swiss->setIsCreditorAgentBIC(true);
    swiss->setFormCode(1);
    swiss->setRawChargeBearer(rawValue(ChargeBearer::shar));
    swiss->setMessage(u"Invoice 2025-0042"_s);

    Payment *liechtenstein = f.dtaPayment(order, PaymentKind::foreignSEPA);
    liechtenstein->setCurrency(u"EUR"_s);
    liechtenstein->setCreditorAccountID(u"LI21 0881 0000 2324 013A A"_s);
    liechtenstein->setCreditorAgentID(u"BALPLI22"_s);
    liechtenstein->setIsCreditorAgentBIC(true);
    liechtenstein->setFormCode(1);
    liechtenstein->setRawChargeBearer(rawValue(ChargeBearer::shar));

    // Without a BIC the field is the bank's address, which the IBAN makes unneeded: "D".
    Payment *ibanOnly = f.dtaPayment(order, PaymentKind::foreign);
    ibanOnly->setCurrency(u"USD"_s);
    ibanOnly->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
    // The flag promises a BIC although no agent ID is set, so the flag alone must not lead to an
    // "A". The IBAN is that of the first payment, but charge bearer and message differ too, so
    // those fields also differ between the two records.
    ibanOnly->setIsCreditorAgentBIC(true);
    ibanOnly->setFormCode(1);
    ibanOnly->setRawChargeBearer(rawValue(ChargeBearer::debt));

    expectGolden(f, order, u"ta836swissbic.dta"_s);
}

} // namespace
} // namespace tarnwick::test
