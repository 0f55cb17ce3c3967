#include "masterdatastore.h"

#include "externaldataentity.h"
#include "setfilereading.h"

#include <model/masterdatamodel.h>

#include <QDebug>
#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString lastUpdateKey = u"lastUpdate"_s;
const QString lastUpdateServerDateKey = u"lastUpdateServerDate"_s;

platform::Expected<std::shared_ptr<platform::PersistentStore>, platform::StoreError>
openFile(const QString &path)
{
    return platform::PersistentStore::open(path, masterDataModel(),
                                           platform::PersistentStore::Kind::Shared);
}

} // namespace

QString MasterDataStore::fileName()
{
    return u"BankMasterData.sqlite"_s;
}

QString MasterDataStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString MasterDataStore::storeErrorDomain()
{
    return u"StoreError"_s;
}

platform::Error MasterDataStore::toError(const platform::StoreError &error)
{
    return {storeErrorDomain(),
            static_cast<int>(error.code),
            {{u"sqliteCode"_s, error.sqliteCode}, {u"detail"_s, error.detail}}};
}

MasterDataStore::MasterDataStore(std::shared_ptr<platform::PersistentStore> store,
                                 std::unique_ptr<platform::ObjectContext> viewContext)
    : m_store(std::move(store))
    , m_viewContext(std::move(viewContext))
    , m_writer(std::make_shared<platform::KeptConnection>(m_store))
{}

// A replacement still running keeps what it needs and ends by itself: waiting for it here could
// wait for its completion, which may wait for this thread.
MasterDataStore::~MasterDataStore()
{
    m_writer->close();
}

platform::Result<std::shared_ptr<MasterDataStore>> MasterDataStore::open(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return platform::Unexpected(toError(
            {platform::StoreError::Code::OpenFailed, 0, u"Cannot make the folder "_s + folder}));
    const QString path = QDir(folder).filePath(fileName());
    auto store = openFile(path);
    if (!store) {
        // The journal companions go too: left behind, SQLite would replay an old write-ahead
        // log into the new file.
        (void)platform::PersistentStore::removeFiles(path);
        store = openFile(path);
    }
    if (!store)
        return platform::Unexpected(toError(store.error()));
    auto viewContext = platform::ObjectContext::create(*store);
    if (!viewContext)
        return platform::Unexpected(toError(viewContext.error()));
    return std::shared_ptr<MasterDataStore>(
        new MasterDataStore(std::move(*store), std::move(*viewContext)));
}

void MasterDataStore::performBackgroundTask(
    std::function<void(platform::Result<platform::ObjectContext *> context)> work) const
{
    QThreadPool::globalInstance()->start([store = m_store, work = std::move(work)] {
        auto context = platform::ObjectContext::create(store);
        if (!context) {
            work(platform::Unexpected(toError(context.error())));
            return;
        }
        work(context->get());
    });
}

void datesRecord(ExternalData kind, platform::ObjectContext &context,
                 const std::function<void(platform::ManagedObject &dates)> &work)
{
    const int code = datesType(kind);
    platform::FetchRequest request;
    request.entityName = u"Dates"_s;
    request.predicate = platform::Predicate::format(u"rawType = %@"_s, code);
    request.limit = 1;
    const auto found = context.fetch(request);
    platform::ManagedObject *record = found && !found->isEmpty() ? found->first() : nullptr;
    if (!record)
        record = context.insertObject(u"Dates"_s);
    else
        // A worker may have written the dates in a context of its own a moment ago, before this
        // context heard of it.
        context.refreshObject(record);
    if (record->value(u"rawType"_s).toInt() != code)
        record->setValue(u"rawType"_s, code);
    work(*record);
    // A failed save leaves the change in the context, where the next save takes it along.
    if (context.hasChanges())
        (void)context.save();
}

void MasterDataStore::performHere(
    const std::function<void(platform::ObjectContext &context)> &work) const
{
    if (m_viewContext->isOnContextThread()) {
        work(*m_viewContext);
        return;
    }
    auto context = platform::ObjectContext::create(m_store);
    if (!context) {
        qWarning() << "No master-data context:" << context.error().detail;
        return;
    }
    work(**context);
}

