#include "programpaths.h"

#include <import/csv/csvlineparser.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentsreading.h>
#include <masterdata/externaldatahelper.h>
#include <masterdata/externaldataupdates.h>
#include <masterdata/filedownloader.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/masterdatastore.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/entityinfo.h>
#include <model/organisingentities.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <rules/masterdatacontext.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tarnwick::bench {

namespace {

// Runs the event loop until \a done holds or two minutes have passed.
template<typename Done>
bool waitFor(Done done)
{
    QDeadlineTimer deadline(120000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return done();
}

} // namespace

namespace {

std::unique_ptr<BundledMasterData> &sharedMasterData()
{
    static std::unique_ptr<BundledMasterData> data;
    return data;
}

} // namespace

BundledMasterData &BundledMasterData::shared()
{
    if (!sharedMasterData())
        sharedMasterData().reset(new BundledMasterData);
    return *sharedMasterData();
}

void BundledMasterData::release()
{
    sharedMasterData().reset();
}

BundledMasterData::BundledMasterData()
{
    // A folder that a process filled before is found filled, as the program finds its own.
    QString folder = qEnvironmentVariable("TARNWICK_BENCH_MASTERDATA");
    if (folder.isEmpty()) {
        m_folder = std::make_unique<QTemporaryDir>();
        folder = m_folder->path();
    }
    const auto copies = std::make_shared<FileDownloader>(u"CachedExternalData"_s);
    m_helper = std::make_unique<ExternalDataHelper>(
        copies, masterDataBaseAddress(),
        [folder]() -> platform::Result<std::shared_ptr<ExternalDataStore>> {
            auto opened = MasterDataStore::open(folder);
            if (!opened)
                return platform::Unexpected(opened.error());
            return std::shared_ptr<ExternalDataStore>(*opened);
        },
        &MasterDataProviders::make);
    bool opened = false;
    m_helper->loadContainer([&opened](std::optional<platform::Error> error) { opened = !error; });
    if (!opened) {
        m_error = u"the master-data store did not open"_s;
        return;
    }
    std::optional<platform::Result<ExternalDataUpdates>> list;
    ExternalDataUpdates::fetch(
        {allExternalData.begin(), allExternalData.end()}, *copies, masterDataBaseAddress(),
        [&list](platform::Result<ExternalDataUpdates> read) { list = std::move(read); });
    if (!waitFor([&] { return list.has_value(); }) || !*list) {
        m_error = u"the list of the bundled sets was not read"_s;
        return;
    }
    QObject owner;
    bool loaded = false;
    QString failure;
    m_helper->applyBundledUpdates(
        **list, copies, &owner,
        [&failure](const platform::Error &error) {
            failure = u"a bundled set failed: %1 %2"_s.arg(error.domain).arg(error.code);
        },
        [&loaded] { loaded = true; });
    if (!waitFor([&] { return loaded; }) || !failure.isEmpty()) {
        m_error = failure.isEmpty() ? u"the bundled sets were not loaded"_s : failure;
        return;
    }
    m_store = m_helper->masterDataStore();
    setMasterDataViewContext(&m_store->viewContext());
}

BundledMasterData::~BundledMasterData()
{
    setMasterDataViewContext(nullptr);
    if (m_helper && m_helper->isLoaded())
        m_helper->cancelAllUpdates();
    QThreadPool::globalInstance()->waitForDone();
}

std::shared_ptr<platform::PersistentStore> BundledMasterData::persistentStore() const
{
    return m_store ? m_store->persistentStore() : nullptr;
}

QDateTime benchNow()
{
    return QDateTime(QDate(2027, 3, 1), QTime(9, 0));
}

QString paymentLine(qsizetype index)
{
    QStringList fields(28);
    // Working days after `benchNow`, none a bank holiday.
    const QDate day = benchNow().date().addDays(1 + index % 4);
    fields[1] = QString::fromUtf16(benchAccountNumber);
    fields[2] = u"%1.%2"_s.arg(10 + index % 900).arg(index % 100, 2, 10, QChar(u'0'));
    fields[3] = u"CHF"_s;
    fields[4] = day.toString(u"dd.MM.yyyy"_s);
    fields[9] = u"Rechnung %1"_s.arg(index);
    fields[10] = u"R-%1"_s.arg(index);
    fields[13] = index % 3 == 0 ? u"Miete, Büro"_s : u"Lieferanten"_s;
    fields[15] = u"Lieferant %1"_s.arg(index % 5000);
    fields[16] = u"Seestrasse %1"_s.arg(1 + index % 90);
    fields[17] = u"8000"_s;
    fields[18] = u"Zürich"_s;
    switch (index % 7) {
    case 0: // An orange slip with its reference.
        fields[0] = u"1"_s;
        fields[5] = u"01-162-8"_s;
        fields[25] = u"210000000003139471430009017"_s;
        break;
    case 1: // A red slip to a postal account.
        fields[0] = u"2"_s;
        fields[5] = u"01-162-8"_s;
        fields[14] = u"Rechnung %1\\nDanke"_s.arg(index);
        break;
    case 2: // A red slip to an account at a bank the bundled bank master knows.
        fields[0] = u"2.2"_s;
        fields[5] = u"CH4900230000012345678"_s;
        fields[6] = u"80-2-2"_s;
        fields[20] = u"UBS Switzerland AG"_s;
        fields[21] = u"Bahnhofstrasse 45"_s;
        fields[22] = u"8098"_s;
        fields[23] = u"Zürich"_s;
        fields[24] = u"CH"_s;
        break;
    case 3: // A domestic payment to an IBAN.
        fields[0] = u"3"_s;
        fields[5] = u"CH4900230000012345678"_s;
        fields[14] = u"Rechnung %1"_s.arg(index);
        break;
    case 4: // A domestic payment to an IBAN with its bank's address.
        fields[0] = u"3"_s;
        fields[5] = u"CH4900230000012345678"_s;
        fields[14] = u"Rechnung %1"_s.arg(index);
        fields[20] = u"UBS Switzerland AG"_s;
        fields[21] = u"Bahnhofstrasse 45"_s;
        fields[22] = u"8098"_s;
        fields[23] = u"Zürich"_s;
        break;
    case 5: // Euros abroad.
        fields[0] = u"6"_s;
        fields[3] = u"EUR"_s;
        fields[5] = u"DE89370400440532013000"_s;
        fields[7] = u"COBADEFFXXX"_s;
        fields[8] = u"yes"_s;
        fields[14] = u"Invoice %1"_s.arg(index);
        fields[17] = u"10115"_s;
        fields[18] = u"Berlin"_s;
        fields[19] = u"DE"_s;
        fields[26] = u"SHAR"_s;
        break;
    case 6: // Dollars to a Swiss IBAN, its bank's address given without the street.
        fields[0] = u"4"_s;
        fields[3] = u"USD"_s;
        fields[5] = u"CH4900230000012345678"_s;
        fields[14] = u"Invoice %1"_s.arg(index);
        fields[20] = u"UBS Switzerland AG"_s;
        fields[22] = u"8098"_s;
        fields[23] = u"Zürich"_s;
        fields[24] = u"CH"_s;
        break;
    }
    return fields.join(u';');
}

bool writePaymentsFile(const QString &path, qsizetype count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qsizetype i = 0; i < count; ++i) {
        if (file.write(paymentLine(i).toUtf8() + '\n') < 0)
            return false;
    }
    return file.flush();
}

