#pragma once

#include <model/debitaccountcodes.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarnwick {
class DebitAccount;
class Payment;
} // namespace tarnwick

namespace tarnwick::test {

/// An import store and a document store of the document model, a master-data store with one
/// bank, and a folder for files.
class CSVFixture {
public:
    CSVFixture();
    ~CSVFixture();

    platform::ObjectContext &importContext() const { return *m_importContext; }
    platform::ObjectContext &documentContext() const { return *m_documentContext; }
    std::shared_ptr<platform::PersistentStore> importStore() const { return m_importStore; }
    std::shared_ptr<platform::PersistentStore> masterDataStore() const { return m_masterData; }

    /// An account of the import store, as the preparation makes them.
    DebitAccount *addImportAccount(const QString &number,
                                   qint32 rawFormat = qint32(DebitAccountFormat::iso));
    /// An account of the document.
    DebitAccount *addDocumentAccount(const QString &number, bool done,
                                     qint32 rawFormat = qint32(DebitAccountFormat::iso));

    /// The path of a new file in the fixture's folder with \a bytes.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    QString folder() const { return m_folder.path(); }

    QList<Payment *> importPayments() const;

private:
    QTemporaryDir m_folder;
    std::shared_ptr<platform::PersistentStore> m_importStore;
    std::shared_ptr<platform::PersistentStore> m_documentStore;
    std::shared_ptr<platform::PersistentStore> m_masterData;
    std::unique_ptr<platform::ObjectContext> m_importContext;
    std::unique_ptr<platform::ObjectContext> m_documentContext;
    std::unique_ptr<platform::ObjectContext> m_masterDataContext;
};

/// A line of 28 fields that passes every check: a type "3" payment in CHF from account
/// "CH9300762011623852957" to a Swiss IBAN, with a creditor address; \a changes replaces fields
/// by column.
QStringList paymentFields(const QMap<int, QString> &changes = {});
/// The fields joined by \a delimiter.
QString paymentLine(const QMap<int, QString> &changes = {}, QChar delimiter = u';');

inline const QString debitNumber = QStringLiteral("CH9300762011623852957");

} // namespace tarnwick::test