std::optional<QDateTime> MasterDataStore::readDate(ExternalData kind, const QString &key)
{
    // The first read makes the set's record. Contexts on different threads are apart: one at a
    // time, or two could each make it.
    const std::lock_guard lock(m_datesMutex);
    std::optional<QDateTime> date;
    performHere([&](platform::ObjectContext &context) {
        datesRecord(kind, context, [&](platform::ManagedObject &dates) {
            const QVariant value = dates.value(key);
            if (value.isValid() && !value.isNull())
                date = value.toDateTime();
        });
    });
    return date;
}

void MasterDataStore::writeDate(ExternalData kind, const QString &key,
                                const std::optional<QDateTime> &date)
{
    const std::lock_guard lock(m_datesMutex);
    performHere([&](platform::ObjectContext &context) {
        datesRecord(kind, context, [&](platform::ManagedObject &dates) {
            dates.setValue(key, date ? QVariant(*date) : QVariant());
        });
    });
}

std::optional<QDateTime> MasterDataStore::lastUpdate(ExternalData kind)
{
    return readDate(kind, lastUpdateKey);
}

void MasterDataStore::setLastUpdate(ExternalData kind, const std::optional<QDateTime> &date)
{
    writeDate(kind, lastUpdateKey, date);
}

std::optional<QDateTime> MasterDataStore::lastUpdateServerDate(ExternalData kind)
{
    return readDate(kind, lastUpdateServerDateKey);
}

void MasterDataStore::setLastUpdateServerDate(ExternalData kind,
                                              const std::optional<QDateTime> &date)
{
    writeDate(kind, lastUpdateServerDateKey, date);
}

std::optional<qint64> MasterDataStore::rowCount(ExternalData kind)
{
    std::optional<qint64> count;
    m_viewContext->performAndWait([&] {
        platform::FetchRequest request;
        request.entityName = entityName(kind);
        if (const auto counted = m_viewContext->count(request))
            count = *counted;
    });
    return count;
}

platform::ObjectContext &MasterDataTransaction::context()
{
    if (!m_deletedInContext && !m_rows) {
        m_deletedInContext = true;
        platform::FetchRequest request;
        request.entityName = m_entityName;
        const auto old = m_context.fetch(request);
        if (!old) {
            m_error = MasterDataStore::toError(old.error());
            return m_context;
        }
        // Deleted here and saved with the new rows: one transaction, so an error or a cancel
        // before the save leaves the old rows in place.
        for (platform::ManagedObject *object : *old)
            m_context.deleteObject(object);
    }
    return m_context;
}

platform::Result<platform::RowReplacement *> MasterDataTransaction::rows(const QStringList &keys)
{
    if (m_deletedInContext || m_rows)
        return platform::Unexpected(MasterDataStore::toError(
            {platform::StoreError::Code::SaveFailed, 0, u"The rows are written already"_s}));
    auto rows = platform::RowReplacement::begin(m_context, m_entityName, keys);
    if (!rows) {
        m_error = MasterDataStore::toError(rows.error());
        return platform::Unexpected(*m_error);
    }
    m_rows = std::move(*rows);
    return m_rows.get();
}

std::optional<platform::Error> MasterDataTransaction::finish()
{
    if (!m_deletedInContext && !m_rows)
        (void)context();
    return m_error;
}

QStringList MasterDataStore::recordKey(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return {u"bcNo"_s, u"branchID"_s};
    case ExternalData::ibanFormats:
        return {u"countryCode"_s};
    case ExternalData::sepaCountries:
        return {u"iban"_s};
    case ExternalData::configuration:
        return {u"name"_s};
    // A postal code, a bank of the SEPA list, a payment route or a holiday may well come twice.
    case ExternalData::postalCodes:
    case ExternalData::payments:
    case ExternalData::sepaBanks:
    case ExternalData::holidays:
        return {};
    }
    return {};
}

