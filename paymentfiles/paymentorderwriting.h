#pragma once

#include "instructionfilewriter.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class DebitAccount;
class Payment;
class PaymentInstruction;
class PaymentVerdicts;

/// What the last step of a payment's road asks of its caller.
struct PaymentOrderWriting {
    /// Where the file of the order of \a account goes, asked before any order is made; none
    /// leaves its payments out (the user chose no file, or was told why there is none).
    std::function<std::optional<QString>(const DebitAccount &account)> path;
    /// Told of an order that cannot be written: its account writes no file format (its payments
    /// are left out and the others go on), or its file failed (the run is taken back).
    std::function<void(const InstructionFileWriter::Error &error)> refused;
    /// What the caller found judging the payments just before, which spares judging them again
    /// while the document is unchanged; without it every payment is judged.
    PaymentVerdicts *verdicts = nullptr;
    /// Writes the document with its new orders, after their files are written under temporary
    /// names and before the files take their names; false when it could not (the document may
    /// be closed then, and nothing of it is touched again). Without it the files take their
    /// names as soon as all are written.
    std::function<bool()> commit = {};
    /// The record of files on their way (`paymentOrderFilesRecord`), which lets the next open
    /// finish or take back what a killed run left; empty for none.
    QString record = {};
};

/// The last step of a payment's road: groups \a payments into one payment order per debit
/// account and writes each order's file with \a writer. When a file fails, every file this run
/// wrote is removed and every order it made deleted, so that no payment stands prepared in an
/// order whose file does not exist. Gives the orders whose files were written; none after a
/// failure.
///
/// The files and the orders are one step a kill cannot split: each file is written whole under
/// a temporary name beside its place (listed first in the caller's record), the caller commits
/// the document, and only then do the files take their names. A name this run gives one order
/// is not given another: the next one gets a counter, as a name taken on disk does.
QList<PaymentInstruction *> writePaymentOrders(const QList<Payment *> &payments,
                                               platform::ObjectContext &context, bool express,
                                               const InstructionFileWriter &writer,
                                               const PaymentOrderWriting &caller);

/// Deletes \a order with its groups, so that its payments are open again.
void deletePaymentOrder(PaymentInstruction *order, platform::ObjectContext &context);

/// Takes back \a orders with their written files as one step a kill cannot split: each file
/// is moved aside under a temporary name, \a commit writes the document without the orders,
/// then the files go. When the commit fails the files are put back (the document may be closed
/// then). Without \a commit the files go at once. \a record as for `PaymentOrderWriting`.
/// False when the commit failed.
bool deletePaymentOrdersWithFiles(const QList<PaymentInstruction *> &orders,
                                  platform::ObjectContext &context,
                                  const std::function<bool()> &commit, const QString &record);

/// The record of payment-order files on their way for the document at \a documentPath: a
/// file beside it.
QString paymentOrderFilesRecord(const QString &documentPath);

/// A payment-order file that an interrupted order step left under its temporary name, and that
/// stays there: its tag cannot be proven (written by another user, on another computer, or with
/// a key made anew since), or its name could not be given. The user is to be told.
struct UnsettledOrderFile {
    /// The name of the order the document holds for it; empty when it holds none.
    QString order;
    QString folder;
    QString temporaryName;
    /// The name it was to take in its folder.
    QString destinationName;
    /// Whether the user may be shown where it lies: its entry is this program's own for this
    /// document, or it lies in the document's own folder. A record handed over with a folder
    /// names what it likes elsewhere; such a file is only counted.
    bool nameable = true;

    bool operator==(const UnsettledOrderFile &) const = default;
};

/// Finishes what an order step or its undo killed midway left of its files, by what the document
/// in \a context holds: a file whose order the document holds takes its name, any other goes.
/// Then the record at \a record goes, unless files stay under their temporary names: those
/// are given back, and the record keeps them for an open that can settle them. A file that
/// cannot be proven this program's own while its order's file lies under its name is kept
/// listed but not given back. Nothing to do without a record.
QList<UnsettledOrderFile> settlePaymentOrderFiles(const QString &record,
                                                  platform::ObjectContext &context);

} // namespace tarnwick
