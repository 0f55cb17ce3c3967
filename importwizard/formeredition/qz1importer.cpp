#include "qz1importer.h"

#include <import/formeredition/oldtonewdebitaccountserialization.h>
#include <import/formeredition/oldtonewpaymentinstructionserialization.h>
#include <import/formeredition/oldtonewpaymentserialization.h>
#include <import/formeredition/oldtonewtemplateserialization.h>
#include <import/formeredition/oldtonewutils.h>

#include <import/importcontainer.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountibanvalidator.h>
#include <rules/masterdatacontext.h>
#include <yorvel/address.h>
#include <yorvel/bkrecord.h>
#include <yorvel/debitaccount.h>
#include <yorvel/payinstruction.h>
#include <yorvel/payment.h>
#include <yorvel/qzdocument.h>
#include <yorvel/recipientkinds.h>

#include <QDebug>

#include <initializer_list>
#include <set>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QZ1Importer::ReviewPresenter &sharedReviewPresenter()
{
    static QZ1Importer::ReviewPresenter presenter;
    return presenter;
}

QString reason(const QString &key)
{
    return LocalizedStrings::lookup(key);
}

// The new address has no field for the second address line: the report keeps what it held.
void reportSecondAddressLines(
    ImportReport &report, ImportReport::Kind kind, const QString &record,
    std::initializer_list<std::pair<const char *, std::optional<yorvel::Address>>> addresses)
{
    for (const auto &[field, address] : addresses) {
        const QString line =
            address ? address->address2().value_or(QString()).trimmed() : QString();
        if (line.isEmpty())
            continue;
        report.add(
            kind, ImportReport::Outcome::changed, record,
            LocalizedStrings::format(u"load_old.report.reason.second_address_line"_s,
                                     {LocalizedStrings::lookup(QString::fromLatin1(field)), line}));
    }
}

// A record of another class in a table is passed over rather than taken for the table's class,
// and the user is told.
template<class T>
const T *recordAs(const std::shared_ptr<yorvel::BKRecord> &record, ImportReport &report)
{
    const auto *typed = dynamic_cast<const T *>(record.get());
    if (record && !typed) {
        qWarning() << "Former-edition import: passing over a record of class"
                   << record->className();
        report.add(ImportReport::Kind::record, ImportReport::Outcome::leftOut,
                   record->className() +
                       (record->key() ? u" "_s + QString::number(*record->key()) : QString()),
                   reason(u"load_old.report.reason.unexpected_record"_s));
    }
    return typed;
}

QString describe(const yorvel::Payment &payment)
{
    const std::optional<QDateTime> due = payment.dueDate();
    return ImportReport::describePayment(payment.recipientName().value_or(QString()),
                                         payment.amount() ? payment.amount()->toString()
                                                          : QString(),
                                         payment.currency().value_or(QString()),
                                         due ? due->date().toString(Qt::ISODate) : QString());
}

QString describe(const yorvel::DebitAccount &account)
{
    QStringList parts;
    for (const std::optional<QString> &part : {account.title(), account.accountIdString()})
        if (part && !part->trimmed().isEmpty())
            parts.append(part->trimmed());
    return parts.join(u", "_s);
}

QString describe(const yorvel::Recipient &recipient)
{
    QStringList parts;
    for (const std::optional<QString> &part :
         {recipient.displayName(), recipient.displayTown(), recipient.displayAccountId()})
        if (part && !part->trimmed().isEmpty())
            parts.append(part->trimmed());
    return parts.join(u", "_s);
}

ImportError saveError(const platform::StoreError &error)
{
    return ImportError::fromStoreError(error);
}

} // namespace

QZ1Importer::QZ1Importer(const QUrl &oldURL, const QUrl &newURL)
    : Importer(Files{oldURL, newURL})
    , m_reviewPresenter(sharedReviewPresenter())
{}

QZ1Importer::~QZ1Importer() = default;

void QZ1Importer::setSharedReviewPresenter(ReviewPresenter presenter)
{
    sharedReviewPresenter() = std::move(presenter);
}

