#pragma once

#include "csvimportservices.h"

#include <import/csv/csvoptions.h>
#include <import/csv/csvpaymentsreading.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableView;

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class CSVErrorListViewController;
class CSVPaymentsListViewModel;
class CSVPaymentsTableModel;

/// The payments read from a CSV file, before anything reaches the document: each with its
/// valid, warning or invalid mark and its line, the totals, and below them every refused line
/// and every warning with its reason. The user may edit or remove payments, move refused
/// execution dates to the next possible day, save the list, cancel, or import the valid
/// payments, deciding on those the document holds already.
class CSVPaymentsListViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVPaymentsListViewController(QWidget *parent = nullptr);
    ~CSVPaymentsListViewController() override;

    /// The import store's context of the main thread, shared with the screens that follow.
    const std::shared_ptr<platform::ObjectContext> &context() const { return m_context; }
    void setContext(std::shared_ptr<platform::ObjectContext> context);
    qint64 invalidPaymentsCount() const;
    void setInvalidPaymentsCount(qint64 count) { m_invalidPaymentsCount = count; }
    const CSVAfterImporting &afterImporting() const { return m_afterImporting; }
    void setAfterImporting(const CSVAfterImporting &after) { m_afterImporting = after; }
    bool shouldGenerateTemplates() const { return m_shouldGenerateTemplates; }
    void setShouldGenerateTemplates(bool generate) { m_shouldGenerateTemplates = generate; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    const QList<CSVLineError> &errors() const { return m_errors; }
    void setErrors(const QList<CSVLineError> &errors) { m_errors = errors; }
    /// The line of each payment, by the payment's id.
    void setPaymentLines(const QHash<platform::ObjectId, qint64> &lines) { m_paymentLines = lines; }
    /// The text of each line that did not become a complete payment, by line.
    void setRefusedLineTexts(const QHash<qint64, QString> &texts) { m_lineTexts = texts; }
    /// What the list shows beyond the table.
    CSVPaymentsListViewModel *viewModel() const { return m_viewModel.get(); }

    void updateStatusText();
    void updateButtons();
    /// Opens the payment editor on the selected payment, its type fixed.
    void editSelectedPayment();
    void removeSelectedPayments();
    /// Moves every refused execution date to the next day the order step takes.
    void moveToNextPossibleDates();
    /// Goes on to the end of the import with the valid payments; asks first when the document
    /// holds some of them already.
    void continueImport();

    QTableView *tableView() const { return m_tableView; }
    CSVPaymentsTableModel *tableModel() const { return m_tableModel; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *editButton() const { return m_editButton; }
    QPushButton *continueButton() const { return m_continueButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *moveDatesButton() const { return m_moveDatesButton; }
    /// The refused lines and the warnings.
    CSVErrorListViewController *issuesView() const { return m_issuesView; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *invalidLinesLabel() const { return m_invalidLinesLabel; }
    /// The menu of the table's header that shows and hides columns.
    QMenu *columnMenu() const { return m_columnMenu; }
    /// The payment editor while it is open.
    QWidget *controller() const { return m_controller; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadView();
    void buildColumnMenu();
    QList<qsizetype> selectedRows() const;
    void reloadPayments();
    void updateIssues();
    void selectLine(qint64 line);

    CSVImportServices m_services;
    std::shared_ptr<platform::ObjectContext> m_context;
    std::unique_ptr<CSVPaymentsListViewModel> m_viewModel;
    qint64 m_invalidPaymentsCount = 0;
    CSVAfterImporting m_afterImporting;
    bool m_shouldGenerateTemplates = false;
    QString m_filePath;
    QList<CSVLineError> m_errors;
    QHash<platform::ObjectId, qint64> m_paymentLines;
    QHash<qint64, QString> m_lineTexts;
    QPointer<QWidget> m_controller;
    QTableView *m_tableView;
    CSVPaymentsTableModel *m_tableModel;
    QPushButton *m_removeButton;
    QPushButton *m_editButton;
    QPushButton *m_continueButton;
    QPushButton *m_cancelButton;
    QPushButton *m_moveDatesButton;
    QSplitter *m_splitter;
    CSVErrorListViewController *m_issuesView;
    QLabel *m_textLabel;
    QLabel *m_invalidLinesLabel;
    QMenu *m_columnMenu = nullptr;
    bool m_grown = false;
};

} // namespace tarnwick
