/*
 * Exercises how a payment form's model loads from, fills from and saves to the managed objects of
 * a document. The tests share one path: a fixture supplies a context, a Model is built from a
 * Value for a new or stored payment or template, its setters play the user, and save() writes into
 * the context. The stored objects are then fetched back and compared field by field, or through a
 * second Model loaded from them. A table of round trips covers the view types, and its entries are
 * also used by index. Later tests look at side effects: notifications, remembered defaults, undo,
 * time zones and order groups. Saving the model leaves the context itself unsaved, so tests that
 * need a clean context or a written file save that as well.
 */
#include <support/rules/entryfixture.h>

#include <rules/paymentviewmodel.h>
#include <model/address.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <model/paymentinstructions.h>
#include <platform/calendarday.h>
#include <platform/clock.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>

#include <support/timezones.h>

#include <QCoreApplication>
#include <QSet>
#include <QTemporaryDir>

#include <QHash>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Model = PaymentViewModel;
using Value = PaymentViewModel::Value;
namespace keys = newPaymentDefaultKeys;

// Fetches anew on each call and keeps the objects that really are a T. It also finds objects the
// context has not saved yet, which lets tests count payments directly after model.save(). Callers
// take first() where the test has made a single object of that type, so they do not depend on
// fetch order.
template<class T>
QList<T *> all(platform::ObjectContext &context)
{
    QList<T *> found;
    const auto fetched = context.fetch(T::fetchRequest());
    EXPECT_TRUE(fetched.has_value());
    for (platform::ManagedObject *object : *fetched) {
        if (auto *typed = dynamic_cast<T *>(object))
            found.append(typed);
    }
    return found;
}

// Returns a set because the order of tags carries no meaning for the tests. A tag without text
// counts as an empty string, and two tags with equal text would collapse into one entry, so this
// cannot reveal duplicates.
QSet<QString> tagTexts(const BasePayment &entity)
{
    QSet<QString> texts;
    for (const Tag *tag : entity.tags())
        texts.insert(tag->stringValue().value_or(QString()));
    return texts;
}

// Fills an address as the form would. The postal code matters beyond the text: 9490 becomes Vaduz,
// and the round trips expect such an address to be stored with country LI even where the model's
// own country is CH.
void fillAddress(AddressViewModel *address, const QString &name, const QString &postalCode)
{
    address->setName(name);
    address->setStreet(u"Hauptstrasse"_s);
    address->setBuildingNo(u"1"_s);
    address->setPostalCode(postalCode);
    // A place of the fixture's postal directory, whose country the form takes from it.
    const QHash<QString, QString> towns = {
        {u"8000"_s, u"Zürich"_s}, {u"8001"_s, u"Zürich"_s}, {u"9490"_s, u"Vaduz"_s}};
    // Codes outside the table, such as 10115 or 10001, get the neutral name Town. The cases using
    // them set the country explicitly.
    address->setCity(towns.value(postalCode, u"Town"_s));
}

// Inserts an address straight into the context without a form, so nothing derives the country and
// it has to be passed in.
Address *storedAddress(platform::ObjectContext &context, const QString &name,
                       const QString &country = u"CH"_s)
{
    Address *address = Address::insertNew(context);
    address->setName(name);
    address->setPostalCode(u"8000"_s);
    address->setCity(u"Zürich"_s);
    address->setCountryCode(country);
    return address;
}

/// What a form shows of a model, one "key=value" per field.
QStringList snapshot(const Model &model)
{
    // The country is not part of an address here; the separate country and creditorCountry entries
    // cover it.
    const auto address = [](const AddressViewModel *a) {
        return QStringList{a->name(), a->street(), a->buildingNo(), a->postalCode(), a->city()}
            .join(u'|');
    };
    // The labels make a failed comparison name the field that differs. A field missing from this
    // list is not checked by the round trips, so extend it together with the model. The execution
    // date is left out on purpose, since that is compared by calendar day and not by moment.
    return {
        u"type="_s + QString::number(model.rawType()),
        u"firstNumber="_s + model.firstNumber(),
        u"secondNumber="_s + model.secondNumber(),
        u"amount="_s + model.amount().toString(),
        u"currency="_s + model.currencyCode(),
        u"country="_s + model.countryCode(),
        u"creditorCountry="_s + model.creditorCountryCode(),
        u"accountingText="_s + model.accountingText(),
        u"accountingNumber="_s + model.accountingNumber(),
        u"invoiceNumber="_s + model.invoiceNumber(),
        u"invoiceDate="_s + model.invoiceDate().value_or(QDate()).toString(Qt::ISODate),
        u"tags="_s + model.tags().join(u','),
        u"first="_s + address(model.firstAddress()),
        u"second="_s + address(model.secondAddress()),
        u"third="_s + address(model.thirdHiddenAddress()),
        u"reference="_s + model.referenceNumber(),
        u"bank="_s + model.creditorAgentID(),
        u"salary="_s + QString::number(model.isSalary()),
        u"urgent="_s + QString::number(model.isUrgent()),
        u"message="_s + model.message(),
        u"fee="_s + QString::number(model.fee()),
        u"isBIC="_s + QString::number(model.isCreditorAgentIDIsBIC()),
        u"title="_s + model.title(),
    };
}

