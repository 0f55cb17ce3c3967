#include "internationalpaymentviewcontroller.h"

#include "messagelinevalidator.h"
#include "regionname.h"
#include "sepainfoviewcontroller.h"

#include <rules/messagelinelength.h>
#include <rules/paymentviewmodel.h>

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/namecollation.h>
#include <platform/notificationcenter.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/clearingsystem.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanvalidator.h>
#include <rules/iso20022rules.h>
#include <rules/izvutils.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <rules/sepachecker.h>
#include <rules/sepaviewmodelchecker.h>
#include <ui/baseformatter.h>
#include <ui/emojiflags.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include <unicode/uloc.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// The fees the popup offers, as the payment stores them: who bears the charges.
constexpr qint32 feeDebtor = rawValue(ChargeBearer::debt);
constexpr qint32 feeCreditor = rawValue(ChargeBearer::cred);
constexpr qint32 feeShared = rawValue(ChargeBearer::shar);

QString feeTitle(qint32 fee)
{
    switch (fee) {
    case feeShared:
        return LocalizedStrings::lookup(u"create_payments.international.fees.shared"_s);
    case feeDebtor:
        return LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s);
    case feeCreditor:
        return LocalizedStrings::lookup(u"create_payments.international.fees.creditor"_s);
    default:
        return QString();
    }
}

// The countries a bank file takes: ICU's regions that the country table knows, which leaves
// out the regions ISO 3166-1 counts to a country (the Canary Islands to Spain).
QStringList allRegionCodes()
{
    QStringList codes;
    for (const char *const *code = uloc_getISOCountries(); *code; ++code) {
        const QString country = QString::fromLatin1(*code);
        if (isISO20022CountryCode(country))
            codes.append(country);
    }
    return codes;
}

// Whether two country codes name the same country in a file: a stored "IC" is Spain.
bool isSameCountry(const QString &left, const QString &right)
{
    return fileCountryCode(left).compare(fileCountryCode(right), Qt::CaseInsensitive) == 0;
}

constexpr int firstSystemItem = 2;

QString accountCurrency(const PaymentViewModel &model)
{
    const DebitAccount *account = model.debitAccount();
    return account ? account->currency().value_or(QString()) : QString();
}

} // namespace

