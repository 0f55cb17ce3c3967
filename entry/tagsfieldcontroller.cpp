/*
 * Keeps a token field and the tags of a payment in step, in both directions. Typing looks up
 * matching tags in the store and offers them in a popup; a chosen suggestion, Return or the end of
 * editing turns loose text into tokens and writes the list to the payment if it differs. A change
 * in the model comes back through showTags(), which rewrites the field under a flag so that this
 * does not count as typing. Return is watched on both the field and the popup, since either may
 * receive it.
 */
#include "tagsfieldcontroller.h"

#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>
#include <rules/paymentviewmodel.h>
#include <ui/errortokenfield.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using TagPiece = ErrorTokenField::Token;

// Both parts of the token get the same text, and tagsOf() reads it back through stringValue.
TagPiece tagToken(const QString &tag)
{
    return TagPiece::wildcard(WildcardToken{tag, tag});
}

QList<TagPiece> tagTokens(const QStringList &tags)
{
    QList<TagPiece> pieces;
    for (const QString &tag : tags)
        pieces.append(tagToken(tag));
    return pieces;
}

/// Each text typed between the tags becomes a tag of its own, commas and all: a tag is never
/// cut at a character it may well contain.
QList<TagPiece> tokenizedTags(const QList<TagPiece> &pieces)
{
    // For a token "Rent" followed by the typed text " a, b " the result is the two tokens "Rent"
    // and "a, b"; text of blanks alone disappears.
    QList<TagPiece> tokens;
    for (const TagPiece &piece : pieces) {
        if (piece.kind == TagPiece::Kind::token)
            tokens.append(piece);
        else if (const QString typed = piece.text.trimmed(); !typed.isEmpty())
            tokens.append(tagToken(typed));
    }
    return tokens;
}

/// The tags of the field's tokens, each once, in their order.
QStringList tagsOf(const QList<TagPiece> &pieces)
{
    // Typed text is skipped here, so callers that want to keep it run tokenizedTags() first. The
    // comparison is case-sensitive: "Rent" and "rent" remain two tags.
    QStringList tags;
    for (const TagPiece &piece : pieces)
        if (piece.kind == TagPiece::Kind::token && !tags.contains(piece.token.stringValue))
            tags.append(piece.token.stringValue);
    return tags;
}

/// The index of the typed text the caret stands in or right after, if any.
std::optional<qsizetype> typedPieceAt(const QList<TagPiece> &pieces, int caret)
{
    // A token takes one caret position, typed text one for each character. With a token followed
    // by "abc", the text spans positions 1 to 4, so carets 1 and 4 both find index 1, while caret
    // 0 finds nothing.
    int position = 0;
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        const TagPiece &piece = pieces.at(index);
        const int length = piece.kind == TagPiece::Kind::token ? 1 : int(piece.text.size());
        if (piece.kind == TagPiece::Kind::string && caret >= position && caret <= position + length)
            return index;
        position += length;
    }
    return std::nullopt;
}

// Blanks do not count, so Return after mere spaces is not held back by the event filter.
bool hasTypedText(const QList<TagPiece> &pieces)
{
    return std::any_of(pieces.cbegin(), pieces.cend(), [](const TagPiece &piece) {
        return piece.kind == TagPiece::Kind::string && !piece.text.trimmed().isEmpty();
    });
}

} // namespace

TagsFieldController::TagsFieldController(QWidget *parent)
    : QObject(parent)
    , m_field(new ErrorTokenField(parent))
    , m_completer(new QCompleter(this))
    , m_modelScope(new QObject(this))
{
    // textEdited() casts the completer's model to this type without a check, so the two must
    // change together.
    m_completer->setModel(new QStringListModel(m_completer));
    // completions() has already done the matching; the completer is to show its list as it is.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_field);
    m_field->setObjectsFilter(&tokenizedTags);
    m_field->installEventFilter(this);
    // Before the completer's own filter of its list, which would take the first suggestion.
    m_completer->popup()->installEventFilter(this);
    connect(m_field, &QTextEdit::textChanged, this, &TagsFieldController::textEdited);
    connect(m_field, &ErrorTokenField::editingEnded, this, &TagsFieldController::didEndEditing);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &TagsFieldController::completionChosen);
}

