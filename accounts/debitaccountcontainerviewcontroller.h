#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tarnwick {

class DebitAccountViewModel;

/// The editor of one debit account, the content of a `DebitAccountWindowController`. Until the
/// editor is built, it shows only its title, the account's name and a button titled with
/// `saveTitle`, and keeps what it is handed. The button finishes the set-up only once the account
/// is complete, so that an account completed elsewhere can still be finished here.
class DebitAccountContainerViewController final : public QWidget {
    Q_OBJECT

public:
    explicit DebitAccountContainerViewController(QWidget *parent = nullptr);

    /// Whether the editor fills the holder's address from the user's own contact card.
    bool shouldFetchFromContacts() const { return m_shouldFetchFromContacts; }
    void setShouldFetchFromContacts(bool fetch) { m_shouldFetchFromContacts = fetch; }
    QString saveTitle() const { return m_saveTitle; }
    void setSaveTitle(const QString &title);
    DebitAccountViewModel *model() const;
    /// The edited account; the editor owns it from now on.
    void setModel(DebitAccountViewModel *model);
    /// Called when the user finishes the set-up.
    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }

    QPushButton *saveButton() const { return m_saveButton; }

private:
    void save();

    bool m_shouldFetchFromContacts = false;
    QString m_saveTitle;
    QPointer<DebitAccountViewModel> m_model;
    std::function<void()> m_completion;
    QLabel *m_accountName = nullptr;
    QPushButton *m_saveButton = nullptr;
};

} // namespace tarnwick
