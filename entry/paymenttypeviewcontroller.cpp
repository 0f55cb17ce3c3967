/*
 * Shows and edits the two addresses and the message of a payment, and warns where a text is longer
 * than the bank file takes. setPaymentViewModel is the way in: it drops what belonged to the
 * previous model, binds the ten address fields in both directions, measures the texts and
 * subscribes to later changes. The subscriptions hang on m_modelScope, an object replaced with
 * every such call. The debit account's format decides how texts are measured: field by field for
 * pain.001, by joined lines for DTA. The message is not bound like the addresses; it is written to
 * the model when editing ends, with an undo step of its own.
 */
#include "paymenttypeviewcontroller.h"

#include <rules/addressviewmodel.h>
#include "citiesautocompletion.h"
#include "messagelines.h"
#include "paymentdetailsviewcontroller.h"
#include "paymentorderabilitytexts.h"
#include "regionname.h"

#include <rules/paymentviewmodel.h>

#include <model/address.h>
#include <model/debitaccount.h>
#include <paymentfiles/iso20022/iso20022parties.h>
#include <platform/notificationcenter.h>
#include <resources/localizedstrings.h>
#include <paymentfiles/dta/dtafields.h>
#include <platform/undomanager.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/iso20022rules.h>
#include <rules/paymentorderability.h>
#include <rules/paymenttext.h>
#include <rules/paymentvalidator.h>
#include <ui/windowkeys.h>
#include <ui/baseformatter.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <array>
#include <memory>
#include <typeindex>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// False also without a model or a debit account, so such a form is measured by the pain.001 rules.
// Callers rely on true meaning that the model is not null: limitations and messageShape
// dereference it without another check.
bool writesDTA(const PaymentViewModel *model)
{
    const DebitAccount *account = model ? model->debitAccount() : nullptr;
    return account && account->format() == DebitAccountFormat::dta;
}

// The limits the writer of the debit account's format applies. A pain.001 file takes each part
// of an address by itself; a DTA record takes the name, street with building number, and postal
// code with town on lines of one width, the narrowest of the records a form's payments go into.
AddressLimitations limitations(const PaymentViewModel *model)
{
    if (!writesDTA(model))
        return partyAddressLimitations;
    // The record the payment goes into as it stands, which the order step judges it by.
    if (const std::optional<DTARecordType> record =
            PaymentValidator::dtaRecord(*model, ExternalDataIBANFormatsProvider::shared())) {
        // One width serves all five parts. Street and building number carry the same limit because
        // lengthInFile measures the line they share, as it does for postal code and town.
        const qsizetype recordWidth = dtaAddressWidth(*record);
        return {recordWidth, recordWidth, recordWidth, recordWidth, recordWidth};
    }
    // No record can be told yet, so the form's type decides: 20 for an orange slip, 24 for the
    // types grouped below, and 35 for a type the switch does not name.
    qsizetype width = 35;
    switch (model->type()) {
    case PaymentViewType::orange:
        width = 20;
        break;
    case PaymentViewType::red:
    case PaymentViewType::national:
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
    case PaymentViewType::qr:
        width = 24;
        break;
    }
    return {width, width, width, width, width};
}

// The blank is added only between two texts, so a missing part does not count as a character of
// the line: "3000" and "Bern" make 9 characters, "3000" with an empty town stays at 4.
QString joinedWithBlank(const QString &first, const QString &second)
{
    if (first.isEmpty() || second.isEmpty())
        return first.isEmpty() ? second : first;
    return first + u' ' + second;
}

// Three lines for the label: name, street, postal code with city. Without an account or address
// the parts are empty, but the line breaks and the blank remain.
QString senderText(const PaymentViewModel &model)
{
    const DebitAccount *account = model.debitAccount();
    const Address *address = account ? account->address() : nullptr;
    // Takes the getter as a member pointer, so that the null address and the unset value are dealt
    // with in one place for the four parts.
    const auto part = [address](std::optional<QString> (Address::*read)() const) {
        return address ? (address->*read)().value_or(QString()) : QString();
    };
    return part(&Address::name) + u'\n' + part(&Address::street) + u'\n' +
           part(&Address::postalCode) + u' ' + part(&Address::city);
}

// Turns the value coming from a field binding into the text an address setter takes; an invalid
// variant gives a null string.
QString text(const QVariant &value)
{
    return value.isValid() ? value.toString() : QString();
}

} // namespace

