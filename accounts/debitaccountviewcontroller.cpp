#include "debitaccountviewcontroller.h"

#include "accountnumbermessage.h"
#include "ebankingbrowser.h"
#include "ibantextfieldadapter.h"

#include <rules/debitaccountviewmodel.h>

#include <entry/citiesautocompletion.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <rules/streetparser.h>
#include <ui/baseformatter.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr int pathRole = Qt::UserRole;
constexpr int tagRole = Qt::UserRole + 1;
constexpr int chooseTag = -2;
constexpr int separatorTag = -1;

/// The first \a count user-perceived characters of \a text.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    if (seen < count || finder.position() < 0)
        return text;
    return text.left(finder.position());
}

ErrorTextField *makeErrorField(const QString &name, QWidget *parent)
{
    auto *field = new ErrorTextField(parent);
    field->setObjectName(name);
    return field;
}

QLineEdit *makeField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    return field;
}

void limit(QLineEdit *field, int maxLength)
{
    FormatterValidator::attach(field, std::make_unique<BaseFormatter>(
                                          maxLength, true, BaseFormatter::CaseSensitive::none));
}

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

} // namespace

DebitAccountViewController::DebitAccountViewController(QWidget *parent)
    : BaseAccountViewController(parent)
    , m_ibanDelegate(new DebitAccountIBANDelegate(this))
{
    createFields();
    createButtons();
    new IBANTextFieldAdapter(m_accountNumberField, m_ibanDelegate);
    m_ibanDelegate->setCallbacksHandler(this);

    // Each failed check of the number says what failed, also when the continue button finds it.
    registerErrorField(Error::invalidIBAN, m_accountNumberField, [this] {
        const QString number = model() ? model()->number() : QString();
        const auto failure = number.isEmpty() ? std::optional<DebitAccountIBANValidator::Error>()
                                              : validator().ibanError(number);
        return failure
                   ? describeAccountNumberError(*failure, u"debit_account.error.account_number"_s)
                   : LocalizedStrings::lookup(u"debit_account.error.account_number"_s);
    });
    registerErrorField(Error::emptyName, m_nameField, u"debit_account.error.name"_s);
    registerErrorField(Error::emptyAddressName, m_addressNameField,
                       u"debit_account.error.holder_name"_s);
    registerErrorField(Error::emptyCity, m_addressTownField, u"debit_account.error.town"_s);
    registerErrorField(Error::emptyPostalCode, m_addressZIPField, u"debit_account.error.zip"_s);

    // The end of editing clears a field's hint; the number also goes to the model.
    whenEdited(m_accountNumberField, [this] { setNumber(m_accountNumberField->text(), false); });
    for (ErrorTextField *field :
         {m_nameField, m_addressNameField, m_addressZIPField, m_addressTownField}) {
        connect(field, &QLineEdit::editingFinished, this,
                [field] { field->setHint(std::nullopt); });
    }
    connect(m_currencyPopUp, &QComboBox::activated, this, [this](int index) {
        setCurrency(index < 0 ? u"CHF"_s : m_currencyPopUp->itemText(index), false);
    });
    connect(m_browserButton, &QComboBox::activated, this, [this] { browserChosen(); });
}

void DebitAccountViewController::createFields()
{
    QVBoxLayout *layout = fieldsLayout();
    layout->addWidget(createAccountBox());
    layout->addWidget(createAddressBox());
    layout->addWidget(createBankingBox());
}

