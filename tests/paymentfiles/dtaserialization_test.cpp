/*
 * Builds orders with DTAOrders, has them written as DTA text or asks makeRecord for the record of
 * a single payment, and compares the result with expected columns or errors. Written text passes
 * through segments, which cuts it every 128 characters, and then through field, which reads a
 * range of columns, so one character too many early on shifts every later read. Changes to a
 * payment or to its account are made before serialize or makeRecord is called. The payments of one
 * fixture share its debit account, so table rows that alter the account build their own DTAOrders.
 */
#include "dtaorders.h"

#include <paymentfiles/dta/basedtaserializer.h>
#include <paymentfiles/dta/dta826serializer.h>
#include <paymentfiles/dta/dta827serializer.h>
#include <paymentfiles/dta/dta830serializer.h>
#include <paymentfiles/dta/dta836serializer.h>
#include <paymentfiles/paymentfilecheck.h>
#include <support/platform/schemacheck.h>
#include <model/storedcodes.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <string_view>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Error = DTASerializationError;

// Expected values are compared as std::string where the failure output matters, because gtest
// prints that type as plain text without a printer of its own.
std::string str(const QString &text)
{
    return text.toStdString();
}

// The segment 01 of every transaction record in the file, the total record excluded.
QStringList firstSegments(const QString &text)
{
    QStringList found;
    const QStringList all = segments(text);
    // The loop ends one segment early because the total record begins with 01 as well and would be
    // taken for a transaction. A text of one segment or none gives an empty list.
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        if (all.at(i).startsWith(u"01"_s))
            found.append(all.at(i));
    }
    return found;
}

// Positions are 1-based, as the record descriptions count them.
QString field(const QString &segment, int position, int width)
{
    // A range that runs past the end of the segment comes back shorter than its width, so the
    // comparison fails instead of reading on into the next segment. field(segment, 44, 5) becomes
    // mid(43, 5), the five digits of the sequence number.
    return segment.mid(position - 1, width);
}

// TA 827 stands here twice because two classes write it. Both answer 827 as their transaction
// type, so the number alone could not show whether the bank or the postal form was chosen.
enum class Writer { ta826, ta827Bank, ta827Postal, ta830, ta836 };

const char *writerName(Writer writer)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when Writer grows. The return after the switch serves values outside the enumeration.
    switch (writer) {
    case Writer::ta826:
        return "TA 826";
    case Writer::ta827Bank:
        return "TA 827 bank";
    case Writer::ta827Postal:
        return "TA 827 postal";
    case Writer::ta830:
        return "TA 830";
    case Writer::ta836:
        return "TA 836";
    }
    return "";
}

// Tells the class of a record by casting its address: a pointer cast gives null on a mismatch,
// where a cast to a reference would throw. A record of none of the five classes gives nullopt,
// which the caller treats as a failure.
std::optional<Writer> writerOf(const BaseDTASerializer &record)
{
    if (dynamic_cast<const DTA826Serializer *>(&record))
        return Writer::ta826;
    if (dynamic_cast<const DTA827BzSerializer *>(&record))
        return Writer::ta827Bank;
    if (dynamic_cast<const DTA827PzSerializer *>(&record))
        return Writer::ta827Postal;
    if (dynamic_cast<const DTA830Serializer *>(&record))
        return Writer::ta830;
    if (dynamic_cast<const DTA836Serializer *>(&record))
        return Writer::ta836;
    return std::nullopt;
}

// Turns the type that recordType predicts into the digits transactionType must return, so that the
// prediction and the record actually made can be held against each other.
QString transactionTypeOf(DTARecordType type)
{
    switch (type) {
    case DTARecordType::ta826:
        return u"826"_s;
    case DTARecordType::ta827:
        return u"827"_s;
    case DTARecordType::ta830:
        return u"830"_s;
    case DTARecordType::ta836:
        return u"836"_s;
    }
    return {};
}

// The first two are IBANs of different countries, the third is an account number that cannot be
// read as one. Together with kind and currency they steer which record a payment gets.
constexpr const char *swissIBAN = "CH93 0076 2011 6238 5295 7";
constexpr const char *germanIBAN = "DE89 3704 0044 0532 0130 00";
constexpr const char *notIBAN = "123.456-78";

TEST(DTASerialization, ChoosesTheRecordByKindCurrencyAndAccount)
{
    // A row sets either writer or error, never both. The error is looked at first, and writer is
    // dereferenced only when there is none.
    struct Case {
        qint32 rawType;
        // nullopt leaves the payment without a currency, while "" sets an empty one. The two are
        // separate states of the payment, and the table has foreignCurrency refuse both.
        std::optional<const char *> currency;
        const char *account;
        bool agentAddress;
        std::optional<Writer> writer;
        std::optional<Error> error;
    };
    const qint32 isr = 1, is1 = 21, is2 = 22, iban = 3, foreignCurrency = 4, sepa = 5, foreign = 6;
    // An isr or is1 slip has its own record in CHF only; its other rows go to TA 830. An iban
    // payment with an IBAN takes TA 836 in CHF and USD alike; without one, CHF leads to TA 827,
    // EUR to TA 830, and USD or no currency to an error. foreignCurrency refuses CHF and EUR, even
    // in small letters, and needs both an IBAN and the bank's address for TA 836, otherwise it
    // takes TA 830. sepa takes TA 836 even when the account is no IBAN.
    const Case cases[] = {
        {isr, "CHF", "01-162-8", false, Writer::ta826, {}},
        {isr, "chf", "01-162-8", false, Writer::ta826, {}},
        {isr, "EUR", "01-162-8", false, Writer::ta830, {}},
        {isr, std::nullopt, "01-162-8", false, Writer::ta830, {}},
        {is1, "CHF", "01-162-8", false, Writer::ta827Postal, {}},
        {is1, "USD", "01-162-8", false, Writer::ta830, {}},
        {is1, std::nullopt, "01-162-8", false, Writer::ta830, {}},
        {iban, "USD", germanIBAN, false, Writer::ta836, {}},
        {iban, "CHF", swissIBAN, false, Writer::ta836, {}},
        {iban, "CHF", notIBAN, false, Writer::ta827Bank, {}},
        {iban, "EUR", notIBAN, false, Writer::ta830, {}},
        {iban, "USD", notIBAN, false, {}, Error::incorrectCurrency},
        {iban, std::nullopt, notIBAN, false, {}, Error::incorrectCurrency},
        {foreignCurrency, "CHF", germanIBAN, true, {}, Error::incorrectCurrency},
        {foreignCurrency, "eur", germanIBAN, true, {}, Error::incorrectCurrency},
        {foreignCurrency, "", germanIBAN, true, {}, Error::incorrectCurrency},
        {foreignCurrency, std::nullopt, germanIBAN, true, {}, Error::incorrectCurrency},
        {foreignCurrency, "USD", germanIBAN, true, Writer::ta836, {}},
        {foreignCurrency, "USD", germanIBAN, false, Writer::ta830, {}},
        {foreignCurrency, "USD", notIBAN, true, Writer::ta830, {}},
        {sepa, "EUR", notIBAN, false, Writer::ta836, {}},
        {foreign, "USD", germanIBAN, false, Writer::ta836, {}},
        {foreign, "USD", notIBAN, false, Writer::ta830, {}},
        {is2, "CHF", swissIBAN, false, Writer::ta836, {}},
        {0, "CHF", swissIBAN, false, {}, Error::incorrectType},
        {2, "CHF", swissIBAN, false, {}, Error::incorrectType},
        {7, "CHF", swissIBAN, false, {}, Error::incorrectType},
        {8, "CHF", swissIBAN, false, {}, Error::incorrectType},
        {99, "CHF", swissIBAN, false, {}, Error::incorrectType},
    };
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rawType << " " << c.currency.value_or("(none)") << " "
                                        << c.account << " " << c.agentAddress);
        // A new payment per row keeps a bank address set by one row from reaching the next. The
        // order gathers all of them, which has no effect here because it is never serialized.
        Payment *payment = f.dtaPayment(order, PaymentKind::iban);
        payment->setRawType(c.rawType);
        payment->setCurrency(c.currency ? std::optional(QString::fromUtf8(*c.currency))
                                        : std::nullopt);
        payment->setCreditorAccountID(QString::fromUtf8(c.account));
        if (c.agentAddress)
            payment->setCreditorAgentAddress(f.address(u"Bank"_s, {}, {}, {}, u"Köln"_s, {}));
        const auto record = DTASerialization::makeRecord(f.paymentData(*payment));
        if (c.error) {
            ASSERT_FALSE(record.has_value());
            EXPECT_EQ(record.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(record.has_value()) << errorCode(record.error());
        // The first star opens the result, the second the pointer it holds; writerOf needs the
        // record object itself for its casts.
        const std::optional<Writer> writer = writerOf(**record);
        ASSERT_TRUE(writer.has_value());
        EXPECT_EQ(*writer, *c.writer) << writerName(*writer);
        // The forms judge lengths by the record type: it must be the writer's.
        const auto type =
            DTASerialization::recordType(*payment, f.paymentData(*payment).ibanFormats);
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ((*record)->transactionType(), transactionTypeOf(*type));
    }
}