PaymentTypeViewController::PaymentTypeViewController(QWidget *parent)
    : QWidget(parent)
    , m_firstAddressNameField(new ErrorTextField(this))
    , m_firstAddressStreetField(new ErrorTextField(this))
    , m_firstAddressBuildingField(new ErrorTextField(this))
    , m_firstAddressPostalCodeField(new ErrorTextField(this))
    , m_firstAddressCityField(new ErrorTextField(this))
    , m_secondAddressNameField(new ErrorTextField(this))
    , m_secondAddressStreetField(new ErrorTextField(this))
    , m_secondAddressBuildingField(new ErrorTextField(this))
    , m_secondAddressPostalCodeField(new ErrorTextField(this))
    , m_secondAddressCityField(new ErrorTextField(this))
    , m_fromAddressField(new QLabel(this))
    , m_firstAddressTitle(
          new QLabel(LocalizedStrings::lookup(u"create_payments.first_address"_s), this))
    , m_secondAddressTitle(
          new QLabel(LocalizedStrings::lookup(u"create_payments.second_address"_s), this))
    , m_extraLayout(new QGridLayout)
    , m_modelScope(new QObject(this))
{
    // Two columns, one for each address: titles in row 0, then name, street with building number,
    // and postal code with city in rows 1 to 3. Row 4 spans both columns for the rows a form adds
    // itself, rows 5 and 6 show the sender, and row 7 takes the spare height so that the rest
    // stays at the top.
    auto *grid = new QGridLayout(this);
    // The stretch factors give the street three quarters of its row and the building number one;
    // in the row below, the city gets the three and the postal code the one.
    const auto addAddress = [grid](int column, QLabel *title, ErrorTextField *name,
                                   ErrorTextField *street, ErrorTextField *building,
                                   ErrorTextField *postalCode, ErrorTextField *city) {
        grid->addWidget(title, 0, column);
        grid->addWidget(name, 1, column);
        auto *streetRow = new QHBoxLayout;
        streetRow->addWidget(street, 3);
        streetRow->addWidget(building, 1);
        grid->addLayout(streetRow, 2, column);
        auto *cityRow = new QHBoxLayout;
        cityRow->addWidget(postalCode, 1);
        cityRow->addWidget(city, 3);
        grid->addLayout(cityRow, 3, column);
    };
    addAddress(0, m_firstAddressTitle, m_firstAddressNameField, m_firstAddressStreetField,
               m_firstAddressBuildingField, m_firstAddressPostalCodeField, m_firstAddressCityField);
    addAddress(1, m_secondAddressTitle, m_secondAddressNameField, m_secondAddressStreetField,
               m_secondAddressBuildingField, m_secondAddressPostalCodeField,
               m_secondAddressCityField);
    // m_extraLayout was made without a parent; adding it here hands it to the grid. It must be in
    // place before addMessageFields puts widgets into it.
    grid->addLayout(m_extraLayout, 4, 0, 1, 2);
    m_fromAddressTitle =
        new QLabel(LocalizedStrings::lookup(u"create_payments.from_address"_s), this);
    grid->addWidget(m_fromAddressTitle, 5, 0);
    grid->addWidget(m_fromAddressField, 6, 0);
    grid->setRowStretch(7, 1);
    // What goes where, in the words the address lists use.
    const QString name = LocalizedStrings::lookup(u"debit_account.address.name"_s);
    const QString street = LocalizedStrings::lookup(u"debit_account.address.address"_s);
    const QString postalCode =
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.postal_code"_s);
    const QString city =
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.city"_s);
    for (const auto &[field, text] :
         {std::pair{m_firstAddressNameField, name}, std::pair{m_secondAddressNameField, name},
          std::pair{m_firstAddressStreetField, street},
          std::pair{m_secondAddressStreetField, street},
          std::pair{m_firstAddressPostalCodeField, postalCode},
          std::pair{m_secondAddressPostalCodeField, postalCode},
          std::pair{m_firstAddressCityField, city}, std::pair{m_secondAddressCityField, city}})
        field->setPlaceholderText(text);
    m_fromAddressField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setupPostalCodeFormatters();

    // textChanged also fires for texts set by the program, unlike textEdited, so a value that
    // comes in through a binding is measured just as a typed one. There is no model yet at this
    // point, which the checks allow for.
    for (ErrorTextField *field :
         {m_firstAddressNameField, m_firstAddressStreetField, m_firstAddressBuildingField,
          m_firstAddressPostalCodeField, m_firstAddressCityField, m_secondAddressNameField,
          m_secondAddressStreetField, m_secondAddressBuildingField, m_secondAddressPostalCodeField,
          m_secondAddressCityField})
        connect(field, &QLineEdit::textChanged, this, [this, field] { checkLength(field); });
    // A template applied by the metadata pane brings what the bindings do not carry.
    platform::NotificationCenter::defaultCenter().addObserver(
        u"PaymentMetadataViewControllerDidSelectTemplate"_s, nullptr, this,
        [this](const platform::Notification &) {
            // The notification is observed from construction on, so it can arrive while the form
            // has no model.
            if (m_paymentViewModel)
                update(*m_paymentViewModel);
        });
}

PaymentTypeViewController::~PaymentTypeViewController() = default;

// Runs when the autocompletion has found a town for a postal code. Only the two postal code fields
// are served, so a field that is not the first one is the second.
void PaymentTypeViewController::didSelectCity(const QString &town, QLineEdit *field)
{
    if (!m_paymentViewModel)
        return;
    const bool first = field == m_firstAddressPostalCodeField;
    AddressViewModel *address =
        first ? m_paymentViewModel->firstAddress() : m_paymentViewModel->secondAddress();
    if (!address)
        return;
    // The town is written to the address, not to the field; the measuring that follows reads the
    // text of the city field.
    address->setCity(town);
    checkLength(first ? m_firstAddressCityField : m_secondAddressCityField);
}