InternationalPaymentViewController::InternationalPaymentViewController(QWidget *parent)
    : PaymentTypeViewController(parent)
    , m_isUrgentCheckbox(new QCheckBox(
          LocalizedStrings::lookup(u"create_payments.international.is_urgent"_s), this))
    , m_bicField(new ErrorTextField(this))
    , m_bicTitleField(new QLabel(this))
    , m_popupButton(new ErrorPopUpButton(this))
    , m_identificationPopUp(new QComboBox(this))
    , m_creditorCountryPopup(new ErrorPopUpButton(this))
    , m_creditorAgentCountryPopup(new ErrorPopUpButton(this))
    , m_sepaImageView(new QLabel(this))
    , m_sepaLabel(new QLabel(this))
    , m_sepaInfoButton(new QPushButton(u"i"_s, this))
    , m_observers(new QObject(this))
    , m_sepaChecker(std::make_unique<SEPAViewModelChecker>())
    , m_fees{feeShared, feeDebtor, feeCreditor}
{
    setAddressTitles(LocalizedStrings::lookup(u"create_payments.national.creditor"_s),
                     LocalizedStrings::lookup(u"create_payments.national.creditor_agent"_s));
    setAddressParties(LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
                      LocalizedStrings::lookup(u"import_csv.party.bank"_s));
    m_identificationPopUp->addItems(
        {LocalizedStrings::lookup(u"create_payments.international.identification.bic"_s),
         LocalizedStrings::lookup(u"create_payments.international.identification.bank"_s)});
    // A national bank number is chosen by its system's name, which sets the bank's country.
    for (const ClearingSystem &system : ClearingSystem::all())
        m_identificationPopUp->addItem(system.name + u" ("_s + regionName(system.country) + u')');
    m_identificationPopUp->setObjectName(u"identification"_s);
    for (qint32 fee : std::as_const(m_fees))
        m_popupButton->addItem(feeTitle(fee));

    QGridLayout *grid = extraLayout();
    grid->addWidget(m_creditorCountryPopup, 0, 0);
    grid->addWidget(m_creditorAgentCountryPopup, 0, 1);
    grid->addWidget(
        new QLabel(LocalizedStrings::lookup(u"create_payments.international.identification"_s),
                   this),
        1, 0);
    grid->addWidget(m_identificationPopUp, 1, 1);
    grid->addWidget(m_bicTitleField, 2, 0);
    grid->addWidget(m_bicField, 2, 1);
    grid->addWidget(
        new QLabel(LocalizedStrings::lookup(u"create_payments.national.message"_s), this), 3, 0);
    addMessageFields(3, 3);
    grid->addWidget(
        new QLabel(LocalizedStrings::lookup(u"create_payments.international.payment_information"_s),
                   this),
        6, 0);
    grid->addWidget(m_popupButton, 6, 1);
    grid->addWidget(m_isUrgentCheckbox, 7, 1);
    grid->addWidget(m_sepaImageView, 8, 0, Qt::AlignRight);
    grid->addWidget(m_sepaLabel, 8, 1);
    grid->addWidget(m_sepaInfoButton, 8, 2);
    m_sepaInfoButton->setObjectName(u"sepa_info"_s);
    connect(m_sepaInfoButton, &QPushButton::clicked, this,
            [this] { SEPAInfoViewController::beginSheet(paymentViewModel(), window()); });
    FormatterValidator::attach(
        m_bicField,
        std::make_unique<BaseFormatter>(-1, true, BaseFormatter::CaseSensitive::uppercased,
                                        [](char32_t c) { return QChar::isLetterOrNumber(c); }));

    connect(m_identificationPopUp, &QComboBox::activated, this,
            [this](int index) { setIdentification(index, false); });
    connect(m_popupButton, &QComboBox::activated, this,
            [this](int index) { setFee(index, false); });
    connect(m_creditorAgentCountryPopup, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setCountry(m_creditorAgentCountryPopup->itemData(index).toString(), false);
    });
    connect(m_creditorCountryPopup, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            setCreditorCountry(m_creditorCountryPopup->itemData(index).toString(), false);
    });
    // Named for the sheet that lists the fields to mend, as the address fields are.
    const auto partyField = [](const QString &party) {
        return LocalizedStrings::lookup(u"payments.export.field_of_party"_s)
            .replace(u"${PARTY}"_s, LocalizedStrings::lookup(party))
            .replace(u"${FIELD}"_s, LocalizedStrings::lookup(u"import_csv.field.country"_s));
    };
    m_creditorCountryPopup->setAccessibleName(partyField(u"import_csv.party.creditor"_s));
    m_creditorAgentCountryPopup->setAccessibleName(partyField(u"import_csv.party.bank"_s));
    connect(m_bicField, &QLineEdit::editingFinished, this,
            [this] { bankIdentificationDidEndEditing(); });
    connect(m_isUrgentCheckbox, &QCheckBox::clicked, this, [this](bool checked) {
        if (paymentViewModel())
            paymentViewModel()->setIsUrgent(checked);
    });
}

InternationalPaymentViewController::~InternationalPaymentViewController() = default;

QWidget *InternationalPaymentViewController::lastKeyView() const
{
    return m_popupButton;
}

void InternationalPaymentViewController::clearErrors()
{
    PaymentTypeViewController::clearErrors();
    m_bicField->setHint(std::nullopt);
    m_creditorCountryPopup->setHint(std::nullopt);
    m_creditorAgentCountryPopup->setHint(std::nullopt);
}