namespace {

/// Whether the new rows give one record twice: what the rows' replacement holds, or the objects
/// of the context.
platform::Result<bool> repeatsARecord(platform::ObjectContext &context, ExternalData kind,
                                      MasterDataTransaction &transaction)
{
    const QStringList key = MasterDataStore::recordKey(kind);
    if (key.isEmpty())
        return false;
    if (platform::RowReplacement *rows = transaction.replacement()) {
        const auto repeated = rows->hasRepeatedRow(key);
        if (!repeated)
            return platform::Unexpected(MasterDataStore::toError(repeated.error()));
        return *repeated;
    }
    platform::FetchRequest everyRow;
    everyRow.entityName = entityName(kind);
    const auto objects = context.fetch(everyRow);
    if (!objects)
        return platform::Unexpected(MasterDataStore::toError(objects.error()));
    QSet<QString> seen;
    for (const platform::ManagedObject *object : *objects) {
        QStringList values;
        for (const QString &attribute : key)
            values.append(object->value(attribute).toString());
        const QString joined = values.join(QChar(0x1f));
        if (seen.contains(joined))
            return true;
        seen.insert(joined);
    }
    return false;
}

/// The replacement in `context`: written, then committed (rows) or saved (objects).
platform::Result<void> replaceIn(platform::ObjectContext &context, ExternalData kind,
                                 const ExternalDataStore::RowWriting &write,
                                 const std::function<bool()> &isCanceled)
{
    const auto cancelled =
        platform::Unexpected(tarnwick::toError(ExternalDataEntityError::cancelled));
    if (isCanceled())
        return cancelled;
    platform::FetchRequest everyRow;
    everyRow.entityName = entityName(kind);
    const auto before = context.count(everyRow);
    if (!before)
        return platform::Unexpected(MasterDataStore::toError(before.error()));
    // Rows written but not committed are rolled back when the transaction goes.
    MasterDataTransaction transaction(context, entityName(kind));
    if (auto written = write(transaction); !written)
        return platform::Unexpected(written.error());
    if (const auto failed = transaction.finish())
        return platform::Unexpected(*failed);
    if (isCanceled())
        return cancelled;
    // The context's count sees its own deletions and insertions; the rows' replacement keeps
    // its own.
    qsizetype after = 0;
    if (platform::RowReplacement *rows = transaction.replacement()) {
        after = rows->insertedCount();
    } else {
        const auto counted = context.count(everyRow);
        if (!counted)
            return platform::Unexpected(MasterDataStore::toError(counted.error()));
        after = *counted;
    }
    if (!MasterDataStore::isPlausibleReplacement(*before, after))
        return platform::Unexpected(SetFileReading::formatError());
    const auto repeated = repeatsARecord(context, kind, transaction);
    if (!repeated)
        return platform::Unexpected(repeated.error());
    if (*repeated)
        return platform::Unexpected(SetFileReading::formatError());
    if (platform::RowReplacement *rows = transaction.replacement()) {
        if (const auto committed = rows->commit(); !committed)
            return platform::Unexpected(MasterDataStore::toError(committed.error()));
        return {};
    }
    if (const auto saved = context.save(); !saved)
        return platform::Unexpected(MasterDataStore::toError(saved.error()));
    return {};
}

} // namespace

void MasterDataStore::replaceRows(ExternalData kind, RowWriting write,
                                  std::function<bool()> isCanceled, Replaced replaced)
{
    QThreadPool::globalInstance()->start([writer = m_writer, kind, write = std::move(write),
                                          isCanceled = std::move(isCanceled),
                                          replaced = std::move(replaced)] {
        auto context = writer->context();
        if (!context) {
            replaced(platform::Unexpected(toError(context.error())));
            return;
        }
        const auto result = replaceIn(**context, kind, write, isCanceled);
        // The transaction has ended either way before the caller hears of it. Only a connection
        // that ended well serves the next replacement.
        if (result)
            writer->keep(std::move(*context));
        else
            context->reset();
        replaced(result);
    });
}

} // namespace tarnwick
