#include <support/rules/zrbfixture.h>

#include <import/importreport.h>
#include <import/zrb/zrbdebitaccountserialization.h>
#include <import/zrb/zrbpaymentserialization.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/storedcodes.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountibanvalidator.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using Item = CBFReader::Row::Item;
using AccountKeys = ZRBDebitAccountSerialization::Keys;
using Keys = ZRBPaymentKeys;

template<typename Key>
CBFReader::Row rowOf(std::initializer_list<std::pair<Key, Item>> values)
{
    CBFReader::Row row;
    for (const auto &[key, item] : values)
        row.dic.insert_or_assign(int(key), item);
    return row;
}

class ZRBConversionTest : public ::testing::Test {
protected:
    qsizetype countOf(const platform::FetchRequest &request) const
    {
        const auto counted = document.context->count(request);
        return counted ? *counted : -1;
    }

    ZRBMasterData masterData;
    ZRBDocument document;
};

class ZRBDebitAccountSerializationTest : public ZRBConversionTest {
protected:
    ZRBDebitAccountSerialization::Answer convert(const CBFReader::Row &row, int recordNumber = 1)
    {
        ZRBDebitAccountSerialization serialization(*document.context, validator);
        return serialization.debitAccount(row, recordNumber);
    }

    DebitAccountValidator validator{std::make_shared<DebitAccountIBANValidator>()};
};

TEST_F(ZRBDebitAccountSerializationTest, ConvertsAnAccountRecord)
{
    const auto [account, errors] =
        convert(rowOf<AccountKeys>({{AccountKeys::number, Item(u"CH9300762011623852957"_s)},
                                    {AccountKeys::bc, Item(u"762"_s)},
                                    {AccountKeys::name, Item(u"Salaries"_s)},
                                    {AccountKeys::currency, Item(u"chf"_s)},
                                    {AccountKeys::address1, Item(QString(80, u'N'))},
                                    {AccountKeys::address2, Item(u"Seestrasse 4a"_s)},
                                    {AccountKeys::zip, Item(u"9490 00000012"_s)},
                                    {AccountKeys::city, Item(u"Vaduz"_s)}}),
                0);
    EXPECT_EQ(account->number(), u"CH9300762011623852957"_s);
    EXPECT_EQ(account->oldVersionData()->accountID(), u"CH9300762011623852957"_s);
    EXPECT_EQ(account->oldVersionData()->clearingID(), u"762"_s);
    EXPECT_EQ(account->oldVersionData()->rawFormat(), 1);
    EXPECT_EQ(account->currency(), u"CHF"_s);
    EXPECT_TRUE(account->isDefault());
    EXPECT_TRUE(account->isActive());
    EXPECT_EQ(account->rawFormat(), 1);
    EXPECT_EQ(account->storageLocation(), QString());
    EXPECT_EQ(account->fileTemplate(), u"Salaries ${YEAR}-${MONTH}-${DAY}.xml"_s);
    const Address *address = account->address();
    // Kept whole: the review and the form say what is too long for the bank.
    EXPECT_EQ(address->name(), QString(80, u'N'));
    EXPECT_EQ(address->street(), u"Seestrasse"_s);
    EXPECT_EQ(address->buildingNo(), u"4a"_s);
    EXPECT_EQ(address->postalCode(), u"9490 00000012"_s);
    EXPECT_EQ(address->city(), u"Vaduz"_s);
    EXPECT_EQ(address->countryCode(), u"CH"_s) << "a postal code the master data lacks";
    EXPECT_EQ(account->isDone(), errors.empty());
}

