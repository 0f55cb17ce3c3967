#include "paymentorderstep.h"

#include "expressalertviewcontroller.h"
#include "instructionfilealerts.h"
#include "paymentsselection.h"
#include "savedfilesbar.h"

#include <entry/executiondatewarning.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <paymentfiles/addresslending.h>
#include <paymentfiles/paymentorderwriting.h>
#include <paymentfiles/paymentverdicts.h>
#include <platform/clock.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/bankholidays.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentorderability.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QHash>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Whether \a payment was entered on an orange or red slip, which Swiss banks no longer take.
bool isRetiredSlip(const Payment &payment)
{
    const qint32 type = payment.rawViewType();
    return type == rawValue(PaymentViewType::orange) || type == rawValue(PaymentViewType::red);
}

/// Runs \a change on \a context with undo registration off, so that the step can register its
/// own undo as one action once the changes are processed; gives the context's undo manager, or
/// none when the context went away meanwhile (a failed write of the document closes it).
platform::UndoManager *changeWithoutUndoRegistration(platform::ObjectContext &context,
                                                     const std::function<void()> &change)
{
    const QPointer<platform::ObjectContext> alive(&context);
    platform::UndoManager *undo = context.undoManager();
    context.processPendingChanges();
    if (undo)
        undo->disableUndoRegistration();
    change();
    if (alive)
        context.processPendingChanges();
    if (undo)
        undo->enableUndoRegistration();
    return alive ? undo : nullptr;
}

// The step reads each payment's addresses several times: judging, sorting each group by its
// creditors' names, writing, reporting. Writing reads them in the file's order, which is not
// the order of their rows, so that once the addresses of an order outgrow the store's page cache
// (at some hundreds of thousands of payments) nearly every one is read from the file again,
// each time. Their rows take some 100 bytes a payment; the cache keeps that much while the step
// runs.
platform::ObjectContext::WiderPageCache keepAddressPages(platform::ObjectContext &context,
                                                         qsizetype payments)
{
    constexpr qint64 addressBytesPerPayment = 100;
    return context.keepPagesRead(qint64(payments) * addressBytesPerPayment / 1024);
}

} // namespace

// What the date check of one run answered: it judges a payment by the moment of its execution
// date, its bank and the kind of its form alone (and by the run's clock, holidays and the
// bank's allowed days), which many payments of an order share.
class PaymentOrderStep::DateVerdicts {
public:
    /// The refusal of the execution date of \a payment of the bank \a iid, with the allowed
    /// days of that bank and the holidays of the run.
    std::optional<PaymentOrderability::Refusal> refusal(const Payment &payment, const QString &iid,
                                                        std::optional<qint64> allowedDays,
                                                        const PaymentCheckLookups &lookups,
                                                        const QDateTime &now)
    {
        const std::optional<QDateTime> date = payment.executionDate();
        if (!date || !date->isValid())
            return PaymentOrderability::judgeExecutionDate(payment, now, allowedDays,
                                                           &lookups.bankHolidays());
        const Key key{date->toMSecsSinceEpoch(), iid, payment.rawViewType()};
        auto found = m_known.constFind(key);
        if (found == m_known.cend())
            found =
                m_known.insert(key, PaymentOrderability::judgeExecutionDate(
                                        *date, payment, now, allowedDays, &lookups.bankHolidays()));
        return *found;
    }

private:
    struct Key {
        qint64 moment = 0;
        QString iid;
        qint32 viewType = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.moment, key.iid, key.viewType);
        }
    };
    QHash<Key, std::optional<PaymentOrderability::Refusal>> m_known;
};