// A new payment takes its type, accounting number, debit account and execution date from
// remembered or default values, not from a stored object.
TEST(PaymentViewModelLoading, NewPaymentStartsFromTheDefaults)
{
    test::EntryFixture fixture;
    // This account comes first but is not marked, so the test can tell choosing the marked account
    // from choosing the first one.
    fixture.account(u"First"_s, u"CH01"_s);
    DebitAccount *marked = fixture.account(u"Default"_s, u"CH02"_s, true);
    platform::UserDefaults::standard().setValue(keys::lastPaymentType, qint32(2));
    platform::UserDefaults::standard().setValue(keys::accountingNumber, u"4000"_s);

    const Model model(Value::forPayment(), *fixture.context);
    EXPECT_EQ(model.type(), PaymentViewType::national);
    EXPECT_EQ(model.rawType(), 2);
    EXPECT_EQ(model.accountingNumber(), u"4000"_s);
    EXPECT_EQ(model.debitAccount(), marked);
    EXPECT_EQ(model.executionDate(), defaultExecutionDate(fixture.context.get()));
    EXPECT_TRUE(model.isCreditorAgentIDIsBIC());
    EXPECT_EQ(model.ocrReferenceNumber, std::nullopt);
    EXPECT_EQ(model.context(), fixture.context.get());
}

// Contrasts what a template and a stored payment hand to the model. Neither takes the default
// accounting number, which belongs to new payments.
TEST(PaymentViewModelLoading, TemplatesAndStoredPayments)
{
    test::EntryFixture fixture;
    DebitAccount *account = fixture.account(u"First"_s, u"CH01"_s);
    PaymentTemplate *stored = PaymentTemplate::insertNew(*fixture.context);
    stored->setDebitAccount(account);
    stored->setTitle(u"Rent"_s);
    stored->setCurrency(u"CHF"_s);
    stored->setReferenceNumber(u"12"_s);
    // A raw view type of 9 is expected to load as orange.
    stored->setRawViewType(9);
    stored->setIsCreditorAgentBIC(false);
    // Set although both stored objects lack an accounting number: the models must show an empty
    // one and not 4000.
    platform::UserDefaults::standard().setValue(keys::accountingNumber, u"4000"_s);

    const Model fromTemplate(Value::forTemplate(stored), *fixture.context);
    // The template does have a debit account, but loading does not pass it on; the date is
    // likewise the fixture's current moment and not the default execution date.
    EXPECT_EQ(fromTemplate.debitAccount(), nullptr);
    EXPECT_EQ(fromTemplate.executionDate(), test::EntryFixture::pinnedNow());
    EXPECT_EQ(fromTemplate.title(), u"Rent"_s);
    EXPECT_EQ(fromTemplate.currencyCode(), u"CHF"_s);
    EXPECT_EQ(fromTemplate.referenceNumber(), u"12"_s);
    // For a template the reference number also fills ocrReferenceNumber, while the payment below,
    // which has no reference, leaves it unset.
    EXPECT_EQ(fromTemplate.ocrReferenceNumber, u"12"_s);
    EXPECT_EQ(fromTemplate.type(), PaymentViewType::orange);
    EXPECT_EQ(fromTemplate.accountingNumber(), QString());
    EXPECT_FALSE(fromTemplate.isCreditorAgentIDIsBIC());

    Payment *payment = Payment::insertNew(*fixture.context);
    payment->setDebitAccount(account);
    payment->setRawViewType(5);
    const Model fromPayment(Value::forPayment(payment), *fixture.context);
    EXPECT_EQ(fromPayment.debitAccount(), account);
    // The payment was given no execution date, so the default one stands in for it.
    EXPECT_EQ(fromPayment.executionDate(), defaultExecutionDate(fixture.context.get()));
    EXPECT_EQ(fromPayment.type(), PaymentViewType::qr);
    EXPECT_EQ(fromPayment.accountingNumber(), QString());
    EXPECT_EQ(fromPayment.ocrReferenceNumber, std::nullopt);
}