TEST_F(ZRBDebitAccountSerializationTest, KeepsOtherNumbersOnlyAsOldIdentifier)
{
    for (const QString &number : {u"DE89370400440532013000"_s, u"30-1234-5"_s}) {
        const auto [account, errors] = convert(rowOf<AccountKeys>(
            {{AccountKeys::number, Item(number)}, {AccountKeys::zip, Item(u"9490"_s)}}));
        EXPECT_EQ(account->number(), std::nullopt);
        EXPECT_EQ(account->oldVersionData()->accountID(), number);
        EXPECT_FALSE(account->isDefault());
        EXPECT_EQ(account->address()->countryCode(), u"LI"_s);
        EXPECT_EQ(account->fileTemplate(), u" ${YEAR}-${MONTH}-${DAY}.xml"_s);
        EXPECT_TRUE(errors.contains(DebitAccountValidator::Error::emptyName));
        EXPECT_TRUE(errors.contains(DebitAccountValidator::Error::invalidIBAN));
        EXPECT_FALSE(account->isDone());
    }
}

class ZRBPaymentSerializationTest : public ZRBConversionTest {
protected:
    ZRBPaymentSerializationTest()
    {
        account = DebitAccount::create(*document.context);
        OldVersionDebitData *old = OldVersionDebitData::create(*document.context);
        old->setAccountID(u"4711"_s);
        account->setOldVersionData(old);
        tag = Tag::insertNew(*document.context);
        tag->setStringValue(u"Haushalt"_s);
    }

    Payment *convert(std::initializer_list<std::pair<Keys, Item>> values)
    {
        ZRBPaymentSerialization serialization(
            *document.context, {u"4711"_s, u"0815"_s}, {{3, tag}},
            [this](const PaymentViewModel &, platform::ObjectContext &) { return templateFits; });
        serialization.setReport(&reported);
        CBFReader::Row row = rowOf<Keys>({{Keys::accountNumber, Item(u"4711"_s)}});
        for (const auto &[key, item] : values)
            row.dic.insert_or_assign(int(key), item);
        return serialization.payment(row);
    }

    DebitAccount *account = nullptr;
    Tag *tag = nullptr;
    bool templateFits = false;
    ImportReport reported;
};

TEST_F(ZRBPaymentSerializationTest, RefusedRecordsInsertNothing)
{
    const qsizetype before = document.context->insertedObjects().size();
    ZRBPaymentSerialization serialization(*document.context, {u"4711"_s}, {}, {});
    const CBFReader::Row rows[] = {
        rowOf<Keys>({{Keys::za, Item(u"b"_s)}}),
        rowOf<Keys>({{Keys::accountNumber, Item(u"9999"_s)}, {Keys::za, Item(u"b"_s)}}),
        rowOf<Keys>({{Keys::accountNumber, Item(u"4711"_s)}}),
    };
    for (const CBFReader::Row &row : rows)
        EXPECT_EQ(serialization.payment(row), nullptr);
    ZRBPaymentSerialization caseDiffers(*document.context, {u"ab12"_s}, {}, {});
    EXPECT_EQ(caseDiffers.payment(
                  rowOf<Keys>({{Keys::accountNumber, Item(u"AB12"_s)}, {Keys::za, Item(u"k"_s)}})),
              nullptr);
    EXPECT_EQ(document.context->insertedObjects().size(), before);
}

