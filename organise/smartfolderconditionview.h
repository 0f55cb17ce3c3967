#pragma once

#include "smartfoldereditors.h"

#include <model/smartfoldercondition.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace tarnwick {

class DebitAccount;
class Tag;

/// The minus and plus buttons at the end of a condition row.
class SmartFolderConditionActionsView final : public QWidget {
    Q_OBJECT

public:
    explicit SmartFolderConditionActionsView(QWidget *parent = nullptr);

    QPushButton *plusButton() const { return m_plusButton; }
    QPushButton *minusButton() const { return m_minusButton; }
    void setPlusHandler(std::function<void()> handler) { m_plusHandler = std::move(handler); }
    void setMinusHandler(std::function<void()> handler) { m_minusHandler = std::move(handler); }

private:
    QPushButton *m_plusButton = nullptr;
    QPushButton *m_minusButton = nullptr;
    std::function<void()> m_plusHandler = [] {};
    std::function<void()> m_minusHandler = [] {};
};

/// One row of the smart-folder sheet: the kind popup, the editor of the chosen kind and the
/// minus and plus buttons. It edits the sheet's condition object in place; choosing another
/// kind gives the condition that kind's default value.
class SmartFolderConditionView final : public QWidget {
    Q_OBJECT

public:
    explicit SmartFolderConditionView(QWidget *parent = nullptr);

    QComboBox *conditionButton() const { return m_conditionButton; }
    SmartFolderConditionActionsView *actions() const { return m_actions; }
    /// The editor now shown.
    SmartFoldersAdditionalView *conditionContent() const { return m_conditionContent; }
    const std::shared_ptr<SmartFolderCondition> &condition() const { return m_condition; }

    /// Shows \a condition, offering \a tags and \a accounts to the conditions that choose one.
    void configure(std::shared_ptr<SmartFolderCondition> condition, QList<Tag *> tags,
                   QList<DebitAccount *> accounts);
    /// The kind popup's action: writes the chosen kind and shows its editor anew.
    void popupAction();
    /// What Tab goes through, as the parts stand: the kind, its value, minus, plus.
    QList<QWidget *> keyViews() const;

    /// The platform's currency codes, sorted and upper-cased.
    static QStringList currencyCodes();

private:
    SmartFoldersAdditionalView *makeEditor();

    QHBoxLayout *m_contentView = nullptr;
    SmartFolderConditionActionsView *m_actions = nullptr;
    QComboBox *m_conditionButton = nullptr;
    QPointer<SmartFoldersAdditionalView> m_conditionContent;
    QList<Tag *> m_tags;
    QList<DebitAccount *> m_accounts;
    std::shared_ptr<SmartFolderCondition> m_condition;
};

} // namespace tarnwick