// Called for a new model, and again with the same one when an address object is replaced. Null is
// allowed: it detaches the form and leaves it without a model, which is why the handlers in this
// class test m_paymentViewModel first.
void PaymentTypeViewController::setPaymentViewModel(PaymentViewModel *model)
{
    // Foreign addresses have no towns in the master data. Decided here, once the form is of
    // its final class.
    if (!m_citiesAutocompletion && !inherits("tarnwick::InternationalPaymentViewController")) {
        // Made once and kept for later models, since its callbacks read m_paymentViewModel when
        // they are called. In the constructor inherits() could not have recognized the derived
        // form, as the meta object is still that of this class there.
        m_citiesAutocompletion = new CitiesAutocompletion(
            this, [this](const QString &town, QLineEdit *field) { didSelectCity(town, field); });
        m_citiesAutocompletion->serve(m_firstAddressPostalCodeField);
        m_citiesAutocompletion->serve(m_secondAddressPostalCodeField);
        // Towns only of the country the address will be stored with: a code typed for an
        // address whose country was given elsewhere keeps its town until the country is settled.
        m_citiesAutocompletion->setCountry(
            [this](QLineEdit *field, const QString &text) -> std::optional<QString> {
                if (!m_paymentViewModel)
                    return std::nullopt;
                const AddressViewModel *address = field == m_firstAddressPostalCodeField
                                                      ? m_paymentViewModel->firstAddress()
                                                      : m_paymentViewModel->secondAddress();
                return address ? address->countryForPostalCode(text) : std::nullopt;
            });
    }
    // Must come before bind(): with the same model set again, the fields would otherwise have two
    // bindings and the events two subscriptions.
    unbind();
    m_paymentViewModel = model;
    if (!model)
        return;
    // Binding goes first, because update() measures what the fields hold.
    bind(*model);
    update(*model);
    // A replaced address, or another debit account, needs new bindings and limits; later, since
    // an event may not be subscribed to while it notifies.
    const auto rebind = [this] {
        // The timer is tied to the present m_modelScope. If both addresses are replaced in one go,
        // two calls are queued; the first deletes the scope in unbind(), and Qt then drops the
        // second, so the form is bound anew once.
        QTimer::singleShot(0, m_modelScope, [this] { setPaymentViewModel(m_paymentViewModel); });
    };
    // These report that the address object itself was exchanged. Edits inside an address come
    // through its own events, which the bindings follow.
    model->firstAddressChanged()->add(m_modelScope, [rebind](const auto &) { rebind(); });
    model->secondAddressChanged()->add(m_modelScope, [rebind](const auto &) { rebind(); });
    // Another account changes the sender and perhaps the file format, but not the address objects.
    // Refreshing is therefore enough, and it can run at once because update() makes no
    // subscriptions here.
    model->debitAccountChanged()->add(m_modelScope, [this](const auto &) {
        if (m_paymentViewModel)
            update(*m_paymentViewModel);
    });
    // The currency, the accounts and a red slip's bank decide the record, and with it the
    // message's room.
    const auto recheck = [this](const auto &) { checkMessageLength(); };
    model->currencyCodeChanged()->add(m_modelScope, recheck);
    model->firstNumberChanged()->add(m_modelScope, recheck);
    model->secondNumberChanged()->add(m_modelScope, recheck);
    // The subscriptions are made on the address object of this moment. When it is replaced, the
    // rebinding above makes them again on its successor.
    if (AddressViewModel *bank = model->secondAddress()) {
        for (const auto &changes :
             {bank->nameChanged(), bank->streetChanged(), bank->buildingNoChanged(),
              bank->postalCodeChanged(), bank->cityChanged()})
            changes->add(m_modelScope, recheck);
    }
}

// Undo steps are registered with this controller as their target and ask it for the form shown at
// that time. Until it is set, registerUndoStep records nothing.
void PaymentTypeViewController::setDetailsController(PaymentDetailsViewController *controller)
{
    m_detailsController = controller;
}

QWidget *PaymentTypeViewController::lastKeyView() const
{
    return m_secondAddressCityField;
}

// In tab order: the first address, the second address, then the widgets of the form's own rows as
// their layout holds them at the time of the call. A list kept from earlier would miss rows added
// since.
QList<QWidget *> PaymentTypeViewController::keyViews() const
{
    QList<QWidget *> views{m_firstAddressNameField,        m_firstAddressStreetField,
                           m_firstAddressBuildingField,    m_firstAddressPostalCodeField,
                           m_firstAddressCityField,        m_secondAddressNameField,
                           m_secondAddressStreetField,     m_secondAddressBuildingField,
                           m_secondAddressPostalCodeField, m_secondAddressCityField};
    views.append(keyViewsOfLayout(m_extraLayout));
    return views;
}

void PaymentTypeViewController::showEvent(QShowEvent *event)
{
    // The fields of a form's own rows are made after the addresses above them and may be
    // added later (more message lines); the order is given anew each time the form shows.
    chainTabOrder(keyViews());
    QWidget::showEvent(event);
}

