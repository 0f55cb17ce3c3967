#pragma once

#include "mainpagealertfactory.h"

#include <paymentfiles/instructionfilewriter.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace tarnwick {

namespace platform {
class ObjectContext;
class UserDefaults;
} // namespace platform

class DebitAccount;
class Payment;
class PaymentCheckLookups;
class PaymentInstruction;
class PaymentVerdicts;
class SavedFilesBar;

/// Makes payment orders of the main window's payments: checks them again, asks whether those
/// due today go as express payments, makes one order per debit account and writes its file as
/// one undoable step, and says where the files went.
class PaymentOrderStep final : public QObject {
    Q_OBJECT

public:
    /// Asks where a payment-order file goes, given the proposed path; "" when the user cancels.
    using SaveFileChooser = std::function<QString(const QString &proposed)>;
    /// Asks whether the written files at \a paths may be deleted; false keeps them.
    using FileDeletionQuestion = std::function<bool(const QStringList &paths)>;

    /// \a window shows the step's sheets through \a presentAlert; \a savedFiles names the files.
    PaymentOrderStep(QWidget *window, SavedFilesBar *savedFiles,
                     MainPageAlertFactory::Presenter presentAlert);

    /// The document whose payments become orders.
    void setContext(platform::ObjectContext *context) { m_context = context; }
    /// By default a save dialog on the window.
    void setSaveFileChooser(SaveFileChooser chooser) { m_chooseSaveFile = std::move(chooser); }
    /// By default a question on the window.
    void setFileDeletionQuestion(FileDeletionQuestion question)
    {
        m_mayDeleteFiles = std::move(question);
    }
    /// What shows the payment-orders window once orders are made; by default nothing.
    void setInstructionsOpener(std::function<void()> opener)
    {
        m_showInstructions = std::move(opener);
    }
    /// The preferences the step reads; by default the user's.
    void setUserDefaults(platform::UserDefaults *defaults) { m_defaults = defaults; }
    void setInstructionFileWriter(InstructionFileWriter writer)
    {
        m_instructionWriter = std::move(writer);
    }
    /// What writes the document between writing the orders' files and giving them their names
    /// (false when the write failed), and where the record of files on their way is kept
    /// (`paymentOrderFilesRecord` of the document's file). By default nothing is written and no
    /// record kept.
    void setDocumentWriting(std::function<bool()> commit, std::function<QString()> filesRecord)
    {
        m_commit = std::move(commit);
        m_filesRecord = std::move(filesRecord);
    }

    /// Checks the open payments among \a payments again, asks whether those due today go as
    /// express payments when an ISO 20022 account is among them, then makes the orders.
    void makeInstruction(const QList<Payment *> &payments);

private:
    /// The payments that become orders; none when there is none, or, after telling why, when
    /// one of them may not.
    /// \a verdicts gets the payments judged fit for a file.
    std::optional<QList<Payment *>> checkedPayments(const QList<Payment *> &payments,
                                                    const QDateTime &now,
                                                    PaymentVerdicts &verdicts);
    class DateVerdicts;
    /// Whether \a payment may go into an order now; tells the user why not where it can.
    /// \a allowedDays keeps the allowed days of each bank asked about in the run, \a dates the
    /// answers of the date check.
    bool mayBecomeOrder(Payment &payment, PaymentVerdicts &verdicts,
                        QHash<QString, std::optional<qint64>> &allowedDays, DateVerdicts &dates,
                        const QDateTime &now);
    /// Makes one order per debit account of \a payments and writes their files, as one
    /// undoable step; opens the payment-orders window unless undoing or redoing. \a verdicts,
    /// those of the check just before, spare the writer judging the payments again while the
    /// document is unchanged.
    void writeInstructionFile(QList<Payment *> payments, bool express,
                              PaymentVerdicts *verdicts = nullptr);
    /// What the user learns of the orders just made: where the files went, and the payments
    /// the bank may handle otherwise than entered.
    void reportWritten(const QList<PaymentInstruction *> &made);
    /// Removes the files and the orders one `writeInstructionFile` made, as one undoable step
    /// whose undo makes them again.
    void undoInstruction(const QList<PaymentInstruction *> &orders, bool express);
    /// Where the file of the order of \a account goes: the account's next file, or the user's
    /// choice when "prepareShowSaveDialog" is on; none, after telling why, when nothing is to be
    /// written.
    std::optional<QString> exportURL(const DebitAccount &account);
    QString filesRecord() const;

    QWidget *m_window = nullptr;
    SavedFilesBar *m_savedFiles = nullptr;
    MainPageAlertFactory::Presenter m_presentAlert;
    QPointer<platform::ObjectContext> m_context;
    SaveFileChooser m_chooseSaveFile;
    FileDeletionQuestion m_mayDeleteFiles;
    std::function<void()> m_showInstructions;
    platform::UserDefaults *m_defaults = nullptr;
    InstructionFileWriter m_instructionWriter;
    std::function<bool()> m_commit;
    std::function<QString()> m_filesRecord;
};

} // namespace tarnwick