QGroupBox *DebitAccountViewController::createAccountBox()
{
    m_nameField = makeErrorField(u"nameField"_s, this);
    m_accountNumberField = makeErrorField(u"accountNumberField"_s, this);
    m_accountNumberField->setPlaceholderText(text("debit_account.account_number.placeholder"));
    m_bankNameField = new QLabel(this);
    m_bankNameField->setObjectName(u"bankNameField"_s);
    // The reason a number is refused stands where its bank would, in the field's tint: a
    // number may be well formed and still refused (a bank the master data does not know), and
    // the reason must show without the focus or the mouse in the field.
    m_numberReasonLabel = new QLabel(this);
    m_numberReasonLabel->setObjectName(u"accountNumberReason"_s);
    m_numberReasonLabel->setWordWrap(true);
    m_numberReasonLabel->setAutoFillBackground(true);
    m_numberReasonLabel->setContentsMargins(4, 2, 4, 2);
    QPalette tinted = m_numberReasonLabel->palette();
    tinted.setColor(QPalette::Window, Hint::color(Hint::State::error));
    m_numberReasonLabel->setPalette(tinted);
    m_numberReasonLabel->hide();
    m_infoNumberButton = new QPushButton(u"i"_s, this);
    m_infoNumberButton->setObjectName(u"infoNumberButton"_s);
    m_infoNumberButton->hide();
    connect(m_infoNumberButton, &QPushButton::clicked, this,
            [this] { showIBANHint(formerDataText(), m_infoNumberButton); });
    m_currencyPopUp = new QComboBox(this);
    m_currencyPopUp->setObjectName(u"currencyPopUp"_s);
    m_currencyPopUp->addItems({u"CHF"_s, u"EUR"_s, u"USD"_s, u"GBP"_s});

    auto *accountBox = new QGroupBox(text("debit_account.account_information"), this);
    auto *accountForm = new QFormLayout(accountBox);
    accountForm->addRow(text("debit_account.account_name"), m_nameField);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(m_accountNumberField, 1);
    numberRow->addWidget(m_infoNumberButton);
    accountForm->addRow(text("debit_account.account_number"), numberRow);
    auto *bankRow = new QVBoxLayout;
    bankRow->addWidget(m_bankNameField);
    bankRow->addWidget(m_numberReasonLabel);
    accountForm->addRow(QString(), bankRow);
    accountForm->addRow(text("debit_account.currency"), m_currencyPopUp);
    return accountBox;
}

QGroupBox *DebitAccountViewController::createAddressBox()
{
    m_addressNameField = makeErrorField(u"addressNameField"_s, this);
    m_addressFirstLineField = makeField(u"addressFirstLineField"_s, this);
    m_addressBuildingNoField = makeField(u"addressBuildingNoField"_s, this);
    m_addressZIPField = makeErrorField(u"addressZIPField"_s, this);
    m_addressTownField = makeErrorField(u"addressTownField"_s, this);
    limit(m_addressNameField, 70);
    limit(m_addressFirstLineField, 35);
    limit(m_addressZIPField, 10);
    limit(m_addressTownField, 35);
    m_citiesAutocompletion = new CitiesAutocompletion(
        this, [this](const QString &town, QLineEdit *) { didSelectCity(town); });
    m_citiesAutocompletion->serve(m_addressZIPField);
    auto *addressBox = new QGroupBox(text("debit_account.address.title"), this);
    auto *addressForm = new QFormLayout(addressBox);
    addressForm->addRow(text("debit_account.address.name"), m_addressNameField);
    auto *streetRow = new QHBoxLayout;
    streetRow->addWidget(m_addressFirstLineField, 3);
    streetRow->addWidget(m_addressBuildingNoField, 1);
    addressForm->addRow(text("debit_account.address.address"), streetRow);
    auto *townRow = new QHBoxLayout;
    townRow->addWidget(m_addressZIPField, 1);
    townRow->addWidget(m_addressTownField, 3);
    addressForm->addRow(text("debit_account.address.zip"), townRow);
    return addressBox;
}

QGroupBox *DebitAccountViewController::createBankingBox()
{
    m_loginURLField = makeField(u"loginURLField"_s, this);
    m_browserButton = new QComboBox(this);
    m_browserButton->setObjectName(u"browserButton"_s);
    m_accountingNumberField = makeField(u"accountingNumberField"_s, this);
    auto *bankingBox = new QGroupBox(text("debit_account.ebanking"), this);
    auto *bankingForm = new QFormLayout(bankingBox);
    bankingForm->addRow(text("debit_account.login_url"), m_loginURLField);
    bankingForm->addRow(text("debit_account.web_browser"), m_browserButton);
    bankingForm->addRow(text("debit_account.accounting_number"), m_accountingNumberField);
    return bankingBox;
}