TEST_F(ZRBPaymentSerializationTest, RecordsLeftOutOrChangedAreNamedWithTheirReason)
{
    using Outcome = ImportReport::Outcome;
    const struct {
        std::vector<std::pair<Keys, Item>> values;
        std::optional<Outcome> outcome;
        QString reasonKey;
    } cases[] = {
        {{{Keys::za, Item(u"r"_s)}, {Keys::amount, Item(u"10"_s)}}, std::nullopt, {}},
        {{{Keys::accountNumber, Item(u"9999"_s)}, {Keys::za, Item(u"r"_s)}},
         Outcome::leftOut,
         u"load_old.report.reason.account_not_kept"_s},
        {{{Keys::amount, Item(u"10"_s)}}, Outcome::leftOut, u"load_old.report.reason.no_type"_s},
        {{{Keys::za, Item(u"z"_s)}, {Keys::amount, Item(u"10"_s)}},
         Outcome::changed,
         u"load_old.report.reason.unknown_type"_s},
        // A transfer without its foreign flag is neither domestic nor foreign.
        {{{Keys::za, Item(u"k"_s)}, {Keys::amount, Item(u"10"_s)}},
         Outcome::changed,
         u"load_old.report.reason.unknown_type"_s},
        {{{Keys::za, Item(u"r"_s)}, {Keys::amount, Item(u"12,50"_s)}},
         Outcome::changed,
         u"load_old.report.reason.amount_unreadable"_s},
    };
    for (const auto &test : cases) {
        ImportReport report;
        ZRBPaymentSerialization serialization(*document.context, {u"4711"_s}, {}, {});
        serialization.setReport(&report);
        CBFReader::Row row = rowOf<Keys>({{Keys::accountNumber, Item(u"4711"_s)},
                                          {Keys::endAddress1, Item(u"Muster AG"_s)},
                                          {Keys::currency, Item(u"CHF"_s)}});
        for (const auto &[key, item] : test.values)
            row.dic.insert_or_assign(int(key), item);
        const bool made = serialization.payment(row) != nullptr;
        SCOPED_TRACE(test.reasonKey.toStdString());
        if (!test.outcome) {
            EXPECT_TRUE(report.isEmpty());
            continue;
        }
        EXPECT_EQ(made, *test.outcome == Outcome::changed);
        ASSERT_EQ(report.entries().size(), 1);
        const ImportReport::Entry entry = report.entries().first();
        EXPECT_EQ(entry.kind, ImportReport::Kind::payment);
        EXPECT_EQ(entry.outcome, *test.outcome);
        EXPECT_TRUE(entry.record.startsWith(u"Muster AG, "_s)) << entry.record.toStdString();
        EXPECT_EQ(entry.reason, LocalizedStrings::lookup(test.reasonKey));
    }
}

TEST_F(ZRBPaymentSerializationTest, CommonFields)
{
    const QDateTime date(QDate(2019, 4, 1), QTime(0, 0));
    Payment *payment = convert({{Keys::za, Item(u"Z"_s)},
                                {Keys::amount, Item(0.1)},
                                {Keys::executionDate, Item(date)},
                                {Keys::isSalary, Item(u"T"_s)},
                                {Keys::tags, Item(3.9)},
                                {Keys::currency, Item(u"CHF"_s)},
                                {Keys::accountingText, Item(u"Miete"_s)},
                                {Keys::message, Item(u"April"_s)}});
    ASSERT_NE(payment, nullptr);
    EXPECT_TRUE(payment->isActive());
    EXPECT_EQ(payment->debitAccount(), account);
    EXPECT_EQ(payment->amount()->toString(), u"0.1"_s);
    EXPECT_EQ(payment->executionDate(), date);
    EXPECT_TRUE(payment->isSalaryPayment());
    EXPECT_EQ(payment->tags(), QList<Tag *>{tag});
    EXPECT_EQ(payment->currency(), u"CHF"_s);
    EXPECT_EQ(payment->accountingText(), u"Miete"_s);
    EXPECT_EQ(payment->message(), u"April"_s);
    EXPECT_EQ(payment->creditorAddress(), nullptr) << "an unknown code writes no type fields";

    Payment *other = convert({{Keys::za, Item(u"z"_s)},
                              {Keys::amount, Item(u"12,50"_s)},
                              {Keys::executionDate, Item(u"20190401"_s)},
                              {Keys::isSalary, Item(u"true"_s)},
                              {Keys::tags, Item(7.0)}});
    EXPECT_EQ(other->amount()->toString(), u"0"_s);
    EXPECT_EQ(other->executionDate(), std::nullopt);
    EXPECT_FALSE(other->isSalaryPayment());
    EXPECT_TRUE(other->tags().isEmpty());
    EXPECT_EQ(
        convert({{Keys::za, Item(u"z"_s)}, {Keys::amount, Item(u"12.50"_s)}})->amount()->toString(),
        u"12.5"_s);
}

