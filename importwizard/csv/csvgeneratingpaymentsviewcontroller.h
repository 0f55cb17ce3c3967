#pragma once

#include "csvimportservices.h"

#include <import/csv/csvoptions.h>
#include <import/csv/csvpaymentsreading.h>

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {

class ImportContainer;
class ManagedObjectContextObserver;

/// The reading of a CSV file: makes the import store, copies the document's debit accounts into
/// it, reads the lines in the background with a progress bar, and goes on to the payments list.
class CSVGeneratingPaymentsViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVGeneratingPaymentsViewController(QWidget *parent = nullptr);
    ~CSVGeneratingPaymentsViewController() override;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    CSVEncoding encoding() const { return m_encoding; }
    void setEncoding(CSVEncoding encoding) { m_encoding = encoding; }
    CSVDelimiter delimiter() const { return m_delimiter; }
    void setDelimiter(CSVDelimiter delimiter) { m_delimiter = delimiter; }
    const CSVAfterImporting &afterImporting() const { return m_afterImporting; }
    void setAfterImporting(const CSVAfterImporting &after) { m_afterImporting = after; }
    bool shouldGenerateTemplates() const { return m_shouldGenerateTemplates; }
    void setShouldGenerateTemplates(bool generate) { m_shouldGenerateTemplates = generate; }

    /// Reads the file into the import store; the store must be loaded.
    void readPaymentsFromFile();
    /// Goes on to the list of the payments read.
    void showPaymentsList(qint64 invalidCount, const QList<CSVLineError> &errors,
                          const QHash<platform::ObjectId, qint64> &paymentLines = {},
                          const QHash<qint64, QString> &refusedLineTexts = {});
    /// Tells that the file could not be read (or not to its end), or holds more lines than an
    /// import takes, and closes the import.
    void failReading(bool tooManyLines = false);

    QLabel *label() const { return m_label; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    /// The navigation frame has shown the screen: the store is made and the reading starts.
    void navigationLoadingAnimationFinished();

private:
    void cancel();

    CSVImportServices m_services;
    QString m_filePath;
    CSVEncoding m_encoding = CSVEncoding::utf8;
    CSVDelimiter m_delimiter = CSVDelimiter::tab;
    CSVAfterImporting m_afterImporting;
    bool m_shouldGenerateTemplates = false;
    std::unique_ptr<ImportContainer> m_container;
    // Shared with the reading task, whose saves it stamps even after a cancel closed the screen.
    std::shared_ptr<ManagedObjectContextObserver> m_contextObserver;
    bool m_started = false;
    QLabel *m_label;
    QProgressBar *m_progressIndicator;
    QPushButton *m_cancelButton;
};

} // namespace tarnwick
