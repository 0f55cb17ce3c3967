#pragma once

#include <model/storedcodes.h>
#include <ui/alertdescription.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QPushButton;

namespace tarnwick {

/// The sheet that gives several payments a new execution date. It proposes the date a new
/// payment would get, refuses past dates (unless allowed) and weekends, warns about bank
/// holidays of the payments' banks, remembers the accepted date as the last used execution date
/// and hands it to its completion.
class ChooseDateViewController final : public QWidget {
    Q_OBJECT

public:
    /// One payment whose date changes: the institution id of its debit account (empty without)
    /// and its form, which decides whether domestic or international holidays stop it.
    struct PaymentInfo {
        QString iid;
        PaymentViewType type = PaymentViewType::orange;
        friend bool operator==(const PaymentInfo &, const PaymentInfo &) = default;
    };
    /// Shows an alert as a sheet of the date sheet and calls back with the position of the
    /// button that closed it (0 for the first).
    using AlertPresenter =
        std::function<void(const AlertDescription &alert, std::function<void(int button)>)>;
    /// How the sheet ended: `continue` when the list should sort again for the new date.
    enum class Response { cancel, accepted, continueResponse };

    explicit ChooseDateViewController(QWidget *parent = nullptr);

    void setCompletion(std::function<void(const QDateTime &)> completion)
    {
        m_completion = std::move(completion);
    }
    /// Told once when the sheet closes.
    void setFinished(std::function<void(Response)> finished) { m_finished = std::move(finished); }
    void setPayments(const QList<PaymentInfo> &payments) { m_payments = payments; }
    const QList<PaymentInfo> &payments() const { return m_payments; }
    bool isAllowDateInPast() const { return m_allowDateInPast; }
    void setAllowDateInPast(bool allow) { m_allowDateInPast = allow; }
    void setAlertPresenter(AlertPresenter presenter) { m_presentAlert = std::move(presenter); }
    /// The holiday's name when the day is a bank holiday for a payment; by default the master
    /// data's holidays decide.
    using HolidayCheck = std::function<std::optional<QString>(const QDateTime &, const QString &iid,
                                                              PaymentViewType)>;
    void setHolidayCheck(HolidayCheck check) { m_isHoliday = std::move(check); }

    /// The proposed date, as a new payment of the document would get it.
    void prepareDate(const QDateTime &proposed);
    /// The chosen date: the field's day at the proposed time of day.
    QDateTime date() const;

    QDateEdit *dateField() const { return m_dateField; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *titleField() const { return m_titleField; }

    /// Checks the chosen date; accepts it, or explains why not.
    void validateAndFinish();
    /// Ends the sheet without a date.
    void close();

protected:
    /// Escape cancels, as the cancel button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void accept(Response response);
    void finish(Response response);
    void refocus();

    QLabel *m_titleField = nullptr;
    QDateEdit *m_dateField = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::function<void(const QDateTime &)> m_completion;
    std::function<void(Response)> m_finished;
    AlertPresenter m_presentAlert;
    HolidayCheck m_isHoliday;
    QList<PaymentInfo> m_payments;
    QTime m_time = QTime(0, 0);
    bool m_allowDateInPast = false;
    bool m_done = false;
};

} // namespace tarnwick