namespace {

// Undo steps outlive objects the user deletes meanwhile; they keep ids, not pointers.
template<typename T>
QList<platform::ObjectId> idsOf(const QList<T *> &objects)
{
    QList<platform::ObjectId> ids;
    for (const T *object : objects)
        ids.append(object->objectId());
    return ids;
}

template<typename T>
QList<T *> objectsOf(const QList<platform::ObjectId> &ids, platform::ObjectContext &context)
{
    QList<T *> objects;
    for (const platform::ObjectId &id : ids) {
        const auto found = context.existingObject(id);
        if (found && *found && !(*found)->isDeleted())
            if (T *object = dynamic_cast<T *>(*found))
                objects.append(object);
    }
    return objects;
}

/// The payments of \a orders, order by order.
QList<Payment *> paymentsOf(const QList<PaymentInstruction *> &orders)
{
    QList<Payment *> all;
    for (const PaymentInstruction *order : orders)
        all.append(order->payments());
    return all;
}

/// What the user knows the account by: its name and number, or the one of them it has.
QString accountTitle(const DebitAccount &account)
{
    const QString name = account.name().value_or(QString()).trimmed();
    const QString number = account.number().value_or(QString()).trimmed();
    if (name.isEmpty() || number.isEmpty())
        return name.isEmpty() ? number : name;
    return name + u" ("_s + number + u')';
}

/// A save dialog on \a window for files like \a proposed.
QString chooseSaveFile(QWidget *window, const QString &proposed)
{
    const QFileInfo info(proposed);
    const QString suffix = info.suffix();
    const QString filter = suffix.isEmpty() ? QString() : u"*."_s + suffix + u";;*"_s;
    return QFileDialog::getSaveFileName(window, QString(), proposed, filter);
}

// A written bank file may already be at the bank: undoing its order deletes it only when the
// user says so, and the safe answer is the default.
bool askToDeleteFiles(QWidget *window, const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QDir::toNativeSeparators(path));
    QMessageBox question(
        QMessageBox::Warning, LocalizedStrings::lookup(u"payments.undo_prepare.title"_s),
        LocalizedStrings::lookup(u"payments.undo_prepare.title"_s), QMessageBox::NoButton, window);
    question.setInformativeText(
        LocalizedStrings::paymentsUndoPrepareDescription(names.join(u"\n"_s)));
    QPushButton *remove = question.addButton(
        LocalizedStrings::lookup(u"payments.undo_prepare.delete"_s), QMessageBox::DestructiveRole);
    QPushButton *keep = question.addButton(
        LocalizedStrings::lookup(u"payments.undo_prepare.keep"_s), QMessageBox::RejectRole);
    question.setDefaultButton(keep);
    question.setEscapeButton(keep);
    question.exec();
    return question.clickedButton() == remove;
}

} // namespace

PaymentOrderStep::PaymentOrderStep(QWidget *window, SavedFilesBar *savedFiles,
                                   MainPageAlertFactory::Presenter presentAlert)
    : QObject(window)
    , m_window(window)
    , m_savedFiles(savedFiles)
    , m_presentAlert(std::move(presentAlert))
    , m_chooseSaveFile(
          [window](const QString &proposed) { return chooseSaveFile(window, proposed); })
    , m_mayDeleteFiles(
          [window](const QStringList &paths) { return askToDeleteFiles(window, paths); })
    , m_defaults(&platform::UserDefaults::standard())
{}