void InternationalPaymentViewController::showError(PaymentValidator::Error error)
{
    // The countries are chosen in their popups, not written with the postal codes.
    const Hint chooseCountry{Hint::State::error,
                             LocalizedStrings::lookup(u"create_payments.error.choose_country"_s)};
    if (error == PaymentValidator::Error::creditorCountry)
        return m_creditorCountryPopup->setHint(chooseCountry);
    if (error == PaymentValidator::Error::bankCountry)
        return m_creditorAgentCountryPopup->setHint(chooseCountry);
    PaymentTypeViewController::showError(error);
    if (error == PaymentValidator::Error::bic)
        m_bicField->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.international.bic"_s)});
    if (error == PaymentValidator::Error::clearingNumber) {
        const std::optional<QString> form =
            paymentViewModel() ? PaymentValidator::clearingCodeMessage(*paymentViewModel())
                               : std::nullopt;
        m_bicField->setHint(Hint{
            Hint::State::error,
            form ? *form : LocalizedStrings::lookup(u"create_payments.error.clearing_number"_s)});
    }
}

void InternationalPaymentViewController::bind(PaymentViewModel &model)
{
    PaymentTypeViewController::bind(model);
    QPointer<PaymentViewModel> held(&model);
    FieldBinding::bind(
        m_bicField, model.creditorAgentIDChanged(),
        [held] { return held ? QVariant(held->creditorAgentID()) : QVariant(); },
        [held](const QVariant &value) {
            if (held)
                held->setCreditorAgentID(value.isValid() ? value.toString() : QString());
        });
    m_isUrgentCheckbox->setChecked(model.isUrgent());
    model.isUrgentChanged()->add(modelScope(), [this](const ValueChange<bool> &change) {
        m_isUrgentCheckbox->setChecked(change.newValue);
    });
    model.messageChanged()->add(modelScope(), [this](const auto &) {
        if (paymentViewModel())
            fillMessageFields(*paymentViewModel());
    });
    // Sent with its model by the metadata pane: other windows' forms are not concerned.
    platform::NotificationCenter::defaultCenter().addObserver(
        paymentNotifications::didEndEditingFirstNumber, &model, modelScope(),
        [this](const platform::Notification &) { firstNumberDidEndEditing(); });
}

void InternationalPaymentViewController::update(PaymentViewModel &model)
{
    delete m_observers;
    m_observers = new QObject(this);
    PaymentTypeViewController::update(model);
    const DebitAccount *account = model.debitAccount();
    const int lineLength =
        maxMessageLineLength(PaymentViewType::international,
                             account ? debitAccountFormat(account->rawFormat()) : std::nullopt);
    for (ErrorTextField *field : messageFields())
        MessageLineValidator::attach(field, lineLength);
    fillMessageFields(model);
    m_identificationPopUp->setCurrentIndex(identificationIndex());
    updateIdentification();
    reloadFees();
    reloadUrgency();
    reloadCountries();
    model.currencyCodeChanged()->add(m_observers,
                                     [this](const auto &) { reloadPaymentOptions(true); });
    m_sepaChecker->setViewModel(&model);
    m_sepaChecker->checkAll();
    m_sepaChecker->observeViewModel();
    updateSEPAIndicator();
    m_sepaChecker->isSEPA().afterChange()->add(m_observers,
                                               [this](const auto &) { updateSEPAIndicator(); });
    // A country left to the postal directory follows the address as it is typed.
    for (const AddressViewModel *address : {model.firstAddress(), model.secondAddress()}) {
        if (!address)
            continue;
        for (const auto &changes : {address->postalCodeChanged(), address->cityChanged()})
            changes->add(m_observers, [this](const auto &) { showUnchosenCountries(); });
    }
}

int InternationalPaymentViewController::identificationIndex() const
{
    const PaymentViewModel *model = paymentViewModel();
    if (!model || model->isCreditorAgentIDIsBIC())
        return 0;
    const QList<ClearingSystem> &systems = ClearingSystem::all();
    const std::optional<ClearingSystem> system =
        ClearingSystem::of(fileCountryCode(model->countryCode()));
    const qsizetype found = system ? systems.indexOf(*system) : -1;
    return found >= 0 ? firstSystemItem + int(found) : 1;
}