// Worked out at each call and not stored, so a change of account, type or record shows in the next
// measuring without anything to reset.
AddressLimitations PaymentTypeViewController::addressLimitations() const
{
    return limitations(m_paymentViewModel);
}

void PaymentTypeViewController::hideFromAddress()
{
    m_fromAddressTitle->hide();
    m_fromAddressField->hide();
}

// Removes hints of either kind from the address fields, length warnings too. Such a warning
// returns with the next checkLength for its field; the hint on the message is left alone.
void PaymentTypeViewController::clearErrors()
{
    for (ErrorTextField *field :
         {m_firstAddressNameField, m_firstAddressStreetField, m_firstAddressBuildingField,
          m_firstAddressPostalCodeField, m_firstAddressCityField, m_secondAddressNameField,
          m_secondAddressStreetField, m_secondAddressBuildingField, m_secondAddressPostalCodeField,
          m_secondAddressCityField})
        field->setHint(std::nullopt);
}

// Builds the text for a postal code that speaks against the country given with the address. With
// "DE" given and 9490 listed under LI, it offers "DE-9490" and "LI-9490"; if no other listed
// country is found, it offers only the first.
QString PaymentTypeViewController::contradictedCountryMark(const QString &given,
                                                           const AddressViewModel &address)
{
    // Trimmed and in capitals, so that it compares equal to the codes below and reads as a proper
    // prefix in the proposed text.
    const QString country = given.trimmed().toUpper();
    const QString postalCode = address.postalCode().trimmed();
    // A prefix that names no country ("A-6850"), or the given country's own however written
    // ("A 6850", "AT1020"), gives way to the given country's code, which the file then writes
    // in its own field.
    const QString digits = AddressViewModel::withoutForeignPrefix(postalCode, country);
    const QString kept = country + u'-' + digits;
    // Where the new code is one the postal directory lists, the creditor may have moved there:
    // the mark names that way too, so that neither is taken unseen. So does a code the user
    // wrote after that country's own letters ("FL 9490"), but not after the given country's.
    std::optional<QString> own = AddressViewModel::listedPostalCodeCountry(postalCode);
    if (!own)
        own = AddressViewModel::prefixedListedCountry(postalCode);
    const QString moved = own ? own->trimmed().toUpper() : QString();
    // There are texts for these two countries only. A code listed in the given country itself
    // offers no second way, so it falls through to the plain message.
    if ((moved == u"CH" || moved == u"LI") && moved != country)
        return LocalizedStrings::format(
            moved == u"CH" ? u"create_payments.error.given_country_or_switzerland"_s
                           : u"create_payments.error.given_country_or_liechtenstein"_s,
            {regionName(country), kept, moved + u'-' + digits});
    return LocalizedStrings::formatTwoValues(
        u"create_payments.error.given_country_before_postal_code"_s, regionName(country), kept);
}

// Puts a validation error on the address field it concerns. A mark replaces what the field showed
// before, except for the creditor's country, which gives way to an error already there.
void PaymentTypeViewController::showError(PaymentValidator::Error error)
{
    using Error = PaymentValidator::Error;
    const auto mark = [](ErrorTextField *field, const QString &key) {
        field->setHint(Hint{Hint::State::error, LocalizedStrings::lookup(key)});
    };
    switch (error) {
    case Error::firstAddressName:
        return mark(m_firstAddressNameField, u"create_payments.error.name"_s);
    case Error::firstAddressCity:
        return mark(m_firstAddressCityField, u"create_payments.error.city"_s);
    case Error::firstAddressZIP:
        return mark(m_firstAddressPostalCodeField, u"create_payments.error.postal_code"_s);
    case Error::secondAddressName:
        return mark(m_secondAddressNameField, u"create_payments.error.name"_s);
    case Error::secondAddressCity:
        return mark(m_secondAddressCityField, u"create_payments.error.city"_s);
    case Error::secondAddressZIP:
        return mark(m_secondAddressPostalCodeField, u"create_payments.error.postal_code"_s);
    case Error::creditorCountry: {
        // A form without a country field takes the country from the postal code: the mark says
        // how to give it there ("DE-50667"). A slip paid through a bank names the creditor
        // second. A missing postal code is said first.
        const PaymentViewModel *model = m_paymentViewModel;
        const bool isSlip = model && (model->type() == PaymentViewType::orange ||
                                      model->type() == PaymentViewType::red);
        // The second address counts as the creditor only if something is in it. On an orange slip
        // with just the first address filled in, the mark therefore goes to the first postal code.
        const bool creditorSecond =
            isSlip && model->secondAddress() && model->secondAddress()->hasContent();
        ErrorTextField *field =
            creditorSecond ? m_secondAddressPostalCodeField : m_firstAddressPostalCodeField;
        // Only an error holds the mark back. A length warning is replaced, since a missing country
        // matters more than a text that is too long.
        if (const std::optional<Hint> shown = field->hint();
            shown && shown->state == Hint::State::error)
            return;
        // A country given with the address (by a bill, a file or the stored payment) that the
        // changed postal code contradicts: the mark names it, so that the user sees which
        // country the address had.
        const AddressViewModel *creditor =
            model ? (creditorSecond ? model->secondAddress() : model->firstAddress()) : nullptr;
        if (const std::optional<QString> given =
                creditor ? creditor->contradictedCountry() : std::nullopt) {
            field->setHint(Hint{Hint::State::error, contradictedCountryMark(*given, *creditor)});
            return;
        }
        return mark(field, u"create_payments.error.country_before_postal_code"_s);
    }
    case Error::bankCountry:
        return mark(m_secondAddressPostalCodeField, u"create_payments.error.bank_country"_s);
    // These concern no address field, so nothing is marked here. They are named one by one instead
    // of by a default, which keeps the choice visible for each of them.
    case Error::dateInPast:
    case Error::weekendDate:
    case Error::emptyDate:
    case Error::littleAmount:
    case Error::bigAmount:
    case Error::currencyInvalid:
    case Error::currencyEmpty:
    case Error::firstNumberInvalid:
    case Error::firstNumberNotPost:
    case Error::firstNumberEmpty:
    case Error::debitAccountNil:
    case Error::secondNumberEmpty:
    case Error::secondNumberInvalid:
    case Error::referenceNumber:
    case Error::bic:
    case Error::amountDecimals:
    case Error::currencyNotAccepted:
    case Error::referenceTypeMismatch:
    case Error::clearingNumber:
    case Error::fileRefusal:
        return;
    }
}