TEST(DTASerialization, RecordChoiceGivesTheWritersTheirSettings)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();

    // In EUR the slip cannot go out as TA 826 and becomes a TA 830 to a postal address. Its
    // reference travels as the message, filled up with zeros on the left to 27 digits: 1234 turns
    // into 23 zeros followed by 1234.
    Payment *slip = f.dtaPayment(order, PaymentKind::isr);
    slip->setCurrency(u"EUR"_s);
    slip->setCreditorAccountID(u"01-162-8"_s);
    slip->setReferenceNumber(u"1234"_s);
    auto record = DTASerialization::makeRecord(f.paymentData(*slip));
    ASSERT_TRUE(record.has_value());
    auto *ta830 = dynamic_cast<DTA830Serializer *>(record->get());
    ASSERT_NE(ta830, nullptr);
    EXPECT_TRUE(ta830->isPostFinanceAddress);
    EXPECT_EQ(str(ta830->message), "000000000000000000000001234");

    // An is1 slip in EUR takes the same record, but without a reference its message stays empty.
    // Assigning to record replaces the record made before, so ta830 has to be fetched again before
    // it is read.
    Payment *red = f.dtaPayment(order, PaymentKind::is1);
    red->setCurrency(u"EUR"_s);
    record = DTASerialization::makeRecord(f.paymentData(*red));
    ta830 = dynamic_cast<DTA830Serializer *>(record->get());
    ASSERT_NE(ta830, nullptr);
    EXPECT_TRUE(ta830->isPostFinanceAddress);
    EXPECT_TRUE(ta830->message.isEmpty());

    Payment *toIBAN = f.dtaPayment(order, PaymentKind::iban);
    // Form code 0 and bearer debt differ on purpose from what is expected below. The record must
    // get 1 and shar all the same, which shows that the choice for an iban payment overrides the
    // payment's own values.
    toIBAN->setFormCode(0);
    toIBAN->setRawChargeBearer(rawValue(ChargeBearer::debt));
    record = DTASerialization::makeRecord(f.paymentData(*toIBAN));
    auto *ta836 = dynamic_cast<DTA836Serializer *>(record->get());
    ASSERT_NE(ta836, nullptr);
    EXPECT_EQ(ta836->formCode, 1);
    EXPECT_EQ(ta836->bearer, ChargeBearer::shar);
    EXPECT_FALSE(ta836->isBIC.has_value());
    EXPECT_FALSE(ta836->message.has_value());

    Payment *sepa = f.dtaPayment(order, PaymentKind::foreignSEPA);
    record = DTASerialization::makeRecord(f.paymentData(*sepa));
    ta836 = dynamic_cast<DTA836Serializer *>(record->get());
    ASSERT_NE(ta836, nullptr);
    // For foreignSEPA the choice presets none of the four settings. In the reference test further
    // down, such a payment is then seen to follow its own form code 0.
    EXPECT_FALSE(ta836->formCode || ta836->bearer || ta836->isBIC || ta836->message);

    // The slip's message goes to the record whole: the record takes three lines of 35 and
    // refuses one that does not fit, rather than cut it.
    Payment *is2 = f.dtaPayment(order, PaymentKind::is2);
    // The payment says that its bank is given by a BIC, yet the record must hold false: for is2
    // the choice decides this too.
    is2->setIsCreditorAgentBIC(true);
    is2->setMessage(QString(40, u'a') + u"\nzwei\ndrei\nvier"_s);
    record = DTASerialization::makeRecord(f.paymentData(*is2));
    ta836 = dynamic_cast<DTA836Serializer *>(record->get());
    ASSERT_NE(ta836, nullptr);
    EXPECT_EQ(ta836->formCode, 1);
    EXPECT_EQ(ta836->bearer, ChargeBearer::shar);
    EXPECT_EQ(ta836->isBIC, false);
    EXPECT_EQ(ta836->message, QString(40, u'a') + u"\nzwei\ndrei\nvier"_s);
    // makeRecord accepts the message without measuring it, so the refusal appears only here. The
    // first line has 40 characters where 35 fit, and there are four lines where three fit.
    EXPECT_EQ((*record)->serialize().error(), Error::messageTooLong);

    is2->setMessage(std::nullopt);
    record = DTASerialization::makeRecord(f.paymentData(*is2));
    ta836 = dynamic_cast<DTA836Serializer *>(record->get());
    ASSERT_NE(ta836, nullptr);
    // The optional must hold a value, namely an empty string. An optional without a value would
    // not equal QString(), so this differs from the iban payment above, whose record has no
    // message set at all.
    EXPECT_EQ(ta836->message, QString());
}

// A kind without record fails before anything else of the payment is looked at.
TEST(DTASerialization, KindWithoutRecordFailsBeforeAnyField)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    // This payment has a group and a kind but neither debit account nor execution date. Each of
    // those would be reported with an error of its own, so incorrectType shows that the kind was
    // judged first.
    Payment *bare = Payment::insertNew(*f.context);
    bare->setPaymentGroup(order->childs().constFirst());
    bare->setRawType(rawValue(PaymentKind::domesticPostal));
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::incorrectType);
}