void InternationalPaymentViewController::setIdentification(int index, bool selectPopup)
{
    const QList<ClearingSystem> &systems = ClearingSystem::all();
    if (index < 0 || index >= firstSystemItem + systems.size())
        return;
    if (PaymentViewModel *model = paymentViewModel()) {
        const int previous = identificationIndex();
        withoutUndo(*model, [&] {
            model->setIsCreditorAgentIDIsBIC(index == 0);
            model->setCreditorAgentID(QString());
            if (AddressViewModel *bank = model->secondAddress()) {
                bank->setName(QString());
                bank->setCity(QString());
                bank->setStreet(QString());
                bank->setPostalCode(QString());
            }
            if (index >= firstSystemItem)
                model->setCountryCode(systems.at(index - firstSystemItem).country);
            else
                model->setCountryCode(previous == 0 ? model->creditorCountryCode() : QString());
        });
        registerUndo<InternationalPaymentViewController>(
            [previous](InternationalPaymentViewController &form) {
                form.setIdentification(previous, true);
            });
    }
    if (selectPopup)
        m_identificationPopUp->setCurrentIndex(index);
    updateIdentification();
}

void InternationalPaymentViewController::setFee(int index, bool selectPopup)
{
    PaymentViewModel *model = paymentViewModel();
    if (!model || index < 0 || index >= m_fees.size())
        return;
    const qint32 previous = model->fee();
    withoutUndo(*model, [&] { model->setFee(m_fees.at(index)); });
    if (selectPopup)
        m_popupButton->setCurrentIndex(index);
    if (const qsizetype old = m_fees.indexOf(previous); old >= 0)
        registerUndo<InternationalPaymentViewController>(
            [old](InternationalPaymentViewController &form) {
                form.setFee(static_cast<int>(old), true);
            });
}

void InternationalPaymentViewController::setCountry(const QString &code, bool selectPopup)
{
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    const QString previous = model->countryCode();
    model->setCountryCode(code.toUpper());
    if (selectPopup)
        selectCountry(m_creditorAgentCountryPopup, code);
    // The bank's number is read in the system of its country, which the identification names.
    m_identificationPopUp->setCurrentIndex(identificationIndex());
    updateIdentification();
    registerUndo<InternationalPaymentViewController>(
        [previous](InternationalPaymentViewController &form) { form.setCountry(previous, true); });
}

void InternationalPaymentViewController::setCreditorCountry(const QString &code, bool selectPopup)
{
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    const QString previous = model->creditorCountryCode();
    model->setCreditorCountryCode(code.toUpper());
    if (selectPopup)
        selectCountry(m_creditorCountryPopup, code);
    registerUndo<InternationalPaymentViewController>(
        [previous](InternationalPaymentViewController &form) {
            form.setCreditorCountry(previous, true);
        });
}

void InternationalPaymentViewController::firstNumberDidEndEditing()
{
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    const auto formats = ExternalDataIBANFormatsProvider::shared();
    const IBANValidator validator({}, formats);
    if (!validator.isValid(model->firstNumber()))
        return;
    // Stored in capitals, like every other country the form writes.
    const QString iban = model->firstNumber().remove(u' ');
    const bool byBIC = model->isCreditorAgentIDIsBIC();
    const QString previous =
        (byBIC ? model->creditorCountryCode() : model->countryCode()).toUpper();
    // A territory whose accounts have this country's IBANs (French Polynesia's are French)
    // stays as chosen: the IBAN does not tell it from the country.
    const QString country = payeeBankCountry(iban, QString(), {previous}, *formats);
    if (byBIC) {
        model->setCreditorCountryCode(country);
        selectCountry(m_creditorCountryPopup, country);
    } else {
        model->setCountryCode(country);
        selectCountry(m_creditorAgentCountryPopup, country);
        // The bank's number is now read in the system of the IBAN's country.
        m_identificationPopUp->setCurrentIndex(identificationIndex());
        updateIdentification();
    }
    // The IBAN of another country brings its currency, as a scanned one does: euros where the
    // payee's bank is in SEPA. The same country again leaves a currency the user chose alone.
    platform::ObjectContext *masterData = masterDataViewContext();
    if (country != previous && masterData &&
        isPayeeBankInSEPA(iban, byBIC ? model->creditorAgentID() : QString(), {country}, *formats,
                          *masterData))
        model->setCurrencyCode(u"EUR"_s);
}