// Sets or clears the length warning of one address field. A text of exactly the limit passes: with
// 24, the 25th character brings the warning. A text that fits clears the hint whatever its kind,
// so an error mark on an address also goes with the next edit. For a field without a limit nothing
// is touched.
void PaymentTypeViewController::checkLength(ErrorTextField *field)
{
    if (!field)
        return;
    const qsizetype limit = maxLength(field);
    if (limit <= 0)
        return;
    if (lengthInFile(field) > limit)
        field->setHint(Hint{Hint::State::warning,
                            describePaymentOrderabilityRefusal(
                                PaymentOrderability::Refusal{PaymentOrderability::Reason::tooLong,
                                                             orderabilityField(field),
                                                             PaymentOrderability::Party::none,
                                                             limit,
                                                             0,
                                                             {}})});
    else
        field->setHint(std::nullopt);
}

// Must name the same unit that lengthInFile measures. If a DTA building number pushes the shared
// line over its width, the warning has to speak of the street line, not of the number alone.
PaymentOrderability::Field
PaymentTypeViewController::orderabilityField(const QLineEdit *field) const
{
    using Field = PaymentOrderability::Field;
    // A DTA record writes street and building number on one line, postal code and town on
    // another; the order step names each line by its first field.
    const bool dta = writesDTA(m_paymentViewModel);
    if (field == m_firstAddressStreetField || field == m_secondAddressStreetField)
        return Field::street;
    if (field == m_firstAddressBuildingField || field == m_secondAddressBuildingField)
        return dta ? Field::street : Field::buildingNumber;
    if (field == m_firstAddressPostalCodeField || field == m_secondAddressPostalCodeField)
        return dta ? Field::town : Field::postalCode;
    if (field == m_firstAddressCityField || field == m_secondAddressCityField)
        return Field::town;
    // The two name fields end here. Other fields do not get this far from checkLength, since
    // maxLength has no limit for them.
    return Field::name;
}

// For DTA the result is the length of the whole line the field is written on, so both fields of a
// line give the same number. "Bahnhofstrasse" with "12" counts 14 + 1 + 2 = 17 in either field,
// which fits a width of 20.
qsizetype PaymentTypeViewController::lengthInFile(const QLineEdit *field) const
{
    // Counted as the writer counts: after the characters the banks do not take are written in
    // Latin letters, which may make a text longer.
    if (!writesDTA(m_paymentViewModel))
        return characterCount(sanitizedPaymentText(field->text()));
    // Decides only which address supplies the other half of the line; a field not listed here is
    // taken as one of the second address.
    const bool first = field == m_firstAddressNameField || field == m_firstAddressStreetField ||
                       field == m_firstAddressBuildingField ||
                       field == m_firstAddressPostalCodeField || field == m_firstAddressCityField;
    const auto text = [](const QLineEdit *f) { return sanitizedPaymentText(f->text()); };
    // Stands as it is for a name, which has a line to itself. The branches below replace it by the
    // joined line for the other fields.
    QString line = text(field);
    if (field == m_firstAddressStreetField || field == m_firstAddressBuildingField ||
        field == m_secondAddressStreetField || field == m_secondAddressBuildingField)
        line = joinedWithBlank(
            text(first ? m_firstAddressStreetField : m_secondAddressStreetField),
            text(first ? m_firstAddressBuildingField : m_secondAddressBuildingField));
    else if (field == m_firstAddressPostalCodeField || field == m_firstAddressCityField ||
             field == m_secondAddressPostalCodeField || field == m_secondAddressCityField)
        line = joinedWithBlank(
            text(first ? m_firstAddressPostalCodeField : m_secondAddressPostalCodeField),
            text(first ? m_firstAddressCityField : m_secondAddressCityField));
    return line.size();
}

