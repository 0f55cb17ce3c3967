#pragma once

#include "reminderscreator.h"

#include <model/storedcodes.h>
#include <platform/store/fetchedresultscontroller.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwick {

class DebitAccount;
class NotificationsCreator;
class Payment;

/// Keeps a document's notifications and reminders in step with its open payments (active, in
/// no payment order, not archived) while the document is open. Opening schedules nothing: only
/// changes of payments and of debit accounts do. While notifications and reminders are both
/// switched off it reads no payment; switching either on reads them all at that moment. Belongs
/// to a document's own context, never to an import store.
class NotificationsPaymentsObserver final : public QObject {
    Q_OBJECT
public:
    /// When the observer first reads the open payments.
    enum class Start {
        atOnce,
        /// On the next turn of the event loop, so that a document's window shows before
        /// thousands of payments are read; a change of the context before then starts it at
        /// once, and counts as part of what it starts from.
        afterOpening
    };

    /// \a name is the reminders list's title, \a documentFile the document's file ("" for none).
    NotificationsPaymentsObserver(const QString &name, const QString &documentFile,
                                  platform::ObjectContext *context,
                                  NotificationsCreator &notificationsCreator,
                                  platform::ReminderStore &reminderStore,
                                  RemindersCreator::AlertPresenter presentAlert,
                                  QObject *parent = nullptr, Start start = Start::atOnce);
    ~NotificationsPaymentsObserver() override;

    /// The title of the reminders list of the document in \a documentFile: "Tarnwick 2 - " and
    /// the file's name without extension, "Unknown" for a document without file.
    static QString remindersListName(const QString &documentFile);

    /// The notification date of a payment executing on \a executionDate with its account and form.
    static QDateTime notificationDate(const QDateTime &executionDate, const Payment &payment);

    RemindersCreator &remindersCreator() { return m_remindersCreator; }

private:
    void start();
    /// Starts the late start, or reading when the switches were turned on behind its back.
    void contextChanged();
    void settingChanged(const QString &key);
    /// Reads every open payment and follows them from now on.
    void startReading();
    std::unique_ptr<platform::FetchedResultsController> makePaymentsController();
    void paymentsChanged(const platform::FetchedResultsController::Changes &changes);
    void accountsChanged(const platform::FetchedResultsController::Changes &changes);
    /// Moves the payment's notification (when \a notify); true when the reminders need
    /// rebuilding.
    bool paymentUpdated(Payment &payment, const QVariantMap &previous, bool notify);
    void scheduleNotification(const Payment &payment);
    void rebuildReminders();
    void listPendingNotifications();
    void rememberAccounts();
    /// Keeps the clearing numbers of the payments \a changes names, the others as they were.
    void rememberAccounts(const platform::FetchedResultsController::Changes &changes);
    /// Forgets the answers of the last change: the next may follow other settings or holidays.
    void beginChange();
    /// The clearing number of \a account, worked out once per change.
    std::optional<QString> iidOf(const DebitAccount *account);
    /// `notificationDate` of a payment of \a form through the bank \a iid executing on
    /// \a executionDate, worked out once per change for each day, bank and form: each takes a
    /// bank-holiday look-up per day it steps back over, and an import brings thousands of
    /// payments on a few days.
    QDateTime alarmFor(const QDateTime &executionDate, const std::optional<QString> &iid,
                       std::optional<PaymentViewType> form);

    struct AlarmKey {
        QDate day;
        std::optional<QString> iid;
        std::optional<PaymentViewType> form;
        friend bool operator==(const AlarmKey &, const AlarmKey &) = default;
        friend size_t qHash(const AlarmKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.day, key.iid.value_or(QString()), key.iid.has_value(),
                              key.form ? int(*key.form) : -1);
        }
    };

    QPointer<platform::ObjectContext> m_context;
    /// Unsorted: only the reminders care for the payments' order, and they work out each day's
    /// first by identifier themselves rather than have every open payment sorted at opening.
    std::unique_ptr<platform::FetchedResultsController> m_paymentsController;
    std::unique_ptr<platform::FetchedResultsController> m_accountsController;
    NotificationsCreator &m_notificationsCreator;
    RemindersCreator m_remindersCreator;
    /// The clearing number of each open payment's account as last seen: a deleted payment has
    /// lost its account by the time it is reported.
    QHash<const platform::ManagedObject *, std::optional<QString>> m_knownIids;
    // What the change at hand has worked out already.
    QHash<AlarmKey, QDateTime> m_alarms;
    QHash<const DebitAccount *, std::optional<QString>> m_accountIids;
    /// The opening is over.
    /// The order of the payments' identifiers, as a sort by identifier gives it.
    platform::ObjectSorter m_idOrder{QList<platform::SortDescriptor>{{QStringLiteral("id")}}};
    bool m_started = false;
    /// The open payments have been read and are followed.
    bool m_reading = false;
};

} // namespace tarnwick