platform::Expected<void, ImportError> QZ1Importer::open()
{
    auto document = std::make_unique<yorvel::QZDocument>();
    if (auto read = document->read(files().oldURL.toLocalFile()); !read)
        return platform::Unexpected(ImportError{yorvel::describe(read.error()), {}});
    m_document = std::move(document);
    return {};
}

void QZ1Importer::openSource()
{
    if (auto opened = open(); !opened) {
        showError(opened.error());
        return;
    }
    performWithProgress(LocalizedStrings::loadOldConvertStatusFetchingAccounts(), Replacing::Yes,
                        [this](platform::ObjectContext &context) { convertAccounts(context); });
}

void QZ1Importer::convertAccounts(platform::ObjectContext &context)
{
    auto validator =
        std::make_shared<DebitAccountValidator>(std::make_shared<DebitAccountIBANValidator>());
    const OldToNewDebitAccountSerialization serialization(context, validator);
    QList<std::pair<DebitAccount *, DebitAccountValidator::Errors>> converted;
    for (const std::shared_ptr<yorvel::BKRecord> &record :
         m_document->debitAccountsTable().selectAll()) {
        const auto *old = recordAs<yorvel::DebitAccount>(record, report());
        if (!old)
            continue;
        if (!old->active()) {
            report().add(ImportReport::Kind::debitAccount, ImportReport::Outcome::leftOut,
                         describe(*old), reason(u"load_old.report.reason.inactive"_s));
            continue;
        }
        converted.append(serialization.convert(*old));
        reportSecondAddressLines(report(), ImportReport::Kind::debitAccount, describe(*old),
                                 {{"load_old.report.field.owner_address", old->owner()}});
    }
    // The review and everything after it build on these accounts: without them in the store
    // the new document would lack data without anyone knowing.
    if (auto saved = context.save(); !saved) {
        showError(saveError(saved.error()));
        return;
    }
    QList<std::pair<platform::ObjectId, DebitAccountValidator::Errors>> items;
    for (const auto &[account, errors] : std::as_const(converted))
        items.append({account->objectId(), errors});
    onMainQueue([this, items] { showReview(items); });
}

void QZ1Importer::showReview(
    const QList<std::pair<platform::ObjectId, DebitAccountValidator::Errors>> &items)
{
    if (!container() || container()->persistentStores().isEmpty())
        return;
    // The review edits the accounts on the main thread, in a context of its own there.
    auto context = platform::ObjectContext::create(container()->persistentStores().first());
    if (!context) {
        showError(saveError(context.error()));
        return;
    }
    m_reviewContext = std::move(*context);
    auto input = std::make_shared<AccountReviewInput>();
    input->context = m_reviewContext.get();
    for (const auto &[id, errors] : items) {
        auto object = m_reviewContext->existingObject(id);
        if (!object) {
            showError(saveError(object.error()));
            return;
        }
        input->items.append({dynamic_cast<DebitAccount *>(*object), errors});
    }
    m_review = input;
    if (!m_reviewPresenter) {
        showError(ImportError{LocalizedStrings::errorsUnexpected(), {}});
        return;
    }
    m_reviewPresenter(*this, input);
}

void QZ1Importer::convertRemainingData(LoadOldAccountsListViewController *)
{
    if (!m_review || !m_reviewContext)
        return;
    // What the review changed must be in the store before the next context reads it.
    if (m_reviewContext->hasChanges()) {
        if (auto saved = m_reviewContext->save(); !saved) {
            showError(saveError(saved.error()));
            return;
        }
    }
    m_validAccounts.clear();
    for (const AccountReviewItem &item : std::as_const(m_review->items)) {
        if (!item.acc || item.acc->isDeleted())
            continue;
        const OldVersionDebitData *oldData = item.acc->oldVersionData();
        if (oldData && oldData->accountID())
            m_validAccounts.append(*oldData->accountID());
    }
    performWithProgress(LocalizedStrings::loadOldConvertStatusConvertingRecipients(),
                        Replacing::Yes,
                        [this](platform::ObjectContext &context) { convertRecords(context); });
}

