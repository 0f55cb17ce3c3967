#include "zrbimporter.h"

#include <import/zrb/cbfreader.h>
#include <import/zrb/zrbdebitaccountserialization.h>
#include <import/zrb/zrbtagsserialization.h>

#include <import/importcontainer.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <platform/clock.h>
#include <platform/store/fetchrequest.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <platform/store/storeerror.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountibanvalidator.h>

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// A file of the folder that could not be read, as its alert shows it.
ImportError fileError(const QString &path)
{
    return ImportError{LocalizedStrings::errorsUnexpected(), QFileInfo(path).fileName()};
}

} // namespace

ZRBImporter::ZRBImporter(Files files, std::shared_ptr<ZRBAccountsReview> review,
                         ZRBPaymentSerialization::TemplateMatcher hasMatchingTemplate)
    : Importer(std::move(files))
    , m_review(std::move(review))
    , m_hasMatchingTemplate(std::move(hasMatchingTemplate))
{}

void ZRBImporter::openSource()
{
    auto folder = ZRBDirectory::make(files().oldURL);
    if (!folder) {
        showError(fileError(folder.error().url.toLocalFile()));
        return;
    }
    m_directory = *folder;
    std::weak_ptr<Importer> weak = weak_from_this();
    onMainQueue([weak] {
        if (const auto self = std::static_pointer_cast<ZRBImporter>(weak.lock())) {
            std::weak_ptr<Importer> inner = self;
            self->performWithProgress(
                LocalizedStrings::loadOldConvertStatusFetchingAccounts(), Replacing::Yes,
                [inner](platform::ObjectContext &context) {
                    if (const auto running = std::static_pointer_cast<ZRBImporter>(inner.lock()))
                        running->readAccounts(context);
                });
        }
    });
}

void ZRBImporter::readAccounts(platform::ObjectContext &context)
{
    const QString path = m_directory->url(ZRBDirectory::File::debitAccounts).toLocalFile();
    const auto reader = CBFReader::open(path, ZRBDebitAccountSerialization::keyNames());
    if (!reader) {
        showError(fileError(path));
        return;
    }
    const DebitAccountValidator validator(std::make_shared<DebitAccountIBANValidator>());
    ZRBDebitAccountSerialization serialization(context, validator);
    QList<std::pair<DebitAccount *, DebitAccountValidator::Errors>> accounts;
    reader->readRecords([&](int recordIndex, const CBFReader::Row &row) {
        accounts.append(serialization.debitAccount(row, recordIndex));
    });
    // An account list that did not reach the store would be reviewed but then be missing.
    if (const auto saved = context.save(); !saved) {
        showError(ImportError::fromStoreError(saved.error()));
        return;
    }
    QList<ZRBAccountsReview::Entry> entries;
    for (const auto &[account, errors] : accounts)
        entries.append({account->objectId(), errors});
    std::weak_ptr<Importer> weak = weak_from_this();
    onMainQueue([weak, entries] {
        if (const auto self = std::static_pointer_cast<ZRBImporter>(weak.lock()))
            self->showAccounts(entries);
    });
}

void ZRBImporter::showAccounts(const QList<ZRBAccountsReview::Entry> &entries)
{
    if (!m_review || !container() || container()->persistentStores().isEmpty())
        return;
    std::weak_ptr<Importer> weak = weak_from_this();
    m_review->review(container()->persistentStores().first(), entries,
                     [weak](const QList<platform::ObjectId> &kept) {
                         const auto self = std::static_pointer_cast<ZRBImporter>(weak.lock());
                         if (!self)
                             return;
                         self->runWithProgress(
                             LocalizedStrings::loadOldConvertStatusConvertingRecipients(),
                             Replacing::Yes, [self, kept] { self->convertAccounts(kept); });
                     });
}

void ZRBImporter::convertRemainingData(LoadOldAccountsListViewController *)
{
    // The review reports the kept accounts itself (`ZRBAccountsReview::Finish`).
}

