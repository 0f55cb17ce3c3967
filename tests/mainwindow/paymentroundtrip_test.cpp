/*
 * Takes payments from the entry form through to the bank file and back. A table of cases fills a
 * view model, which is validated, saved, loaded again in fresh contexts and finally written as a
 * pain.001 or DTA file whose texts are compared with the expected ones. A helper object holds the
 * document, the debit account, a temporary folder and the file writer, and each case gets a new
 * one so that nothing carries over. Two further tests cover the refusals: the wording of the alert
 * for the error codes, and payments that may be stored but must not be written.
 */
#include <support/platform/schemacheck.h>
#include <support/rules/paymentrulesfixture.h>

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <mainwindow/instructionfilealerts.h>
#include <model/storedcodes.h>
#include <paymentfiles/instructionfilewriter.h>
#include <paymentfiles/iso20022/iso20022serialization.h>
#include <paymentfiles/paymentorderwriting.h>
#include <platform/calendarday.h>
#include <resources/localizedstrings.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/dtaserializationerror.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>

#include <QFile>
#include <QMultiMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Model = PaymentViewModel;
using Value = PaymentViewModel::Value;
using Error = PaymentValidator::Error;

// The checks RoundTrip::enter hands to the validator. It sets an execution date on each model
// itself, so the errors that come back speak of the fields a case entered, not of the date.
PaymentValidator::Errors allButEmptyDate()
{
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(Error::emptyDate);
    return checks;
}

// Sets the five parts of an address and leaves out the country, which the cases set on the model
// through setCountryCode and setCreditorCountryCode. The address must not be null.
void fill(AddressViewModel *address, const QString &name, const QString &street,
          const QString &building, const QString &postalCode, const QString &city)
{
    address->setName(name);
    address->setStreet(street);
    address->setBuildingNo(building);
    address->setPostalCode(postalCode);
    address->setCity(city);
}

/// Every field a form shows of a model, one "key=value" each.
QStringList shown(const Model &model)
{
    // The separator keeps each part in its place, so a street that slips into the building number
    // shows as a difference even if the other is empty: "Muster AG|Bahnhofstrasse|1|8001|Zürich".
    // The address is read without a null check, so the model must have all three.
    const auto address = [](const AddressViewModel *a) {
        return QStringList{a->name(), a->street(), a->buildingNo(), a->postalCode(), a->city()}
            .join(u'|');
    };
    // The keys make a failed comparison name the field that changed. The round trip test also
    // looks for the exact entry "bank=", which stands for an empty bank, so that key must stay in
    // step with it.
    return {
        u"type="_s + QString::number(model.rawType()),
        u"account="_s +
            (model.debitAccount() ? model.debitAccount()->name().value_or(QString()) : QString()),
        // A payment keeps the day of the moment the editor offered.
        u"date="_s + platform::calendarDay(model.executionDate()).toString(Qt::ISODate),
        // Account numbers are stored without blanks.
        u"firstNumber="_s + model.firstNumber().remove(u' '),
        u"secondNumber="_s + model.secondNumber().remove(u' '),
        u"amount="_s + model.amount().toString(),
        u"currency="_s + model.currencyCode(),
        u"country="_s + model.countryCode(),
        u"creditorCountry="_s + model.creditorCountryCode(),
        u"first="_s + address(model.firstAddress()),
        u"second="_s + address(model.secondAddress()),
        u"third="_s + address(model.thirdHiddenAddress()),
        u"reference="_s + model.referenceNumber(),
        u"bank="_s + model.creditorAgentID(),
        u"isBIC="_s + QString::number(model.isCreditorAgentIDIsBIC()),
        u"salary="_s + QString::number(model.isSalary()),
        u"urgent="_s + QString::number(model.isUrgent()),
        u"fee="_s + QString::number(model.fee()),
        u"message="_s + model.message(),
    };
}

/// Every stored attribute the files are made from.
QStringList stored(const Payment &payment)
{
    const auto text = [](const std::optional<QString> &value) {
        return value ? *value : u"<none>"_s;
    };
    const auto address = [&text](const Address *a) {
        if (!a)
            return u"<none>"_s;
        return QStringList{text(a->name()),       text(a->street()), text(a->buildingNo()),
                           text(a->postalCode()), text(a->city()),   text(a->countryCode())}
            .join(u'|');
    };
    return {
        u"kind="_s + QString::number(payment.rawType()),
        u"viewType="_s + QString::number(payment.rawViewType()),
        u"amount="_s + (payment.amount() ? payment.amount()->toString() : u"<none>"_s),
        u"currency="_s + text(payment.currency()),
        u"account="_s + text(payment.creditorAccountID()),
        u"agentAccount="_s + text(payment.creditorAgentAccountID()),
        u"agent="_s + text(payment.creditorAgentID()),
        u"isBIC="_s + QString::number(payment.isCreditorAgentBIC()),
        u"reference="_s + text(payment.referenceNumber()),
        u"message="_s + text(payment.message()),
        u"salary="_s + QString::number(payment.isSalaryPayment()),
        u"service="_s + QString::number(payment.rawServiceLevelCode()),
        u"bearer="_s + QString::number(payment.rawChargeBearer()),
        u"creditor="_s + address(payment.creditorAddress()),
        u"creditorAgent="_s + address(payment.creditorAgentAddress()),
        u"ultimateDebtor="_s + address(payment.ultimateDebtorAddress()),
        u"ultimateCreditor="_s + address(payment.ultimateCreditorAddress()),
    };
}

