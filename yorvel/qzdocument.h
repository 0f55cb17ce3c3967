#pragma once

#include "bkquery.h"
#include "bktable.h"
#include "traynode.h"
#include "yorvel_export.h"

#include <platform/expected.h>
#include <platform/keyedarchive/keyedarchive.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace yorvel {

/// A former-edition document: a folder ("package") of up to four member files, each a keyed
/// archive of one table. Its four tables are registered under their default names whatever name
/// a member gives them.
class YORVEL_EXPORT QZDocument final : public QObject {
    Q_OBJECT
public:
    enum class Code {
        /// The package is not a folder.
        notADirectory,
        /// A member is a folder where a file belongs.
        memberIsAFolder,
        /// A member could not be read from the disk.
        unreadableMember,
        /// A member is no archive of its table; `archiveError` says why.
        undecodableMember,
    };
    struct Error {
        Code code = Code::notADirectory;
        /// The member's file name, for every code but `notADirectory`.
        QString member;
        tarnwick::platform::KeyedArchive::Error archiveError;
    };

    /// The member files, in the order of the tables.
    static QStringList memberNames();

    /// Four empty tables under their default names: "QZDebitAccounts", "QZRecipients",
    /// "QZPayments", "QZPayInstructions".
    explicit QZDocument(QObject *parent = nullptr);
    ~QZDocument() override;

    /// Reads the package's members into their tables; a missing member leaves its table empty,
    /// any other file is ignored. Stops at the first member that cannot be read.
    tarnwick::platform::Expected<void, Error> read(const QString &path);

    BKTable &debitAccountsTable() const { return *m_debitAccounts; }
    BKTable &recipientsTable() const { return *m_recipients; }
    BKTable &paymentsTable() const { return *m_payments; }
    BKTable &payInstructionsTable() const { return *m_payInstructions; }
    /// The table registered under a default name, or none.
    BKTable *table(const QString &defaultName) const;

    std::shared_ptr<BKRecord> debitAccountForKey(std::int64_t key) const;
    BKTable::RecordList payments() const;
    BKTable::RecordList payInstructions() const;
    /// Copies of the records of the query's table that its rule accepts, in its order; none for
    /// a table name that is not registered.
    BKTable::RecordList processQuery(const BKQuery &query) const;

    /// The payment trays of the former interface: "Acquired", "Ready", "InArchive", "Deleted",
    /// each with one tray per active debit account.
    std::shared_ptr<BKTreeNode> paymentsTrayTree() const { return m_paymentsTrayTree; }
    /// The payment-order trays: "Ready" and "InArchive", each with one tray per account.
    std::shared_ptr<BKTreeNode> payInstructionsTrayTree() const
    {
        return m_payInstructionsTrayTree;
    }
    /// Gives every tray directly under the root one tray per active debit account, sorted by
    /// title, in place of those it had.
    void buildTrayTree(BKTreeNode &root) const;
    /// Adds one tray per account under the tray: the account's title, the tray's rule and the
    /// account's key.
    static void addTraysWithAccounts(const BKTable::RecordList &accounts, TrayNode &tray);

private:
    /// Builds the trays of the former interface from the active debit accounts.
    void buildTrayTrees();

    std::unique_ptr<BKTable> m_debitAccounts;
    std::unique_ptr<BKTable> m_recipients;
    std::unique_ptr<BKTable> m_payments;
    std::unique_ptr<BKTable> m_payInstructions;
    QHash<QString, BKTable *> m_tables;
    std::shared_ptr<BKTreeNode> m_paymentsTrayTree;
    std::shared_ptr<BKTreeNode> m_payInstructionsTrayTree;
};

/// A sentence for the user, naming the member where there is one.
YORVEL_EXPORT QString describe(const QZDocument::Error &error);

} // namespace yorvel