// The format has to be asked first: messageShape is empty for pain.001 too, and an empty shape
// counts as fitting, so without this test such messages would pass unmeasured. For DTA, a message
// is not judged as long as no shape is known.
bool PaymentTypeViewController::messageFitsFile(const QString &message) const
{
    if (!writesDTA(m_paymentViewModel))
        return remittanceTextFits(message);
    const std::optional<DTAMessageShape> shape = messageShape();
    return !shape || dtaMessageFits(message, *shape);
}

// Empty in three cases: the account does not write DTA, the record cannot be told yet, or the
// record has no message shape. Worked out at each call, which is why the changes that can alter
// the record trigger checkMessageLength.
std::optional<DTAMessageShape> PaymentTypeViewController::messageShape() const
{
    if (!writesDTA(m_paymentViewModel))
        return std::nullopt;
    // Judged by the record the payment will be written in, as it stands now.
    const std::optional<DTARecordType> record =
        PaymentValidator::dtaRecord(*m_paymentViewModel, ExternalDataIBANFormatsProvider::shared());
    return record ? dtaMessageShape(*record) : std::nullopt;
}

// Lets an error mark follow the typing: it goes as soon as the text is right and comes back if
// further typing makes it wrong. isRight receives the text without blanks and must be able to
// judge unfinished input, as it is called while the user types.
void PaymentTypeViewController::clearMarkWhenRight(ErrorTextField *field,
                                                   std::function<bool(const QString &)> isRight)
{
    // The mark taken away while the text was right, given back should the typing go on to a
    // wrong one (a reference is right now and then on its way to the end); once the editing
    // ends, the check of the whole form judges again.
    auto taken = std::make_shared<std::optional<Hint>>();
    // textEdited leaves out texts set by the program, so only the user's typing moves the mark.
    // Both connections hold the shared pointer, which keeps the stored mark alive as long as they
    // exist.
    connect(field, &QLineEdit::textEdited, this, [field, taken, isRight = std::move(isRight)] {
        const std::optional<Hint> hint = field->hint();
        const bool marked = hint && hint->state == Hint::State::error;
        // Neither a mark to take away nor one to give back, so the text need not be judged.
        if (!marked && !*taken)
            return;
        // What the field shows may be formatted. If the formatter can read it, the value behind it
        // is judged; otherwise the text as typed.
        QString text = field->text();
        if (const auto *validator = qobject_cast<const FormatterValidator *>(field->validator()))
            if (const std::optional<QVariant> value = validator->formatter().objectValue(text))
                text = value->toString();
        const bool right = isRight(text.remove(u' '));
        if (marked && right) {
            *taken = hint;
            field->setHint(std::nullopt);
        } else if (!marked && !right && hint == std::nullopt) {
            // Given back only to a field without any hint, so a warning set meanwhile is not
            // overwritten. The exchange empties the store: the mark is either on the field or kept
            // here, and the next right text can take it away again.
            field->setHint(std::exchange(*taken, std::nullopt));
        }
    });
    // Without this, a mark from an earlier round of editing could reappear in a later one.
    connect(field, &QLineEdit::editingFinished, this, [taken] { taken->reset(); });
}

// Until this is called, checkMessageLength does nothing. The lines only trigger the check; the
// text comes from the function, asked anew each time, and the warning for the whole message
// appears on the one field given.
void PaymentTypeViewController::watchMessageLength(const QList<QLineEdit *> &lines,
                                                   ErrorTextField *field,
                                                   std::function<QString()> message)
{
    m_messageWarningField = field;
    m_message = std::move(message);
    for (QLineEdit *line : lines)
        connect(line, &QLineEdit::textChanged, this, [this] { checkMessageLength(); });
}

// Count must be at least 1, since the first field carries the warning. The rows are counted within
// m_extraLayout, and the fields go into its second column.
void PaymentTypeViewController::addMessageFields(int firstRow, int count)
{
    for (int line = 0; line < count; ++line) {
        auto *field = new ErrorTextField(this);
        connect(field, &QLineEdit::editingFinished, this,
                &PaymentTypeViewController::messageDidEndEditing);
        m_extraLayout->addWidget(field, firstRow + line, 1);
        m_messageFields.append(field);
    }
    // The function reads m_messageFields when it is called, so the joined text always covers the
    // fields the form has by then.
    watchMessageLength({m_messageFields.cbegin(), m_messageFields.cend()}, m_messageFields.first(),
                       [this] { return joinedMessageLines(m_messageFields); });
}

void PaymentTypeViewController::fillMessageFields(const PaymentViewModel &model)
{
    // Shown whole, as stored: a line cut or dropped here would be saved so with the next edit
    // of any line. The message warning says what the bank file does not take.
    const QStringList texts = messageFieldTexts(model.message(), int(m_messageFields.size()));
    for (qsizetype line = 0; line < m_messageFields.size(); ++line) {
        const QString &text = texts.at(line);
        // An unchanged field is left alone, because setText moves the cursor to the end and clears
        // the selection and the field's own undo history.
        if (m_messageFields.at(line)->text() != text)
            m_messageFields.at(line)->setText(text);
    }
}