/// The texts of a pain.001 file by their path below "CstmrCdtTrfInitn", attributes after "@".
QMultiMap<QString, QString> fieldsOf(const QByteArray &data)
{
    // A multimap, because a path may occur more than once in a file. Comparing all values of a
    // path with a list of one text then also proves that the text was written exactly once.
    QMultiMap<QString, QString> fields;
    QXmlStreamReader reader(data);
    // The names of the elements open at the moment, outermost first. Dropping the first two leaves
    // the path below "CstmrCdtTrfInitn", so a creditor's name is found at
    // "PmtInf/CdtTrfTxInf/Cdtr/Nm".
    QStringList path;
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.append(reader.name().toString());
            // Drops the indentation collected since the parent was opened, which would otherwise
            // become part of this element's text.
            text.clear();
            const QString at = path.mid(2).join(u'/');
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                // Attributes from a namespace, such as a schema location, say nothing about the
                // payment. Those without one are kept, for example the currency at
                // "Amt/InstdAmt@Ccy".
                if (attribute.namespaceUri().isEmpty())
                    fields.insert(at + u'@' + attribute.name().toString(),
                                  attribute.value().toString());
            }
        } else if (reader.isCharacters()) {
            // The reader may deliver the text of one element in several pieces, so they are added
            // up until the element ends.
            text += reader.text();
        } else if (reader.isEndElement()) {
            // Elements that hold only other elements have at most blanks here and are left out.
            // The text itself is stored untrimmed, so stray blanks around a value make the
            // comparison fail.
            if (!text.trimmed().isEmpty())
                fields.insert(path.mid(2).join(u'/'), text);
            // Without this the parent's end would record the text of its last child once more
            // under the parent's path.
            text.clear();
            path.removeLast();
        }
    }
    // A malformed file also ends the loop, with the fields read so far; only this check tells it
    // from a complete one.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return fields;
}

// One form as a user fills it, with what must come out. The round trip test runs each case against
// an ISO account, and the DTA test runs those that list DTA texts against a DTA account.
struct Case {
    const char *what;
    PaymentViewType type;
    // Runs after RoundTrip::enter has set type, account, date, an amount of 1234.05, the currency
    // CHF and the country CH, so a case states only what differs or comes on top.
    std::function<void(Model &)> enter;
    // The kind the stored payment must have after saving. One form can lead to several: the red
    // slip gives is1 or is2, the international form foreign or foreignSEPA.
    PaymentKind kind;
    /// Texts of the pain.001 file by path (see `fieldsOf`) as they must be written.
    QList<std::pair<QString, QString>> pain001;
    /// Texts the DTA file must hold; none when the account's DTA file takes no such payment.
    QStringList dta;
};

// Must stay defined above the table of cases: both are initialized at run time in the order they
// are written, and the table's paths are built from this string.
const QString transaction = u"PmtInf/CdtTrfTxInf/"_s;

// The two entries each case expects for its amount. With "1234.05" and "CHF" they are the text of
// "Amt/InstdAmt" and its attribute "Ccy", both below the transaction. The amount comes from
// RoundTrip::enter, so changing it there means changing it here in each case.
QList<std::pair<QString, QString>> amount(const QString &text, const QString &currency)
{
    return {{transaction + u"Amt/InstdAmt"_s, text},
            {transaction + u"Amt/InstdAmt@Ccy"_s, currency}};
}