TEST_F(ZRBPaymentSerializationTest, OrangeAndRedForms)
{
    Payment *orange = convert({{Keys::za, Item(u"B"_s)},
                               {Keys::number, Item(u"01-1234-5"_s)},
                               {Keys::referenceNumber, Item(u"123"_s)},
                               {Keys::endAddress1, Item(u"Muster AG"_s)},
                               {Keys::endZIP, Item(u"9490"_s)},
                               {Keys::bankCity, Item(u"Bern"_s)},
                               {Keys::message, Item(u"not for orange"_s)}});
    EXPECT_EQ(orange->rawType(), qint32(PaymentKind::isr));
    EXPECT_EQ(orange->rawViewType(), qint32(PaymentViewType::orange));
    EXPECT_EQ(orange->referenceNumber(), u"123"_s);
    EXPECT_EQ(orange->creditorAddress()->name(), u"Muster AG"_s);
    EXPECT_EQ(orange->creditorAddress()->countryCode(), u"LI"_s);
    EXPECT_EQ(orange->creditorAgentAddress()->city(), u"Bern"_s);
    EXPECT_EQ(orange->creditorAgentAccountID(), u"01-1234-5"_s);
    EXPECT_EQ(orange->creditorAccountID(), std::nullopt);
    EXPECT_EQ(orange->message(), std::nullopt);

    Payment *red = convert({{Keys::za, Item(u"r"_s)},
                            {Keys::number, Item(u"12345"_s)},
                            {Keys::bankNumber, Item(u"30-1-2"_s)},
                            {Keys::agentID, Item(u"762"_s)}});
    EXPECT_EQ(red->rawType(), qint32(PaymentKind::is2));
    EXPECT_EQ(red->rawViewType(), qint32(PaymentViewType::red));
    EXPECT_EQ(red->creditorAgentAccountID(), u"30-1-2"_s);
    EXPECT_EQ(red->creditorAgentID(), u"762"_s);
    EXPECT_NE(red->creditorAgentAddress(), nullptr);
    EXPECT_EQ(convert({{Keys::za, Item(u"r"_s)}})->rawType(), qint32(PaymentKind::is1));
}

TEST_F(ZRBPaymentSerializationTest, AMessageIsKeptWholeOrNamedInTheReport)
{
    const QString longWord(40, u'L');
    Payment *red =
        convert({{Keys::za, Item(u"r"_s)},
                 {Keys::message, Item(u"eins\nzwei\ndrei\nvier "_s + longWord + u"\nfünf"_s)}});
    // The red form's lines are 28 wide without an ISO 20022 account; all of it stays.
    EXPECT_EQ(red->message(), u"eins\nzwei\ndrei\nvier\n"_s + longWord.left(28) + u"\n"_s +
                                  longWord.mid(28) + u"\nfünf"_s);
    const auto aboutMessages = [this] {
        QList<ImportReport::Entry> found;
        for (const ImportReport::Entry &entry : reported.entries())
            if (entry.reason.contains(u"Rechnung 4711"_s))
                found.append(entry);
        return found;
    };
    EXPECT_TRUE(aboutMessages().isEmpty());

    Payment *orange = convert({{Keys::za, Item(u"B"_s)},
                               {Keys::endAddress1, Item(u"Muster AG"_s)},
                               {Keys::message, Item(u"Rechnung 4711"_s)}});
    EXPECT_EQ(orange->message(), std::nullopt);
    ASSERT_EQ(aboutMessages().size(), 1);
    const ImportReport::Entry entry = aboutMessages().first();
    EXPECT_EQ(entry.kind, ImportReport::Kind::payment);
    EXPECT_EQ(entry.outcome, ImportReport::Outcome::changed);
    EXPECT_TRUE(entry.record.contains(u"Muster AG"_s)) << entry.record.toStdString();
    EXPECT_EQ(entry.reason, LocalizedStrings::format(u"load_old.report.reason.message_not_kept"_s,
                                                     {u"Rechnung 4711"_s}));
}

