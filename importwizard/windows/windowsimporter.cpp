#include "windowsimporter.h"

#include <import/windows/windowsaddresses.h>
#include <import/windows/windowsdebitaccounts.h>
#include <import/windows/windowsdecrypter.h>
#include <import/windows/windowstags.h>
#include <importwizard/importerroralert.h>

#include <import/importcontainer.h>
#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/bankmastercountryfrompostalcode.h>
#include <rules/masterdatacontext.h>
#include <ui/navigationviewcontroller.h>

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

ImportError databaseError(const WindowsDatabaseError &error)
{
    return ImportError{error.message, {}};
}

// The master data lives on the main thread; the import's steps ask it from their workers.
class MasterDataPostalCodes final : public CountryFromPostalCodeProvider {
public:
    std::optional<QString> countryCode(const QString &postalCode) const override
    {
        platform::ObjectContext *context = masterDataViewContext();
        if (!context)
            return std::nullopt;
        std::optional<QString> country;
        context->performAndWait(
            [&] { country = BankMasterCountryFromPostalCode(context).countryCode(postalCode); });
        return country;
    }
};

class MasterDataIBANValidator final : public DebitAccountIBANValidator {
public:
    void validate(const QString &text, CheckFormat checkFormat,
                  Completion completion) const override
    {
        platform::ObjectContext *context = masterDataViewContext();
        if (!context) {
            DebitAccountIBANValidator::validate(text, checkFormat, std::move(completion));
            return;
        }
        context->performAndWait(
            [&] { DebitAccountIBANValidator::validate(text, checkFormat, completion); });
    }
};

} // namespace

WindowsImporter::WindowsImporter(Files files, QString password,
                                 std::shared_ptr<WindowsImportScreens> screens)
    : Importer(std::move(files))
    , m_password(std::move(password))
    , m_screens(std::move(screens))
    , m_postalCodes(std::make_shared<MasterDataPostalCodes>())
{}

WindowsImporter::~WindowsImporter()
{
    cleanseText(m_password);
}

std::weak_ptr<WindowsImporter> WindowsImporter::weakSelf()
{
    return std::static_pointer_cast<WindowsImporter>(shared_from_this());
}

void WindowsImporter::openSource()
{
    if (const std::optional<QString> failure = openDatabase()) {
        showAlert(LocalizedStrings::loadOldConvertWinErrorOpenFileTitle(), *failure);
        return;
    }
    std::weak_ptr<WindowsImporter> weak = weakSelf();
    onMainQueue([weak] {
        if (const auto self = weak.lock())
            self->loadClients();
    });
}

std::optional<QString> WindowsImporter::openDatabase()
{
    WindowsDecrypter decrypter;
    const auto decrypted = decrypter.decrypt(files().oldURL.toLocalFile(), m_password);
    // The password has done its work; a new attempt comes with a new importer.
    cleanseText(m_password);
    if (!decrypted) {
        switch (decrypted.error()) {
        case WindowsDecrypter::Error::tooLarge:
            return LocalizedStrings::loadOldConvertWinErrorTooLargeMessage();
        case WindowsDecrypter::Error::truncated:
            return LocalizedStrings::loadOldConvertWinErrorTruncatedMessage();
        case WindowsDecrypter::Error::unreadable:
        case WindowsDecrypter::Error::notDecrypted:
            break;
        }
        return LocalizedStrings::loadOldConvertWinErrorOpenFileMessage();
    }
    QByteArray plain = decrypter.takeResult();
    m_sql = WindowsDatabase::open(plain);
    if (!m_sql)
        return LocalizedStrings::loadOldConvertWinErrorOpenFileMessage();
    return std::nullopt;
}

void WindowsImporter::loadClients()
{
    auto query = m_sql->prepare(u"SELECT MandatorId, Name FROM "_s +
                                windowsTableName(WindowsTable::mandator));
    if (!query) {
        showError(databaseError(query.error()));
        return;
    }
    QList<WindowsImportScreens::Client> clients;
    for (;;) {
        auto row = (*query)->next();
        if (!row) {
            showError(databaseError(row.error()));
            return;
        }
        if (!*row)
            break;
        clients.append({(*query)->integer(u"MandatorId"_s).value_or(0),
                        (*query)->text(u"Name"_s).value_or(QString())});
    }
    if (clients.size() == 1) {
        chooseClient(clients.first().id);
        return;
    }
    if (!m_screens)
        return;
    std::weak_ptr<WindowsImporter> weak = weakSelf();
    m_screens->chooseClient(clients, [weak](qint64 client) {
        if (const auto self = weak.lock())
            self->chooseClient(client);
    });
}

void WindowsImporter::chooseClient(qint64 client)
{
    m_clientID = client;
    readAddresses();
}