// Every form the program has, as a user fills it: what is entered comes back unchanged after
// storing, loading and saving again, and reaches the bank file as entered or in its Latin
// letters.
const Case cases[] = {
    {"QR bill with QR reference", PaymentViewType::qr,
     [](Model &m) {
         // A QR-IBAN, recognisable by the institution number 31999, which lies in the range kept
         // for QR references. It needs such a reference: the refusal test enters the same number
         // without one and expects referenceTypeMismatch.
         m.setFirstNumber(u"CH44 3199 9123 0008 8901 2"_s);
         // Entered in groups as printed on a bill and expected in the file as 27 digits without
         // blanks, under the type "QRR".
         m.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
         // The long dash must reach the file as a plain hyphen while the umlaut stays. Next to a
         // reference the message is expected in "Strd/AddtlRmtInf", not in "Ustrd".
         m.setMessage(u"Rechnung 17 – März"_s);
         fill(m.firstAddress(), u"Elektrizitätswerk Seldwyla"_s, u"Industriestrasse"_s, u"12a"_s,
              u"8400"_s, u"Winterthur"_s);
         fill(m.secondAddress(), u"Muster AG"_s, u"Bahnhofstrasse"_s, u"1"_s, u"8001"_s,
              u"Zürich"_s);
     },
     PaymentKind::iban,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Elektrizitätswerk Seldwyla"_s},
             {transaction + u"Cdtr/PstlAdr/StrtNm"_s, u"Industriestrasse"_s},
             {transaction + u"Cdtr/PstlAdr/BldgNb"_s, u"12a"_s},
             {transaction + u"Cdtr/PstlAdr/PstCd"_s, u"8400"_s},
             {transaction + u"Cdtr/PstlAdr/TwnNm"_s, u"Winterthur"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH4431999123000889012"_s},
             {transaction + u"RmtInf/Strd/CdtrRefInf/Tp/CdOrPrtry/Prtry"_s, u"QRR"_s},
             {transaction + u"RmtInf/Strd/CdtrRefInf/Ref"_s, u"210000000003139471430009017"_s},
             {transaction + u"RmtInf/Strd/AddtlRmtInf"_s, u"Rechnung 17 - März"_s}},
     {}},
    {"QR bill with creditor reference, creditor in Cyrillic", PaymentViewType::qr,
     [](Model &m) {
         // An ordinary IBAN, so the reference that goes with it is a creditor reference, expected
         // under "SCOR" instead of "QRR".
         m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
         // Lower case and blanks are entered on purpose; the file must hold "RF18539007547034".
         m.setReferenceNumber(u"rf18 5390 0754 7034"_s);
         // The file must carry the name in Latin letters, "Ivan Petrov", while the reloaded form
         // must still show the Cyrillic one. The conversion therefore belongs to writing the file,
         // not to storing the payment.
         fill(m.firstAddress(), u"Иван Петров"_s, u"Lindenweg"_s, u"4"_s, u"3000"_s, u"Bern"_s);
     },
     PaymentKind::iban,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Ivan Petrov"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH9300762011623852957"_s},
             {transaction + u"RmtInf/Strd/CdtrRefInf/Tp/CdOrPrtry/Cd"_s, u"SCOR"_s},
             {transaction + u"RmtInf/Strd/CdtrRefInf/Ref"_s, u"RF18539007547034"_s}},
     {}},
    {"QR bill in euros without reference", PaymentViewType::qr,
     [](Model &m) {
         // Replaces the CHF set beforehand, so the "Ccy" attribute must read EUR.
         m.setCurrencyCode(u"EUR"_s);
         m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
         // With no reference beside it, the message is expected in the unstructured
         // "RmtInf/Ustrd".
         m.setMessage(u"Mitgliederbeitrag 2025"_s);
         fill(m.firstAddress(), u"Verein Alpenrose"_s, u"Dorfstrasse"_s, u"3"_s, u"3800"_s,
              u"Interlaken"_s);
     },
     PaymentKind::iban,
     amount(u"1234.05"_s, u"EUR"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Verein Alpenrose"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH9300762011623852957"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Mitgliederbeitrag 2025"_s}},
     {}},
    {"orange slip", PaymentViewType::orange,
     [](Model &m) {
         // A postal account number is not an IBAN, so it is expected under "CdtrAcct/Id/Othr/Id",
         // with its hyphens.
         m.setFirstNumber(u"01-162-8"_s);
         m.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
         fill(m.firstAddress(), u"Werke Seldwyla"_s, u"Werkstrasse"_s, u"2"_s, u"8400"_s,
              u"Winterthur"_s);
     },
     PaymentKind::isr,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Werke Seldwyla"_s},
             {transaction + u"CdtrAcct/Id/Othr/Id"_s, u"01-162-8"_s},
             {transaction + u"RmtInf/Strd/CdtrRefInf/Ref"_s, u"210000000003139471430009017"_s}},
     {u"210000000003139471430009017"_s, u"1234,05"_s, u"Werke Seldwyla"_s}},
    {"red slip to a postal account", PaymentViewType::red,
     [](Model &m) {
         // With only the postal account given, the payment is stored as is1 and the first address
         // is the creditor. The next case adds a second number and becomes is2.
         m.setFirstNumber(u"80-2-2"_s);
         m.setMessage(u"Mitgliederbeitrag 2025"_s);
         fill(m.firstAddress(), u"Verein Alpenrose"_s, u"Dorfstrasse"_s, u"3"_s, u"3800"_s,
              u"Interlaken"_s);
     },
     PaymentKind::is1,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Verein Alpenrose"_s},
             {transaction + u"CdtrAcct/Id/Othr/Id"_s, u"80-2-2"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Mitgliederbeitrag 2025"_s}},
     {u"Verein Alpenrose"_s, u"1234,05"_s, u"Mitgliederbeitrag 2025"_s}},
    {"red slip through a bank", PaymentViewType::red,
     [](Model &m) {
         m.setFirstNumber(u"80-2-2"_s);
         // The creditor's own account at the bank. It is this IBAN that the file must name as the
         // creditor's account.
         m.setSecondNumber(u"CH93 0076 2011 6238 5295 7"_s);
         m.setMessage(u"Miete Februar"_s);
         // On a slip through a bank the first address is the bank and the second the creditor, so
         // "Cdtr/Nm" must be Anna Beispiel. In the national form below the roles are the other way
         // round.
         fill(m.firstAddress(), u"Test Bank AG"_s, u"Paradeplatz"_s, u"8"_s, u"8001"_s,
              u"Zürich"_s);
         fill(m.secondAddress(), u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s,
              u"Bern"_s);
     },
     PaymentKind::is2,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Anna Beispiel"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH9300762011623852957"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Miete Februar"_s}},
     {u"Anna Beispiel"_s, u"CH9300762011623852957"_s, u"1234,05"_s, u"Miete Februar"_s}},
    {"national", PaymentViewType::national,
     [](Model &m) {
         m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
         m.setMessage(u"Rechnung 2025-017"_s);
         fill(m.firstAddress(), u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s,
              u"Bern"_s);
         fill(m.secondAddress(), u"Test Bank AG"_s, u"Paradeplatz"_s, u"8"_s, u"8001"_s,
              u"Zürich"_s);
     },
     PaymentKind::iban,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Anna Beispiel"_s},
             {transaction + u"Cdtr/PstlAdr/StrtNm"_s, u"Marktgasse"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH9300762011623852957"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Rechnung 2025-017"_s}},
     {u"Anna Beispiel"_s, u"CH9300762011623852957"_s, u"1234,05"_s, u"Rechnung 2025-017"_s}},
    {"salary", PaymentViewType::national,
     [](Model &m) {
         m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
         // Expected as the category "SALA" on the payment information, one level above the
         // transaction, which is why that path is spelled out without the common prefix.
         m.setIsSalary(true);
         m.setMessage(u"Lohn Januar"_s);
         fill(m.firstAddress(), u"Jürg Müller"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s, u"Bern"_s);
         fill(m.secondAddress(), u"Test Bank AG"_s, u"Paradeplatz"_s, u"8"_s, u"8001"_s,
              u"Zürich"_s);
     },
     PaymentKind::iban,
     amount(u"1234.05"_s, u"CHF"_s) +
         QList<std::pair<QString, QString>>{
             {u"PmtInf/PmtTpInf/CtgyPurp/Cd"_s, u"SALA"_s},
             {transaction + u"Cdtr/Nm"_s, u"Jürg Müller"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"CH9300762011623852957"_s}},
     {u"Jürg Müller"_s, u"CH9300762011623852957"_s, u"1234,05"_s}},
    {"urgent", PaymentViewType::international,
     [](Model &m) {
         // The same IBAN and BIC as in the SEPA case below, but in dollars, so the payment is
         // stored as foreign.
         m.setCurrencyCode(u"USD"_s);
         m.setFirstNumber(u"DE89 3704 0044 0532 0130 00"_s);
         m.setIsCreditorAgentIDIsBIC(true);
         // A bank named by its BIC has no address, so no country of its own.
         m.setCountryCode(QString());
         m.setCreditorAgentID(u"COBADEFFXXX"_s);
         // Expected as the service level "URGP" on the transaction itself, unlike the salary mark,
         // which sits on the payment information.
         m.setIsUrgent(true);
         m.setCreditorCountryCode(u"DE"_s);
         fill(m.firstAddress(), u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s,
              u"Köln"_s);
     },
     PaymentKind::foreign,
     amount(u"1234.05"_s, u"USD"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"PmtTpInf/SvcLvl/Cd"_s, u"URGP"_s},
             {transaction + u"CdtrAgt/FinInstnId/BIC"_s, u"COBADEFFXXX"_s},
             {transaction + u"Cdtr/Nm"_s, u"Jürgen Weber"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"DE89370400440532013000"_s}},
     {u"Jürgen Weber"_s, u"DE89370400440532013000"_s, u"COBADEFFXXX"_s, u"1234,05"_s}},
    {"international SEPA", PaymentViewType::international,
     [](Model &m) {
         // Euros to a German IBAN with shared charges are stored as foreignSEPA. The pounds of the
         // following case, also sent to an IBAN with a BIC, stay foreign.
         m.setCurrencyCode(u"EUR"_s);
         m.setFirstNumber(u"DE89 3704 0044 0532 0130 00"_s);
         m.setIsCreditorAgentIDIsBIC(true);
         // A bank named by its BIC has no address, so no country of its own.
         m.setCountryCode(QString());
         m.setCreditorAgentID(u"COBADEFFXXX"_s);
         m.setCreditorCountryCode(u"DE"_s);
         m.setFee(rawValue(ChargeBearer::shar));
         m.setMessage(u"Bestellung 4711"_s);
         fill(m.firstAddress(), u"Jürgen Weber"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s,
              u"Köln"_s);
     },
     PaymentKind::foreignSEPA,
     amount(u"1234.05"_s, u"EUR"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"Cdtr/Nm"_s, u"Jürgen Weber"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"DE89370400440532013000"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Bestellung 4711"_s}},
     {u"Jürgen Weber"_s, u"DE89370400440532013000"_s, u"1234,05"_s, u"Bestellung 4711"_s}},
    {"international with BIC, not SEPA", PaymentViewType::international,
     [](Model &m) {
         m.setCurrencyCode(u"GBP"_s);
         m.setFirstNumber(u"GB29 NWBK 6016 1331 9268 19"_s);
         m.setIsCreditorAgentIDIsBIC(true);
         // A bank named by its BIC has no address, so no country of its own.
         m.setCountryCode(QString());
         m.setCreditorAgentID(u"NWBKGB2L"_s);
         m.setCreditorCountryCode(u"GB"_s);
         m.setMessage(u"Invoice 88"_s);
         fill(m.firstAddress(), u"Example Trading Ltd"_s, u"King Street"_s, u"1"_s, u"M2 4WU"_s,
              u"Manchester"_s);
     },
     PaymentKind::foreign,
     amount(u"1234.05"_s, u"GBP"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"CdtrAgt/FinInstnId/BIC"_s, u"NWBKGB2L"_s},
             {transaction + u"Cdtr/Nm"_s, u"Example Trading Ltd"_s},
             {transaction + u"CdtrAcct/Id/IBAN"_s, u"GB29NWBK60161331926819"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Invoice 88"_s}},
     {u"Example Trading Ltd"_s, u"GB29NWBK60161331926819"_s, u"NWBKGB2L"_s, u"1234,05"_s}},
    {"international with the bank's address only", PaymentViewType::international,
     [](Model &m) {
         m.setCurrencyCode(u"USD"_s);
         // Not an IBAN, so it is expected under "Othr/Id", as "123456789" without the blanks.
         m.setFirstNumber(u"123 456 789"_s);
         // The bank is named by its address instead of a BIC. The second address is then the
         // bank's and must appear as "CdtrAgt/FinInstnId/Nm".
         m.setIsCreditorAgentIDIsBIC(false);
         // The bank's country. The creditor's is set separately on the next line, and both are
         // needed here because both parties have an address.
         m.setCountryCode(u"US"_s);
         m.setCreditorCountryCode(u"US"_s);
         m.setMessage(u"Invoice 88"_s);
         fill(m.firstAddress(), u"Example Corp."_s, u"Fifth Avenue"_s, u"350"_s, u"10118"_s,
              u"New York"_s);
         fill(m.secondAddress(), u"First Example Bank"_s, u"Main Street"_s, u"100"_s, u"10001"_s,
              u"New York"_s);
     },
     PaymentKind::foreign,
     amount(u"1234.05"_s, u"USD"_s) +
         QList<std::pair<QString, QString>>{
             {transaction + u"CdtrAgt/FinInstnId/Nm"_s, u"First Example Bank"_s},
             {transaction + u"Cdtr/Nm"_s, u"Example Corp."_s},
             {transaction + u"CdtrAcct/Id/Othr/Id"_s, u"123456789"_s},
             {transaction + u"RmtInf/Ustrd"_s, u"Invoice 88"_s}},
     {u"Example Corp."_s, u"First Example Bank"_s, u"123456789"_s, u"1234,05"_s}},
};

/// A document over the payment rules' master data, whose account writes into a folder.
class RoundTrip {
public:
    // Prepares the account with the given file format and an owner's address. The changes stay
    // unsaved until enter saves the document. Failures are reported with EXPECT, since the ASSERT
    // macros return from the function and cannot be used in a constructor.
    explicit RoundTrip(DebitAccountFormat format)
    {
        EXPECT_TRUE(folder.isValid());
        account = rules.account();
        account->setRawFormat(qint32(format));
        Address *owner = Address::insertNew(rules.document());
        owner->setName(u"Muster AG"_s);
        owner->setStreet(u"Bahnhofstrasse"_s);
        owner->setBuildingNo(u"1"_s);
        owner->setPostalCode(u"8001"_s);
        owner->setCity(u"Zürich"_s);
        owner->setCountryCode(u"CH"_s);
        account->setAddress(owner);
    }

    /// A payment entered into a new model the way the form enters it, then saved.
    Payment *enter(PaymentViewType type, const std::function<void(Model &)> &fields,
                   QStringList *seen = nullptr, PaymentValidator::Errors *failed = nullptr)
    {
        // The payment belongs to the document of the rules fixture, so the returned pointer is
        // valid only as long as this object lives.
        Payment *payment = Payment::insertNew(rules.document());
        Model model(Value::forPayment(payment), rules.document());
        model.setType(type);
        model.setDebitAccount(account);
        model.setExecutionDate(test::PaymentRulesFixture::june(12));
        model.setAmount(platform::Decimal::fromString(u"1234.05").value());
        model.setCurrencyCode(u"CHF"_s);
        model.setCountryCode(u"CH"_s);
        // Comes after the common values so that a case can replace them, as the euro cases do with
        // the currency and the BIC cases with the country.
        fields(model);
        // Taken before saving, because saving may fill in a bank that was left empty.
        if (seen)
            *seen = shown(model);
        // The result is only handed back and does not stop the save. The refusal test relies on
        // this to get faulty payments into the store.
        if (failed)
            *failed = PaymentValidator::validate(model, allButEmptyDate());
        // The model writes into the payment and the document then writes to the store. Without the
        // second step another context over the same store would not find the payment.
        model.save();
        EXPECT_TRUE(rules.document().save().has_value());
        return payment;
    }

    /// The file of one order of \a payment, through the program's own steps.
    QByteArray order(Payment &payment)
    {
        // The name is fixed, so a second order from the same object would use the same path.
        const QString path = folder.filePath(u"order"_s);
        PaymentOrderWriting caller;
        caller.path = [&](const DebitAccount &) { return std::optional(path); };
        // A refusal does not come back as a return value; it fails the test here with the text the
        // user would read.
        caller.refused = [](const InstructionFileWriter::Error &error) {
            ADD_FAILURE() << describeInstructionFileError(error).informativeText.toStdString();
        };
        const QList<PaymentInstruction *> orders =
            writePaymentOrders({&payment}, rules.document(), false, writer, caller);
        EXPECT_EQ(orders.size(), 1);
        QFile file(path);
        // An unreadable or missing file gives empty bytes, which the callers must check for before
        // they look at the contents.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::PaymentRulesFixture rules;
    QTemporaryDir folder;
    // Points to the account of the rules fixture and is not released here. The constructor sets
    // it.
    DebitAccount *account = nullptr;
    InstructionFileWriter writer{ExternalDataIBANFormatsProvider::shared()};
};

// Compares four states of each payment: as entered, as loaded in a second context, as saved again
// from there, and as loaded in a third. Only then is the file written and its texts compared.
TEST(PaymentRoundTrip, EveryFormKeepsWhatWasEnteredUpToTheBankFile)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RoundTrip trip(DebitAccountFormat::iso);
        QStringList entered;
        PaymentValidator::Errors failed;
        Payment *payment = trip.enter(c.type, c.enter, &entered, &failed);
        // An empty set of errors: the form must accept each case, otherwise the later steps would
        // say little.
        ASSERT_EQ(failed, PaymentValidator::Errors());
        EXPECT_EQ(payment->rawType(), rawValue(c.kind));

        // Loaded into another context of the same store: nothing lost, nothing changed.
        auto reader = platform::ObjectContext::create(trip.rules.documentStore());
        ASSERT_TRUE(reader.has_value());
        auto found = (*reader)->existingObject(payment->objectId());
        ASSERT_TRUE(found.has_value());
        auto *loaded = dynamic_cast<Payment *>(*found);
        ASSERT_NE(loaded, nullptr);
        // Taken before a model touches the loaded payment, so that the comparison after the second
        // save shows what opening and saving alone would change.
        const QStringList before = stored(*loaded);
        QStringList reloaded;
        {
            Model model(Value::forPayment(loaded), **reader);
            reloaded = shown(model);
            // A bank left empty is the one the IBAN names, filled in on saving.
            QStringList compared = reloaded;
            // Matches the whole entry, so it holds only if the bank was left empty. The reloaded
            // "bank=" entry is then cut down to its key. A case that entered COBADEFFXXX is
            // compared in full.
            if (entered.contains(u"bank="_s))
                compared.replaceInStrings(QRegularExpression(u"^bank=.*"_s), u"bank="_s);
            EXPECT_EQ(compared.join(u'\n').toStdString(), entered.join(u'\n').toStdString());
            // Nothing was edited in this model. Saving it must leave the stored attributes as they
            // were, down to absent versus empty values.
            model.save();
            ASSERT_TRUE((*reader)->save().has_value());
        }
        EXPECT_EQ(stored(*loaded).join(u'\n').toStdString(), before.join(u'\n').toStdString())
            << "saved again unchanged";
        {
            // A further context reads what the second one stored. It is compared with the reloaded
            // form and not with the entered one, since the bank may have been filled in by then.
            auto again = platform::ObjectContext::create(trip.rules.documentStore());
            ASSERT_TRUE(again.has_value());
            auto *third = dynamic_cast<Payment *>(*(*again)->existingObject(payment->objectId()));
            ASSERT_NE(third, nullptr);
            const Model model(Value::forPayment(third), **again);
            EXPECT_EQ(shown(model).join(u'\n').toStdString(), reloaded.join(u'\n').toStdString());
        }
        EXPECT_FALSE(trip.writer.refusal(*payment).has_value());

        // Written from the payment in the original context, the one that belongs to the document
        // the order is made in.
        const QByteArray file = trip.order(*payment);
        ASSERT_FALSE(file.isEmpty());
        const QMultiMap<QString, QString> fields = fieldsOf(file);
        for (const auto &[path, text] : c.pain001)
            EXPECT_EQ(fields.values(path), QStringList{text}) << path.toStdString() << " in\n"
                                                              << file.toStdString();
        test::expectValidPain001(file);
    }
}