namespace {

DebitAccount *makeAccount(platform::ObjectContext &context, const QString &folder)
{
    DebitAccount *account = DebitAccount::create(context);
    account->setName(u"Muster AG"_s);
    account->setNumber(QString::fromUtf16(benchAccountNumber));
    account->setCurrency(u"CHF"_s);
    account->setRawFormat(qint32(DebitAccount::Format::iso));
    account->setIsDone(true);
    account->setIsDefault(true);
    Address *address = account->address();
    if (!address) {
        address = Address::insertNew(context);
        account->setAddress(address);
    }
    address->setName(u"Muster AG"_s);
    address->setStreet(u"Bahnhofstrasse"_s);
    address->setBuildingNo(u"12"_s);
    address->setPostalCode(u"8001"_s);
    address->setCity(u"Zürich"_s);
    address->setCountryCode(u"CH"_s);
    account->setStorageLocation(folder);
    account->setFileTemplate(u"Auftrag.xml"_s);
    return account;
}

QString failuresOf(Payment &payment)
{
    QStringList names;
    for (const PaymentValidator::Error error : PaymentValidator::storedFailures(payment))
        names.append(PaymentValidator::messageKey(error));
    // The file's refusals name the field and the reason.
    const PaymentOrderability judged =
        PaymentOrderability::judge(payment, ExternalDataIBANFormatsProvider::shared());
    for (const PaymentOrderability::Refusal &refusal : judged.refusals())
        names.append(u"party %4 field %1 reason %2 %3"_s.arg(int(refusal.field))
                         .arg(int(refusal.reason))
                         .arg(refusal.detail)
                         .arg(int(refusal.party)));
    return names.join(u", "_s);
}

} // namespace