// editingFinished also comes when the focus merely leaves a line. The comparison keeps that from
// writing the message again and from adding an undo step that changes nothing.
void PaymentTypeViewController::messageDidEndEditing()
{
    const QString message = joinedMessageLines(m_messageFields);
    if (m_paymentViewModel && m_paymentViewModel->message() != message)
        setMessage(message);
}

// The order matters: the previous text is read before the write, and the step is registered before
// withoutUndo turns registration off. An undo runs through this method as well, so the fields are
// refilled and a step back is registered in turn.
void PaymentTypeViewController::setMessage(const QString &message)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    const QString previous = model->message();
    // Undone by the form of this one's class that the window shows then, as `registerUndo`
    // does for the forms' own steps: another form's fields do not hold this message.
    registerUndoStep([previous, form = std::type_index(typeid(*this))](QWidget *current) {
        // The exact type is compared, so the cast holds. The step captures no pointer to this
        // form, which may be gone by the time of the undo.
        if (current && std::type_index(typeid(*current)) == form)
            static_cast<PaymentTypeViewController *>(current)->setMessage(previous);
    });
    withoutUndo(*model, [&] { model->setMessage(message); });
    fillMessageFields(*model);
}

// Keeps the model's setter from registering a step besides the one the caller made. Without an
// undo manager the write simply runs. Since registration is turned on again after the write, the
// function passed in has to return normally.
void PaymentTypeViewController::withoutUndo(PaymentViewModel &model,
                                            const std::function<void()> &write)
{
    platform::UndoManager *undo = model.undoManager();
    if (undo)
        undo->disableUndoRegistration();
    write();
    if (undo)
        undo->enableUndoRegistration();
}

// Judges the message as the fields show it now, not as the model holds it, so the warning follows
// the typing. A message that fits clears whatever hint its field has.
void PaymentTypeViewController::checkMessageLength()
{
    if (!m_messageWarningField || !m_message)
        return;
    if (messageFitsFile(m_message())) {
        m_messageWarningField->setHint(std::nullopt);
        return;
    }
    // Said as the order step says it: how much the file takes.
    using Orderability = PaymentOrderability;
    Orderability::Refusal refusal{Orderability::Reason::tooLong,
                                  Orderability::Field::message,
                                  Orderability::Party::none,
                                  iso20022RemittanceTextLength,
                                  0,
                                  {}};
    // Overrides the character limit set above, which stands for pain.001. A DTA record is bounded
    // by lines and width instead: a shape of 4 lines of 28 characters gives a limit of 4 and a
    // width of 28.
    if (const std::optional<DTAMessageShape> shape = messageShape()) {
        refusal.reason = Orderability::Reason::tooManyLines;
        refusal.limit = shape->lineCount;
        refusal.width = shape->width;
    }
    m_messageWarningField->setHint(
        Hint{Hint::State::warning, describePaymentOrderabilityRefusal(refusal)});
}

qsizetype PaymentTypeViewController::maxLength(const QLineEdit *field) const
{
    const AddressLimitations limits = addressLimitations();
    if (field == m_firstAddressNameField || field == m_secondAddressNameField)
        return limits.name;
    if (field == m_firstAddressStreetField || field == m_secondAddressStreetField)
        return limits.address;
    if (field == m_firstAddressCityField || field == m_secondAddressCityField)
        return limits.city;
    if (field == m_firstAddressPostalCodeField || field == m_secondAddressPostalCodeField)
        return limits.postalCode;
    if (field == m_firstAddressBuildingField || field == m_secondAddressBuildingField)
        return limits.buildingNumber;
    // Not an address field; checkLength takes a limit of zero or less as a sign to leave the field
    // alone.
    return -1;
}

void PaymentTypeViewController::setAddressTitles(const QString &first, const QString &second)
{
    m_firstAddressTitle->setText(first);
    m_secondAddressTitle->setText(second);
}

// Gives the fields names for assistive technology that include the party. The same placeholder
// stands in both columns, so without the party the two names or the two cities could not be told
// apart by someone who does not see the layout.
void PaymentTypeViewController::setAddressParties(const QString &first, const QString &second)
{
    const auto name = [](const QString &party, const QString &field) {
        return LocalizedStrings::lookup(u"payments.export.field_of_party"_s)
            .replace(u"${PARTY}"_s, party)
            .replace(u"${FIELD}"_s, LocalizedStrings::lookup(field));
    };
    const QString nameKey = u"debit_account.address.name"_s;
    const QString streetKey = u"debit_account.address.address"_s;
    const QString buildingKey = u"qr_bill.field.building_number"_s;
    const QString postalCodeKey = u"master_data.payment_templates.table_header.postal_code"_s;
    const QString cityKey = u"master_data.payment_templates.table_header.city"_s;
    for (const auto &[party, fields] :
         {std::pair{first, std::array{m_firstAddressNameField, m_firstAddressStreetField,
                                      m_firstAddressBuildingField, m_firstAddressPostalCodeField,
                                      m_firstAddressCityField}},
          std::pair{second, std::array{m_secondAddressNameField, m_secondAddressStreetField,
                                       m_secondAddressBuildingField, m_secondAddressPostalCodeField,
                                       m_secondAddressCityField}}}) {
        // Matched to the fields by index, so the order here and in the arrays above must stay the
        // same: name, street, building number, postal code, city.
        const std::array keys = {nameKey, streetKey, buildingKey, postalCodeKey, cityKey};
        for (std::size_t i = 0; i < fields.size(); ++i)
            fields.at(i)->setAccessibleName(name(party, keys.at(i)));
    }
}

