#include "notificationspaymentsobserver.h"

#include "notificationdate.h"
#include "notificationscreator.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/notificationsettings.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <rules/iid.h>

#include <QFileInfo>

#include <algorithm>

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
    , m_context(context)
    , m_notificationsCreator(notificationsCreator)
    , m_remindersCreator(name, documentFile, reminderStore, std::move(presentAlert))
{
    // Connected before the controllers, so that a change reaches this first: they must have
    // their objects before they compare the change with them.
    connect(context, &platform::ObjectContext::objectsDidChange, this,
            &NotificationsPaymentsObserver::contextChanged);
    if (start == Start::afterOpening)
        QMetaObject::invokeMethod(this, &NotificationsPaymentsObserver::start,
                                  Qt::QueuedConnection);

    m_paymentsController = makePaymentsController();

    platform::FetchRequest accounts = DebitAccount::fetchRequest();
    accounts.sortDescriptors = {{u"currency"_s}};
    m_accountsController = std::make_unique<platform::FetchedResultsController>(context, accounts);
    connect(m_accountsController.get(), &platform::FetchedResultsController::didChangeContent, this,
            &NotificationsPaymentsObserver::accountsChanged);

    if (start == Start::atOnce)
        this->start();
}

std::unique_ptr<platform::FetchedResultsController>
NotificationsPaymentsObserver::makePaymentsController()
{
    platform::FetchRequest payments = Payment::fetchRequest();
    payments.predicate = Payment::predicate(SidebarGroup::payments);
    auto controller = std::make_unique<platform::FetchedResultsController>(m_context, payments);
    connect(controller.get(), &platform::FetchedResultsController::didChangeContent, this,
            &NotificationsPaymentsObserver::paymentsChanged);
    return controller;
}

void NotificationsPaymentsObserver::start()
{
    if (m_started)
        return;
    m_started = true;
    // A failed fetch leaves the observer without accounts; it is made all the same.
    (void)m_accountsController->performFetch();
    if (shouldCreateNotification() || shouldCreateReminder()) {
        startReading();
        return;
    }
    // Switched off, the payments are left unread until a switch goes on: a controller that has
    // not read them would take every change for payments joining.
    m_paymentsController.reset();
    connect(&platform::UserDefaults::standard(), &platform::UserDefaults::changed, this,
            &NotificationsPaymentsObserver::settingChanged);
}

void NotificationsPaymentsObserver::contextChanged()
{
    if (!m_started) {
        start();
        return;
    }
    // The switches were turned on without a word from the defaults (another process): the
    // payments are read as they are after this change.
    if (!m_reading && (shouldCreateNotification() || shouldCreateReminder()))
        startReading();
}

void NotificationsPaymentsObserver::settingChanged(const QString &key)
{
    if (key != notificationKeys::shouldCreateNotification &&
        key != notificationKeys::shouldCreateReminder)
        return;
    if (shouldCreateNotification() || shouldCreateReminder())
        startReading();
}

void NotificationsPaymentsObserver::startReading()
{
    if (m_reading || !m_context)
        return;
    m_reading = true;
    disconnect(&platform::UserDefaults::standard(), &platform::UserDefaults::changed, this,
               &NotificationsPaymentsObserver::settingChanged);
    if (!m_paymentsController)
        m_paymentsController = makePaymentsController();
    // A failed fetch leaves the observer without payments; it is made all the same.
    (void)m_paymentsController->performFetch();
    rememberAccounts();
}

void NotificationsPaymentsObserver::rememberAccounts()
{
    m_knownIids.clear();
    m_knownIids.reserve(m_paymentsController->fetchedObjects().size());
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
    // Unread payments have neither notifications nor reminders to move.
    if (!m_reading || !usePrevDayIfBankingDay())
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
    // Each day's reminder is the one of its first payment by identifier (code points, none
    // first) whose alarm is still ahead; among equal identifiers the one read first.
    struct First {
        QVariant id;
        QDateTime execution;
        QDateTime alarm;
        /// Where the payment stands among those read, for ties of identifiers between days.
        qsizetype position = 0;
    };
    const QDateTime now = platform::Clock::now();
    QHash<QDate, qsizetype> dayIndex;
    QList<First> firsts;
    // The identifier's description, looked up once per entity rather than by name per payment.
    const platform::EntityDescription *entity = nullptr;
    const platform::PropertyDescription *idProperty = nullptr;
    const QList<platform::ManagedObject *> &objects = m_paymentsController->fetchedObjects();
    for (qsizetype position = 0; position < objects.size(); ++position) {
        const auto *payment = dynamic_cast<const Payment *>(objects.at(position));
        if (!payment)
            continue;
        const std::optional<QDateTime> execution = payment->executionDate();
        if (!execution || *execution <= now)
            continue;
        if (&payment->entity() != entity) {
            entity = &payment->entity();
            idProperty = entity->property(u"id"_s);
        }
        QVariant id = idProperty ? payment->value(*idProperty) : QVariant();
        const QDate day = execution->toLocalTime().date();
        const auto found = dayIndex.constFind(day);
        // A payment after its day's first needs no alarm worked out (a bank-holiday look-up
        // each).
        if (found != dayIndex.constEnd() &&
            m_idOrder.compareValues(id, firsts.at(*found).id, 0) >= 0)
            continue;
        const QDateTime alarm =
            alarmFor(*execution, iidOf(payment->debitAccount()), knownForm(*payment));
        if (alarm <= now)
            continue;
        First first{std::move(id), *execution, alarm, position};
        if (found != dayIndex.constEnd()) {
            firsts[*found] = std::move(first);
        } else {
            dayIndex.insert(day, firsts.size());
            firsts.append(std::move(first));
        }
    }
    // In the order of the payments they stand for.
    std::sort(firsts.begin(), firsts.end(), [this](const First &left, const First &right) {
        const int order = m_idOrder.compareValues(left.id, right.id, 0);
        return order != 0 ? order < 0 : left.position < right.position;
    });
    QList<ReminderItem> items;
    items.reserve(firsts.size());
    for (const First &first : std::as_const(firsts))
        items.append({first.execution, first.alarm});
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