// Runs fill() with different option bits on a model whose fields already hold a marker, so that a
// field left alone can be told from one overwritten.
TEST(PaymentViewModelLoading, FillTakesWhatTheOptionsAsk)
{
    test::EntryFixture fixture;
    PaymentTemplate *stored = PaymentTemplate::insertNew(*fixture.context);
    stored->setRawViewType(qint32(PaymentViewType::red));
    stored->setCreditorAddress(storedAddress(*fixture.context, u"Creditor"_s));
    // The bank's country differs from the creditor's, which shows below that the model's country
    // code comes from the bank address.
    stored->setCreditorAgentAddress(storedAddress(*fixture.context, u"Bank"_s, u"LI"_s));
    stored->setCreditorAccountID(u"CH9300762011623852957"_s);
    stored->setCreditorAgentAccountID(u"01-162-8"_s);
    stored->setMessage(u"Message"_s);
    // A zero amount counts as nothing to take over: the model's 5 has to survive the fill.
    stored->setAmount(platform::Decimal(0));
    stored->setAccountingText(u""_s);
    stored->setRawChargeBearer(3);
    stored->setRawServiceLevelCode(4);
    stored->addObject(u"tags"_s, fixture.tag(u"A"_s));

    const struct {
        // The bits add up: 1 takes the creditor into the second address, 2 the bank into the
        // first, 4 the message and tags. So 7 takes all three parts, and -1, with every bit set,
        // gives the same result.
        int options;
        QString first, second, message, tags;
    } cases[] = {
        {0, u"kept"_s, u"kept"_s, u"kept"_s, u"kept"_s},
        {1, u"kept"_s, u"Creditor"_s, u"kept"_s, u"kept"_s},
        {2, u"Bank"_s, u"kept"_s, u"kept"_s, u"kept"_s},
        {4, u"kept"_s, u"kept"_s, u"Message"_s, u"A"_s},
        {7, u"Bank"_s, u"Creditor"_s, u"Message"_s, u"A"_s},
        {-1, u"Bank"_s, u"Creditor"_s, u"Message"_s, u"A"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        // A fresh model for each case, because fill() leaves untouched fields as they were and an
        // earlier case would otherwise show through.
        Model model;
        model.firstAddress()->setName(u"kept"_s);
        model.secondAddress()->setName(u"kept"_s);
        model.setMessage(u"kept"_s);
        model.setTags({u"kept"_s});
        model.setAmount(platform::Decimal(5));
        model.setAccountingText(u"kept"_s);
        QList<bool> alerts;
        // Records whether alerts are enabled at the moment the first number changes, a state that
        // is over again once fill() returns.
        model.firstNumberChanged()->add(
            [&](const ValueChange<QString> &) { alerts.append(model.isAlertEnabled()); });
        model.fill(*stored, Model::TemplateFillingType::fromInt(c.options));
        EXPECT_EQ(model.firstAddress()->name(), c.first);
        EXPECT_EQ(model.secondAddress()->name(), c.second);
        EXPECT_EQ(model.message(), c.message);
        EXPECT_EQ(model.tags().join(u','), c.tags);
        // Whatever the options: numbers, kind and the rest.
        EXPECT_EQ(model.type(), PaymentViewType::red);
        EXPECT_EQ(model.rawType(), 1);
        // With a bank address on a red slip, the first number is the bank's account and the second
        // the creditor's, the reverse of what the stored names might suggest.
        EXPECT_EQ(model.firstNumber(), u"01-162-8"_s);
        EXPECT_EQ(model.secondNumber(), u"CH9300762011623852957"_s);
        EXPECT_EQ(model.countryCode(), u"LI"_s);
        EXPECT_EQ(model.amount(), platform::Decimal(5));
        EXPECT_EQ(model.accountingText(), u"kept"_s);
        EXPECT_EQ(model.fee(), 3);
        EXPECT_TRUE(model.isUrgent());
        // Filling changes the first number twice, both times with alerts off, and the next check
        // requires them to be on again afterwards. A change in how often fill() sets the number
        // breaks this line.
        EXPECT_EQ(alerts, QList<bool>({false, false}));
        EXPECT_TRUE(model.isAlertEnabled());
    }
}

// One case of the save and load table. The setup edits a new model, the check looks at the stored
// payment, and the kind is compared with the payment's raw type. An empty expectedAfterLoad means
// the loaded model must equal the saved one in every snapshot field.
struct RoundTrip {
    const char *name;
    // Runs after commonFields(), so it may override those values, as the international cases do
    // with the currency.
    std::function<void(Model &)> setup;
    // Checks the stored columns directly. The snapshot alone would miss a value that is saved to
    // the wrong column and read back from the same wrong one.
    std::function<void(const BasePayment &)> check;
    PaymentKind kind;
    /// What the loaded model differs in from the saved one.
    std::function<void(Model &)> expectedAfterLoad = {};
};

// Gives the cases values in the fields that do not depend on the type, so that the snapshot
// compares real content and not blanks with blanks.
void commonFields(Model &model)
{
    model.setAmount(platform::Decimal::fromParts(10050, -2));
    model.setCurrencyCode(u"CHF"_s);
    // The placeholder has to come back as typed, since the snapshot compares the accounting text
    // of the saved and the loaded model.
    model.setAccountingText(u"Rent ${MONTH}"_s);
    model.setAccountingNumber(u"4000"_s);
    model.setInvoiceNumber(u"R-1"_s);
    model.setInvoiceDate(QDate(2025, 1, 10));
    model.setMessage(u"Thanks"_s);
    model.setTitle(u"Title"_s);
    model.setReferenceNumber(u"210000000003139471430009017"_s);
    model.setTags({u"A"_s});
    // Only international payments keep the flag; the others store it off.
    model.setIsCreditorAgentIDIsBIC(false);
}

// The same form slot lands in different columns depending on the type and on whether a bank is
// given, which is what these cases pin down. Keep the order or adjust the users: the test of a red
// slip losing its bank picks "red with bank" by its index 3.
const RoundTrip roundTrips[] = {
    {"orange without bank",
     [](Model &m) {
         m.setType(PaymentViewType::orange);
         m.setFirstNumber(u"01-162-8"_s);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         // Without a bank the first number is the creditor's own account and the first address the
         // creditor's.
         EXPECT_EQ(p.creditorAccountID(), u"01-162-8"_s);
         EXPECT_EQ(p.creditorAgentAccountID(), std::nullopt);
         EXPECT_EQ(p.creditorAgentAddress(), nullptr);
         EXPECT_EQ(p.creditorAddress()->countryCode(), u"CH"_s);
     },
     PaymentKind::isr},
    {"orange with bank",
     [](Model &m) {
         m.setType(PaymentViewType::orange);
         m.setFirstNumber(u"01-162-8"_s);
         fillAddress(m.firstAddress(), u"Bank"_s, u"9490"_s);
         // A filled second address turns the first one into the bank: the creditor moves to the
         // second slot and the first number becomes the bank's account.
         fillAddress(m.secondAddress(), u"Creditor"_s, u"8000"_s);
         m.setCountryCode(u"LI"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAccountID(), std::nullopt);
         EXPECT_EQ(p.creditorAgentAccountID(), u"01-162-8"_s);
         EXPECT_EQ(p.creditorAgentAddress()->name(), u"Bank"_s);
         EXPECT_EQ(p.creditorAddress()->name(), u"Creditor"_s);
     },
     PaymentKind::isr},
    {"red without bank",
     [](Model &m) {
         m.setType(PaymentViewType::red);
         m.setFirstNumber(u"30-1-2"_s);
         // The salary flag survives on red and national payments; the international case below
         // shows it being dropped.
         m.setIsSalary(true);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAccountID(), u"30-1-2"_s);
         EXPECT_TRUE(p.isSalaryPayment());
     },
     PaymentKind::is1},
    {"red with bank",
     [](Model &m) {
         m.setType(PaymentViewType::red);
         m.setFirstNumber(u"01-162-8"_s);
         m.setSecondNumber(u"CH9300762011623852957"_s);
         m.setCreditorAgentID(u"00762"_s);
         fillAddress(m.firstAddress(), u"Bank"_s, u"8000"_s);
         fillAddress(m.secondAddress(), u"Creditor"_s, u"8000"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         // The slots cross over: the first number goes to the agent's account and the second to
         // the creditor's.
         EXPECT_EQ(p.creditorAgentAccountID(), u"01-162-8"_s);
         EXPECT_EQ(p.creditorAccountID(), u"CH9300762011623852957"_s);
         EXPECT_EQ(p.creditorAgentID(), u"00762"_s);
     },
     PaymentKind::is2},
    {"national",
     [](Model &m) {
         // National payments keep the creditor in the first address whether or not there is a
         // bank; the bank has the second. This is the opposite of the orange and red slips with a
         // bank.
         m.setType(PaymentViewType::national);
         m.setFirstNumber(u"CH9300762011623852957"_s);
         m.setCreditorAgentID(u"00762"_s);
         m.setIsSalary(true);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         fillAddress(m.secondAddress(), u"Bank"_s, u"9490"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAgentID(), u"00762"_s);
         // The bank is stored as LI although the model's country is CH, because its postal code
         // 9490 names a town there.
         EXPECT_EQ(p.creditorAgentAddress()->countryCode(), u"LI"_s);
         EXPECT_TRUE(p.isSalaryPayment());
     },
     PaymentKind::iban},
    {"national with the bank's own account",
     [](Model &m) {
         m.setType(PaymentViewType::national);
         // No bank identification is set here, yet the loaded model has 00762: characters five to
         // nine of this IBAN. That is why the case lists a difference after loading.
         m.setFirstNumber(u"CH9300762011623852957"_s);
         m.setSecondNumber(u"80-2-2"_s);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         fillAddress(m.secondAddress(), u"Bank"_s, u"9490"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) { EXPECT_EQ(p.creditorAgentAccountID(), u"80-2-2"_s); },
     PaymentKind::iban, [](Model &m) { m.setCreditorAgentID(u"00762"_s); }},
    // Only an IBAN names its bank: a postal account's digits are no clearing number.
    {"national to a postal account",
     [](Model &m) {
         m.setType(PaymentViewType::national);
         m.setFirstNumber(u"16-123456-7"_s);
         // Must come back exactly as set. The case lists no difference after loading, so an
         // identification derived from the account's digits would fail the snapshot.
         m.setCreditorAgentID(u"09000"_s);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         fillAddress(m.secondAddress(), u"Bank"_s, u"9490"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) { EXPECT_EQ(p.creditorAgentID(), u"09000"_s); }, PaymentKind::iban},
    {"red without bank, with the final beneficiary's IBAN",
     [](Model &m) {
         m.setType(PaymentViewType::red);
         m.setFirstNumber(u"30-1-2"_s);
         m.setSecondNumber(u"CH9300762011623852957"_s);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         // The second number goes to the agent's account here, whereas in "red with bank" it goes
         // to the creditor's. Having it is enough to make the payment an IS2, even without a bank
         // address.
         EXPECT_EQ(p.creditorAgentAccountID(), u"CH9300762011623852957"_s);
     },
     PaymentKind::is2},
    {"international with BIC",
     [](Model &m) {
         m.setType(PaymentViewType::international);
         m.setCurrencyCode(u"EUR"_s);
         m.setFirstNumber(u"DE89370400440532013000"_s);
         m.setCreditorAgentID(u"COBADEFFXXX"_s);
         // Overrides the value from commonFields(). With a BIC the bank is already named, so the
         // second address set below is not stored.
         m.setIsCreditorAgentIDIsBIC(true);
         m.setIsUrgent(true);
         m.setFee(3);
         // Set on purpose to show that an international payment stores the flag as off.
         m.setIsSalary(true);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"10115"_s);
         fillAddress(m.secondAddress(), u"Not written"_s, u"10115"_s);
         m.setCreditorCountryCode(u"DE"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAgentAddress(), nullptr);
         EXPECT_EQ(p.creditorAddress()->countryCode(), u"DE"_s);
         EXPECT_TRUE(p.isCreditorAgentBIC());
         // Urgency is stored as service level code 4, the same pair the fill test reads in the
         // other direction; the fee passes through as its plain number.
         EXPECT_EQ(p.rawServiceLevelCode(), 4);
         EXPECT_EQ(p.rawChargeBearer(), 3);
         EXPECT_FALSE(p.isSalaryPayment());
     },
     PaymentKind::foreign,
     [](Model &m) {
         // Brings the saved model to what loading should give: the bank address and the salary
         // flag were not stored, so both have to go before the comparison.
         m.secondAddress()->load(nullptr);
         m.setIsSalary(false);
     }},
    {"international with bank address",
     [](Model &m) {
         m.setType(PaymentViewType::international);
         m.setCurrencyCode(u"USD"_s);
         m.setFirstNumber(u"123456789"_s);
         m.setCreditorAgentID(u"026009593"_s);
         m.setIsCreditorAgentIDIsBIC(false);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"10001"_s);
         fillAddress(m.secondAddress(), u"Bank"_s, u"10002"_s);
         // International payments have two countries: this one belongs to the creditor and
         // countryCode to the bank, as the stored CA below confirms.
         m.setCreditorCountryCode(u"US"_s);
         m.setCountryCode(u"CA"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAgentAddress()->countryCode(), u"CA"_s);
         EXPECT_FALSE(p.isCreditorAgentBIC());
     },
     PaymentKind::foreign},
    {"QR with ultimate creditor",
     [](Model &m) {
         m.setType(PaymentViewType::qr);
         m.setFirstNumber(u"CH4431999123000889012"_s);
         // Equal to characters five to nine of the IBAN above, so a value derived while loading
         // would not differ from the saved one.
         m.setCreditorAgentID(u"31999"_s);
         fillAddress(m.firstAddress(), u"Creditor"_s, u"8000"_s);
         // On a QR payment the second address is the ultimate debtor, not a bank, and the hidden
         // third one is the ultimate creditor.
         fillAddress(m.secondAddress(), u"Debtor"_s, u"8000"_s);
         fillAddress(m.thirdHiddenAddress(), u"Ultimate"_s, u"9490"_s);
         m.setCountryCode(u"CH"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.ultimateDebtorAddress()->name(), u"Debtor"_s);
         EXPECT_EQ(p.ultimateCreditorAddress()->name(), u"Ultimate"_s);
         EXPECT_EQ(p.creditorAgentID(), u"31999"_s);
     },
     PaymentKind::iban},
    {"cash",
     [](Model &m) {
         m.setType(PaymentViewType::internationalCash);
         // The first number need not be an account: this text is stored as the creditor account,
         // and with no address filled in, none is created.
         m.setFirstNumber(u"Cash"_s);
     },
     [](const BasePayment &p) {
         EXPECT_EQ(p.creditorAccountID(), u"Cash"_s);
         EXPECT_EQ(p.creditorAddress(), nullptr);
     },
     PaymentKind::bankCheque},
};

TEST(PaymentViewModelSaving, RoundTripsOfEveryType)
{
    for (const RoundTrip &c : roundTrips) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that exactly one payment can be expected below.
        test::EntryFixture fixture;
        fixture.tag(u"A"_s);
        Model model(Value::forPayment(), *fixture.context);
        commonFields(model);
        c.setup(model);
        model.save();
        const QList<Payment *> payments = all<Payment>(*fixture.context);
        ASSERT_EQ(payments.size(), 1);
        const Payment &payment = *payments.first();
        // The two raw types are different enumerations: the payment's rawType holds a PaymentKind,
        // while the model's rawType is the view type and is stored as rawViewType. For "national",
        // PaymentKind::iban is expected in the first and PaymentViewType::national in the second.
        EXPECT_EQ(payment.rawType(), qint32(c.kind));
        EXPECT_EQ(payment.rawViewType(), model.rawType());
        EXPECT_TRUE(payment.isDone());
        EXPECT_TRUE(payment.isActive());
        c.check(payment);

        // The payment is already stored and the model is not saved again, so these edits adjust
        // just the expected side of the comparison.
        if (c.expectedAfterLoad)
            c.expectedAfterLoad(model);
        const Model loaded(Value::forPayment(payments.first()), *fixture.context);
        EXPECT_EQ(snapshot(loaded), snapshot(model));
        // The payment keeps the day of the moment the editor offered.
        EXPECT_EQ(platform::calendarDay(loaded.executionDate()),
                  platform::calendarDay(model.executionDate()));
    }
}

