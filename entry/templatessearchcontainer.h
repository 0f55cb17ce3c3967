#pragma once

#include <rules/templatematching.h>

#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QListWidget;

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class PaymentTemplate;

/// The template search of a new payment: a field whose text finds the document's templates,
/// listed under it while there are any, and a payment-slip code line recognised in it when its
/// editing ends. It reports the choice; applying it is up to the pane that holds it.
class TemplatesSearchContainer final : public QWidget {
    Q_OBJECT

public:
    explicit TemplatesSearchContainer(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_searchField; }
    /// The templates the search found, under the search field while it has any.
    QListWidget *templatesList() const { return m_templatesList; }

    /// The document whose templates are searched; none turns the search off.
    void setContext(platform::ObjectContext *context);
    /// Hides the list and forgets what it found.
    void closeTemplatesList();

Q_SIGNALS:
    /// The user chose \a paymentTemplate in the list, by a click or by Return.
    void templateChosen(PaymentTemplate *paymentTemplate);
    /// The text was a code line, with the template it matched, when any.
    void codeLineChosen(const TemplateSearchReport &report);

protected:
    /// Up and Down in the search field move through the templates found; Return takes the one
    /// chosen or the code line and goes no further; leaving the field takes a code line in it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchTextEdited(const QString &text);
    void returnPressed();
    /// Reports the search text when it is a code line; false when it is none.
    bool applyCodeLine();
    bool handleListKey(int key);

    QPointer<platform::ObjectContext> m_context;
    QLineEdit *m_searchField = nullptr;
    QListWidget *m_templatesList = nullptr;
    QList<PaymentTemplate *> m_foundTemplates;
    // The user moved in the templates list with the arrow keys.
    bool m_templateRowChosen = false;
};

} // namespace tarnwick