void PaymentTypeViewController::bind(PaymentViewModel &model)
{
    // bindAddress pairs fields and properties by position. Swapping two fields in this list would
    // compile and write, say, the city into the postal code.
    bindAddress(model.firstAddress(),
                {m_firstAddressNameField, m_firstAddressStreetField, m_firstAddressBuildingField,
                 m_firstAddressPostalCodeField, m_firstAddressCityField});
    bindAddress(model.secondAddress(),
                {m_secondAddressNameField, m_secondAddressStreetField, m_secondAddressBuildingField,
                 m_secondAddressPostalCodeField, m_secondAddressCityField});
}

// Refreshes what the bindings do not carry: the sender and the length warnings. The checks read
// m_paymentViewModel and not the argument, so the model passed in must be the one already set.
void PaymentTypeViewController::update(PaymentViewModel &model)
{
    m_fromAddressField->setText(senderText(model));
    for (ErrorTextField *field :
         {m_firstAddressNameField, m_firstAddressStreetField, m_firstAddressBuildingField,
          m_firstAddressPostalCodeField, m_firstAddressCityField, m_secondAddressNameField,
          m_secondAddressStreetField, m_secondAddressBuildingField, m_secondAddressPostalCodeField,
          m_secondAddressCityField})
        checkLength(field);
    checkMessageLength();
}

void PaymentTypeViewController::setupPostalCodeFormatters()
{
    // The formatter is asked for capitals because these fields also take a country prefix, as in
    // "DE-50667". Each field gets a formatter of its own, handed over with the pointer.
    for (ErrorTextField *field : {m_firstAddressPostalCodeField, m_secondAddressPostalCodeField})
        FormatterValidator::attach(field, std::make_unique<BaseFormatter>(
                                              -1, true, BaseFormatter::CaseSensitive::uppercased));
}

// Connects one address with its five fields in both directions. An address that is null leaves its
// fields unbound.
void PaymentTypeViewController::bindAddress(AddressViewModel *address,
                                            ErrorTextField *const (&fields)[5])
{
    if (!address)
        return;
    // The bindings can outlive the address when it is replaced, since rebinding happens only on
    // the next pass of the event loop. Until then reading gives an invalid value and writing does
    // nothing.
    QPointer<AddressViewModel> held(address);
    using Setter = void (AddressViewModel::*)(const QString &);
    using Getter = QString (AddressViewModel::*)() const;
    using Changes = AddressViewModel::TextChanges (AddressViewModel::*)() const;
    // One row for each property with its getter, setter and change event, in the order the callers
    // pass the fields.
    const struct {
        Getter read;
        Setter write;
        Changes changes;
    } keys[] = {
        {&AddressViewModel::name, &AddressViewModel::setName, &AddressViewModel::nameChanged},
        {&AddressViewModel::street, &AddressViewModel::setStreet, &AddressViewModel::streetChanged},
        {&AddressViewModel::buildingNo, &AddressViewModel::setBuildingNo,
         &AddressViewModel::buildingNoChanged},
        {&AddressViewModel::postalCode, &AddressViewModel::setPostalCode,
         &AddressViewModel::postalCodeChanged},
        {&AddressViewModel::city, &AddressViewModel::setCity, &AddressViewModel::cityChanged},
    };
    for (int i = 0; i < 5; ++i) {
        // Copied, because the table is local to this call while the lambdas below run long after
        // it has returned.
        const auto key = keys[i];
        FieldBinding::bind(
            fields[i], (address->*key.changes)(),
            [held, key] { return held ? QVariant((held->*key.read)()) : QVariant(); },
            [held, key](const QVariant &value) {
                if (held)
                    (held->*key.write)(text(value));
            });
    }
}

// Records a step that is handed the form shown when the undo happens, not the form that made the
// change; the step has to check what it gets. If the details controller, the model or its undo
// manager is missing, nothing is recorded, yet the caller's edit still goes through.
void PaymentTypeViewController::registerUndoStep(std::function<void(QWidget *)> step)
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!m_detailsController || !model || !model->undoManager())
        return;
    QPointer<PaymentDetailsViewController> details = m_detailsController;
    model->undoManager()->registerUndo(details.data(), [details, step] {
        // The step can outlast the controller, which is then null here and the undo does nothing.
        if (details)
            step(details->controller());
    });
}

void PaymentTypeViewController::unbind()
{
    // The search goes through all levels below the form, so bindings on the fields of its own rows
    // are found as well and have to be made again with the next model.
    const auto bindings = findChildren<FieldBinding *>();
    qDeleteAll(bindings);
    // Deleting the scope also cancels a rebinding that is still queued on it. The new one is made
    // at once, so that m_modelScope can take subscriptions at any time.
    delete m_modelScope;
    m_modelScope = new QObject(this);
}

} // namespace tarnwick