TEST(DTASerialization, EverySegmentHas128CharactersAndTheTotalComesLast)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    for (const PaymentKind kind :
         {PaymentKind::isr, PaymentKind::is1, PaymentKind::iban, PaymentKind::foreign,
          PaymentKind::foreignSEPA, PaymentKind::is2}) {
        Payment *payment = f.dtaPayment(order, kind);
        payment->setMessage(u"eins\nzwei\ndrei"_s);
        // 60 characters are more than the accounting text fields of TA 827, TA 830 and TA 836
        // hold. The text has to be shortened there, as any surplus would push the following
        // columns along.
        payment->setAccountingText(QString(60, u'x'));
        if (kind == PaymentKind::isr) {
            // An orange slip needs a participant number as its account and a reference. This one
            // has the full 27 digits, so the field is filled to its last column.
            payment->setRawViewType(rawValue(PaymentViewType::orange));
            payment->setCreditorAccountID(u"01-162-8"_s);
            payment->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
        }
        if (kind == PaymentKind::is1)
            payment->setCreditorAccountID(u"01-162-8"_s);
        // SEPA carries euros only.
        if (kind == PaymentKind::foreignSEPA)
            payment->setCurrency(u"EUR"_s);
    }
    // A bank account that is no IBAN, as payments of an earlier edition have them.
    Payment *bank = f.dtaPayment(order, PaymentKind::iban);
    // 1234 is no IBAN, so this payment in CHF takes the bank form of TA 827 instead of the TA 836
    // that the iban payment in the loop gets.
    bank->setRawViewType(-1);
    bank->setCreditorAccountID(u"1234"_s);
    f.dtaPayment(order, PaymentKind::foreign)->setCreditorAccountID(u"1234"_s);

    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    // The length is checked before cutting, because segments keeps a shorter rest as its last
    // element and the loop below would not notice it.
    ASSERT_EQ(text->size() % 128, 0);
    const QStringList cut = segments(*text);
    int records = 0;
    QString previous = u"00"_s;
    for (const QString &segment : cut) {
        // Within a record the segment numbers go up; "01" starts the next record.
        const QString number = segment.left(2);
        // The numbers have two digits with a leading zero, so comparing them as text orders them
        // like numbers. Gaps are allowed, since a record may go from 03 straight to 05; a repeated
        // or falling number fails.
        if (number == u"01"_s)
            ++records;
        else
            EXPECT_GT(str(number), str(previous)) << str(segment);
        previous = number;
    }
    // Eight transaction records and the total record.
    EXPECT_EQ(records, 9);
    // Columns 49 to 51 hold the transaction type. 890 marks the total record, which otherwise
    // starts with 01 like the first segment of a payment.
    EXPECT_EQ(str(field(cut.constLast(), 49, 3)), "890");
}

TEST(DTASerialization, SortsByExecutionDateKeepingTheOrderOfEqualDates)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    // The amounts serve as labels for the order of entry. Payments 2 and 4 fall on 1 March, 1 and
    // 3 on 5 March, so a stable sort gives 2, 4, 1, 3; an unstable one could swap the payments
    // within a day.
    const int amounts[] = {1, 2, 3, 4};
    const QDate dates[] = {{2025, 3, 5}, {2025, 3, 1}, {2025, 3, 5}, {2025, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        Payment *payment = f.dtaPayment(order, PaymentKind::iban);
        payment->setAmount(platform::Decimal(amounts[i]));
        payment->setExecutionDate(dates[i].startOfDay());
    }
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    QStringList written;
    // Columns 94 to 99 hold the execution date as year, month and day in two digits each. The
    // amount starts at column 103, after the currency, and is filled with blanks, hence the blank
    // after 2,00.
    for (const QString &segment : firstSegments(*text))
        written.append(field(segment, 94, 6) + u" "_s + field(segment, 103, 5));
    EXPECT_EQ(written, QStringList({u"250301 2,00 "_s, u"250301 4,00 "_s, u"250305 1,00 "_s,
                                    u"250305 3,00 "_s}));
}

TEST(DTASerialization, PaymentWithoutDateSortsFirstAndFails)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    // This complete payment is entered first so that the undated one does not lead merely by its
    // place in the order.
    f.dtaPayment(order, PaymentKind::iban);
    Payment *undated = f.dtaPayment(order, PaymentKind::iban);
    undated->setExecutionDate(std::nullopt);
    // Were the undated payment not first, the second payment would fail before it.
    f.dtaPayment(order, PaymentKind::iban)->setRawType(0);

    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::executionDateIncorrect);
}

TEST(DTASerialization, NumbersTheRecordsAndDatesEveryHeader)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    // Without a creation date the writer has to take the time from its clock. The test then looks
    // for it in two places: stored in the order, and as the date in the headers.
    order->setCreationDate(std::nullopt);
    for (int i = 0; i < 3; ++i)
        f.dtaPayment(order, PaymentKind::iban);

    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    EXPECT_EQ(order->creationDate(), PaymentOrderFixture::now());

    const QStringList records = firstSegments(*text);
    ASSERT_EQ(records.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString &segment = records.at(i);
        SCOPED_TRACE(i);
        // The sequence number in columns 44 to 48 starts at 1 and follows the written order.
        // Columns 59 to 69 repeat it as ZW with nine digits, so the second payment has 00002 and
        // ZW000000002.
        EXPECT_EQ(field(segment, 44, 5), u"0000"_s + QString::number(i + 1));
        EXPECT_EQ(field(segment, 59, 11), u"ZW00000000"_s + QString::number(i + 1));
        EXPECT_EQ(str(field(segment, 26, 6)), "250131");
    }
    const QString total = segments(*text).constLast();
    // The total record takes the next sequence number, 4 after three payments. Its sum of three
    // times 100 is 300,00, followed by blanks up to 16 characters.
    EXPECT_EQ(str(field(total, 44, 5)), "00004");
    EXPECT_EQ(str(field(total, 26, 6)), "250131");
    EXPECT_EQ(str(field(total, 54, 16)), "300,00          ");
}

TEST(DTASerialization, StoresTheCreationDateAlsoWhenItFails)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    order->setCreationDate(std::nullopt);
    // A bankCheque payment makes serialize fail. The date is expected in the order nevertheless,
    // so storing it must not depend on the records being written.
    f.dtaPayment(order, PaymentKind::bankCheque);

    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(order->creationDate(), PaymentOrderFixture::now());
}

