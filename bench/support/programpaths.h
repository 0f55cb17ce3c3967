#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QTemporaryDir;

namespace tarnwick {

class ExternalDataHelper;
class MasterDataStore;

namespace platform {
class ObjectContext;
class PersistentStore;
} // namespace platform

namespace bench {

/// The master data a user has after the first start: every set filled from the copies that come
/// with the program, through the program's own first-start fill, in a folder of its own (or the
/// one `TARNWICK_BENCH_MASTERDATA` names, where a later process finds the sets filled), and set
/// as the master data the rules and writers read.
class BundledMasterData {
public:
    /// The one of this process, filled on first use; none, with `error()` saying why, when the
    /// fill failed.
    static BundledMasterData &shared();
    /// Lets go of the one of this process; call before the application ends.
    static void release();
    ~BundledMasterData();

    bool isReady() const { return m_store != nullptr; }
    const QString &error() const { return m_error; }
    /// The store the CSV import completes bank addresses from.
    std::shared_ptr<platform::PersistentStore> persistentStore() const;

private:
    BundledMasterData();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ExternalDataHelper> m_helper;
    std::shared_ptr<MasterDataStore> m_store;
    QString m_error;
};

/// The moment the benchmarks take as now: a Monday morning, so that the payments' execution
/// dates lie on the working days after it.
QDateTime benchNow();

/// The debit account every line names: a pain.001 account of Muster AG.
inline constexpr const char16_t *benchAccountNumber = u"CH5604835012345678009";

/// Line \a index of a CSV payments file (semicolons, 28 columns), one of seven: an orange slip, a
/// red slip to a postal account, a red slip through a bank, a domestic IBAN payment without and
/// one with its bank's address, euros abroad, dollars to a Swiss IBAN whose bank's address lacks
/// the street; each complete, so that the import keeps every line.
QString paymentLine(qsizetype index);

/// Writes \a count lines to \a path; false when it could not.
bool writePaymentsFile(const QString &path, qsizetype count);

/// A document file at \a path holding Muster AG's account and \a count payments of
/// `paymentLine`, read by the CSV import's own reader and judge into the document's context
/// and saved; none when a payment came out incomplete or the store failed, with \a error set.
bool writePaymentsDocument(const QString &path, qsizetype count, QString &error);

/// A document of \a count payments, written once per run into a folder that lives as long as
/// the process, or once into the folder `TARNWICK_BENCH_DOCUMENTS` names, where later processes
/// find it; "" after an error (\a error says which).
QString paymentsDocument(qsizetype count, QString &error);

/// The folder the payment-order files go to, made once per run.
QString ordersFolder();

/// The peak resident memory of this process since the last `resetPeakResident`, in bytes.
double peakResidentBytes();
/// Starts a new peak of resident memory at what is resident now.
void resetPeakResident();
/// The memory this process has resident now, in bytes.
double residentBytes();

} // namespace bench
} // namespace tarnwick