// The currency is compared without regard to case and stored in upper case. CHF and EUR give the
// iban kind for national and QR payments, while USD and GBP give foreignCurrency.
TEST(PaymentViewModelSaving, NumbersLoseTheirBlanksAndCurrenciesDecideTheKind)
{
    const struct {
        PaymentViewType type;
        const char *currency;
        PaymentKind kind;
    } cases[] = {
        {PaymentViewType::national, "chf", PaymentKind::iban},
        {PaymentViewType::national, "Eur", PaymentKind::iban},
        {PaymentViewType::national, "usd", PaymentKind::foreignCurrency},
        {PaymentViewType::qr, "EUR", PaymentKind::iban},
        {PaymentViewType::qr, "gbp", PaymentKind::foreignCurrency},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currency);
        test::EntryFixture fixture;
        Model model(Value::forPayment(), *fixture.context);
        model.setType(c.type);
        model.setCurrencyCode(QString::fromLatin1(c.currency));
        model.setFirstNumber(u"CH93 0076\t2011 6238 5295 7"_s);
        model.setAccountingNumber(u" 40 00 "_s);
        model.setCreditorAgentID(u"00 762"_s);
        model.save();
        const Payment &payment = *all<Payment>(*fixture.context).first();
        EXPECT_EQ(payment.rawType(), qint32(c.kind));
        EXPECT_EQ(payment.currency(), QString::fromLatin1(c.currency).toUpper());
        // Spaces go but the tab stays: the expected text is the number with its tab still after
        // CH930076. Stripping whitespace of other sorts as well would fail here.
        EXPECT_EQ(payment.creditorAccountID(), u"CH930076\t201162385295 7"_s.remove(u' '));
        EXPECT_EQ(payment.accountingCreditID(), u"4000"_s);
    }
}