TEST(DTASerialization, WritesTheDebitAccountAndAmountOfSegment01)
{
    // A foreign account (or a Swiss IBAN that fails its check) over 16 characters is refused
    // rather than cut to another account.
    struct Case {
        const char *number;
        // The 24 characters from column 70 on, blanks included; nullptr means that the order is
        // refused.
        const char *written;
    };
    // The valid Swiss IBAN loses its blanks and goes out with all 21 characters. With a 9 as its
    // last digit it fails the check and counts as any other account, where its 21 characters
    // exceed the 16 allowed. The row with exactly 16 letters marks the limit that is still
    // written.
    const Case cases[] = {
        {"CH89 0023 5000 0123 4567 8", "CH8900235000012345678   "},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP        "},
        {"ABCDEFGHIJKLMNOPQRST", nullptr},
        {"CH89 0023 5000 0123 4567 9", nullptr},
        {"12-345678-9", "12-345678-9             "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        DTAOrders f;
        f.account->setNumber(QString::fromUtf8(c.number));
        PaymentInstruction *order = f.dtaOrder();
        // An amount below one has no digit before the comma: 0.5 is written as ,50 right after
        // CHF. The second payment adds 100, so the total record shows 100,50.
        f.dtaPayment(order, PaymentKind::iban)
            ->setAmount(platform::Decimal::fromString(u"0.5").value());
        f.dtaPayment(order, PaymentKind::iban);
        const auto text = f.dtaWriter().serialize(*order);
        if (!c.written) {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error(), Error::debitAccountIncorrect);
            continue;
        }
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        const QString segment = firstSegments(*text).constFirst();
        EXPECT_EQ(str(field(segment, 70, 24)), c.written);
        EXPECT_EQ(str(field(segment, 100, 18)), "CHF,50            ");
        EXPECT_EQ(str(field(segments(*text).constLast(), 54, 16)), "100,50          ");
    }
}

TEST(DTASerialization, ReportsThePaymentsFaultsInOrder)
{
    struct Case {
        const char *what;
        // Applied to an otherwise complete iban payment. A row may spoil several things at once,
        // and the expected error then tells which check comes first.
        std::function<void(DTAOrders &, Payment *)> spoil;
        Error error;
    };
    const Case cases[] = {
        {"kind before account",
         [](DTAOrders &, Payment *p) {
             p->setRawType(8);
             p->setDebitAccount(nullptr);
         },
         Error::incorrectType},
        {"currency of the choice before account",
         [](DTAOrders &, Payment *p) {
             // An account that is no IBAN together with USD fails while the record is being
             // chosen, which happens before the debit account is looked at.
             p->setCreditorAccountID(QString::fromUtf8(notIBAN));
             p->setCurrency(u"USD"_s);
             p->setDebitAccount(nullptr);
         },
         Error::incorrectCurrency},
        {"no debit account",
         [](DTAOrders &, Payment *p) {
             p->setDebitAccount(nullptr);
             p->setExecutionDate(std::nullopt);
         },
         Error::debitAccountIncorrect},
        {"no account number",
         [](DTAOrders &f, Payment *p) {
             f.account->setNumber(std::nullopt);
             p->setExecutionDate(std::nullopt);
         },
         Error::debitAccountIncorrect},
        {"no clearing number",
         [](DTAOrders &f, Payment *p) {
             // An account number is present here, but no clearing number can be taken from it.
             // That counts as a faulty debit account and is reported ahead of the missing date.
             f.account->setNumber(u"12-34"_s);
             p->setExecutionDate(std::nullopt);
         },
         Error::debitAccountIncorrect},
        {"no execution date",
         [](DTAOrders &, Payment *p) {
             // foreignSEPA gets its record whatever the currency or account, so the writer comes
             // as far as the date. An iban payment with these values would already stop at the
             // choice of the record and say nothing about the order of date and currency.
             p->setRawType(rawValue(PaymentKind::foreignSEPA));
             p->setExecutionDate(std::nullopt);
             p->setCurrency(u"Franken"_s);
             p->setCreditorAccountID(std::nullopt);
         },
         Error::executionDateIncorrect},
        {"currency of two letters",
         [](DTAOrders &, Payment *p) {
             // An is1 slip in a currency other than CHF is given a TA 830 without further
             // questions, so it is the writing of the record that has to notice the two letters.
             p->setRawType(rawValue(PaymentKind::is1));
             p->setCurrency(u"EU"_s);
         },
         Error::incorrectCurrency},
        {"currency missing",
         [](DTAOrders &, Payment *p) {
             p->setRawType(rawValue(PaymentKind::isr));
             p->setCurrency(std::nullopt);
         },
         Error::incorrectCurrency},
        {"currency not letters",
         [](DTAOrders &, Payment *p) {
             // Three characters long, so a check of the length alone would accept it; the first
             // one is not a letter.
             p->setRawType(rawValue(PaymentKind::foreignSEPA));
             p->setCurrency(u"€UR"_s);
         },
         Error::incorrectCurrency},
        {"TA 836 without creditor account",
         [](DTAOrders &, Payment *p) {
             // The missing creditor account of a TA 836 shares its error with a faulty debit
             // account. Code that shows this error to the user cannot tell the two apart by its
             // value.
             p->setRawType(rawValue(PaymentKind::foreignSEPA));
             p->setCreditorAccountID(std::nullopt);
         },
         Error::debitAccountIncorrect},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each row, since some rows change the number of the account itself and
        // not just the payment.
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        c.spoil(f, f.dtaPayment(order, PaymentKind::iban));
        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), c.error);
    }
}

// An ESR reference longer than its field is refused rather than cut or let shift the record.
TEST(DTASerialization, RefusesAnESRReferenceOver27Characters)
{
    // 28 digits, one more than the field takes.
    const QString tooLong = u"1234567890123456789012345678"_s;
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    Payment *payment = f.dtaPayment(order, PaymentKind::isr);
    payment->setCreditorAccountID(u"01-162-8"_s);
    payment->setReferenceNumber(tooLong);
    // The currency switches the record: in CHF the slip is written as TA 826, in EUR as TA 830
    // with the reference in the message. Both have to refuse it with the same error.
    for (const QString &currency : {u"CHF"_s, u"EUR"_s}) {
        SCOPED_TRACE(str(currency));
        payment->setCurrency(currency);
        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), Error::incorrectReference);
        EXPECT_EQ(errorCode(text.error()), 8);
    }

    // The same payment turned into a red slip in CHF, which is a TA 827. The long reference is
    // still set and is refused there as well.
    payment->setRawType(rawValue(PaymentKind::is1));
    payment->setCurrency(u"CHF"_s);
    payment->setCreditorAgentID(u"9000"_s);
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::incorrectReference);
}

// Five-digit entry sequence numbers: the last one, 99999, belongs to the total record.
TEST(DTASerialization, RefusesMorePaymentsThanTheSequenceNumbersCount)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    PaymentsGroup *group = order->childs().constFirst();
    // Bare payments fail with `incorrectType` when their records are made, so the count is
    // checked before any record.
    for (int i = 0; i < DTASerialization::maximumPayments; ++i)
        f.context->insert<Payment>(u"Payment"_s)->setPaymentGroup(group);
    // The greatest number allowed gets past the count and fails only at its first record. This is
    // what separates the limit from one set a payment too low.
    auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::incorrectType);

    f.context->insert<Payment>(u"Payment"_s)->setPaymentGroup(group);
    text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::tooManyPayments);
    // The number is pinned besides the enumerator, so inserting an error in the middle of the
    // enumeration makes this fail.
    EXPECT_EQ(errorCode(text.error()), 7);
}