void ZRBImporter::convertAccounts(const QList<platform::ObjectId> &keptAccounts)
{
    if (!container() || container()->persistentStores().isEmpty())
        return;
    auto created = platform::ObjectContext::create(container()->persistentStores().first());
    if (!created) {
        showError(ImportError::fromStoreError(created.error()));
        return;
    }
    platform::ObjectContext &context = **created;
    QStringList valid;
    context.performAndWait([&] {
        for (const platform::ObjectId &id : keptAccounts) {
            const auto object = context.existingObject(id);
            auto *account = object ? dynamic_cast<DebitAccount *>(*object) : nullptr;
            OldVersionDebitData *oldData = account ? account->oldVersionData() : nullptr;
            if (oldData && oldData->accountID())
                valid.append(*oldData->accountID());
        }
    });
    m_validAccounts = valid;
    std::shared_ptr<ZRBImporter> self = std::static_pointer_cast<ZRBImporter>(shared_from_this());
    container()->performBackgroundTask(
        [self](platform::ObjectContext &background) { self->importAll(background); },
        [self](const platform::StoreError &error) {
            self->showError(ImportError::fromStoreError(error));
        });
}

void ZRBImporter::importAll(platform::ObjectContext &context)
{
    if (!importTags(context) || !importPayments(context) || !createOrdersForPastPayments(context))
        return;
    // A document that lacks what failed to save must not be opened as if complete.
    if (const auto saved = context.save(); !saved) {
        showError(ImportError::fromStoreError(saved.error()));
        return;
    }
    if (!removeOldVersionDebitData(context))
        return;
    std::weak_ptr<Importer> weak = weak_from_this();
    onMainQueue([weak] {
        if (const std::shared_ptr<Importer> self = weak.lock())
            self->migrateAndOpen();
    });
}

bool ZRBImporter::importTags(platform::ObjectContext &context)
{
    const QString path = m_directory->url(ZRBDirectory::File::categories).toLocalFile();
    // Categories are optional: a folder without them keeps its payments, untagged.
    if (!QFileInfo::exists(path)) {
        m_tags = {};
        report().add(ImportReport::Kind::record, ImportReport::Outcome::leftOut,
                     QFileInfo(path).fileName(),
                     LocalizedStrings::lookup(u"load_old.report.reason.no_categories"_s));
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(fileError(path));
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showError(fileError(path));
        return false;
    }
    ZRBTagsSerialization reader(context);
    reader.tags(data);
    m_tags = reader.dic();
    return true;
}

bool ZRBImporter::importPayments(platform::ObjectContext &context)
{
    ZRBPaymentSerialization serialization(context, m_validAccounts, m_tags, m_hasMatchingTemplate);
    serialization.setReport(&report());
    for (const ZRBDirectory::File table : {ZRBDirectory::File::open, ZRBDirectory::File::archive}) {
        const QString path = m_directory->url(table).toLocalFile();
        const auto reader = CBFReader::open(path, zrbPaymentKeyNames());
        if (!reader) {
            showError(fileError(path));
            return false;
        }
        reader->readRecords([&](int, const CBFReader::Row &row) { serialization.payment(row); });
    }
    return true;
}

bool ZRBImporter::createOrdersForPastPayments(platform::ObjectContext &context)
{
    const auto fetched = context.fetch(Payment::fetchRequest());
    if (!fetched) {
        showError(ImportError::fromStoreError(fetched.error()));
        return false;
    }
    const QDateTime now = platform::Clock::now();
    const QDate today = now.toLocalTime().date();
    std::map<qint64, std::pair<QDateTime, QList<Payment *>>> groups;
    for (platform::ManagedObject *object : *fetched) {
        auto *payment = dynamic_cast<Payment *>(object);
        if (!payment || !payment->isActive() || payment->isDeleted())
            continue;
        const std::optional<QDateTime> date = payment->executionDate();
        if (!date || date->toLocalTime().date() == today || *date >= now)
            continue;
        auto &group = groups[date->toMSecsSinceEpoch()];
        group.first = *date;
        group.second.append(payment);
    }
    for (const auto &[key, group] : groups) {
        for (PaymentInstruction *order : makePaymentInstructions(group.second, context, false))
            order->setCreationDate(group.first);
    }
    return true;
}

} // namespace tarnwick