// Clearing a field in the form must remove the stored value, not leave the old one or an empty
// string behind.
TEST(PaymentViewModelSaving, EmptiedFieldsAreStoredAsAbsent)
{
    test::EntryFixture fixture;
    Payment *payment = Payment::insertNew(*fixture.context);
    payment->setRawViewType(qint32(PaymentViewType::international));
    payment->setAccountingText(u"Old text"_s);
    payment->setAccountingCreditID(u"4000"_s);
    payment->setCreditorAgentID(u"COBADEFFXXX"_s);
    payment->setIsCreditorAgentBIC(true);
    payment->setInvoiceID(u"R-1"_s);
    payment->setInvoiceDate(QDate(2025, 1, 10).startOfDay());
    // International payments have no form field for this column, so the user cannot have cleared
    // it and saving must leave it as it was.
    payment->setCreditorAgentAccountID(u"kept: no field of this type shows it"_s);

    Model model(Value::forPayment(payment), *fixture.context);
    // Shows that the old value did reach the model, so its absence later is the result of the
    // edit.
    ASSERT_EQ(model.creditorAgentID(), u"COBADEFFXXX"_s);
    model.setAccountingText(QString());
    model.setAccountingNumber(QString());
    // Switching from a BIC to a bank identification empties the field.
    model.setIsCreditorAgentIDIsBIC(false);
    model.setCreditorAgentID(QString());
    model.setInvoiceNumber(QString());
    model.setInvoiceDate(std::nullopt);
    model.save();

    EXPECT_EQ(payment->accountingText(), std::nullopt);
    EXPECT_EQ(payment->accountingCreditID(), std::nullopt);
    EXPECT_EQ(payment->creditorAgentID(), std::nullopt);
    EXPECT_FALSE(payment->isCreditorAgentBIC());
    EXPECT_EQ(payment->invoiceID(), std::nullopt);
    EXPECT_EQ(payment->invoiceDate(), std::nullopt);
    EXPECT_EQ(payment->creditorAgentAccountID(), u"kept: no field of this type shows it"_s);
}