// Looks for each expected text anywhere in the file. A text must therefore stand in one piece
// there, and amounts are listed with a decimal comma, such as "1234,05".
TEST(PaymentRoundTrip, DTAFilesHoldWhatWasEntered)
{
    for (const Case &c : cases) {
        // The cases without DTA texts, among them the QR bills, are skipped instead of being
        // expected to fail.
        if (c.dta.isEmpty())
            continue;
        SCOPED_TRACE(c.what);
        RoundTrip trip(DebitAccountFormat::dta);
        Payment *payment = trip.enter(c.type, c.enter);
        // Each byte is read as one character, so that names with umlauts such as "Jürg Müller" can
        // be found.
        const QString file = QString::fromLatin1(trip.order(*payment));
        ASSERT_FALSE(file.isEmpty());
        for (const QString &text : c.dta)
            EXPECT_TRUE(file.contains(text)) << text.toStdString() << " not in\n"
                                             << file.toStdString();
    }
}

// What the bank would refuse stops at the form, on its field; stored all the same (imported,
// or saved under older rules), it never reaches an order, and the user learns which payment
// and which field.
// Whatever either writer refuses, the alert names the payment and what of it is at fault,
// never a bare error number.
TEST(PaymentRoundTrip, EveryWriterRefusalNamesThePaymentAndWhatIsAtFault)
{
    // Handed to the alert as finished text; no payment is stored for this test.
    const QString payment = u"Anna Beispiel (CHF 100.00)"_s;
    using Kind = InstructionFileWriter::Error::Kind;
    // The highest code tried for each writer. The loop below starts at 0 and includes it, so
    // errors added behind these two are covered only once this is moved on.
    const auto codes = [](Kind kind) {
        return kind == Kind::iso20022 ? errorCode(ISO20022SerializationError::endToEndIDTooLong)
                                      : errorCode(DTASerializationError::qrReference);
    };
    QSet<QString> reasons;
    for (const Kind kind : {Kind::iso20022, Kind::dta}) {
        for (int code = 0; code <= codes(kind); ++code) {
            SCOPED_TRACE(std::to_string(int(kind)) + " " + std::to_string(code));
            const QString told = describeInstructionFileError(
                                     InstructionFileWriter::Error{kind, code, {}, payment, {}})
                                     .informativeText;
            EXPECT_TRUE(told.contains(payment)) << told.toStdString();
            // The general text that merely quotes the number. Finding it in the alert means that
            // the code has no explanation of its own.
            const QString bare =
                LocalizedStrings::formatInt(u"payments.export.reason.other"_s, code);
            EXPECT_FALSE(told.contains(bare)) << told.toStdString();
            // What follows the payment's name. The name is 26 characters long, so if it starts at
            // position 10 the reason starts at 36. If it is absent, the check above has already
            // failed.
            const QString reason = told.mid(told.indexOf(payment) + payment.size());
            EXPECT_GT(reason.size(), 40) << told.toStdString();
            reasons.insert(reason);
        }
    }
    // Each code says something of its own, but for the few that share a field.
    EXPECT_GE(reasons.size(), 20);
}