// The bank adds the records up and compares: a total is written whole or the order is refused,
// in the 16 characters of the DTA total record and the 18 digits of a pain.001 control sum.
TEST(DTASerialization, TakesATotalOnlyWhereItsFieldHoldsItWhole)
{
    const auto amount = [](const char16_t *text) {
        return platform::Decimal::fromString(QString::fromUtf16(text)).value();
    };
    // 13 digits, the comma and 2 decimals make exactly 16 characters. The next amount has 14
    // digits before the comma and would need 17.
    EXPECT_TRUE(DTATotalRecord::fits(amount(u"9999999999999.99")));
    EXPECT_FALSE(DTATotalRecord::fits(amount(u"10999999999999.89")));
    // A control sum counts digits without the separator: 14 and 2 make 16. The amount after it has
    // 16 and 2 and reaches the limit of 18, the last one has 17 and 2 and exceeds it.
    EXPECT_TRUE(fitsControlSum(amount(u"10999999999999.89")));
    EXPECT_TRUE(fitsControlSum(amount(u"9999999999999999.99")));
    EXPECT_FALSE(fitsControlSum(amount(u"12345678901234567.89")));
}

TEST(DTASerialization, SalaryPaymentType)
{
    struct Case {
        PaymentKind kind;
        const char *account;
        std::optional<const char *> currency;
        bool salary;
        const char *type;
    };
    // The flag counts in the TA 827 and TA 836 rows in CHF, however the currency is spelled, and
    // in the row whose currency is empty. SEPA in EUR, the TA 826 slip and the TA 830 payment
    // answer 0 although the salary flag is set.
    const Case cases[] = {
        {PaymentKind::iban, notIBAN, "CHF", true, "1"},
        {PaymentKind::iban, notIBAN, "CHF", false, "0"},
        {PaymentKind::iban, swissIBAN, "CHF", true, "1"},
        {PaymentKind::iban, swissIBAN, "chf", true, "1"},
        {PaymentKind::foreignSEPA, germanIBAN, "EUR", true, "0"},
        {PaymentKind::foreignSEPA, germanIBAN, "", true, "1"},
        {PaymentKind::isr, "01-162-8", "CHF", true, "0"},
        {PaymentKind::foreign, notIBAN, "USD", true, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << rawValue(c.kind) << " " << c.account << " "
                                        << c.currency.value_or("(none)") << " " << c.salary);
        DTAOrders f;
        Payment *payment = f.dtaPayment(f.dtaOrder(), c.kind);
        payment->setCreditorAccountID(QString::fromUtf8(c.account));
        payment->setCurrency(c.currency ? std::optional(QString::fromUtf8(*c.currency))
                                        : std::nullopt);
        payment->setIsSalaryPayment(c.salary);
        const auto record = DTASerialization::makeRecord(f.paymentData(*payment));
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(str((*record)->paymentType()), c.type);
    }
}

TEST(DTASerialization, HeaderAndTotalRecord)
{
    DTASerialization::Header header;
    // These strings go into the header as they stand, so the caller has to fill the clearing
    // number with blanks to its 12 characters itself, as is done here.
    header.processingDateString = u"250203"_s;
    header.clearingID = u"762         "_s;
    // One minute before midnight, so a conversion to another time zone could show up as a changed
    // day in the header.
    header.exportDate = QDateTime(QDate(2025, 1, 31), QTime(23, 59));
    header.transactionType = u"827"_s;
    header.paymentType = u"1"_s;
    header.sequenceNumber = 42;
    // The account's clearing number is not set yet, and without it the header gives no text at
    // all.
    EXPECT_FALSE(header.serialize().has_value());
    header.accountID = u"00235"_s;
    const auto text = header.serialize();
    ASSERT_TRUE(text.has_value());
    // In order: processing date, 12 characters of clearing number, five zeros, export date, 00235
    // filled to seven, XXXX and a blank, 00042, 827, payment type 1 and a final 0. These are 51
    // characters, and after the segment number 01 they occupy columns 3 to 53.
    EXPECT_EQ(str(*text), "250203762         0000025013100235  XXXX 0004282710");

    const QString total = DTATotalRecord{platform::Decimal::fromString(u"0.5").value(),
                                         QDateTime(QDate(2025, 1, 31), QTime(10, 0)), 99999}
                              .serialize();
    // The total record has the same columns as a header but with zeros for the processing date and
    // blanks for the clearing numbers. The 13 blanks complete ,50 to the 16 characters of the sum,
    // and 59 more bring the segment to 128.
    const QString expected = u"01"_s + u"000000"_s + QString(12, u' ') + u"00000"_s + u"250131"_s +
                             QString(7, u' ') + u"XXXX "_s + u"99999"_s + u"890"_s + u"0"_s +
                             u"0"_s + u",50"_s + QString(13 + 59, u' ');
    EXPECT_EQ(str(total), str(expected));
}

// Handed a payment the banks refuse, the writer refuses the file; what it writes is what was
// entered: the currency in capitals, a message whole in free text, never cut.
TEST(DTASerialization, RefusesRatherThanChangesWhatWasEntered)
{
    const struct {
        const char *what;
        PaymentKind kind;
        std::function<void(Payment &, DTAOrders &)> change;
        Error expected;
    } cases[] = {
        {"three decimals", PaymentKind::iban,
         [](Payment &p, DTAOrders &) {
             // Half a rappen more than 10.00 cannot be written with two decimals, and rounding
             // would pay another amount than the one entered.
             p.setAmount(platform::Decimal::fromString(u"10.005").value());
         },
         Error::paymentInvalid},
        {"IBAN failing its check", PaymentKind::iban,
         [](Payment &p, DTAOrders &) { p.setCreditorAccountID(u"CH93 0076 2011 6238 5295 8"_s); },
         Error::paymentInvalid},
        {"name longer than its line", PaymentKind::iban,
         [](Payment &p, DTAOrders &f) {
             // One character more than the 35 of a line. The rest of the address is complete, so
             // the name alone causes the error.
             p.setCreditorAddress(f.address(u"n"_s.repeated(36), u"Gasse"_s, QString(), u"3011"_s,
                                            u"Bern"_s, u"CH"_s));
         },
         Error::addressTooLong},
        {"message longer than its three lines", PaymentKind::foreignSEPA,
         [](Payment &p, DTAOrders &) {
             p.setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
             p.setCurrency(u"EUR"_s);
             // Three lines of 35 hold 105 characters; this message has one more.
             p.setMessage(u"m"_s.repeated(106));
         },
         Error::messageTooLong},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, c.kind);
        // Runs after dtaPayment, so it overwrites the complete values given there and everything
        // it does not mention stays valid.
        c.change(*payment, f);
        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), c.expected);
    }
}