// Editing a stored payment can change its kind. The columns of the former kind must be emptied, or
// the payment would still look as if it had a bank.
TEST(PaymentViewModelSaving, ARedSlipWithoutItsBankIsAnIS1Again)
{
    test::EntryFixture fixture;
    Model withBank(Value::forPayment(), *fixture.context);
    // Index 3 is the "red with bank" entry; the assertion on the IS2 kind below notices if the
    // table's order changes to a slip of another kind.
    roundTrips[3].setup(withBank);
    withBank.save();
    Payment *payment = all<Payment>(*fixture.context).first();
    ASSERT_EQ(payment->rawType(), qint32(PaymentKind::is2));

    // The user takes the bank out: the creditor moves to the first address.
    Model edited(Value::forPayment(payment), *fixture.context);
    fillAddress(edited.firstAddress(), u"Creditor"_s, u"8000"_s);
    // Loading from null empties the address, which is how the form loses its second party.
    edited.secondAddress()->load(nullptr);
    edited.setFirstNumber(u"30-1-2"_s);
    edited.setSecondNumber(QString());
    edited.setCreditorAgentID(QString());
    edited.save();
    EXPECT_EQ(payment->rawType(), qint32(PaymentKind::is1));
    // The first save had put 01-162-8 here. The account now belongs to the creditor, so the
    // agent's column has to be cleared explicitly.
    EXPECT_EQ(payment->creditorAgentAccountID(), std::nullopt);
    EXPECT_EQ(payment->creditorAgentAddress(), nullptr);
    EXPECT_EQ(payment->creditorAccountID(), u"30-1-2"_s);

    const Model loaded(Value::forPayment(payment), *fixture.context);
    EXPECT_EQ(loaded.firstAddress()->name(), u"Creditor"_s);
    EXPECT_FALSE(loaded.secondAddress()->hasContent());
    EXPECT_EQ(loaded.firstNumber(), u"30-1-2"_s);
}

// Saving replaces the payment's tags by the model's texts, reusing tags of the document that match
// and creating the others.
TEST(PaymentViewModelSaving, TagsAreResolvedByExactText)
{
    test::EntryFixture fixture;
    Tag *a = fixture.tag(u"A"_s);
    Tag *c = fixture.tag(u"C"_s);
    Payment *payment = Payment::insertNew(*fixture.context);
    payment->addObject(u"tags"_s, c);
    test::NotificationRecorder tagNotifications(paymentNotifications::didCreateTag);

    Model model(Value::forPayment(payment), *fixture.context);
    model.setTags({u"A"_s, u"B"_s});
    model.save();
    const QList<Tag *> tags = all<Tag>(*fixture.context);
    // A and C existed and B is new. C leaves the payment but stays in the document, which makes
    // three.
    EXPECT_EQ(tags.size(), 3);
    EXPECT_EQ(tagTexts(*payment), QSet<QString>({u"A"_s, u"B"_s}));
    // Compares the object itself: an equal text must lead to the existing tag and not to a second
    // one named A.
    EXPECT_TRUE(payment->tags().contains(a));

    // Letter case makes another tag.
    model.setTags({u"a"_s});
    model.save();
    EXPECT_EQ(all<Tag>(*fixture.context).size(), 4);
    EXPECT_EQ(tagTexts(*payment), QSet<QString>({u"a"_s}));
    // The tag notification is delivered through the event loop, so it needs a turn before its
    // absence proves something. None is due, because this document had tags from the start.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tagNotifications.senders.isEmpty());
}

