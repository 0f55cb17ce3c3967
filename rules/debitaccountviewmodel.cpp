#include "debitaccountviewmodel.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/wildcardtoken.h>
#include <platform/store/objectcontext.h>

#include <array>

using namespace Qt::StringLiterals;

namespace tarnwick {

/// How a keyed text is set again on undo and where it goes in the entity.
struct DebitAccountViewModel::KeyEntry {
    QString DebitAccountViewModel::*field;
    void (DebitAccountViewModel::*setter)(const QString &value);
    void (*write)(DebitAccount &account, const QString &value);
};

namespace {

using WriteText = void (Address::*)(const std::optional<QString> &value);

template<WriteText setter>
void writeAddress(DebitAccount &account, const QString &value)
{
    if (Address *address = account.address())
        (address->*setter)(value);
}

} // namespace

const DebitAccountViewModel::KeyEntry &DebitAccountViewModel::entry(Key key)
{
    using Model = DebitAccountViewModel;
    static const std::array<KeyEntry, 9> table = {{
        {&Model::m_name, &Model::setName,
         [](DebitAccount &account, const QString &value) { account.setName(value); }},
        {&Model::m_addressName, &Model::setAddressName, &writeAddress<&Address::setName>},
        {&Model::m_addressStreet, &Model::setAddressStreet, &writeAddress<&Address::setStreet>},
        {&Model::m_buildingNo, &Model::setBuildingNo, &writeAddress<&Address::setBuildingNo>},
        {&Model::m_postalCode, &Model::setPostalCode, &writeAddress<&Address::setPostalCode>},
        {&Model::m_city, &Model::setCity, &writeAddress<&Address::setCity>},
        {&Model::m_fileLocation, &Model::setFileLocation,
         [](DebitAccount &account, const QString &value) { account.setStorageLocation(value); }},
        {&Model::m_accountingNumber, &Model::setAccountingNumber,
         [](DebitAccount &account, const QString &value) { account.setAccountingDebitID(value); }},
        {&Model::m_loginURL, &Model::setLoginURL,
         [](DebitAccount &account, const QString &value) { account.setEbankingURL(value); }},
    }};
    return table[std::size_t(key)];
}

DebitAccountViewModel::DebitAccountViewModel(DebitAccount *account,
                                             platform::ObjectContext *context, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_context(context ? context : (account ? account->context() : nullptr))
{
    Q_ASSERT(account);
    load();
}

DebitAccountViewModel::~DebitAccountViewModel()
{
    // Undo actions call back into the model; none may outlive it.
    if (m_undoManager)
        m_undoManager->removeAllActions(this);
}

void DebitAccountViewModel::setUndoManager(platform::UndoManager *undoManager)
{
    m_undoManager = undoManager;
}

void DebitAccountViewModel::setKeyed(Key key, const QString &value)
{
    QString &field = this->*entry(key).field;
    const QString previous = field;
    field = value;
    switch (key) {
    case Key::name:
        Q_EMIT nameChanged();
        break;
    case Key::addressName:
        Q_EMIT addressNameChanged();
        break;
    case Key::street:
        Q_EMIT addressStreetChanged();
        break;
    case Key::buildingNo:
        Q_EMIT buildingNoChanged();
        break;
    case Key::zip:
        Q_EMIT postalCodeChanged();
        break;
    case Key::city:
        Q_EMIT cityChanged();
        break;
    case Key::location:
        Q_EMIT fileLocationChanged();
        break;
    case Key::accountingNo:
        Q_EMIT accountingNumberChanged();
        break;
    case Key::url:
        Q_EMIT loginURLChanged();
        break;
    }
    registerUndo(key, previous);
}

void DebitAccountViewModel::registerUndo(Key key, const QString &previous)
{
    const KeyEntry &keyEntry = entry(key);
    // Undo runs the same setter, which records the redo and writes through again, so undo
    // reaches the entity too.
    if (m_undoManager) {
        m_undoManager->registerUndo(
            this, [this, setter = keyEntry.setter, previous] { (this->*setter)(previous); });
    }
    writeThrough([this, &keyEntry](DebitAccount &account) {
        keyEntry.write(account, this->*keyEntry.field);
    });
}

void DebitAccountViewModel::writeThrough(const std::function<void(DebitAccount &account)> &write)
{
    if (!autoSave || isUpdatesBlock)
        return;
    onContext([this, &write] {
        if (m_account)
            write(*m_account);
    });
}

void DebitAccountViewModel::onContext(const std::function<void()> &work)
{
    if (!m_context)
        return;
    m_context->performAndWait(work);
}

void DebitAccountViewModel::setAccountingNumber(const QString &value)
{
    setKeyed(Key::accountingNo, value);
}

void DebitAccountViewModel::setLoginURL(const QString &value)
{
    setKeyed(Key::url, value);
}

void DebitAccountViewModel::setName(const QString &value)
{
    setKeyed(Key::name, value);
}

void DebitAccountViewModel::setAddressName(const QString &value)
{
    setKeyed(Key::addressName, value);
}

void DebitAccountViewModel::setAddressStreet(const QString &value)
{
    setKeyed(Key::street, value);
}

void DebitAccountViewModel::setBuildingNo(const QString &value)
{
    setKeyed(Key::buildingNo, value);
}

void DebitAccountViewModel::setPostalCode(const QString &value)
{
    setKeyed(Key::zip, value);
}

void DebitAccountViewModel::setCity(const QString &value)
{
    setKeyed(Key::city, value);
}

void DebitAccountViewModel::setFileLocation(const QString &value)
{
    setKeyed(Key::location, value);
}

void DebitAccountViewModel::setBrowser(const QString &value)
{
    m_browser = value;
    Q_EMIT browserChanged();
    writeThrough([&value](DebitAccount &account) { account.setEbankingBrowser(value); });
}

void DebitAccountViewModel::setNumber(const QString &value)
{
    m_number = value;
    Q_EMIT numberChanged();
    writeThrough([&value](DebitAccount &account) { account.setNumber(value); });
}

void DebitAccountViewModel::setFeeNumber(const QString &value)
{
    m_feeNumber = value;
    Q_EMIT feeNumberChanged();
    writeThrough([&value](DebitAccount &account) { account.setFeeAccountNumber(value); });
}

void DebitAccountViewModel::setFileTemplate(const QString &value)
{
    m_fileTemplate = value;
    Q_EMIT fileTemplateChanged();
    writeThrough([&value](DebitAccount &account) { account.setFileTemplate(value); });
}

void DebitAccountViewModel::setRawFormat(qint16 value)
{
    m_rawFormat = value;
    Q_EMIT rawFormatChanged();
    writeThrough([value](DebitAccount &account) { account.setRawFormat(value); });
}

void DebitAccountViewModel::setRawDebitAdvice(qint32 value)
{
    m_rawDebitAdvice = value;
    Q_EMIT rawDebitAdviceChanged();
    writeThrough([value](DebitAccount &account) { account.setRawDebitAdvice(value); });
}

void DebitAccountViewModel::setCountryCode(const QString &value)
{
    m_countryCode = value;
    Q_EMIT countryCodeChanged();
    writeThrough([&value](DebitAccount &account) {
        if (Address *address = account.address())
            address->setCountryCode(value);
    });
}

void DebitAccountViewModel::setIsDone(bool value)
{
    m_isDone = value;
    Q_EMIT isDoneChanged();
    writeThrough([value](DebitAccount &account) { account.setIsDone(value); });
}

void DebitAccountViewModel::setCurrency(const QString &value)
{
    m_currency = value;
    Q_EMIT currencyChanged();
    writeThrough([&value](DebitAccount &account) { account.setCurrency(value); });
}

void DebitAccountViewModel::save()
{
    onContext([this] {
        if (!m_account)
            return;
        DebitAccount &account = *m_account;
        account.setName(m_name);
        account.setNumber(m_number);
        if (Address *address = account.address()) {
            address->setName(m_addressName);
            address->setStreet(m_addressStreet);
            address->setBuildingNo(m_buildingNo);
            address->setPostalCode(m_postalCode);
            address->setCity(m_city);
            address->setCountryCode(m_countryCode);
        }
        account.setStorageLocation(m_fileLocation);
        account.setFileTemplate(m_fileTemplate);
        account.setRawFormat(m_rawFormat);
        account.setIsDone(m_isDone);
        account.setCurrency(m_currency);
        account.setAccountingDebitID(m_accountingNumber);
        account.setEbankingURL(m_loginURL);
        account.setEbankingBrowser(m_browser);
        account.setFeeAccountNumber(m_feeNumber);
        account.setRawDebitAdvice(m_rawDebitAdvice);
    });
}

void DebitAccountViewModel::load()
{
    onContext([this] {
        if (!m_account)
            return;
        const DebitAccount &account = *m_account;
        const Address *address = account.address();
        const auto addressText = [address](std::optional<QString> (Address::*getter)() const) {
            return address ? (address->*getter)().value_or(QString()) : QString();
        };
        setName(account.name().value_or(QString()));
        setNumber(account.number().value_or(QString()));
        setAddressName(addressText(&Address::name));
        setAddressStreet(addressText(&Address::street));
        setBuildingNo(addressText(&Address::buildingNo));
        setPostalCode(addressText(&Address::postalCode));
        setCity(addressText(&Address::city));
        setCountryCode(addressText(&Address::countryCode));
        setFileLocation(account.storageLocation().value_or(QString()));
        setFileTemplate(account.fileTemplate().value_or(QString()));
        setRawFormat(account.rawFormat() == qint32(DebitAccountFormat::dta)
                         ? qint16(DebitAccountFormat::dta)
                         : qint16(DebitAccountFormat::iso));
        const OldVersionDebitData *old = account.oldVersionData();
        oldAccountID = old ? old->accountID() : std::nullopt;
        oldClearingID = old ? old->clearingID() : std::nullopt;
        // The conversions never store a negative type; one that is there means no type.
        oldFormat = old && old->rawFormat() >= 0
                        ? std::optional(yorvel::QZAccountType(old->rawFormat()))
                        : std::nullopt;
        oldTemplate = old ? old->exportTemplate() : std::nullopt;
        setIsDone(account.isDone());
        setCurrency(account.currency().value_or(u"CHF"_s));
        setAccountingNumber(account.accountingDebitID().value_or(QString()));
        setLoginURL(account.ebankingURL().value_or(QString()));
        setBrowser(account.ebankingBrowser().value_or(QString()));
        setRawDebitAdvice(account.rawDebitAdvice());
        setFeeNumber(account.feeAccountNumber().value_or(QString()));
    });
}

void DebitAccountViewModel::defaultFileTemplate()
{
    if (!m_fileTemplate.isEmpty())
        return;
    setFileTemplate(m_name + u' ' + WildcardToken::year().stringValue + u'-' +
                    WildcardToken::month().stringValue + u'-' + WildcardToken::day().stringValue +
                    u".xml"_s);
}

} // namespace tarnwick