void InternationalPaymentViewController::updateIdentification()
{
    m_bicField->setHint(std::nullopt);
    const PaymentViewModel *model = paymentViewModel();
    const bool isBIC = model && model->isCreditorAgentIDIsBIC();
    // The heading goes with its fields: alone it would stand over nothing.
    const QList<QWidget *> bankFields = {
        secondAddressTitle(),       secondAddressNameField(),       secondAddressCityField(),
        secondAddressStreetField(), secondAddressPostalCodeField(), secondAddressBuildingField(),
        m_creditorAgentCountryPopup};
    for (QWidget *field : bankFields)
        field->setVisible(!isBIC);
    selectCountry(m_creditorAgentCountryPopup, model ? model->countryCode() : QString());
    showUnchosenCountries();
    const int index = identificationIndex();
    if (index >= firstSystemItem)
        m_bicTitleField->setText(ClearingSystem::all().at(index - firstSystemItem).name);
    else
        m_bicTitleField->setText(
            LocalizedStrings::lookup(isBIC ? u"create_payments.international.bic"_s
                                           : u"create_payments.international.bank_id"_s));
    m_bicField->setAccessibleName(
        LocalizedStrings::lookup(u"payments.export.field_of_party"_s)
            .replace(u"${PARTY}"_s, LocalizedStrings::lookup(u"import_csv.party.bank"_s))
            .replace(u"${FIELD}"_s, m_bicTitleField->text()));
    delete m_bicField->findChild<FormatterValidator *>(QString(), Qt::FindDirectChildrenOnly);
    FormatterValidator::attach(
        m_bicField,
        std::make_unique<BaseFormatter>(isBIC ? 11 : 24, true,
                                        isBIC ? BaseFormatter::CaseSensitive::uppercased
                                              : BaseFormatter::CaseSensitive::none,
                                        [](char32_t c) { return QChar::isLetterOrNumber(c); }));
}

bool InternationalPaymentViewController::isPostFinanceAccount() const
{
    const PaymentViewModel *model = paymentViewModel();
    const DebitAccount *account = model ? model->debitAccount() : nullptr;
    platform::ObjectContext *masterData = masterDataViewContext();
    return account && masterData && account->isPostFinanceAccount(*masterData);
}

bool InternationalPaymentViewController::reloadFees()
{
    PaymentViewModel *model = paymentViewModel();
    const std::optional<qint32> current = model ? std::optional(model->fee()) : std::nullopt;
    m_fees = {feeShared, feeDebtor, feeCreditor};
    std::optional<Hint> feesHint;
    if (model && isPostFinanceAccount()) {
        const IZVUtils::Condition ourCost =
            IZVUtils(masterDataViewContext())
                .ourCostCondition(accountCurrency(*model), model->countryCode(),
                                  model->currencyCode());
        m_fees = ourCost == IZVUtils::Condition::allowed ? QList<qint32>{feeShared, feeDebtor}
                                                         : QList<qint32>{feeShared};
        // Shared fees are always taken; that the payer may bear all is not known, and the
        // popup says so rather than pass it off as refused.
        if (ourCost == IZVUtils::Condition::unknown)
            feesHint = Hint{Hint::State::warning,
                            LocalizedStrings::lookup(u"international.fees_unknown"_s)};
    }
    m_feesHint = feesHint;
    updateFeesHint();
    m_popupButton->clear();
    for (qint32 fee : std::as_const(m_fees))
        m_popupButton->addItem(feeTitle(fee));
    if (current) {
        if (const qsizetype index = m_fees.indexOf(*current); index >= 0) {
            m_popupButton->setCurrentIndex(static_cast<int>(index));
            return false;
        }
    }
    m_popupButton->setCurrentIndex(0);
    if (model)
        withoutUndo(*model, [&] { model->setFee(feeShared); });
    return true;
}

bool InternationalPaymentViewController::reloadUrgency()
{
    PaymentViewModel *model = paymentViewModel();
    if (!model)
        return false;
    const DebitAccount *account = model->debitAccount();
    bool allowed = account && account->format() == DebitAccountFormat::iso;
    if (allowed && isPostFinanceAccount())
        allowed = IZVUtils(masterDataViewContext())
                      .isUrgentAllowed(accountCurrency(*model), model->countryCode(),
                                       model->currencyCode());
    bool dropped = false;
    if (m_isUrgentCheckbox->isEnabled() != allowed) {
        dropped = model->isUrgent();
        m_isUrgentCheckbox->setChecked(false);
        withoutUndo(*model, [&] { model->setIsUrgent(false); });
    }
    m_isUrgentCheckbox->setEnabled(allowed);
    return dropped;
}

