#pragma once

#include "loadoldbaseviewcontroller.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tarnwick {

/// The Windows edition keeps several clients in one database: the user picks the one whose
/// data become the new document.
class LoadOldWindowsChooseClientViewController final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    struct Item {
        qint64 id = 0;
        QString name;
    };

    explicit LoadOldWindowsChooseClientViewController(QWidget *parent = nullptr);

    const QList<Item> &items() const { return m_items; }
    /// Lists the clients in their order, the first one selected.
    void setItems(const QList<Item> &items);
    /// Called with the chosen client's id on each press of continue.
    void setDidChoosen(std::function<void(qint64 id)> didChoosen)
    {
        m_didChoosen = std::move(didChoosen);
    }
    void chooseSelectedClient();

    QLabel *titleLabel() const { return m_titleLabel; }
    QTableWidget *tableView() const { return m_tableView; }
    QPushButton *continueButton() const { return m_continueButton; }

private:
    QList<Item> m_items;
    std::function<void(qint64 id)> m_didChoosen;
    QLabel *m_titleLabel;
    QTableWidget *m_tableView;
    QPushButton *m_continueButton;
};

} // namespace tarnwick
