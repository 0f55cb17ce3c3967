#pragma once

#include "csvimportservices.h"

#include <import/csv/csverrorlist.h>
#include <import/csv/csvlineissue.h>
#include <import/csv/csvpaymentsreading.h>

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarnwick {

/// The lines of a CSV file that were refused and the warnings about its payments, each with its
/// line number and the reason; the same text can be saved as a list. Pushed on its own, OK goes
/// back to the payments list; the payments list and the summary show it inside themselves.
class CSVErrorListViewController final : public QWidget {
    Q_OBJECT

public:
    explicit CSVErrorListViewController(QWidget *parent = nullptr);

    const QList<CSVLineIssue> &issues() const { return m_issues; }
    /// Shows \a issues, one row each in their order.
    void setIssues(const QList<CSVLineIssue> &issues);
    /// Shows lines that did not become payments.
    void setErrors(const QList<CSVLineError> &errors);
    /// Shown inside another screen: no OK, which belongs to a screen of its own.
    void setEmbedded(bool embedded);

    /// Back to the payments list.
    void backAction();
    /// Asks where to and writes the list there; a failed write is told.
    void saveLog();
    /// Asks where to and writes the refused lines there as the file had them; a failed write
    /// is told.
    void saveRefusedLines();

    QLabel *titleLabel() const { return m_titleLabel; }
    QListWidget *tableView() const { return m_tableView; }
    QPushButton *saveLogButton() const { return m_saveLogButton; }
    QPushButton *saveLinesButton() const { return m_saveLinesButton; }
    QPushButton *okButton() const { return m_okButton; }

Q_SIGNALS:
    /// The user chose the entry of the line with index \a line (from 0).
    void lineActivated(qint64 line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save(std::function<platform::Expected<void, CSVErrorList::Error>(const CSVErrorList &,
                                                                          const QString &)>
                  write);

    CSVImportServices m_services;
    QList<CSVLineIssue> m_issues;
    QLabel *m_titleLabel;
    QListWidget *m_tableView;
    QPushButton *m_saveLogButton;
    QPushButton *m_saveLinesButton;
    QPushButton *m_okButton;
};

} // namespace tarnwick