// Every reference reaches the bank: in the record's own field where it has one, else as the
// first line of the message beside the payment's own; a message that no longer fits is refused.
TEST(DTASerialization, WritesEveryReferenceTheRecordHasRoomFor)
{
    const struct {
        const char *what;
        PaymentKind kind;
        std::function<void(Payment &)> change;
        // The segment holding the reason for payment, counted from 0, and what it says.
        int segment;
        // The start of the segment, from its number up to the last character of the message field.
        // Only this length is compared, so whatever follows in the segment does not matter.
        QString written;
    } cases[] = {
        {"TA 836 to a Swiss IBAN, with a message", PaymentKind::iban,
         [](Payment &p) {
             // The reference is written in capitals and without blanks. It fills the first line of
             // 35 by itself, and the message starts in the second, which leaves it 70 characters.
             // U after the segment number marks free text.
             p.setReferenceNumber(u"rf18 5390 0754 7034"_s);
             p.setMessage(u"Rechnung 17"_s);
         },
         4, u"05U"_s + fittedText(u"RF18539007547034"_s, 35) + fittedText(u"Rechnung 17"_s, 70)},
        {"TA 836 structured, a SEPA reference alone", PaymentKind::foreignSEPA,
         [](Payment &p) {
             // With form code 0 and no message the reference goes out in the structured form,
             // marked by I, and has the whole width of 105 characters.
             p.setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
             p.setCurrency(u"EUR"_s);
             p.setFormCode(0);
             p.setReferenceNumber(u"RF18 5390 0754 7034"_s);
         },
         4, u"05I"_s + fittedText(u"RF18539007547034"_s, 105)},
        {"TA 836 structured form asked for, with a message beside the reference",
         PaymentKind::foreignSEPA,
         [](Payment &p) {
             // The payment differs from the row before only by its message. The structured form
             // has no place for one, so the record changes to U although form code 0 is set, and
             // both texts are kept.
             p.setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
             p.setCurrency(u"EUR"_s);
             p.setFormCode(0);
             p.setReferenceNumber(u"RF18 5390 0754 7034"_s);
             p.setMessage(u"Rechnung 17"_s);
         },
         4, u"05U"_s + fittedText(u"RF18539007547034"_s, 35) + fittedText(u"Rechnung 17"_s, 70)},
        {"TA 827 to an older bank account", PaymentKind::iban,
         [](Payment &p) {
             // The account is no IBAN, so the record is a TA 827. The reference stands alone in
             // segment 04, which is at index 3, and may use all 112 characters.
             p.setRawViewType(-1);
             p.setCreditorAccountID(u"123.456-78"_s);
             p.setCreditorAgentID(u"762"_s);
             p.setReferenceNumber(u"RF18 5390 0754 7034"_s);
         },
         3, u"04"_s + fittedText(u"RF18539007547034"_s, 112)},
        {"TA 830 abroad without IBAN", PaymentKind::foreign,
         [](Payment &p) {
             // A TA 830 has lines of 30 characters: the reference takes the first one and leaves
             // 90 for the message. A reference that follows no standard loses its blanks too, so
             // INV 2025 17 becomes INV202517.
             p.setRawViewType(rawValue(PaymentViewType::international));
             p.setCreditorAccountID(u"4711-0815"_s);
             p.setCurrency(u"USD"_s);
             p.setCreditorAgentID(u"CHASUS33"_s);
             p.setCreditorAgentAddress(p.creditorAddress());
             p.setReferenceNumber(u"INV 2025 17"_s);
             p.setMessage(u"Lizenz"_s);
         },
         4, u"05"_s + fittedText(u"INV202517"_s, 30) + fittedText(u"Lizenz"_s, 90)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, c.kind);
        c.change(*payment);
        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        const QStringList all = segments(*text);
        ASSERT_GT(all.size(), c.segment);
        EXPECT_EQ(all.at(c.segment).left(c.written.size()), c.written) << str(all.at(c.segment));
    }

    // The reference takes a line of the message: one that then no longer fits is refused.
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    Payment *payment = f.dtaPayment(order, PaymentKind::iban);
    payment->setReferenceNumber(u"RF18 5390 0754 7034"_s);
    // 71 characters need three lines of 35, as two hold only 70. The reference takes one of the
    // three, and the message then has just two left.
    payment->setMessage(u"m"_s.repeated(71));
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::messageTooLong);
    // Alone, the same message fills the three lines.
    payment->setReferenceNumber(QString());
    EXPECT_TRUE(f.dtaWriter().serialize(*order).has_value());
}

// No record has a field for a QR reference, and a QR-IBAN takes nothing else: a QR bill is
// refused, not sent to the creditor's bank without the reference it books by.
TEST(DTASerialization, RefusesAQRBillsQRReference)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    Payment *payment = f.dtaPayment(order, PaymentKind::iban);
    // The account number belongs to the range set aside for QR-IBANs, and the 27 digits are a QR
    // reference. Both the writer and the file check are asked, so that a user is told of the
    // problem before the file is written.
    payment->setRawViewType(rawValue(PaymentViewType::qr));
    payment->setCreditorAccountID(u"CH44 3199 9123 0008 8901 2"_s);
    payment->setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), Error::qrReference);
    EXPECT_EQ(PaymentFileCheck::check(*payment, std::make_shared<FakeIBANFormats>()),
              PaymentFileCheck::Error::qrReferenceInDTA);

    // The same payment from an account that writes pain.001 is the file check's to accept.
    f.account->setRawFormat(1);
    EXPECT_EQ(PaymentFileCheck::check(*payment, std::make_shared<FakeIBANFormats>()), std::nullopt);
}

// An orange slip's reference reaches the bank as the same digits in both formats, in the length
// its participant number gives: 27 digits after a nine-digit one, as typed after a five-digit one.
TEST(DTASerialization, WritesAnOrangeSlipsReferenceAsPain001Does)
{
    // The reference has 16 digits. For 01-39139-1, which is a number of nine digits when written
    // out, 11 zeros are put in front to reach 27; for the five-digit 12347 the digits stay as
    // typed.
    const struct {
        QString participant;
        QString reference;
        QString digits;
    } cases[] = {
        {u"01-39139-1"_s, u"12345 67890 12345 6"_s, u"000000000001234567890123456"_s},
        {u"12347"_s, u"12345 67890 12345 6"_s, u"1234567890123456"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(str(c.participant));
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, PaymentKind::isr);
        payment->setRawViewType(rawValue(PaymentViewType::orange));
        payment->setCreditorAccountID(c.participant);
        payment->setReferenceNumber(c.reference);

        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        // Segment 03 has the reference in columns 95 to 121. The 16 digits of the second case are
        // followed by blanks there, while pain.001 below has them without any filling.
        EXPECT_EQ(field(segments(*text).at(2), 95, 27), fittedText(c.digits, 27));

        // The same order is now written a second time, by the pain.001 writer of the base fixture.
        // Its sum is set to the 100 CHF of its one payment before that.
        f.account->setRawFormat(1);
        order->setSum(platform::Decimal(100));
        const auto document = f.writer().serialize(*order);
        ASSERT_TRUE(document.has_value()) << errorCode(document.error());
        EXPECT_EQ(
            document->textAt(u"CstmrCdtTrfInitn/PmtInf/CdtTrfTxInf/RmtInf/Strd/CdtrRefInf/Ref"),
            c.digits);
        expectValidPain001(document->documentData());
    }
}

