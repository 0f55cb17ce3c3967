#pragma once

#include "backgroundcolorsettable.h"
#include "errordisplayable.h"
#include "wildcardtokensfieldmanager.h"

#include <QList>
#include <QTextEdit>

#include <functional>

namespace tarnwick {

/// A one-line token field that shows a validation hint. Its content is a list of pieces: plain
/// text, and tokens drawn as bubbles with their titles; a token is one caret position. Edits
/// the user makes, including those that turn wildcard texts into tokens, can be undone.
class ErrorTokenField : public QTextEdit, public ErrorDisplayable, public BackgroundColorSettable {
    Q_OBJECT
public:
    using Token = WildcardTokensFieldManager::Token;
    /// Reworks the pieces about to go into the field (pasted, or typed up to a closing brace).
    using ObjectsFilter = std::function<QList<Token>(const QList<Token> &)>;

    explicit ErrorTokenField(QWidget *parent = nullptr);

    std::optional<QColor> fieldBackgroundColor() const override;
    void setFieldBackgroundColor(const std::optional<QColor> &color) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QList<Token> objectValue() const;
    /// Replaces the content as a fresh start: there is nothing to undo afterwards.
    void setObjectValue(const QList<Token> &tokens);
    /// Replaces the content as one step the user can undo; the caret goes to \a caret.
    void replaceObjectValue(const QList<Token> &tokens, int caret);
    /// Inserts \a tokens at the caret, in place of any selection, as one step to undo.
    void insertObjects(const QList<Token> &tokens);
    int caretPosition() const;
    void setCaretPosition(int position);
    void setObjectsFilter(ObjectsFilter filter) { m_objectsFilter = std::move(filter); }
    /// The user is editing the field: it has the focus, or lent it to a popup of its own.
    bool isBeingEdited() const { return hasFocus() || m_lentFocus; }

Q_SIGNALS:
    /// The field lost the focus: the user went elsewhere or the window was left.
    void editingEnded();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    /// Copies tokens as their texts, so that copied content pastes back the same.
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void filterContent();

    ObjectsFilter m_objectsFilter;
    bool m_lentFocus = false;
};

} // namespace tarnwick