void PaymentOrderStep::makeInstruction(const QList<Payment *> &payments)
{
    if (!m_context)
        return;
    const QDateTime now = platform::Clock::now();
    // The master data's answers for this run only: an update after it is seen by the next.
    auto verdicts =
        std::make_shared<PaymentVerdicts>(*m_context, m_instructionWriter.makeLookups());
    const platform::ObjectContext::WiderPageCache addressPages =
        keepAddressPages(*m_context, payments.size());
    std::optional<QList<Payment *>> kept = checkedPayments(payments, now, *verdicts);
    if (!kept)
        return;
    QList<const Payment *> dueToday;
    std::copy_if(kept->cbegin(), kept->cend(), std::back_inserter(dueToday),
                 [&now](const Payment *payment) {
                     return PaymentOrderability::isLate(*payment->executionDate(), now);
                 });
    const bool anyISO20022 = std::any_of(kept->cbegin(), kept->cend(), [](const Payment *payment) {
        return payment->debitAccount()->rawFormat() == qint32(DebitAccount::Format::iso);
    });
    // Only ISO 20022 files can ask the bank for express execution.
    if (dueToday.isEmpty() || !anyISO20022) {
        writeInstructionFile(std::move(*kept), false, verdicts.get());
        return;
    }
    auto *sheet = new ExpressAlertViewController(m_window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setLatePayments(dueToday);
    // Whatever changes while the sheet asks, the change count tells the writer.
    sheet->setCompletion([step = QPointer(this), ids = idsOf(*kept), verdicts](bool express) {
        if (step && step->m_context)
            step->writeInstructionFile(objectsOf<Payment>(ids, *step->m_context), express,
                                       verdicts.get());
    });
    sheet->open();
}

std::optional<QList<Payment *>> PaymentOrderStep::checkedPayments(const QList<Payment *> &payments,
                                                                  const QDateTime &now,
                                                                  PaymentVerdicts &verdicts)
{
    QList<Payment *> kept;
    for (Payment *payment : livePayments(payments, m_context)) {
        // Bank cheques are written by hand, never into a file.
        if (payment->rawType() != rawValue(PaymentKind::bankCheque) &&
            payment->listGroup() == SidebarGroup::payments)
            kept.append(payment);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Each bank's setting once, not once per payment, and each date once per bank and form.
    QHash<QString, std::optional<qint64>> allowedDays;
    DateVerdicts dates;
    // The judgement reads every payment's addresses once; an order of a million payments would
    // otherwise keep them all as objects of the document.
    AddressLending addresses(kept);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        addresses.reach(i);
        if (!mayBecomeOrder(*kept.at(i), verdicts, allowedDays, dates, now))
            return std::nullopt;
    }
    return kept;
}

bool PaymentOrderStep::mayBecomeOrder(Payment &payment, PaymentVerdicts &verdicts,
                                      QHash<QString, std::optional<qint64>> &allowedDays,
                                      DateVerdicts &dates, const QDateTime &now)
{
    const PaymentCheckLookups &lookups = verdicts.lookups();
    // Checked again here because a payment may have changed since the command was enabled.
    const DebitAccount *account = payment.debitAccount();
    if (!account)
        return false;
    // Deactivated since the payment was entered: the user learns which account, and where it
    // is activated again.
    if (!account->isActive()) {
        AlertDescription alert;
        alert.messageText = LocalizedStrings::formatValue(u"payments.prepare.inactive_account"_s,
                                                          accountTitle(*account));
        alert.informativeText =
            LocalizedStrings::lookup(u"payments.prepare.inactive_account.details"_s);
        alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
        m_presentAlert(alert, {});
        return false;
    }
    const QString iid = account->iid().value_or(QString());
    auto allowed = allowedDays.find(iid);
    if (allowed == allowedDays.end())
        allowed = allowedDays.insert(iid, allowedExecutionDays(iid));
    // The date is judged as the form judges it, and the user learns why it cannot go.
    if (auto refusal = dates.refusal(payment, iid, *allowed, lookups, now)) {
        const InstructionFileWriter::Error error{InstructionFileWriter::Error::Kind::orderability,
                                                 0,
                                                 {},
                                                 InstructionFileWriter::paymentName(payment),
                                                 std::move(*refusal)};
        m_presentAlert(describeInstructionFileError(error), {});
        return false;
    }
    // Judged again here, not by the flag saved with it: the rules may have grown since, and a
    // payment the bank refuses must not reach an order. The user learns which and why.
    if (const auto refusal = m_instructionWriter.refusal(payment, lookups)) {
        m_presentAlert(describeInstructionFileError(*refusal), {});
        return false;
    }
    verdicts.notePassed(payment);
    return payment.isDone();
}

QString PaymentOrderStep::filesRecord() const
{
    return m_filesRecord ? m_filesRecord() : QString();
}

std::optional<QString> PaymentOrderStep::exportURL(const DebitAccount &account)
{
    const auto proposed = account.nextExportFileURL();
    const QString path = proposed ? proposed->toLocalFile() : QString();
    if (proposed && m_defaults->value<bool>(u"prepareShowSaveDialog"_s).value_or(false)) {
        const QString chosen = m_chooseSaveFile(path);
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
    }
    if (proposed && QFileInfo(QFileInfo(path).path()).isDir())
        return path;
    AlertDescription alert;
    alert.messageText = LocalizedStrings::lookup(u"payments.export.directory_missing"_s);
    alert.informativeText =
        LocalizedStrings::lookup(u"payments.export.directory_missing.details"_s);
    alert.buttons = {LocalizedStrings::lookup(u"general.button.ok"_s)};
    m_presentAlert(alert, {});
    return std::nullopt;
}

void PaymentOrderStep::writeInstructionFile(QList<Payment *> payments, bool express,
                                            PaymentVerdicts *verdicts)
{
    if (!m_context)
        return;
    platform::ObjectContext &context = *m_context;
    const platform::ObjectContext::WiderPageCache addressPages =
        keepAddressPages(context, payments.size());
    QList<PaymentInstruction *> made;
    platform::UndoManager *undo = changeWithoutUndoRegistration(context, [&] {
        PaymentOrderWriting caller;
        caller.path = [this](const DebitAccount &account) { return exportURL(account); };
        caller.refused = [this](const InstructionFileWriter::Error &error) {
            m_presentAlert(describeInstructionFileError(error), {});
        };
        caller.verdicts = verdicts;
        caller.commit = m_commit;
        caller.record = filesRecord();
        made = writePaymentOrders(livePayments(payments, m_context), context, express,
                                  m_instructionWriter, caller);
        // A document whose write failed is closed, and told the user why.
        if (!m_context)
            return;
        // What the judging and writing needed is let go before the report, which an order of a
        // million payments makes while all its changes are held.
        if (verdicts)
            verdicts->release();
        payments = {};
        reportWritten(made);
    });
    if (!undo)
        return;
    undo->registerUndo(this, [step = QPointer(this), ids = idsOf(made), express] {
        if (step && step->m_context)
            step->undoInstruction(objectsOf<PaymentInstruction>(ids, *step->m_context), express);
    });
    undo->setActionName(LocalizedStrings::lookup(u"payments.name_button.prepare"_s));
}

void PaymentOrderStep::reportWritten(const QList<PaymentInstruction *> &made)
{
    const platform::UndoManager *manager = m_context ? m_context->undoManager() : nullptr;
    const bool byUser = !(manager && (manager->isUndoing() || manager->isRedoing()));
    // Where the files went, also after a redo: the user looks for them.
    QStringList paths;
    for (const PaymentInstruction *order : made)
        if (const std::optional<QString> path = order->path(); path && !path->isEmpty())
            paths.append(*path);
    m_savedFiles->showFiles(paths);
    if (made.isEmpty() || !byUser)
        return;
    if (m_showInstructions)
        m_showInstructions();
    // The one text a DTA file shortens rather than refuses; the user learns which.
    QStringList shortened;
    for (const PaymentInstruction *order : made)
        shortened.append(m_instructionWriter.shortenedAccountingTexts(*order));
    if (!shortened.isEmpty())
        m_presentAlert(describeShortenedAccountingTexts(shortened), {});
    // Stored and imported slips still go into orders, but since 30 September 2022 Swiss banks
    // take no orange or red slips: the user learns which payments the bank may return, and the
    // file is kept as it was written.
    // One line each, without a list of names beside the text: an order of a million payments
    // may hold hundreds of thousands of slips.
    const InstructionFileWriter::PaymentNamer name;
    QString slips;
    bool anySlip = false;
    for (const PaymentInstruction *order : made) {
        QList<Payment *> retired;
        for (Payment *payment : order->payments())
            if (isRetiredSlip(*payment))
                retired.append(payment);
        AddressLending creditors = AddressLending::creditors(retired);
        for (qsizetype i = 0; i < retired.size(); ++i) {
            creditors.reach(i);
            if (anySlip)
                slips.append(u'\n');
            slips.append(name(*retired.at(i)));
            anySlip = true;
        }
    }
    if (anySlip) {
        // The room the growing text left is given back before the warning copies it.
        slips.squeeze();
        m_presentAlert(describeRetiredSlips(slips), {});
    }
}

void PaymentOrderStep::undoInstruction(const QList<PaymentInstruction *> &orders, bool express)
{
    if (!m_context)
        return;
    platform::ObjectContext &context = *m_context;
    QStringList written;
    for (const PaymentInstruction *order : orders)
        if (const std::optional<QString> path = order->path(); path && QFileInfo::exists(*path))
            written.append(*path);
    // Asked before anything changes, so that the answer cannot meet a half-undone order.
    const bool deleteFiles = written.isEmpty() || (m_mayDeleteFiles && m_mayDeleteFiles(written));
    if (!m_context)
        return;
    QList<Payment *> madeFrom;
    platform::UndoManager *undo = changeWithoutUndoRegistration(context, [&] {
        madeFrom = paymentsOf(orders);
        m_savedFiles->showFiles({});
        // The files go only with the orders: a kill between must not leave payments open whose
        // file is still there to be sent, nor ordered ones whose file is gone.
        if (deleteFiles) {
            deletePaymentOrdersWithFiles(orders, context, m_commit, filesRecord());
            return;
        }
        for (PaymentInstruction *order : orders)
            deletePaymentOrder(order, context);
    });
    if (!undo)
        return;
    undo->registerUndo(this, [step = QPointer(this), ids = idsOf(madeFrom), express] {
        if (step && step->m_context)
            step->writeInstructionFile(objectsOf<Payment>(ids, *step->m_context), express);
    });
    undo->setActionName(LocalizedStrings::lookup(u"payments.name_button.prepare"_s));
}

} // namespace tarnwick
