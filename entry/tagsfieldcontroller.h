#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QCompleter;
class QWidget;

namespace tarnwick {

class ErrorTokenField;
class PaymentViewModel;

/// The tags field of a payment: each tag one token, whatever characters its name holds,
/// completion from the document's tags, and the tags written to the payment when the editing
/// ends.
class TagsFieldController final : public QObject {
    Q_OBJECT

public:
    /// Makes the field as a child of \a parent.
    explicit TagsFieldController(QWidget *parent);

    ErrorTokenField *field() const { return m_field; }
    QCompleter *completer() const { return m_completer; }

    /// Shows the tags of \a model and writes them back to it; none unbinds the field.
    void setViewModel(PaymentViewModel *model);

    /// The tags of the document that begin with \a substring, case-insensitively, and are not
    /// among the tags already in the field; in store order.
    QStringList completions(const QString &substring) const;

protected:
    /// Return makes the typed text a tag; only with nothing typed does it reach the window.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTags(const QStringList &tags);
    void textEdited();
    void completionChosen(const QString &chosen);
    void didEndEditing();

    ErrorTokenField *m_field = nullptr;
    QCompleter *m_completer = nullptr;
    QPointer<PaymentViewModel> m_model;
    /// Parent of the subscriptions to the model, replaced with it.
    QObject *m_modelScope = nullptr;
    bool m_showingTags = false;
    /// Whether the user went to a suggestion of the list with the arrow keys since typing.
    bool m_suggestionPicked = false;
};

} // namespace tarnwick
