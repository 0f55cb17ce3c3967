#pragma once

#include "csvimportservices.h"

#include <import/csv/csvpaymentsreading.h>

#include <QList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarnwick {

/// The lines of a CSV file that could not become payments, each with its number and the
/// reason; the same text can be saved as a log. OK goes back to the payments list.
class CSVErrorListViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVErrorListViewController(QWidget *parent = nullptr);

    const QList<CSVLineError> &errors() const { return m_errors; }
    /// Shows \a errors, one row each in their order.
    void setErrors(const QList<CSVLineError> &errors);

    /// Back to the payments list.
    void backAction();
    /// Asks where to and writes the log there; a failed write is told.
    void saveLog();

    QLabel *titleLabel() const { return m_titleLabel; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *saveLogButton() const { return m_saveLogButton; }
    QPushButton *okButton() const { return m_okButton; }

private:
    CSVImportServices m_services;
    QList<CSVLineError> m_errors;
    QLabel *m_titleLabel;
    QListWidget *m_tableView;
    QPushButton *m_saveLogButton;
    QPushButton *m_okButton;
};

} // namespace tarnwick
