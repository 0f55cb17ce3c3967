#include "notificationspaymentsobserver.h"

#include "notificationdate.h"
#include "notificationscreator.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/notificationsettings.h>
#include <platform/clock.h>
#include <rules/iid.h>

#include <QFileInfo>
#include <QSet>

#include <optional>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::optional<PaymentViewType> knownForm(const Payment &payment)
{
    const qint32 raw = payment.rawViewType();
    if (quint32(raw) > quint32(PaymentViewType::qr))
        return std::nullopt;
    return PaymentViewType(raw);
}

std::optional<QString> accountIid(const DebitAccount *account)
{
    return account ? account->iid() : std::nullopt;
}

DebitAccount *previousAccount(const QVariantMap &previous)
{
    const auto found = previous.constFind(u"debitAccount"_s);
    if (found == previous.constEnd())
        return nullptr;
    return dynamic_cast<DebitAccount *>(found->value<platform::ManagedObject *>());
}

std::optional<QDateTime> previousDate(const QVariantMap &previous)
{
    const auto found = previous.constFind(u"executionDate"_s);
    if (found == previous.constEnd() || found->metaType() != QMetaType::fromType<QDateTime>() ||
        !found->toDateTime().isValid())
        return std::nullopt;
    return found->toDateTime();
}

} // namespace

NotificationsPaymentsObserver::NotificationsPaymentsObserver(
    const QString &name, const QString &documentFile, platform::ObjectContext *context,
    NotificationsCreator &notificationsCreator, platform::ReminderStore &reminderStore,
    RemindersCreator::AlertPresenter presentAlert, QObject *parent, Start start)
    : QObject(parent)
    , m_notificationsCreator(notificationsCreator)
    , m_remindersCreator(name, documentFile, reminderStore, std::move(presentAlert))
{
    if (start == Start::afterOpening) {
        // Connected before the controllers, so that a change reaches this first: they must
        // have their objects before they compare the change with them.
        connect(context, &platform::ObjectContext::objectsDidChange, this,
                &NotificationsPaymentsObserver::start);
        QMetaObject::invokeMethod(this, &NotificationsPaymentsObserver::start,
                                  Qt::QueuedConnection);
    }

    platform::FetchRequest payments = Payment::fetchRequest();
    payments.predicate = Payment::predicate(SidebarGroup::payments);
    payments.sortDescriptors = {{u"id"_s}};
    m_paymentsController = std::make_unique<platform::FetchedResultsController>(context, payments);
    connect(m_paymentsController.get(), &platform::FetchedResultsController::didChangeContent, this,
            &NotificationsPaymentsObserver::paymentsChanged);

    platform::FetchRequest accounts = DebitAccount::fetchRequest();
    accounts.sortDescriptors = {{u"currency"_s}};
    m_accountsController = std::make_unique<platform::FetchedResultsController>(context, accounts);
    connect(m_accountsController.get(), &platform::FetchedResultsController::didChangeContent, this,
            &NotificationsPaymentsObserver::accountsChanged);

    if (start == Start::atOnce)
        this->start();
}

void NotificationsPaymentsObserver::start()
{
    if (m_started)
        return;
    m_started = true;
    // A failed fetch leaves the observer without payments; it is made all the same.
    (void)m_paymentsController->performFetch();
    (void)m_accountsController->performFetch();
    rememberAccounts();
}

void NotificationsPaymentsObserver::rememberAccounts()
{
    m_knownIids.clear();
    for (const platform::ManagedObject *object : m_paymentsController->fetchedObjects()) {
        if (const auto *payment = dynamic_cast<const Payment *>(object))
            m_knownIids.insert(object, iidOf(payment->debitAccount()));
    }
}

void NotificationsPaymentsObserver::rememberAccounts(
    const platform::FetchedResultsController::Changes &changes)
{
    // Only the payments of the change can have joined, left or changed their account: going
    // over every open payment would make each edit in a large document cost as much as all.
    for (const platform::ManagedObject *object : changes.deleted)
        m_knownIids.remove(object);
    for (const QList<platform::ManagedObject *> *changed : {&changes.inserted, &changes.updated})
        for (const platform::ManagedObject *object : *changed)
            if (const auto *payment = dynamic_cast<const Payment *>(object))
                m_knownIids.insert(object, iidOf(payment->debitAccount()));
}

void NotificationsPaymentsObserver::beginChange()
{
    m_alarms.clear();
    m_accountIids.clear();
}

std::optional<QString> NotificationsPaymentsObserver::iidOf(const DebitAccount *account)
{
    if (!account)
        return std::nullopt;
    const auto found = m_accountIids.constFind(account);
    if (found != m_accountIids.constEnd())
        return *found;
    return *m_accountIids.insert(account, accountIid(account));
}

