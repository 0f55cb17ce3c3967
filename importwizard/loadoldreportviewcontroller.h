#pragma once

#include "loadoldbaseviewcontroller.h"

#include <import/importreport.h>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarnwick {

/// The wizard's last screen when the import left out or changed records: the list of them with
/// their reasons, a button that saves the list as a text file, and one that ends the wizard.
/// The new document is open by then, so the screen does not go back.
class LoadOldReportViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    /// Asks where to save, proposing a path; an empty answer saves nothing.
    using ChooseFile = std::function<QString(const QString &proposed)>;

    LoadOldReportViewController(QList<ImportReport::Entry> entries, std::function<void()> done = {},
                                QWidget *parent = nullptr);

    const QList<ImportReport::Entry> &entries() const { return m_entries; }
    /// Replaces the save panel, for tests.
    void setChooseFile(ChooseFile choose) { m_chooseFile = std::move(choose); }

    QListWidget *list() const { return m_list; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    /// Tells how saving went; empty until the list has been saved or failed to.
    QLabel *statusLabel() const { return m_statusLabel; }

    void save();
    bool shouldGoBack() override { return false; }

private:
    QList<ImportReport::Entry> m_entries;
    std::function<void()> m_done;
    ChooseFile m_chooseFile;
    QListWidget *m_list;
    QPushButton *m_saveButton;
    QPushButton *m_doneButton;
    QLabel *m_statusLabel;
};

} // namespace tarnwick