// In a document without tags, a save is followed by the tag notification once the event loop runs,
// not from within save().
TEST(PaymentViewModelSaving, DocumentsWithoutTagsHearOfEverySaveAfterIt)
{
    test::EntryFixture fixture;
    test::NotificationRecorder tagNotifications(paymentNotifications::didCreateTag);
    {
        Model model(Value::forPayment(), *fixture.context);
        model.save();
        EXPECT_TRUE(tagNotifications.senders.isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(tagNotifications.senders, QList<const void *>({&model}));
    }

    // A model that goes before the event loop sends it on its way out, still itself.
    tagNotifications.senders.clear();
    auto model = std::make_unique<Model>(Value::forTemplate(), *fixture.context);
    // Remembered before the model is destroyed; the address is afterwards compared and not
    // dereferenced.
    const void *sender = model.get();
    model->save();
    model.reset();
    // Destroying the model delivers the pending notification at once, with the model's own address
    // as sender.
    EXPECT_EQ(tagNotifications.senders, QList<const void *>({sender}));
    QCoreApplication::processEvents();
    // The notification sent during destruction must not arrive a second time through the event
    // loop.
    EXPECT_EQ(tagNotifications.senders.size(), 1);
}

TEST(PaymentViewModelSaving, NewAndChangedPaymentsAndNewTemplatesAreAnnounced)
{
    test::EntryFixture fixture;
    fixture.tag(u"A"_s);
    test::NotificationRecorder created(paymentNotifications::didCreateNew);
    test::NotificationRecorder templates(paymentNotifications::didCreateTemplate);

    Model fresh(Value::forPayment(), *fixture.context);
    fresh.setFirstNumber(u"01-162-8"_s);
    fresh.save();
    EXPECT_EQ(created.senders.size(), 1);
    // Clears the pending changes, so that the hasChanges() check after the unchanged save speaks
    // for that save alone.
    ASSERT_TRUE(fixture.context->save().has_value());

    Payment *payment = all<Payment>(*fixture.context).first();
    Model unchanged(Value::forPayment(payment), *fixture.context);
    // Saving without an edit must neither announce the payment nor mark the document as changed.
    unchanged.save();
    EXPECT_EQ(created.senders.size(), 1);
    EXPECT_FALSE(fixture.context->hasChanges());

    Model changed(Value::forPayment(payment), *fixture.context);
    changed.setAmount(platform::Decimal(3));
    changed.save();
    // A changed payment is announced under the same notification as a new one, hence the count of
    // two.
    EXPECT_EQ(created.senders.size(), 2);

    Model newTemplate(Value::forTemplate(), *fixture.context);
    newTemplate.setTitle(u"Template"_s);
    newTemplate.save();
    EXPECT_EQ(templates.senders.size(), 1);
    PaymentTemplate *stored = all<PaymentTemplate>(*fixture.context).first();
    // A title alone makes no usable template: it has no creditor account.
    EXPECT_FALSE(stored->isValid());
    EXPECT_EQ(stored->title(), u"Template"_s);
    Model existingTemplate(Value::forTemplate(stored), *fixture.context);
    // Unlike a changed payment, an existing template is not announced again, and no template save
    // adds to the payment notifications.
    existingTemplate.save();
    EXPECT_EQ(templates.senders.size(), 1);
    EXPECT_EQ(created.senders.size(), 2);
}

TEST(PaymentViewModelSaving, TemplatesTakeTheirOwnFields)
{
    test::EntryFixture fixture;
    DebitAccount *account = fixture.account(u"First"_s, u"CH01"_s);
    Model model(Value::forTemplate(), *fixture.context);
    model.setDebitAccount(account);
    model.setMessage(u"Message"_s);
    model.setAmount(platform::Decimal(7));
    model.setInvoiceNumber(u"R-1"_s);
    // A null template makes save create a new one. With false the message, amount and invoice
    // number stay out of it; the second call passes true and the stored template, which receives
    // them without a second one being made.
    model.saveTemplate(nullptr, false);
    PaymentTemplate *stored = all<PaymentTemplate>(*fixture.context).first();
    EXPECT_EQ(stored->debitAccount(), account);
    EXPECT_EQ(stored->ocrReferenceNumber(), std::nullopt);
    EXPECT_EQ(stored->message(), std::nullopt);
    EXPECT_EQ(stored->amount(), std::nullopt);
    EXPECT_EQ(stored->invoiceID(), std::nullopt);

    model.setReferenceNumber(u"12"_s);
    model.saveTemplate(stored, true);
    // The one reference number of the model is stored in both reference columns of a template.
    EXPECT_EQ(stored->ocrReferenceNumber(), u"12"_s);
    EXPECT_EQ(stored->referenceNumber(), u"12"_s);
    EXPECT_EQ(stored->message(), u"Message"_s);
    EXPECT_EQ(stored->amount(), platform::Decimal(7));
    EXPECT_EQ(stored->invoiceID(), u"R-1"_s);
    EXPECT_EQ(all<PaymentTemplate>(*fixture.context).size(), 1);
    // The last payment type is remembered for payments, and saving a template must not set it.
    EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::lastPaymentType));
}