QDateTime NotificationsPaymentsObserver::alarmFor(const QDateTime &executionDate,
                                                  const std::optional<QString> &iid,
                                                  std::optional<PaymentViewType> form)
{
    // The alarm depends on the execution date's day alone, never on its time.
    AlarmKey key{executionDate.toLocalTime().date(), iid, form};
    const auto found = m_alarms.constFind(key);
    if (found != m_alarms.constEnd())
        return *found;
    const QDateTime alarm = tarnwick::notificationDate(executionDate, iid, form);
    m_alarms.insert(std::move(key), alarm);
    return alarm;
}

NotificationsPaymentsObserver::~NotificationsPaymentsObserver()
{
    if (m_paymentsController)
        m_paymentsController->disconnect(this);
    if (m_accountsController)
        m_accountsController->disconnect(this);
}

QString NotificationsPaymentsObserver::remindersListName(const QString &documentFile)
{
    const QString name =
        documentFile.isEmpty() ? u"Unknown"_s : QFileInfo(documentFile).completeBaseName();
    return u"Tarnwick 2 - "_s + name;
}

QDateTime NotificationsPaymentsObserver::notificationDate(const QDateTime &executionDate,
                                                          const Payment &payment)
{
    return tarnwick::notificationDate(executionDate, accountIid(payment.debitAccount()),
                                      knownForm(payment));
}

void NotificationsPaymentsObserver::scheduleNotification(const Payment &payment)
{
    const std::optional<QDateTime> execution = payment.executionDate();
    if (!execution)
        return;
    const QDateTime alarm = alarmFor(*execution, iidOf(payment.debitAccount()), knownForm(payment));
    if (alarm > platform::Clock::now())
        m_notificationsCreator.addNotification(*execution, alarm);
}

void NotificationsPaymentsObserver::paymentsChanged(
    const platform::FetchedResultsController::Changes &changes)
{
    beginChange();
    // Notifications and reminders that are switched off would do nothing with what is worked
    // out for them.
    const bool notify = shouldCreateNotification();
    const bool remind = shouldCreateReminder();
    bool acted = false;
    // The reminders are made afresh from every open payment, so one rebuild after the whole
    // change ends where one per payment would: an import of thousands of payments must not
    // rebuild them thousands of times.
    bool rebuild = false;
    {
        // The schedule is a file: read once and written once for the whole change, not once per
        // payment.
        std::optional<NotificationsCreator::Batch> batch;
        if (notify)
            batch.emplace(m_notificationsCreator);
        // Each day's notification counts the new payments announced on it in one step, which
        // ends where one step per payment ends (the count grows by each, the text names the last
        // one's execution day) without making the text and searching the schedule per payment.
        struct Added {
            QDateTime execution;
            QDateTime alarm;
            qint64 count = 0;
        };
        // By the day a notification stands for, as the schedule finds it.
        QHash<QDate, Added> added;
        const QDateTime now = platform::Clock::now();
        for (platform::ManagedObject *object : changes.inserted) {
            auto *payment = dynamic_cast<Payment *>(object);
            if (!payment)
                continue;
            rebuild = true;
            acted = true;
            const std::optional<QDateTime> execution =
                notify ? payment->executionDate() : std::nullopt;
            if (!execution)
                continue;
            const QDateTime alarm =
                alarmFor(*execution, iidOf(payment->debitAccount()), knownForm(*payment));
            if (alarm <= now)
                continue;
            Added &day = added[alarm.toLocalTime().date()];
            day.execution = *execution;
            day.alarm = alarm;
            ++day.count;
        }
        for (const Added &day : std::as_const(added))
            m_notificationsCreator.addNotifications(day.execution, day.alarm, day.count);
        for (platform::ManagedObject *object : changes.deleted) {
            auto *payment = dynamic_cast<Payment *>(object);
            if (!payment)
                continue;
            const std::optional<QDateTime> execution =
                notify ? payment->executionDate() : std::nullopt;
            if (execution) {
                const std::optional<QString> iid = payment->debitAccount()
                                                       ? iidOf(payment->debitAccount())
                                                       : m_knownIids.value(object);
                m_notificationsCreator.removeNotification(
                    *execution, alarmFor(*execution, iid, knownForm(*payment)));
            }
            rebuild = true;
            acted = true;
        }
        if (notify || remind) {
            for (platform::ManagedObject *object : changes.updated) {
                auto *payment = dynamic_cast<Payment *>(object);
                if (!payment)
                    continue;
                const QVariantMap previous = changes.previousValues.value(object);
                const bool accountFound = previousAccount(previous) != nullptr;
                if (!previousDate(previous) && !(accountFound && usePrevDayIfBankingDay()))
                    continue;
                rebuild = paymentUpdated(*payment, previous, notify) || rebuild;
                acted = true;
            }
        }
    }
    if (rebuild && remind)
        rebuildReminders();
    rememberAccounts(changes);
    if (acted && notify)
        listPendingNotifications();
}

