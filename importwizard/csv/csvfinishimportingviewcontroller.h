#pragma once

#include "csvimportservices.h"

#include <import/csv/csvfinishimport.h>
#include <import/csv/csvoptions.h>
#include <import/csv/csvpaymentslistviewmodel.h>

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Payment;

/// The last step of the CSV import: copies the valid payments into the open document, makes
/// templates when asked, deals with the file, and ends with the summary of the import.
class CSVFinishImportingViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVFinishImportingViewController(QWidget *parent = nullptr);

    /// The import store's context the payments live in; held while the screen lives.
    const std::shared_ptr<platform::ObjectContext> &context() const { return m_context; }
    void setContext(std::shared_ptr<platform::ObjectContext> context)
    {
        m_context = std::move(context);
    }
    const CSVAfterImporting &afterImporting() const { return m_afterImporting; }
    void setAfterImporting(const CSVAfterImporting &after) { m_afterImporting = after; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    bool shouldGenerateTemplates() const { return m_shouldGenerateTemplates; }
    void setShouldGenerateTemplates(bool generate) { m_shouldGenerateTemplates = generate; }
    const QList<Payment *> &payments() const { return m_payments; }
    void setPayments(const QList<Payment *> &payments) { m_payments = payments; }
    /// What the list knew of the import; the count of copied payments is set once they are.
    const CSVImportSummary &summary() const { return m_summary; }
    void setSummary(const CSVImportSummary &summary) { m_summary = summary; }

    /// Copies the payments into the document of the window, writes the document before the file
    /// is trashed or moved, and shows the summary. Without a document only the window closes.
    void finishImport();

    QLabel *label() const { return m_label; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    /// The navigation frame has shown the screen: the work starts after the current event.
    void navigationLoadingAnimationFinished();

private:
    void reportFileFailure(CSVFinishImport::Error error);
    void showSummary();

    CSVImportServices m_services;
    std::shared_ptr<platform::ObjectContext> m_context;
    CSVAfterImporting m_afterImporting;
    QString m_filePath;
    bool m_shouldGenerateTemplates = false;
    QList<Payment *> m_payments;
    CSVImportSummary m_summary;
    bool m_started = false;
    QLabel *m_label;
    QProgressBar *m_progressIndicator;
    QPushButton *m_cancelButton;
};

} // namespace tarnwick