bool writePaymentsDocument(const QString &path, qsizetype count, QString &error)
{
    BundledMasterData &masterData = BundledMasterData::shared();
    if (!masterData.isReady()) {
        error = masterData.error();
        return false;
    }
    auto store = platform::PersistentStore::open(path, documentModel(),
                                                 platform::PersistentStore::Kind::Document);
    if (!store) {
        error = u"the document did not open"_s;
        return false;
    }
    auto context = platform::ObjectContext::create(*store);
    if (!context) {
        error = u"no context for the document"_s;
        return false;
    }
    platform::ObjectContext &objects = **context;
    makeAccount(objects, ordersFolder());
    CSVPaymentDeserializer deserializer(objects, masterData.persistentStore());
    const CSVLineParser parser(u';');
    // The tags of the document, one of each name, as the import's copy leaves them.
    QHash<QString, Tag *> tags;
    // The reading makes payments without creation data, which the import's copy gives them;
    // the document's payments carry it, as a document's always do, one moment for all.
    const QDateTime created = platform::Clock::now().toUTC();
    const QString creator = platform::Clock::loginName();
    for (qsizetype i = 0; i < count; ++i) {
        QStringList fields = parser.fields(paymentLine(i));
        const QStringList names = fields.value(13).split(u',');
        fields[13].clear();
        const auto payment = deserializer.deserialize(fields);
        if (!payment) {
            error = u"line %1 was refused"_s.arg(i);
            return false;
        }
        if (!(*payment)->info())
            (*payment)->setInfo(EntityInfo::create(objects, created, creator));
        if (!(*payment)->isDone()) {
            error = u"line %1 is incomplete: %2"_s.arg(i).arg(failuresOf(**payment));
            return false;
        }
        for (const QString &piece : names) {
            const QString name = piece.trimmed();
            Tag *&tag = tags[name];
            if (!tag) {
                tag = Tag::insertNew(objects);
                tag->setStringValue(name);
            }
            (*payment)->addObject(u"tags"_s, tag);
        }
        // Saved in parts, as the store's memory would otherwise hold every row twice.
        if ((i + 1) % 50000 == 0 && !objects.save()) {
            error = u"the document was not saved"_s;
            return false;
        }
    }
    if (!objects.save()) {
        error = u"the document was not saved"_s;
        return false;
    }
    return true;
}

QString paymentsDocument(qsizetype count, QString &error)
{
    static QTemporaryDir folder;
    static QHash<qsizetype, QString> made;
    if (const auto found = made.constFind(count); found != made.cend())
        return *found;
    // A folder the runs of one scripts/bench share: each document is made once for all of them.
    const QString shared = qEnvironmentVariable("TARNWICK_BENCH_DOCUMENTS");
    const QString name = u"Payments-%1.tarnwick2"_s.arg(count);
    const QString path = shared.isEmpty() ? folder.filePath(name) : QDir(shared).filePath(name);
    if (shared.isEmpty() || !QFile::exists(path)) {
        // Made aside and moved in place whole, so that a run that stops leaves no half document.
        const QString making = path + u".making"_s;
        QFile::remove(making);
        if (!writePaymentsDocument(making, count, error))
            return {};
        if (!QFile::rename(making, path)) {
            error = u"the document could not be moved into place"_s;
            return {};
        }
    }
    made.insert(count, path);
    return path;
}

QString ordersFolder()
{
    // The documents' account names this folder: one shared by several processes lies beside
    // them, so that it outlives the process that made them.
    if (const QString shared = qEnvironmentVariable("TARNWICK_BENCH_DOCUMENTS");
        !shared.isEmpty()) {
        const QString path = QDir(shared).filePath(u"orders"_s);
        QDir().mkpath(path);
        return path;
    }
    static QTemporaryDir folder;
    return folder.path();
}

namespace {

double statusField(const char *name)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').front().toDouble() *
                   1024;
    }
    return 0;
}

} // namespace

double peakResidentBytes()
{
    return statusField("VmHWM:");
}

void resetPeakResident()
{
    // Writing 5 starts the peak anew (Linux 4.0 and later).
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double residentBytes()
{
    return statusField("VmRSS:");
}

} // namespace tarnwick::bench