void WindowsImporter::readAddresses()
{
    std::weak_ptr<WindowsImporter> weak = weakSelf();
    performWithProgress(
        LocalizedStrings::loadOldConvertWinStatusOpeningFile(), Replacing::Yes,
        [weak](platform::ObjectContext &context) {
            const auto self = weak.lock();
            if (!self)
                return;
            auto read =
                WindowsAddresses(*self->m_sql, *self->m_clientID, self->m_postalCodes.get()).read();
            if (!read) {
                self->showError(databaseError(read.error()));
                return;
            }
            QList<ConvertWinAddress> converted;
            for (ConvertWinAddress address : std::as_const(*read)) {
                address.createAddress(context);
                converted.append(address);
            }
            if (auto saved = context.save(); !saved) {
                self->showError(ImportError::fromStoreError(saved.error()));
                return;
            }
            QHash<QString, platform::ObjectId> addresses;
            QList<WindowsImportScreens::DoubtfulAddress> doubtful;
            for (const ConvertWinAddress &address : std::as_const(converted)) {
                const platform::ObjectId id = address.newAddress->objectId();
                addresses.insert(address.stringValue(), id);
                if (!address.isValid) {
                    // The screen finds the address by its identifier: this context ends here.
                    ConvertWinAddress shown = address;
                    shown.newAddress = nullptr;
                    doubtful.append({shown, id});
                }
            }
            self->onMainQueue([weak, addresses, doubtful] {
                const auto running = weak.lock();
                if (!running)
                    return;
                running->m_addresses = addresses;
                if (doubtful.isEmpty() || !running->m_screens) {
                    running->readDebitAccounts();
                    return;
                }
                running->m_screens->reviewAddresses(doubtful, [weak] {
                    if (const auto reviewed = weak.lock())
                        reviewed->readDebitAccounts();
                });
            });
        });
}

void WindowsImporter::readDebitAccounts()
{
    if (!m_ibanValidator)
        m_ibanValidator = std::make_shared<MasterDataIBANValidator>();
    std::weak_ptr<WindowsImporter> weak = weakSelf();
    performWithProgress(
        LocalizedStrings::loadOldConvertStatusFetchingAccounts(), Replacing::Yes,
        [weak](platform::ObjectContext &context) {
            const auto self = weak.lock();
            if (!self)
                return;
            const DebitAccountValidator validator(self->m_ibanValidator);
            auto read = WindowsDebitAccounts(*self->m_sql, *self->m_clientID, self->m_addresses)
                            .read(context, validator);
            if (!read) {
                self->showError(databaseError(read.error()));
                return;
            }
            if (auto saved = context.save(); !saved) {
                self->showError(ImportError::fromStoreError(saved.error()));
                return;
            }
            QList<WindowsImportScreens::Account> accounts;
            for (const auto &[account, errors] : std::as_const(*read)) {
                const OldVersionDebitData *old = account->oldVersionData();
                accounts.append(
                    {account->objectId(), old ? old->accountID() : std::nullopt, errors});
            }
            self->onMainQueue([weak, accounts] {
                const auto running = weak.lock();
                if (!running)
                    return;
                auto continued = [weak](const QList<WindowsImportScreens::Account> &kept) {
                    const auto reviewed = weak.lock();
                    if (!reviewed)
                        return;
                    reviewed->m_validAccounts.clear();
                    for (const WindowsImportScreens::Account &account : kept)
                        if (account.accountID)
                            reviewed->m_validAccounts.append(*account.accountID);
                    reviewed->accountsListDidContinue(nullptr);
                };
                if (running->m_screens)
                    running->m_screens->reviewAccounts(accounts, continued);
                else
                    continued(accounts);
            });
        });
}

void WindowsImporter::convertRemainingData(LoadOldAccountsListViewController * /*screen*/)
{
    std::weak_ptr<WindowsImporter> weak = weakSelf();
    performWithProgress(
        LocalizedStrings::loadOldConvertStatusConvertingRecipients(), Replacing::Yes,
        [weak](platform::ObjectContext &context) {
            const auto self = weak.lock();
            if (!self)
                return;
            // What fails here does not stop the import; the user hears of the first failure
            // once the document is open.
            std::optional<ImportError> firstError;
            auto note = [&firstError](ImportError error) {
                if (!firstError)
                    firstError = std::move(error);
            };
            QHash<QString, Tag *> tags;
            if (auto read = WindowsTags(*self->m_sql, *self->m_clientID).read(context))
                tags = *read;
            else
                note(databaseError(read.error()));
            WindowsPayments payments(*self->m_sql, *self->m_clientID, self->m_addresses);
            if (self->m_templateMatcher)
                payments.setTemplateMatcher(self->m_templateMatcher);
            payments.setReport(&self->report());
            if (auto read = payments.read(self->m_validAccounts, tags, context); !read)
                note(databaseError(read.error()));
            if (auto saved = context.save(); !saved)
                note(ImportError::fromStoreError(saved.error()));
            // Without this the document would keep the conversion's bookkeeping: stop here.
            if (!self->removeOldVersionDebitData(context))
                return;
            self->onMainQueue([weak, firstError] {
                if (const auto running = weak.lock())
                    running->finish(firstError);
            });
        });
}

void WindowsImporter::finish(std::optional<ImportError> firstError)
{
    // Opening the document may close the wizard and with it this importer.
    const ImportEnvironment environment = this->environment();
    migrateAndOpen();
    if (firstError && environment.alerts)
        environment.alerts->runModal(alertOf(*firstError), nullptr);
}

QString WindowsRouter::windowPrefix() const
{
    return LocalizedStrings::loadOldWindowTitleWin();
}

std::optional<QString> WindowsRouter::validateOldFile(const QUrl &url)
{
    if (QFileInfo::exists(url.toLocalFile()))
        return std::nullopt;
    return LocalizedStrings::loadOldConvertErrorWinFileNotExist();
}

QString WindowsRouter::openingStatusText() const
{
    return LocalizedStrings::loadOldConvertWinStatusOpeningFile();
}

} // namespace tarnwick
