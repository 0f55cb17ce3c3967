#pragma once

#include <import/csv/csvpaymentslistviewmodel.h>

#include <QWidget>

class QLabel;
class QPushButton;

namespace tarnwick {

class CSVErrorListViewController;

/// The end of a CSV import: how many payments went into the document and what was left out or
/// deserves a look, with the refused lines and the warnings still there to read and to save.
/// Closing it closes the import window.
class CSVImportSummaryViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVImportSummaryViewController(QWidget *parent = nullptr);

    const CSVImportSummary &summary() const { return m_summary; }
    void setSummary(const CSVImportSummary &summary);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    CSVErrorListViewController *issuesView() const { return m_issuesView; }
    QPushButton *closeButton() const { return m_closeButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CSVImportSummary m_summary;
    QLabel *m_titleLabel;
    QLabel *m_textLabel;
    CSVErrorListViewController *m_issuesView;
    QPushButton *m_closeButton;
};

} // namespace tarnwick