void TagsFieldController::setViewModel(PaymentViewModel *model)
{
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_model = model;
    // Without a model the field keeps the tags it shows, but completions() finds nothing and
    // didEndEditing() writes nothing.
    if (!model)
        return;
    model->tagsChanged()->add(m_modelScope, [this](const auto &) {
        if (m_model)
            showTags(m_model->tags());
    });
    showTags(model->tags());
}

QStringList TagsFieldController::completions(const QString &substring) const
{
    platform::ObjectContext *context = m_model ? m_model->context() : nullptr;
    if (!context)
        return {};
    // Only finished tokens are excluded. The text still being typed is not, so a tag typed in full
    // is still offered.
    const QStringList entered = tagsOf(m_field->objectValue());
    platform::FetchRequest request = Tag::fetchRequest();
    request.predicate = platform::Predicate::format(
        u"stringValue beginsWith[c] %@ and not (%@ contains stringValue)"_s, substring, entered);
    QStringList completions;
    // A failed fetch gives an empty list, which closes the popup like a search without matches.
    if (const auto fetched = context->fetch(request)) {
        for (platform::ManagedObject *object : *fetched) {
            if (const auto *tag = dynamic_cast<Tag *>(object))
                completions.append(tag->stringValue().value_or(QString()));
        }
    }
    return completions;
}

void TagsFieldController::showTags(const QStringList &tags)
{
    // QTextEdit also reports changes made by code. The signal arrives during the call below, so
    // the flag need only span that call to keep textEdited() from searching again.
    m_showingTags = true;
    m_field->setObjectValue(tagTokens(tags));
    m_showingTags = false;
}

void TagsFieldController::textEdited()
{
    if (m_showingTags)
        return;
    // The list is about to be replaced, so an earlier move to a suggestion no longer decides what
    // Return takes.
    m_suggestionPicked = false;
    const QList<TagPiece> pieces = m_field->objectValue();
    const auto typedIndex = typedPieceAt(pieces, m_field->caretPosition());
    const QString typed = typedIndex ? pieces.at(*typedIndex).text.trimmed() : QString();
    const QStringList found = typed.isEmpty() ? QStringList() : completions(typed);
    static_cast<QStringListModel *>(m_completer->model())->setStringList(found);
    if (found.isEmpty())
        m_completer->popup()->hide();
    else
        m_completer->complete(m_field->cursorRect());
}

void TagsFieldController::completionChosen(const QString &chosen)
{
    // The completion replaces the tag being typed, the others stay.
    QList<TagPiece> pieces = m_field->objectValue();
    // With the token "Rent" and the typed text "tr", caret 3 finds piece 1, and choosing "travel"
    // leaves "Rent" and "travel". With no typed text at the caret, the choice goes to the end.
    if (const auto typed = typedPieceAt(pieces, m_field->caretPosition()))
        pieces[*typed] = tagToken(chosen);
    else
        pieces.append(tagToken(chosen));
    // The field must show the choice first, because didEndEditing() reads the tags from the field.
    showTags(tagsOf(tokenizedTags(pieces)));
    didEndEditing();
}

void TagsFieldController::didEndEditing()
{
    if (!m_model)
        return;
    const QStringList tags = tagsOf(tokenizedTags(m_field->objectValue()));
    // Equal lists are not written, so leaving the field untouched does not set the payment's tags
    // again.
    if (tags != m_model->tags())
        m_model->setTags(tags);
    // Needed even when nothing was written: a token "Rent" with "Rent" typed after it gives the
    // list the model already has, and only this removes the loose text.
    showTags(tags);
}

bool TagsFieldController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_completer->popup() && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The key is noted but not consumed, so the popup still moves its selection.
            m_suggestionPicked = true;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return takes what was typed, unless the user went to a suggestion.
            if (!m_suggestionPicked && hasTypedText(m_field->objectValue())) {
                m_completer->popup()->hide();
                didEndEditing();
                // With a model bound, the field now holds only tokens of one position each, so
                // their number is the position after the last: 3 for three tags.
                m_field->setCaretPosition(int(m_field->objectValue().size()));
                return true;
            }
            // The key goes on to the completer, whose activated signal leads to
            // completionChosen().
            break;
        default:
            break;
        }
    }
    // The same handling for a Return that reaches the field itself, where no suggestion can be
    // selected.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            hasTypedText(m_field->objectValue())) {
            m_completer->popup()->hide();
            didEndEditing();
            m_field->setCaretPosition(int(m_field->objectValue().size()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
