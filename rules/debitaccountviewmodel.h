#pragma once

#include <model/debitaccountcodes.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <yorvel/qzaccounttype.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

class DebitAccount;

/// The editable copy of one debit account. With `autoSave` every change reaches the entity at
/// once; without, `save()` writes everything. The nine texts that have an undo key record undo
/// on the model's undo manager whenever one is set.
class DebitAccountViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString accountingNumber READ accountingNumber WRITE setAccountingNumber NOTIFY
                   accountingNumberChanged)
    Q_PROPERTY(QString loginURL READ loginURL WRITE setLoginURL NOTIFY loginURLChanged)
    Q_PROPERTY(QString browser READ browser WRITE setBrowser NOTIFY browserChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString addressName READ addressName WRITE setAddressName NOTIFY addressNameChanged)
    Q_PROPERTY(
        QString addressStreet READ addressStreet WRITE setAddressStreet NOTIFY addressStreetChanged)
    Q_PROPERTY(QString buildingNo READ buildingNo WRITE setBuildingNo NOTIFY buildingNoChanged)
    Q_PROPERTY(QString postalCode READ postalCode WRITE setPostalCode NOTIFY postalCodeChanged)
    Q_PROPERTY(QString city READ city WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(
        QString fileLocation READ fileLocation WRITE setFileLocation NOTIFY fileLocationChanged)
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(QString feeNumber READ feeNumber WRITE setFeeNumber NOTIFY feeNumberChanged)
    Q_PROPERTY(
        QString fileTemplate READ fileTemplate WRITE setFileTemplate NOTIFY fileTemplateChanged)
    Q_PROPERTY(qint16 rawFormat READ rawFormat WRITE setRawFormat NOTIFY rawFormatChanged)
    Q_PROPERTY(qint32 rawDebitAdvice READ rawDebitAdvice WRITE setRawDebitAdvice NOTIFY
                   rawDebitAdviceChanged)
    Q_PROPERTY(QString countryCode READ countryCode WRITE setCountryCode NOTIFY countryCodeChanged)
    Q_PROPERTY(bool isDone READ isDone WRITE setIsDone NOTIFY isDoneChanged)
    Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY currencyChanged)

public:
    /// Copies \a account, which lives in \a context, into the model (`load()`).
    DebitAccountViewModel(DebitAccount *account, platform::ObjectContext *context,
                          QObject *parent = nullptr);
    ~DebitAccountViewModel() override;

    DebitAccount *account() const { return m_account; }
    platform::ObjectContext *context() const { return m_context; }

    // The keyed texts: each change records undo and, with `autoSave`, writes through.
    QString accountingNumber() const { return m_accountingNumber; }
    void setAccountingNumber(const QString &value);
    QString loginURL() const { return m_loginURL; }
    void setLoginURL(const QString &value);
    QString name() const { return m_name; }
    void setName(const QString &value);
    QString addressName() const { return m_addressName; }
    void setAddressName(const QString &value);
    QString addressStreet() const { return m_addressStreet; }
    void setAddressStreet(const QString &value);
    QString buildingNo() const { return m_buildingNo; }
    void setBuildingNo(const QString &value);
    QString postalCode() const { return m_postalCode; }
    void setPostalCode(const QString &value);
    QString city() const { return m_city; }
    void setCity(const QString &value);
    QString fileLocation() const { return m_fileLocation; }
    void setFileLocation(const QString &value);

    // The other values: no undo of their own; with `autoSave`, each writes through.
    QString browser() const { return m_browser; }
    void setBrowser(const QString &value);
    QString number() const { return m_number; }
    void setNumber(const QString &value);
    QString feeNumber() const { return m_feeNumber; }
    void setFeeNumber(const QString &value);
    QString fileTemplate() const { return m_fileTemplate; }
    void setFileTemplate(const QString &value);
    /// 1 ISO 20022, 2 DTA.
    qint16 rawFormat() const { return m_rawFormat; }
    void setRawFormat(qint16 value);
    /// -1 while no debit advice is chosen.
    qint32 rawDebitAdvice() const { return m_rawDebitAdvice; }
    void setRawDebitAdvice(qint32 value);
    QString countryCode() const { return m_countryCode; }
    void setCountryCode(const QString &value);
    bool isDone() const { return m_isDone; }
    void setIsDone(bool value);
    QString currency() const { return m_currency; }
    void setCurrency(const QString &value);

    /// What a converted account kept from the former edition; none for other accounts.
    std::optional<QString> oldAccountID;
    std::optional<QString> oldClearingID;
    std::optional<yorvel::QZAccountType> oldFormat;
    std::optional<QString> oldTemplate;

    /// Write every change through to the entity at once.
    bool autoSave = false;
    /// Raised around a write of several values: no setter writes through meanwhile, and the
    /// writer calls `save()` afterwards.
    bool isUpdatesBlock = false;

    platform::UndoManager *undoManager() const { return m_undoManager; }
    /// Not owned: the editor that gives the manager keeps it as long as the model.
    void setUndoManager(platform::UndoManager *undoManager);

    /// Writes every value into the entity (address texts only when it has an address); records
    /// no undo and does not save the context.
    virtual void save();
    /// Reads the entity into the model through the setters.
    virtual void load();
    /// With an empty template, sets it to the name, a blank and "${YEAR}-${MONTH}-${DAY}.xml".
    virtual void defaultFileTemplate();

Q_SIGNALS:
    void accountingNumberChanged();
    void loginURLChanged();
    void browserChanged();
    void nameChanged();
    void addressNameChanged();
    void addressStreetChanged();
    void buildingNoChanged();
    void postalCodeChanged();
    void cityChanged();
    void fileLocationChanged();
    void numberChanged();
    void feeNumberChanged();
    void fileTemplateChanged();
    void rawFormatChanged();
    void rawDebitAdviceChanged();
    void countryCodeChanged();
    void isDoneChanged();
    void currencyChanged();

protected:
    /// The texts that record undo.
    enum class Key {
        name,
        addressName,
        street,
        buildingNo,
        zip,
        city,
        location,
        accountingNo,
        url
    };

    /// Records undo of the change of \a key from \a previous, then writes it through.
    virtual void registerUndo(Key key, const QString &previous);

private:
    struct KeyEntry;
    static const KeyEntry &entry(Key key);

    void setKeyed(Key key, const QString &value);
    /// Runs \a write on the entity when `autoSave` is on and no update block is raised.
    void writeThrough(const std::function<void(DebitAccount &account)> &write);
    /// Runs \a work where the context allows: on its thread, waiting for it.
    void onContext(const std::function<void()> &work);

    DebitAccount *m_account = nullptr;
    QPointer<platform::ObjectContext> m_context;
    QPointer<platform::UndoManager> m_undoManager;

    QString m_accountingNumber;
    QString m_loginURL;
    QString m_browser;
    QString m_name;
    QString m_addressName;
    QString m_addressStreet;
    QString m_buildingNo;
    QString m_postalCode;
    QString m_city;
    QString m_fileLocation;
    QString m_number;
    QString m_feeNumber;
    QString m_fileTemplate;
    qint16 m_rawFormat = qint16(DebitAccountFormat::iso);
    qint32 m_rawDebitAdvice = -1;
    QString m_countryCode;
    bool m_isDone = false;
    QString m_currency;
};

} // namespace tarnwick