bool NotificationsPaymentsObserver::paymentUpdated(Payment &payment, const QVariantMap &previous,
                                                   bool notify)
{
    const std::optional<QDateTime> oldExecution = previousDate(previous);
    const bool accountChanged = previous.contains(u"debitAccount"_s);
    const std::optional<QDateTime> oldDate = oldExecution ? oldExecution : payment.executionDate();
    if (!oldDate)
        return false;
    if (!notify)
        return true;
    // The old day is the one the notification was counted on: with the account the payment had
    // before this change, whenever the account changed too.
    std::optional<QString> oldIid = iidOf(payment.debitAccount());
    const DebitAccount *before = previousAccount(previous);
    if (usePrevDayIfBankingDay()) {
        if (const std::optional<QString> beforeIid = iidOf(before))
            oldIid = beforeIid;
    } else if (accountChanged) {
        oldIid = iidOf(before);
    }
    const QDateTime oldAlarm = alarmFor(*oldDate, oldIid, knownForm(payment));
    m_notificationsCreator.removeNotification(*oldDate, oldAlarm);
    scheduleNotification(payment);
    return true;
}

void NotificationsPaymentsObserver::accountsChanged(
    const platform::FetchedResultsController::Changes &changes)
{
    if (!usePrevDayIfBankingDay())
        return;
    beginChange();
    const bool notify = shouldCreateNotification();
    const bool remind = shouldCreateReminder();
    bool acted = false;
    bool rebuild = false;
    std::optional<NotificationsCreator::Batch> batch;
    if (notify)
        batch.emplace(m_notificationsCreator);
    QList<platform::ManagedObject *> changed = changes.updated;
    for (platform::ManagedObject *object : changes.moved) {
        if (!changed.contains(object))
            changed.append(object);
    }
    for (platform::ManagedObject *object : std::as_const(changed)) {
        auto *account = dynamic_cast<DebitAccount *>(object);
        if (!account)
            continue;
        const QVariant number = changes.previousValues.value(object).value(u"number"_s);
        if (number.metaType() != QMetaType::fromType<QString>())
            continue;
        const std::optional<QString> oldIid = iid(number.toString());
        const platform::Predicate open = Payment::predicate(SidebarGroup::payments);
        bool any = false;
        for (Payment *payment : account->payments()) {
            if (!open.evaluate(payment))
                continue;
            any = true;
            const std::optional<QDateTime> execution =
                notify ? payment->executionDate() : std::nullopt;
            if (!execution)
                continue;
            m_notificationsCreator.removeNotification(
                *execution, alarmFor(*execution, oldIid, knownForm(*payment)));
            scheduleNotification(*payment);
            acted = true;
        }
        rebuild = rebuild || any;
    }
    batch.reset();
    // Each account's payments were worked into the schedule above; the reminders come from
    // every open payment, so one rebuild covers every account of the change.
    if (rebuild && remind)
        rebuildReminders();
    rememberAccounts();
    if (acted)
        listPendingNotifications();
}

void NotificationsPaymentsObserver::rebuildReminders()
{
    const QDateTime now = platform::Clock::now();
    QSet<QDate> days;
    QList<ReminderItem> items;
    for (platform::ManagedObject *object : m_paymentsController->fetchedObjects()) {
        const auto *payment = dynamic_cast<const Payment *>(object);
        if (!payment)
            continue;
        const std::optional<QDateTime> execution = payment->executionDate();
        if (!execution || *execution <= now)
            continue;
        // A day that has its reminder already needs no alarm worked out (a bank-holiday look-up
        // each): only a payment whose alarm is still ahead gives its day one.
        const QDate day = execution->toLocalTime().date();
        if (days.contains(day))
            continue;
        const QDateTime alarm =
            alarmFor(*execution, iidOf(payment->debitAccount()), knownForm(*payment));
        if (alarm <= now)
            continue;
        days.insert(day);
        items.append({*execution, alarm});
    }
    m_remindersCreator.createReminders(items);
}

void NotificationsPaymentsObserver::listPendingNotifications()
{
    m_notificationsCreator.fetchPendingNotifications([](const QList<LocalNotification> &pending) {
        QStringList dates;
        QStringList counts;
        for (const LocalNotification &notification : pending) {
            if (notification.date)
                dates.append(notification.date->toString(Qt::ISODate));
            if (notification.referenceCount)
                counts.append(QString::number(*notification.referenceCount));
        }
        std::printf("[%s]\n[%s]\n", qPrintable(dates.join(u", "_s)),
                    qPrintable(counts.join(u", "_s)));
        std::fflush(stdout);
    });
}

} // namespace tarnwick