namespace {

// The country of the creditor's account when it is a valid IBAN; empty otherwise.
QString ibanCountry(const PaymentViewModel &model)
{
    const auto formats = ExternalDataIBANFormatsProvider::shared();
    const QString iban = model.firstNumber().remove(u' ');
    if (!IBANValidator({}, formats).isValid(iban))
        return {};
    return payeeBankCountry(iban, QString(), {}, *formats);
}

void fillCountries(QComboBox *popup, const QList<QPair<QString, QString>> &countries)
{
    popup->clear();
    for (const auto &country : countries)
        popup->addItem(EmojiFlags::icon(country.first), country.second, country.first);
}

} // namespace

bool InternationalPaymentViewController::reloadCountries()
{
    PaymentViewModel *model = paymentViewModel();
    QStringList codes;
    if (model && isPostFinanceAccount())
        codes = IZVUtils(masterDataViewContext()).countries(accountCurrency(*model));
    else
        codes = allRegionCodes();
    m_countries.clear();
    for (const QString &code : std::as_const(codes))
        m_countries.append({code, regionName(code)});
    // In the user's language's order: Ägypten with the A, not after Zypern.
    std::ranges::sort(m_countries, [order = NameOrder()](const auto &left, const auto &right) {
        return order(left.second, right.second);
    });
    const QString country = model ? model->countryCode() : QString();
    const QString creditorCountry = model ? model->creditorCountryCode() : QString();
    const auto offered = [this](const QString &code) {
        return !code.isEmpty() && std::ranges::any_of(m_countries, [&code](const auto &entry) {
            return isSameCountry(entry.first, code);
        });
    };
    // The creditor lives where he was said to live, whatever the account may pay to: a country
    // the account's list lacks is offered beside it rather than replaced.
    QList<QPair<QString, QString>> creditorCountries = m_countries;
    if (!creditorCountry.trimmed().isEmpty() && !offered(creditorCountry))
        creditorCountries.append({creditorCountry.toUpper(), regionName(creditorCountry)});
    fillCountries(m_creditorAgentCountryPopup, m_countries);
    fillCountries(m_creditorCountryPopup, creditorCountries);
    m_creditorAgentCountryPopup->setEnabled(m_countries.size() >= 2);
    m_creditorCountryPopup->setEnabled(m_countries.size() >= 2);
    // A bank's country the account does not allow is never replaced by whichever comes first
    // by name: a chosen one falls back to the payee's, and where that is not offered either the
    // field stays empty for the user to choose. Where none was chosen, none is filled in unseen
    // (neither the debit account's nor the payee's): a bank named by its address lies where the
    // postal directory lists that address, if anywhere; another is where its IBAN is, as a
    // payment imported without its bank's country shows it.
    bool replaced = false;
    if (offered(country)) {
        selectCountry(m_creditorAgentCountryPopup, country);
    } else {
        const AddressViewModel *bank = model ? model->secondAddress() : nullptr;
        const bool byAddress =
            model && !model->isCreditorAgentIDIsBIC() && bank && bank->hasContent();
        QString wanted;
        if (!country.isEmpty())
            wanted = creditorCountry;
        else if (model && !byAddress)
            wanted = ibanCountry(*model);
        const int index = offered(wanted) ? countryIndex(m_creditorAgentCountryPopup, wanted) : -1;
        const QString code =
            index >= 0 ? m_creditorAgentCountryPopup->itemData(index).toString() : QString();
        replaced = !country.isEmpty();
        if (model && model->countryCode() != code.toUpper())
            model->setCountryCode(code.toUpper());
        m_creditorAgentCountryPopup->setCurrentIndex(index);
    }
    selectCountry(m_creditorCountryPopup, creditorCountry);
    showUnchosenCountries();
    return replaced;
}