// IBANs as pain.001 writes them: in capitals and without blanks, the debit account's too.
TEST(DTASerialization, WritesIBANsInCapitalsWithoutBlanks)
{
    DTAOrders f;
    f.account->setNumber(u"ch89 0023 5000 0123 4567 8"_s);
    PaymentInstruction *order = f.dtaOrder();
    Payment *payment = f.dtaPayment(order, PaymentKind::iban);
    payment->setCreditorAccountID(u"ch93 0076 2011 6238 5295 7"_s);
    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    const QStringList all = segments(*text);
    // The 21 characters of the IBAN are followed by three blanks, which fills the 24 columns of
    // the debit account.
    EXPECT_EQ(field(all.at(0), 70, 24), u"CH8900235000012345678   "_s);
    // Index 2 is segment 03, where a TA 836 has the creditor's IBAN in the 34 columns from 74 on,
    // the greatest length an IBAN can have.
    EXPECT_EQ(field(all.at(2), 74, 34), fittedText(u"CH9300762011623852957"_s, 34));
}

TEST(DTASerialization, WritesTheCurrencyInCapitalsAndASEPAMessageWhole)
{
    DTAOrders f;
    PaymentInstruction *order = f.dtaOrder();
    Payment *payment = f.dtaPayment(order, PaymentKind::foreignSEPA);
    payment->setCreditorAccountID(u"DE89 3704 0044 0532 0130 00"_s);
    payment->setCurrency(u"eur"_s);
    // With 47 characters the message is longer than one line of 35 and runs on into the second.
    const QString message = u"Rechnung 2025-017 und 2025-018, Kundennummer 44"_s;
    payment->setMessage(message);

    const auto text = f.dtaWriter().serialize(*order);
    ASSERT_TRUE(text.has_value()) << errorCode(text.error());
    const QStringList all = segments(*text);
    EXPECT_EQ(field(all.at(0), 100, 3), u"EUR"_s);
    const QString segment05 = all.at(4);
    ASSERT_TRUE(segment05.startsWith(u"05U"_s)) << str(segment05);
    // Two lines are read as one piece. The text must continue from the first to the second without
    // a break or extra blank, otherwise it would not equal the message.
    EXPECT_EQ(segment05.mid(3, 70).trimmed(), message);
}

// A clearing number cut to its field would send the money to another bank, or to none: one that
// fits is written whole, a longer one refused.
TEST(DTASerialization, WritesAClearingNumberWholeOrRefusesIt)
{
    const struct {
        const char *what;
        PaymentKind kind;
        const char *currency;
        const char *account;
        // Each pair of rows has one number that fills its field to the last column and one that is
        // a character longer.
        QString clearing;
        // Where the record writes it: segment, 1-based position and width; none when refused.
        std::optional<std::tuple<int, int, int>> field;
    } cases[] = {
        {"TA 827, 12 characters", PaymentKind::iban, "CHF", notIBAN, u"1"_s.repeated(12),
         std::tuple{0, 9, 12}},
        {"TA 827, 13 characters", PaymentKind::iban, "CHF", notIBAN, u"1"_s.repeated(13), {}},
        {"TA 830, 21 characters", PaymentKind::foreign, "USD", notIBAN, u"A"_s.repeated(21),
         std::tuple{2, 7, 21}},
        {"TA 830, 22 characters", PaymentKind::foreign, "USD", notIBAN, u"A"_s.repeated(22), {}},
        {"TA 836, 70 characters", PaymentKind::foreign, "USD", germanIBAN, u"B"_s.repeated(70),
         std::tuple{2, 4, 70}},
        {"TA 836, 71 characters", PaymentKind::foreign, "USD", germanIBAN, u"B"_s.repeated(71), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, c.kind);
        payment->setCurrency(QString::fromUtf8(c.currency));
        payment->setCreditorAccountID(QString::fromUtf8(c.account));
        // An account that is no IBAN: as payments of an earlier edition have them.
        payment->setRawViewType(-1);
        // Set after the account and before writing. The rows with an IBAN get no bank address
        // below, so their TA 836 has this number as its only way to name the bank.
        payment->setCreditorAgentID(c.clearing);
        // A TA 830 gives the bank by its number and address; a TA 836 by one of the two, here
        // its number.
        if (std::string_view(c.account) == notIBAN)
            payment->setCreditorAgentAddress(f.address(u"Bank"_s, {}, {}, {}, u"Köln"_s, {}));
        const auto text = f.dtaWriter().serialize(*order);
        if (!c.field) {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error(), Error::clearingNumberTooLong);
            continue;
        }
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        // The segment counts from 0 as an index into the list, the position from 1 as a column. In
        // the first row, {0, 9, 12} is columns 9 to 20 of segment 01, the clearing number in the
        // header.
        const auto [segment, position, width] = *c.field;
        EXPECT_EQ(field(segments(*text).at(segment), position, width), c.clearing);
    }
}

// A creditor account cut to its field would be another account: one wider than its record's
// field refuses the file instead.
TEST(DTASerialization, WritesACreditorAccountWholeOrRefusesIt)
{
    const struct {
        const char *what;
        PaymentKind kind;
        const char *currency;
        // TA 827 takes 27 characters and TA 830 takes 21. Each limit is tested with an account
        // that just fits and one that is a character too long.
        QString account;
        bool refused;
    } cases[] = {
        {"TA 827, 27 characters", PaymentKind::iban, "CHF", u"1"_s.repeated(27), false},
        {"TA 827, 28 characters", PaymentKind::iban, "CHF", u"1"_s.repeated(28), true},
        {"TA 830, 21 characters", PaymentKind::foreign, "USD", u"A"_s.repeated(21), false},
        {"TA 830, 22 characters", PaymentKind::foreign, "USD", u"A"_s.repeated(22), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, c.kind);
        payment->setCurrency(QString::fromUtf8(c.currency));
        payment->setCreditorAccountID(c.account);
        payment->setRawViewType(-1);
        // A short clearing number and a bank address complete the payment, so that nothing but the
        // width of the account can cause a refusal.
        payment->setCreditorAgentID(u"8390"_s);
        payment->setCreditorAgentAddress(f.address(u"Bank"_s, {}, {}, {}, u"Köln"_s, {}));
        const auto text = f.dtaWriter().serialize(*order);
        if (c.refused) {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error(), Error::creditorAccountTooLong);
            continue;
        }
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        // Finding the account in one piece is enough here: it shows that no character was dropped
        // and that no segment boundary splits it.
        EXPECT_TRUE(text->contains(c.account));
    }
}