TEST_F(ZRBPaymentSerializationTest, DomesticBankPaymentTakesTheBankFromMasterData)
{
    Payment *payment = convert({{Keys::za, Item(u"k"_s)},
                                {Keys::foreign, Item(u"F"_s)},
                                {Keys::currency, Item(u"chf"_s)},
                                {Keys::agentID, Item(u"8810"_s)},
                                {Keys::endAddress2, Item(u"Bahnhofstrasse"_s)},
                                {Keys::endAddress3, Item(u"12a"_s)}});
    EXPECT_EQ(payment->rawType(), qint32(PaymentKind::iban));
    EXPECT_EQ(payment->rawViewType(), qint32(PaymentViewType::national));
    EXPECT_EQ(payment->creditorAddress()->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(payment->creditorAddress()->buildingNo(), u"12a"_s);
    const Address *bank = payment->creditorAgentAddress();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->name(), u"LGT Bank AG"_s);
    EXPECT_EQ(bank->city(), u"Vaduz"_s);
    EXPECT_EQ(bank->street(), u"Herrengasse"_s);
    EXPECT_EQ(bank->buildingNo(), u"12"_s);
    EXPECT_EQ(bank->countryCode(), u"LI"_s);

    Payment *unknownBank = convert({{Keys::za, Item(u"k"_s)},
                                    {Keys::foreign, Item(0.0)},
                                    {Keys::currency, Item(u"USD"_s)},
                                    {Keys::agentID, Item(u"88x"_s)}});
    EXPECT_EQ(unknownBank->rawType(), qint32(PaymentKind::foreignCurrency));
    EXPECT_EQ(unknownBank->creditorAgentAddress(), nullptr);
}

TEST_F(ZRBPaymentSerializationTest, IsDoneExactlyWhenThePaymentChecksPass)
{
    // The date lies in the past: imports are not judged by the date's place in the calendar.
    // The bank's address comes from the master data.
    const std::initializer_list<std::pair<Keys, Item>> complete = {
        {Keys::za, Item(u"k"_s)},
        {Keys::foreign, Item(u"f"_s)},
        {Keys::currency, Item(u"CHF"_s)},
        {Keys::amount, Item(100.0)},
        {Keys::executionDate, Item(QDateTime(QDate(2019, 4, 6), QTime(0, 0)))},
        {Keys::number, Item(u"CH9300762011623852957"_s)},
        {Keys::endAddress1, Item(u"Muster AG"_s)},
        {Keys::endZIP, Item(u"8000"_s)},
        {Keys::endCity, Item(u"Zürich"_s)},
        {Keys::agentID, Item(u"8810"_s)}};
    EXPECT_TRUE(convert(complete)->isDone());
    EXPECT_FALSE(convert({{Keys::za, Item(u"k"_s)}, {Keys::foreign, Item(u"f"_s)}})->isDone());
}