void InternationalPaymentViewController::reloadPaymentOptions(bool showAlert)
{
    const bool fees = reloadFees();
    const bool urgency = reloadUrgency();
    reloadCountries();
    const PaymentViewModel *model = paymentViewModel();
    // An empty form just follows. In a filled one the user was asked before a currency or an
    // account the choices do not suit; that they were reset is said beside the fees, not in a
    // box after the fact.
    if (!(fees || urgency) || !showAlert || !model || !model->isAlertEnabled() ||
        model->isFormEmpty())
        return;
    m_popupButton->setHint(
        Hint{Hint::State::warning,
             LocalizedStrings::lookup(u"international.options_adjusted.description"_s)});
}

void InternationalPaymentViewController::updateFeesHint()
{
    const PaymentViewModel *model = paymentViewModel();
    const DebitAccount *account = model ? model->debitAccount() : nullptr;
    // A pain.001 sends every SEPA payment with shared charges: the user is told so where he
    // chose otherwise. (A DTA record carries the choice as it is.)
    if (model && account && account->format() == DebitAccountFormat::iso &&
        m_sepaChecker->isSEPA().value() && model->fee() != feeShared) {
        m_popupButton->setHint(
            Hint{Hint::State::warning, LocalizedStrings::lookup(u"international.fees_sepa"_s)});
        return;
    }
    m_popupButton->setHint(m_feesHint);
}

void InternationalPaymentViewController::bankIdentificationDidEndEditing()
{
    PaymentViewModel *model = paymentViewModel();
    if (!model || model->isCreditorAgentIDIsBIC())
        return;
    const std::optional<ClearingSystem> system =
        ClearingSystem::of(fileCountryCode(model->countryCode()));
    // The field's text: the end of editing may reach this before the model has it.
    const QString typed = m_bicField->text();
    const std::optional<QString> number = system ? system->normalized(typed) : std::nullopt;
    // Shown as it will be written: what the bank reads is what the user sees.
    if (number && *number != typed) {
        model->setCreditorAgentID(*number);
        m_bicField->setText(*number);
    }
}

void InternationalPaymentViewController::updateSEPAIndicator()
{
    updateFeesHint();
    const bool isSEPA = m_sepaChecker->isSEPA().value();
    m_sepaImageView->setPixmap(ImageAsset{isSEPA ? u"SEPAValid"_s : u"SEPAInvalid"_s}.image());
    m_sepaLabel->setText(
        LocalizedStrings::lookup(isSEPA ? u"payment_details.metadata.sepa.complies"_s
                                        : u"payment_details.metadata.sepa.not_complies"_s));
}

void InternationalPaymentViewController::selectCountry(QComboBox *popup, const QString &code)
{
    const int index = countryIndex(popup, code);
    if (index >= 0)
        popup->setCurrentIndex(index);
    else if (code.isEmpty())
        popup->setCurrentIndex(-1);
}

int InternationalPaymentViewController::countryIndex(const QComboBox *popup, const QString &code)
{
    if (code.isEmpty())
        return -1;
    for (int index = 0; index < popup->count(); ++index) {
        if (isSameCountry(popup->itemData(index).toString(), code))
            return index;
    }
    return -1;
}

void InternationalPaymentViewController::showUnchosenCountries()
{
    const PaymentViewModel *model = paymentViewModel();
    if (!model)
        return;
    // What a save stores for a country nobody chose: only the one the postal directory lists
    // the address's town under; else the popup shows none, and the check asks for it.
    const auto listed = [](const AddressViewModel *address) {
        return address && address->hasContent()
                   ? address->guessedCountry(AddressViewModel::CountryGuess::listedTown)
                         .value_or(QString())
                   : QString();
    };
    if (model->creditorCountryCode().trimmed().isEmpty())
        m_creditorCountryPopup->setCurrentIndex(
            countryIndex(m_creditorCountryPopup, listed(model->firstAddress())));
    if (model->countryCode().trimmed().isEmpty())
        m_creditorAgentCountryPopup->setCurrentIndex(
            countryIndex(m_creditorAgentCountryPopup, listed(model->secondAddress())));
}

} // namespace tarnwick
