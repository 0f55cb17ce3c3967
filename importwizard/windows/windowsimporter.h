#pragma once

#include <import/windows/convertwinaddress.h>
#include <import/windows/windowsdatabase.h>
#include <import/windows/windowspayments.h>

#include <importwizard/importer.h>
#include <importwizard/importrouter.h>
#include <platform/store/managedobject.h>
#include <rules/debitaccountvalidator.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class CountryFromPostalCodeProvider;

/// The screens the Windows import asks the user on; each answers through its callback, on the
/// main thread, or never when the user goes back.
class WindowsImportScreens {
public:
    struct Client {
        qint64 id = 0;
        QString name;
    };
    /// An address that needs the user's review, and the document address made from it.
    struct DoubtfulAddress {
        ConvertWinAddress address;
        platform::ObjectId id;
    };
    /// A converted account, with the checks it fails.
    struct Account {
        platform::ObjectId id;
        /// The account number the payments are found by; none without number.
        std::optional<QString> accountID;
        DebitAccountValidator::Errors errors;
    };

    virtual ~WindowsImportScreens() = default;
    /// Two clients and more, or none: the user picks one.
    virtual void chooseClient(const QList<Client> &clients,
                              std::function<void(qint64 client)> chosen) = 0;
    virtual void reviewAddresses(const QList<DoubtfulAddress> &addresses,
                                 std::function<void()> finished) = 0;
    /// The user removes accounts and goes on with the ones left.
    virtual void reviewAccounts(const QList<Account> &accounts,
                                std::function<void(const QList<Account> &kept)> continued) = 0;
};

/// Makes a new document from one client of the Windows edition's encrypted database.
class WindowsImporter final : public Importer {
public:
    WindowsImporter(Files files, QString password, std::shared_ptr<WindowsImportScreens> screens);
    ~WindowsImporter() override;

    /// Where the towns of free address lines find their country; the master data by default.
    void setPostalCodes(std::shared_ptr<const CountryFromPostalCodeProvider> postalCodes)
    {
        m_postalCodes = std::move(postalCodes);
    }
    /// The IBAN check of the accounts; the master data's by default.
    void setIBANValidator(std::shared_ptr<const DebitAccountIBANValidator> validator)
    {
        m_ibanValidator = std::move(validator);
    }
    void setTemplateMatcher(WindowsPayments::TemplateMatcher matcher)
    {
        m_templateMatcher = std::move(matcher);
    }

    std::optional<qint64> clientID() const { return m_clientID; }
    const QStringList &validAccounts() const { return m_validAccounts; }

protected:
    void openSource() override;
    void convertRemainingData(LoadOldAccountsListViewController *screen) override;

private:
    /// The message the user is shown when the file does not open.
    std::optional<QString> openDatabase();
    void loadClients();
    void chooseClient(qint64 client);
    void readAddresses();
    void readDebitAccounts();
    void finish(std::optional<ImportError> firstError);
    std::weak_ptr<WindowsImporter> weakSelf();

    std::unique_ptr<WindowsDatabase> m_sql;
    QStringList m_validAccounts;
    QString m_password;
    std::optional<qint64> m_clientID;
    QHash<QString, platform::ObjectId> m_addresses;
    std::shared_ptr<WindowsImportScreens> m_screens;
    std::shared_ptr<const CountryFromPostalCodeProvider> m_postalCodes;
    std::shared_ptr<const DebitAccountIBANValidator> m_ibanValidator;
    WindowsPayments::TemplateMatcher m_templateMatcher;
};

/// The wizard's router for the Windows edition.
class WindowsRouter : public ImportRouter {
public:
    using ImportRouter::ImportRouter;

    QString windowPrefix() const override;
    /// None when a file is there, else the hint for the file screen.
    static std::optional<QString> validateOldFile(const QUrl &url);

protected:
    QString openingStatusText() const override;
};

} // namespace tarnwick