// Each entry has exactly one fault. The form must report it, the stored payment must be refused
// with a text naming the same fault, and neither file format may be written.
TEST(PaymentRoundTrip, WhatTheBankRefusesNeverReachesAnOrder)
{
    const struct {
        const char *what;
        PaymentViewType type;
        std::function<void(Model &)> enter;
        Error error;
        // The key of the localized text the alert must contain. For too many decimals the alert is
        // compared with amountDecimalsMessage instead, so the key is not looked up there.
        const char *field;
    } refused[] = {
        {"QR-IBAN without reference", PaymentViewType::qr,
         [](Model &m) {
             m.setFirstNumber(u"CH44 3199 9123 0008 8901 2"_s);
             fill(m.firstAddress(), u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s,
                  u"Bern"_s);
         },
         Error::referenceTypeMismatch, "create_payments.error.qr.reference_type"},
        {"three decimals", PaymentViewType::national,
         [](Model &m) {
             // Replaces the valid 1234.05. Swiss francs have two decimals, so 10.005 has one too
             // many.
             m.setAmount(platform::Decimal::fromString(u"10.005").value());
             m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
             fill(m.firstAddress(), u"Anna Beispiel"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s,
                  u"Bern"_s);
             fill(m.secondAddress(), u"Test Bank AG"_s, u"Paradeplatz"_s, u"8"_s, u"8001"_s,
                  u"Zürich"_s);
         },
         Error::amountDecimals, "create_payments.error.amount_decimals"},
        {"BIC in lower case", PaymentViewType::international,
         [](Model &m) {
             m.setCurrencyCode(u"EUR"_s);
             m.setFirstNumber(u"DE89 3704 0044 0532 0130 00"_s);
             m.setIsCreditorAgentIDIsBIC(true);
             // A bank named by its BIC has no address, so no country of its own.
             m.setCountryCode(QString());
             // The BIC of the valid SEPA case in lower case. It is refused and not corrected,
             // unlike the creditor reference, which may be entered in small letters.
             m.setCreditorAgentID(u"cobadeffxxx"_s);
             fill(m.firstAddress(), u"Anna Beispiel"_s, u"Lindenallee"_s, u"7"_s, u"50667"_s,
                  u"Köln"_s);
             m.setCreditorCountryCode(u"DE"_s);
         },
         Error::bic, "create_payments.error.international.bic"},
        {"creditor name of emoji only", PaymentViewType::qr,
         [](Model &m) {
             // The IBAN is valid and needs no reference, which leaves the name as the only fault.
             // Emoji, unlike Cyrillic, have no Latin letters to be written with.
             m.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
             fill(m.firstAddress(), u"\U0001F600\U0001F680"_s, u"Marktgasse"_s, u"5"_s, u"3011"_s,
                  u"Bern"_s);
         },
         // Named by its field, with whose address it is.
         Error::firstAddressName, "debit_account.address.name"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        RoundTrip trip(DebitAccountFormat::iso);
        PaymentValidator::Errors failed;
        Payment *payment = trip.enter(c.type, c.enter, nullptr, &failed);
        // Compares the whole set, so a second error caused by an incomplete entry would fail the
        // test too.
        EXPECT_EQ(failed, PaymentValidator::Errors{c.error});

        // Asks the writer for its objection without writing anything. This is the same call that
        // must return nothing for the valid cases.
        const auto refusal = trip.writer.refusal(*payment);
        ASSERT_TRUE(refusal.has_value());
        const QString told = describeInstructionFileError(*refusal).informativeText;
        // Too many decimals are named with those the currency has.
        const QString said =
            c.error == Error::amountDecimals
                ? PaymentValidator::amountDecimalsMessage(u"CHF"_s, DebitAccountFormat::iso)
                : LocalizedStrings::lookup(QString::fromLatin1(c.field));
        EXPECT_TRUE(told.contains(said)) << told.toStdString();
        EXPECT_TRUE(told.contains(InstructionFileWriter::paymentName(*payment)))
            << told.toStdString();

        // Even past the order step, neither writer writes it.
        const QList<PaymentInstruction *> orders =
            makePaymentInstructions({payment}, trip.rules.document(), false);
        // Making the order directly skips the refusal on purpose, so that the writers face the
        // faulty payment themselves. The loop below needs this one order.
        ASSERT_EQ(orders.size(), 1);
        for (const DebitAccountFormat format : {DebitAccountFormat::iso, DebitAccountFormat::dta}) {
            // The account's format decides which file is written, so switching it sends the same
            // order to both writers.
            trip.account->setRawFormat(qint32(format));
            const QString path = trip.folder.filePath(u"refused"_s);
            EXPECT_FALSE(trip.writer.write(*orders.first(), path).has_value());
            // A refused order must not leave a partial file behind. Both rounds use the same path,
            // so a file left by the first would show up in the second as well.
            EXPECT_FALSE(QFile::exists(path));
        }
    }
}

} // namespace
} // namespace tarnwick