TEST(PaymentViewModelSaving, APaymentSaveRemembersItsValuesInOneUndoStep)
{
    test::EntryFixture fixture;
    DebitAccount *account = fixture.account(u"First"_s, u"CH01"_s);
    platform::UndoManager undoManager;
    // Without grouping by event, the save has to put its changes into one group itself for a
    // single undo to take them back.
    undoManager.setGroupsByEvent(false);
    Model model(Value::forPayment(), *fixture.context);
    model.setType(PaymentViewType::qr);
    model.setDebitAccount(account);
    const QDateTime date(QDate(2025, 2, 3), QTime(0, 0));
    model.setExecutionDate(date);
    // Attached after the setters have run, so that what can be undone below comes from the save.
    fixture.context->setUndoManager(&undoManager);
    model.setUndoManager(&undoManager);
    model.save();

    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.value<QDateTime>(keys::lastExecutionDate), date);
    // 5 is the raw value of the QR type set above.
    EXPECT_EQ(defaults.value<qint32>(keys::lastPaymentType), 5);
    EXPECT_EQ(defaults.value<QString>(keys::lastDebitAccount), u"CH01"_s);
    // The document saves its context itself.
    EXPECT_TRUE(fixture.context->hasChanges());
    ASSERT_EQ(all<Payment>(*fixture.context).size(), 1);

    // One undo must remove the payment and leave nothing further to undo.
    ASSERT_TRUE(undoManager.undo());
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_TRUE(all<Payment>(*fixture.context).isEmpty());
    // The undo manager is destroyed before the fixture, which was declared first, so the context
    // must let go of it here. It also keeps the next save out of the undo stack.
    fixture.context->setUndoManager(nullptr);

    Model withoutAccount(Value::forPayment(), *fixture.context);
    // Saving without an account removes the remembered one instead of leaving CH01 for the next
    // payment.
    withoutAccount.setDebitAccount(nullptr);
    withoutAccount.save();
    EXPECT_FALSE(defaults.contains(keys::lastDebitAccount));
}

// A payment saved unchanged where the user is, and the document and the next start in another
// zone: the payment keeps its day in the document, and the next payment is offered that day.
TEST(PaymentViewModelSaving, AnUnchangedSaveKeepsTheDayInTheDocumentAndForTheNextPaymentInAnyZone)
{
    const struct {
        const char *saved;
        const char *read;
    } cases[] = {
        {"Pacific/Auckland", "Europe/Zurich"},
        {"Europe/Zurich", "Pacific/Auckland"},
        {"Pacific/Kiritimati", "America/Los_Angeles"},
        {"America/Los_Angeles", "Pacific/Kiritimati"},
    };
    // The pairs run in both directions because the day can slip either way. Midnight of 5 February
    // in Auckland is noon of 4 February in Zurich, so a stored moment read back as it stands would
    // show the day before.
    const QDate day(2025, 2, 5);
    test::EntryFixture fixture;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " -> " + c.read);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"Payments.tarnwick2"_s);
        // Opens the file from scratch, so that the day must come through the stored document and
        // not from an object still in memory.
        const auto openDocument = [&path] {
            auto store = platform::PersistentStore::open(path, documentModel());
            EXPECT_TRUE(store.has_value());
            auto context = platform::ObjectContext::create(*store);
            EXPECT_TRUE(context.has_value());
            return std::move(*context);
        };
        {
            const test::ScopedTimeZone zone(c.saved);
            {
                // This scope closes the first context before the document is opened again.
                std::unique_ptr<platform::ObjectContext> context = openDocument();
                Model made(Value::forPayment(), *context);
                made.setType(PaymentViewType::qr);
                made.setExecutionDate(platform::startOfCalendarDay(day));
                made.save();
                // Needed for the file: model.save() changes the context but does not write it out.
                ASSERT_TRUE(context->save().has_value());
            }
            // Another day is offered meanwhile, so that only the unchanged save can bring it back.
            saveLastExecutionDate(platform::startOfCalendarDay(day.addDays(1)));
            std::unique_ptr<platform::ObjectContext> context = openDocument();
            const QList<Payment *> payments = all<Payment>(*context);
            ASSERT_EQ(payments.size(), 1);
            Model unchanged(Value::forPayment(payments.first()), *context);
            unchanged.save();
            ASSERT_TRUE(context->save().has_value());
            // The unchanged save has put the payment's own day back in place of the later one
            // offered in between.
            EXPECT_EQ(platform::calendarDay(defaultExecutionDate(context.get())), day);
        }
        // From here on the other zone applies, to the document and to the remembered date alike.
        const test::ScopedTimeZone zone(c.read);
        std::unique_ptr<platform::ObjectContext> context = openDocument();
        const QList<Payment *> payments = all<Payment>(*context);
        ASSERT_EQ(payments.size(), 1);
        EXPECT_EQ(platform::calendarDay(payments.first()->executionDate()), day);
        EXPECT_EQ(platform::calendarDay(defaultExecutionDate(context.get())), day);
        // A new payment reaches the day through the remembered default, a different path from the
        // stored payment checked above.
        const Model next(Value::forPayment(), *context);
        EXPECT_EQ(platform::calendarDay(next.executionDate()), day);
    }
}

// Changing a payment that is already part of an order must regroup it on save, since its group
// depends on the execution date.
TEST(PaymentViewModelSaving, APaymentInAnOrderMovesToTheGroupItNowBelongsIn)
{
    test::EntryFixture fixture;
    DebitAccount *account = fixture.account(u"First"_s, u"CH01"_s);
    Model model(Value::forPayment(), *fixture.context);
    model.setType(PaymentViewType::national);
    model.setDebitAccount(account);
    model.setCurrencyCode(u"CHF"_s);
    model.setAmount(platform::Decimal(10));
    model.save();
    Payment *payment = all<Payment>(*fixture.context).first();
    makePaymentInstructions({payment}, *fixture.context, false);
    PaymentsGroup *group = payment->paymentGroup();
    // Makes sure there is a group to leave; otherwise the final comparison would hold for a
    // payment that was never grouped.
    ASSERT_NE(group, nullptr);

    Model edited(Value::forPayment(payment), *fixture.context);
    // Seven days later is enough to need another group. The old group's pointer is afterwards just
    // compared, not dereferenced.
    edited.setExecutionDate(edited.executionDate().addDays(7));
    edited.save();
    EXPECT_NE(payment->paymentGroup(), nullptr);
    EXPECT_NE(payment->paymentGroup(), group);
}

} // namespace
} // namespace tarnwick