TEST_F(ZRBPaymentSerializationTest, ForeignBankPaymentChargeBearers)
{
    struct Case {
        std::optional<QString> instruction;
        qint32 chargeBearer;
    };
    const Case cases[] = {{u"chg/sha 5"_s, qint32(ChargeBearer::shar)},
                          {u"CHG/OUR"_s, qint32(ChargeBearer::debt)},
                          {u"chg/ben"_s, qint32(ChargeBearer::cred)},
                          {u"XYZ"_s, qint32(ChargeBearer::slev)},
                          {std::nullopt, 0}};
    for (const Case &c : cases) {
        Payment *payment = c.instruction
                               ? convert({{Keys::za, Item(u"k"_s)},
                                          {Keys::foreign, Item(u"t"_s)},
                                          {Keys::instrukt, Item(*c.instruction)}})
                               : convert({{Keys::za, Item(u"k"_s)}, {Keys::foreign, Item(u"t"_s)}});
        EXPECT_EQ(payment->rawChargeBearer(), c.chargeBearer);
        EXPECT_EQ(payment->rawType(), qint32(PaymentKind::foreign));
        EXPECT_EQ(payment->creditorAgentAddress(), nullptr) << "the BIC flag is absent";
        EXPECT_FALSE(payment->isCreditorAgentBIC());
    }
    Payment *withBank = convert({{Keys::za, Item(u"k"_s)},
                                 {Keys::foreign, Item(u"t"_s)},
                                 {Keys::swift, Item(u"f"_s)},
                                 {Keys::land, Item(u"FR"_s)},
                                 {Keys::bankswift, Item(u"BNPAFRPP"_s)}});
    EXPECT_EQ(withBank->creditorAgentID(), u"BNPAFRPP"_s);
    EXPECT_EQ(withBank->creditorAddress()->countryCode(), u"FR"_s);
    EXPECT_EQ(withBank->creditorAgentAddress()->countryCode(), u"FR"_s);
}

TEST_F(ZRBPaymentSerializationTest, InstructionPaymentTakesFormCodeAndCountriesAndNoTemplate)
{
    const qsizetype templatesBefore = countOf(PaymentTemplate::fetchRequest());
    Payment *payment = convert({{Keys::za, Item(u"i"_s)},
                                {Keys::instrukt, Item(u"1"_s)},
                                {Keys::number, Item(u"DE89370400440532013000"_s)},
                                {Keys::land, Item(u"12"_s)},
                                {Keys::endAddress1, Item(u"Muster GmbH"_s)},
                                {Keys::bankAddress1, Item(u"Commerzbank"_s)}});
    EXPECT_EQ(payment->rawChargeBearer(), qint32(ChargeBearer::cred));
    EXPECT_EQ(payment->formCode(), 12);
    EXPECT_EQ(payment->rawType(), qint32(PaymentKind::foreign));
    EXPECT_EQ(payment->rawViewType(), qint32(PaymentViewType::international));
    EXPECT_EQ(payment->creditorAddress()->countryCode(), u"DE"_s);
    EXPECT_EQ(payment->creditorAgentAddress()->name(), u"Commerzbank"_s);
    EXPECT_EQ(payment->creditorAgentAddress()->countryCode(), u"DE"_s);
    EXPECT_EQ(countOf(PaymentTemplate::fetchRequest()), templatesBefore);

    Payment *withBIC = convert({{Keys::za, Item(u"i"_s)},
                                {Keys::swift, Item(1.0)},
                                {Keys::instrukt, Item(u"7"_s)},
                                {Keys::bankAddress1, Item(u"COBADEFF"_s)}});
    EXPECT_EQ(withBIC->creditorAgentID(), u"COBADEFF"_s);
    EXPECT_TRUE(withBIC->isCreditorAgentBIC());
    EXPECT_EQ(withBIC->creditorAgentAddress(), nullptr);
    EXPECT_EQ(withBIC->rawChargeBearer(), 0);
}

TEST_F(ZRBPaymentSerializationTest, SavesATemplateUnlessOneFits)
{
    const qsizetype before = countOf(PaymentTemplate::fetchRequest());
    convert({{Keys::za, Item(u"r"_s)}, {Keys::number, Item(u"12345"_s)}});
    EXPECT_EQ(countOf(PaymentTemplate::fetchRequest()), before + 1);
    templateFits = true;
    convert({{Keys::za, Item(u"r"_s)}, {Keys::number, Item(u"12345"_s)}});
    EXPECT_EQ(countOf(PaymentTemplate::fetchRequest()), before + 1);
}

} // namespace
} // namespace tarnwick::test