// A red slip to a postal account through an intermediary bank known by its address alone: the
// bank's postal account goes into segment 03, the creditor's own into segment 05. Both fields
// take a postal account in its nine digits; any other account would go out as nine zeros or as
// another number, so it is refused.
TEST(DTASerialization, WritesTheAccountsOfAnIntermediaryPostalPaymentExactlyOrRefusesThem)
{
    const struct {
        const char *what;
        // nullopt removes the bank's postal account, and the order is refused. A missing creditor
        // account, in contrast, is accepted and leaves its field in segment 05 blank.
        std::optional<QString> agentAccount;
        std::optional<QString> creditorAccount;
        // A postal account is written without hyphens, its middle part filled with zeros to six
        // digits: 01-162-8 gives 01, 000162 and 8. An old participant number such as 12347 is
        // filled from the left to nine digits.
        const char *segment03; // the first nine characters of the account field
        const char *segment05; // nullptr: refused
    } cases[] = {
        {"postal accounts", u"01-162-8"_s, u"30-38112-0"_s, "010001628", "300381120"},
        {"old participant number", u"01-162-8"_s, u"12347"_s, "010001628", "000012347"},
        {"nine digits", u"01-162-8"_s, u"010001628"_s, "010001628", "010001628"},
        {"no creditor account", u"01-162-8"_s, std::nullopt, "010001628", "         "},
        {"IBAN", u"01-162-8"_s, u"CH93 0076 2011 6238 5295 7"_s, "010001628", nullptr},
        {"bank account", u"01-162-8"_s, u"123.456-78"_s, "010001628", nullptr},
        {"27 characters", u"01-162-8"_s, u"1"_s.repeated(27), "010001628", nullptr},
        {"28 characters", u"01-162-8"_s, u"1"_s.repeated(28), "010001628", nullptr},
        {"wrong check digit", u"01-162-8"_s, u"01-162-9"_s, "010001628", nullptr},
        {"wrong participant check digit", u"01-162-8"_s, u"12348"_s, "010001628", nullptr},
        {"bank's account not postal", u"CH93 0076 2011 6238 5295 7"_s, u"30-38112-0"_s, nullptr,
         nullptr},
        {"bank's account missing", std::nullopt, u"30-38112-0"_s, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, PaymentKind::is1);
        // With the bank's clearing number gone, its address and postal account are what remains to
        // name it, and this makes the payment one through an intermediary.
        payment->setCreditorAgentID(std::nullopt);
        payment->setCreditorAgentAccountID(c.agentAccount);
        payment->setCreditorAgentAddress(
            f.address(u"Raiffeisenbank Aare"_s, u"Seestrasse"_s, u"2"_s, u"3600"_s, u"Thun"_s, {}));
        payment->setCreditorAccountID(c.creditorAccount);
        const auto text = f.dtaWriter().serialize(*order);
        if (!c.segment03 || !c.segment05) {
            ASSERT_FALSE(text.has_value());
            // The error covers more than its name says: an account of the wrong kind, one with a
            // wrong check digit and a missing bank account give the same value.
            EXPECT_EQ(text.error(), Error::creditorAccountTooLong);
            continue;
        }
        ASSERT_TRUE(text.has_value()) << errorCode(text.error());
        const QStringList all = segments(*text);
        // Four segments and the total record. This record has no segment 04, so segment 05 is
        // found at index 3.
        ASSERT_GE(all.size(), 5);
        EXPECT_EQ(str(all.at(2).left(5)), "03/C/");
        // After 03/C/ the account field has 27 columns. The postal account uses nine of them, the
        // other 18 must be blank, and the bank's name follows at column 33.
        EXPECT_EQ(str(field(all.at(2), 6, 27)), std::string(c.segment03) + std::string(18, ' '));
        EXPECT_EQ(str(field(all.at(2), 33, 19)), "Raiffeisenbank Aare");
        EXPECT_EQ(str(all.at(3).left(5)), "05/C/");
        // Segment 05 is laid out like segment 03, with the creditor's account and name in place of
        // the bank's.
        EXPECT_EQ(str(field(all.at(3), 6, 27)), std::string(c.segment05) + std::string(18, ' '));
        EXPECT_EQ(str(field(all.at(3), 33, 13)), "Anna Beispiel");
    }
}

// Without an intermediary the red slip's own account is the postal account of segment 03.
TEST(DTASerialization, WritesARedSlipsPostalAccountExactlyOrRefusesIt)
{
    // An IBAN, a postal account with a wrong check digit and no account at all. The last is
    // refused here, unlike with an intermediary, because this account is the only one the payment
    // could be sent to.
    for (const QString &account : {u"CH93 0076 2011 6238 5295 7"_s, u"01-162-9"_s, QString()}) {
        SCOPED_TRACE(str(account));
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, PaymentKind::is1);
        payment->setCreditorAgentID(std::nullopt);
        payment->setCreditorAccountID(account);
        const auto text = f.dtaWriter().serialize(*order);
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error(), Error::creditorAccountTooLong);
    }
}

// The ordering party's accounting text is the one text a record shortens: it is the user's own
// note, which the bank does not read, and the user is told. The record type says how much of it
// each record keeps.
TEST(DTASerialization, KeepsTheStartOfTheAccountingTextAsWideAsItsRecordsField)
{
    const struct {
        PaymentKind kind;
        const char *currency;
        const char *account;
        DTARecordType type;
        int segment;
        // The field's first column, counted from 1. It also limits the width: from column 120 a
        // segment of 128 has room for 9 characters, from 99 for 30 and from 111 for 18.
        int position;
    } cases[] = {
        {PaymentKind::iban, "CHF", swissIBAN, DTARecordType::ta836, 1, 120},
        {PaymentKind::iban, "CHF", notIBAN, DTARecordType::ta827, 1, 99},
        {PaymentKind::foreign, "USD", notIBAN, DTARecordType::ta830, 1, 111},
    };
    // 41 characters, more than any of the three fields holds.
    const QString text = u"Lieferantenrechnungen Februar Zürich West"_s;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        DTAOrders f;
        PaymentInstruction *order = f.dtaOrder();
        Payment *payment = f.dtaPayment(order, c.kind);
        payment->setCurrency(QString::fromUtf8(c.currency));
        payment->setCreditorAccountID(QString::fromUtf8(c.account));
        payment->setRawViewType(-1);
        payment->setCreditorAgentAddress(f.address(u"Bank"_s, {}, {}, {}, u"Köln"_s, {}));
        payment->setAccountingText(text);
        // The type is asked for before writing, in the way a form would do it to tell the user how
        // much of the text is kept.
        const auto type =
            DTASerialization::recordType(*payment, f.paymentData(*payment).ibanFormats);
        ASSERT_TRUE(type.has_value());
        EXPECT_EQ(*type, c.type);
        const qsizetype width = dtaAccountingTextWidth(c.type);
        // Makes sure that the text is really shortened. If a field held all of it, the last
        // comparison would pass without showing a cut.
        ASSERT_LT(width, text.size());
        const auto written = f.dtaWriter().serialize(*order);
        ASSERT_TRUE(written.has_value()) << errorCode(written.error());
        // Should dtaAccountingTextWidth claim more than the segment has left, field returns fewer
        // characters than text.left and the test fails. For a TA 836, the 9 columns from 120 on
        // could hold no more than Lieferant.
        EXPECT_EQ(field(segments(*written).at(c.segment), c.position, int(width)),
                  text.left(width));
    }
}

} // namespace
} // namespace tarnwick::test