void DebitAccountViewController::createButtons()
{
    auto *help = new QPushButton(u"?"_s, this);
    help->setObjectName(u"helpButton"_s);
    auto *cancelButton = new QPushButton(text("general.button.cancel"), this);
    cancelButton->setObjectName(u"cancelButton"_s);
    m_continueButton = new QPushButton(text("general.button.continue"), this);
    m_continueButton->setObjectName(u"continueButton"_s);
    m_continueButton->setDefault(true);
    connect(help, &QPushButton::clicked, this, [this] { helpAction(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueAction(); });
    auto *row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(m_continueButton);
    addButtonRow(row);
}

void DebitAccountViewController::showErrors(const Errors &errors)
{
    BaseAccountViewController::showErrors(errors);
    updateNumberReason();
    if (errors.contains(Error::invalidIBAN))
        m_accountNumberField->setFocus();
}

void DebitAccountViewController::updateNumberReason()
{
    const std::optional<Hint> hint = m_accountNumberField->hint();
    m_numberReasonLabel->setText(hint ? hint->text : QString());
    m_numberReasonLabel->setVisible(hint.has_value());
}

void DebitAccountViewController::registerUndo(std::function<void()> undo)
{
    if (platform::UndoManager *manager = model()->undoManager())
        manager->registerUndo(this, std::move(undo));
}

void DebitAccountViewController::setNumber(const QString &number, bool updateControl)
{
    registerUndo([this, old = model()->number()] { setNumber(old, true); });
    model()->setNumber(QString(number).remove(u' '));
    if (updateControl) {
        m_ibanDelegate->display(number);
        updateNumberReason();
    }
}

void DebitAccountViewController::setCurrency(const QString &currency, bool updateControl)
{
    registerUndo([this, old = model()->currency()] { setCurrency(old, true); });
    model()->setCurrency(currency);
    if (updateControl)
        m_currencyPopUp->setCurrentIndex(m_currencyPopUp->findText(currency));
}

void DebitAccountViewController::setBrowser(const QString &path, bool updateControl)
{
    registerUndo([this, old = model()->browser()] { setBrowser(old, true); });
    model()->setBrowser(path);
    if (!updateControl)
        return;
    const int index = m_browserButton->findData(path, pathRole);
    if (index >= 0)
        m_browserButton->setCurrentIndex(index);
    else
        reloadBrowsers();
}

void DebitAccountViewController::clearBankName()
{
    m_bankNameField->clear();
    // The number is being typed anew: its mark went with the first key.
    m_numberReasonLabel->clear();
    m_numberReasonLabel->hide();
}

void DebitAccountViewController::showBankName(const QString &name, bool isPostFinance)
{
    Q_UNUSED(isPostFinance)
    m_bankNameField->setText(name);
    updateNumberReason();
}

void DebitAccountViewController::showInvalidNumber(const DebitAccountIBANValidator::Error &error)
{
    m_accountNumberField->setHint(
        Hint{Hint::State::error,
             describeAccountNumberError(error, u"debit_account.error.account_number"_s)});
    updateNumberReason();
}

void DebitAccountViewController::bindModel()
{
    // The bindings of an earlier model go with it.
    const auto bindings = findChildren<FieldBinding *>();
    qDeleteAll(bindings);
    DebitAccountViewModel *bound = model();
    using M = DebitAccountViewModel;
    FieldBinding::bindText(m_nameField, bound, &M::name, &M::setName, &M::nameChanged);
    FieldBinding::bindText(m_addressNameField, bound, &M::addressName, &M::setAddressName,
                           &M::addressNameChanged);
    FieldBinding::bindText(m_addressZIPField, bound, &M::postalCode, &M::setPostalCode,
                           &M::postalCodeChanged);
    FieldBinding::bindText(m_addressTownField, bound, &M::city, &M::setCity, &M::cityChanged);
    FieldBinding::bindText(m_addressFirstLineField, bound, &M::addressStreet, &M::setAddressStreet,
                           &M::addressStreetChanged);
    FieldBinding::bindText(m_addressBuildingNoField, bound, &M::buildingNo, &M::setBuildingNo,
                           &M::buildingNoChanged);
    FieldBinding::bindText(m_loginURLField, bound, &M::loginURL, &M::setLoginURL,
                           &M::loginURLChanged);
    FieldBinding::bindText(m_accountingNumberField, bound, &M::accountingNumber,
                           &M::setAccountingNumber, &M::accountingNumberChanged);
    reloadBrowsers();
}

void DebitAccountViewController::didSelectCity(const QString &town)
{
    if (!model())
        return;
    model()->setCity(town.left(35));
    m_addressTownField->setHint(std::nullopt);
}

void DebitAccountViewController::updateControls()
{
    m_ibanDelegate->display(model()->number());
    updateNumberReason();
    m_infoNumberButton->show();
    m_currencyPopUp->setCurrentIndex(m_currencyPopUp->findText(model()->currency().toUpper()));
}

void DebitAccountViewController::prepareFirstAppearance()
{
    if (m_shouldFetchFromContacts)
        fillAddressFromContacts();
    m_nameField->setFocus();
}

void DebitAccountViewController::finishStep()
{
    DebitAccountViewModel *account = model();
    account->isUpdatesBlock = true;
    std::optional<QString> country;
    if (platform::ObjectContext *masterData = masterDataViewContext())
        country = countryCode(account->postalCode(), *masterData);
    account->setCountryCode(country.value_or(u"CH"_s));
    account->isUpdatesBlock = false;
    if (account->autoSave)
        account->save();
}

void DebitAccountViewController::reloadBrowsers()
{
    for (int index = m_browserButton->count() - 1; index >= 0; --index) {
        if (m_browserButton->itemData(index, tagRole).toInt() >= 0)
            m_browserButton->removeItem(index);
    }
    if (m_browserButton->findData(chooseTag, tagRole) < 0) {
        m_browserButton->insertSeparator(m_browserButton->count());
        m_browserButton->setItemData(m_browserButton->count() - 1, separatorTag, tagRole);
        m_browserButton->addItem(LocalizedStrings::lookup(u"preferences.general.pen.choose"_s));
        m_browserButton->setItemData(m_browserButton->count() - 1, chooseTag, tagRole);
    }
    QString defaultPath;
    for (const EbankingBrowser::Installed &browser : EbankingBrowser::installedBrowsers()) {
        m_browserButton->insertItem(0, browser.name, browser.path);
        m_browserButton->setItemData(0, 0, tagRole);
        if (browser.isDefault)
            defaultPath = browser.path;
    }
    if (!defaultPath.isEmpty()) {
        m_browserButton->setCurrentIndex(m_browserButton->findData(defaultPath, pathRole));
        // The system's browser becomes that of an account without one; no step to undo.
        if (model() && model()->browser().isEmpty())
            model()->setBrowser(defaultPath);
    }
    selectModelBrowser();
}

void DebitAccountViewController::selectModelBrowser()
{
    const QString browser = model() ? model()->browser() : QString();
    if (const int index = m_browserButton->findData(browser, pathRole); index >= 0) {
        m_browserButton->setCurrentIndex(index);
        return;
    }
    if (browser.isEmpty())
        return;
    // A browser chosen earlier that is none of the known ones keeps an item of its own on top.
    m_browserButton->insertSeparator(0);
    m_browserButton->setItemData(0, 0, tagRole);
    m_browserButton->insertItem(0, EbankingBrowser::displayName(browser), browser);
    m_browserButton->setItemData(0, 0, tagRole);
    m_browserButton->setCurrentIndex(0);
}

void DebitAccountViewController::browserChosen()
{
    const int index = m_browserButton->currentIndex();
    if (index >= 0 && m_browserButton->itemData(index, tagRole).toInt() == chooseTag) {
        const QString current = model()->browser();
        const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
        const QString chosen =
            m_chooser ? m_chooser(this, folder)
                      : QFileDialog::getOpenFileName(this, QString(), folder, u"*.desktop;;*"_s);
        if (!chosen.isEmpty()) {
            // Chosen here, by the user: the one kind of program the e-banking button starts.
            EbankingBrowser::rememberChosen(chosen);
            setBrowser(chosen, true);
        } else
            reloadBrowsers();
        return;
    }
    const QVariant path = index >= 0 ? m_browserButton->itemData(index, pathRole) : QVariant();
    setBrowser(path.typeId() == QMetaType::QString ? path.toString() : QString(), false);
}

void DebitAccountViewController::fillAddressFromContacts()
{
    const std::optional<OwnContact> contact = m_contacts ? m_contacts() : std::nullopt;
    if (!contact)
        return;
    DebitAccountViewModel *account = model();
    account->isUpdatesBlock = true;
    account->setAddressName(firstCharacters(contact->fullName, 35));
    const auto address = contact->postalAddress.value_or(OwnContact::PostalAddress{});
    account->setPostalCode(firstCharacters(address.postalCode, 10));
    account->setCity(firstCharacters(address.city, 35));
    const StreetParser street(address.street.section(u'\n', 0, 0));
    account->setAddressStreet(firstCharacters(street.street(), 35));
    account->setBuildingNo(street.buildingNo().value_or(QString()));
    account->isUpdatesBlock = false;
    if (account->autoSave)
        account->save();
}

void DebitAccountViewController::applyConvertedIBAN(const QString &iban)
{
    setNumber(iban, true);
}

QString DebitAccountViewController::formerDataText() const
{
    const DebitAccountViewModel *account = model();
    if (!account || (account->oldAccountID.value_or(QString()).isEmpty() &&
                     account->oldClearingID.value_or(QString()).isEmpty()))
        return {};
    QString info = LocalizedStrings::lookup(u"debit_account.info.old_version"_s) + u'\n' +
                   LocalizedStrings::lookup(u"debit_account.info.account_id"_s) + u' ' +
                   account->oldAccountID.value_or(QString());
    if (account->oldClearingID) {
        info += u'\n' + LocalizedStrings::lookup(u"debit_account.info.clearing_id"_s) + u' ' +
                *account->oldClearingID;
    }
    return info;
}

} // namespace tarnwick