const std::vector<std::shared_ptr<yorvel::BKRecord>> &QZ1Importer::validPayments()
{
    if (m_validPayments)
        return *m_validPayments;
    std::vector<std::shared_ptr<yorvel::BKRecord>> payments;
    if (m_document) {
        for (const std::shared_ptr<yorvel::BKRecord> &record :
             m_document->paymentsTable().selectAll()) {
            const auto *payment = recordAs<yorvel::Payment>(record, report());
            if (!payment)
                continue;
            const std::optional<QString> accountID = OldToNewUtils::debitAccountId(*payment);
            if (accountID && m_validAccounts.contains(*accountID))
                payments.push_back(record);
            else
                report().add(ImportReport::Kind::payment, ImportReport::Outcome::leftOut,
                             describe(*payment),
                             reason(u"load_old.report.reason.account_not_kept"_s));
        }
    }
    m_validPayments = std::move(payments);
    return *m_validPayments;
}

void QZ1Importer::convertRecords(platform::ObjectContext &context)
{
    const OldToNewTemplateSerialization templates(context, masterDataViewContext());
    for (const std::shared_ptr<yorvel::BKRecord> &record :
         m_document->recipientsTable().selectAll()) {
        const auto *recipient = recordAs<yorvel::Recipient>(record, report());
        if (!recipient)
            continue;
        const bool unsupported = dynamic_cast<const yorvel::CashRecipient *>(recipient) ||
                                 dynamic_cast<const yorvel::EZAG32Recipient *>(recipient) ||
                                 dynamic_cast<const yorvel::IPIRecipient *>(recipient);
        if (!recipient->active() || unsupported) {
            report().add(ImportReport::Kind::recipient, ImportReport::Outcome::leftOut,
                         describe(*recipient),
                         reason(unsupported ? u"load_old.report.reason.unsupported_recipient"_s
                                            : u"load_old.report.reason.inactive"_s));
            continue;
        }
        templates.convert(*recipient);
        reportSecondAddressLines(
            report(), ImportReport::Kind::recipient, describe(*recipient),
            {{"load_old.report.field.recipient_address", recipient->recipientAddress()},
             {"load_old.report.field.beneficiary_address", recipient->beneficiaryAddress()}});
    }

    const OldToNewPaymentSerialization payments(context);
    for (const std::shared_ptr<yorvel::BKRecord> &record : validPayments()) {
        const auto &payment = static_cast<const yorvel::Payment &>(*record);
        if (!payment.payInstructionKey())
            payments.convert(payment);
    }

    const OldToNewPaymentInstructionSerialization orders(context);
    std::set<std::int64_t> orderKeys;
    for (const std::shared_ptr<yorvel::BKRecord> &record :
         m_document->payInstructionsTable().selectAll()) {
        if (const auto *order = recordAs<yorvel::PayInstruction>(record, report())) {
            orders.convert(*order, validPayments());
            orderKeys.insert(order->key().value_or(-1));
        }
    }
    // A payment of an order comes over only with its order, and only while active.
    for (const std::shared_ptr<yorvel::BKRecord> &record : validPayments()) {
        const auto &payment = static_cast<const yorvel::Payment &>(*record);
        const std::optional<std::int64_t> key = payment.payInstructionKey();
        if (!key)
            continue;
        if (!orderKeys.contains(*key))
            report().add(ImportReport::Kind::payment, ImportReport::Outcome::leftOut,
                         describe(payment), reason(u"load_old.report.reason.order_missing"_s));
        else if (!payment.active())
            report().add(ImportReport::Kind::payment, ImportReport::Outcome::leftOut,
                         describe(payment), reason(u"load_old.report.reason.inactive"_s));
    }
    for (const std::shared_ptr<yorvel::BKRecord> &record : validPayments()) {
        const auto &payment = static_cast<const yorvel::Payment &>(*record);
        const std::optional<std::int64_t> key = payment.payInstructionKey();
        if (key && (!orderKeys.contains(*key) || !payment.active()))
            continue;
        reportSecondAddressLines(
            report(), ImportReport::Kind::payment, describe(payment),
            {{"load_old.report.field.recipient_address", payment.recipientAddress()},
             {"load_old.report.field.beneficiary_address", payment.beneficiaryAddress()}});
    }

    if (auto saved = context.save(); !saved) {
        showError(saveError(saved.error()));
        return;
    }
    if (!removeOldVersionDebitData(context))
        return;
    onMainQueue([this] { migrateAndOpen(); });
}

} // namespace tarnwick
