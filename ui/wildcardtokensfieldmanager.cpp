#include "wildcardtokensfieldmanager.h"

#include "errortokenfield.h"
#include "tokenspopover.h"

namespace tarnwick {

WildcardTokensFieldManager::WildcardTokensFieldManager(QObject *parent)
    : QObject(parent)
{}

WildcardTokensFieldManager::~WildcardTokensFieldManager()
{
    // The field can outlive its manager (a sibling destroyed first, a window closed later, which
    // takes the focus from the field): it must not call the filter of a manager that is gone.
    if (m_tokenField)
        m_tokenField->setObjectsFilter({});
}

ErrorTokenField *WildcardTokensFieldManager::tokenField() const
{
    return m_tokenField;
}

void WildcardTokensFieldManager::setTokenField(ErrorTokenField *field)
{
    if (m_tokenField) {
        m_tokenField->setObjectsFilter({});
        disconnect(m_tokenField, nullptr, this, nullptr);
    }
    m_tokenField = field;
    if (!field)
        return;
    field->setObjectsFilter(
        [this](const QList<Token> &objects) { return shouldAddObjects(objects); });
    connect(field, &ErrorTokenField::editingEnded, this, [this] {
        controlTextDidEndEditing();
        Q_EMIT editingEnded();
    });
}

QString WildcardTokensFieldManager::text() const
{
    Q_ASSERT(m_tokenField);
    QString text;
    for (const Token &piece : m_tokenField->objectValue())
        text += piece.kind == Token::Kind::token ? piece.token.stringValue : piece.text;
    return text;
}

void WildcardTokensFieldManager::setText(const QString &text)
{
    Q_ASSERT(m_tokenField);
    m_tokenField->setObjectValue(tokens(text, m_supportedTokens));
}

QList<WildcardTokensFieldManager::Token>
WildcardTokensFieldManager::tokens(const QString &text, const QList<WildcardToken> &supportedTokens)
{
    if (supportedTokens.isEmpty())
        return text.isEmpty() ? QList<Token>() : QList<Token>{Token::string(text)};
    const WildcardToken &first = supportedTokens.first();
    const QList<WildcardToken> rest = supportedTokens.mid(1);
    const QStringList parts = text.split(first.stringValue);
    QList<Token> pieces;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pieces.append(Token::wildcard(first));
        pieces.append(tokens(parts.at(i), rest));
    }
    return pieces;
}

void WildcardTokensFieldManager::tokensAction(QWidget *sender)
{
    if (!sender)
        return;
    auto *popover = new TokensPopover(m_supportedTokens, sender);
    popover->show(sender, [manager = QPointer(this)](std::optional<WildcardToken> token) {
        if (manager && token)
            manager->insert(*token);
    });
}

void WildcardTokensFieldManager::insert(const WildcardToken &token)
{
    Q_ASSERT(m_tokenField);
    ErrorTokenField *field = m_tokenField;
    QList<Token> pieces = field->objectValue();
    const Token inserted = Token::wildcard(token);
    const bool editing = field->isBeingEdited() && !pieces.isEmpty();
    const int caret = editing ? field->caretPosition() : 0;
    if (!editing) {
        pieces.append(inserted);
    } else if (caret == 0) {
        pieces.prepend(inserted);
    } else {
        int start = 0;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const Token piece = pieces.at(i);
            const int length = piece.kind == Token::Kind::token ? 1 : int(piece.text.size());
            if (piece.kind == Token::Kind::string && caret > start && caret < start + length) {
                const int inside = caret - start;
                pieces.replace(i, Token::string(piece.text.left(inside)));
                pieces.insert(i + 1, inserted);
                pieces.insert(i + 2, Token::string(piece.text.mid(inside)));
                break;
            }
            if (caret == start + length) {
                pieces.insert(i + 1, inserted);
                break;
            }
            start += length;
        }
    }
    field->replaceObjectValue(pieces, editing ? caret + 1 : field->caretPosition());
    if (!editing)
        field->setCaretPosition(int(field->document()->characterCount()) - 1);
    m_didInsertToken();
    field->setHint(std::nullopt);
}

std::optional<QStringList>
WildcardTokensFieldManager::completionsForSubstring(const QString &substring)
{
    std::optional<QStringList> completions =
        m_delegate ? m_delegate->completions(substring) : std::nullopt;
    m_completionsCount = completions ? int(completions->size()) : -1;
    return completions;
}

QString WildcardTokensFieldManager::displayString(const Token &token)
{
    return token.kind == Token::Kind::token ? token.token.title : token.text;
}

bool WildcardTokensFieldManager::isValidObject(const QString &text) const
{
    return m_couldBeEmpty || !text.isEmpty();
}

QList<WildcardTokensFieldManager::Token>
WildcardTokensFieldManager::shouldAddObjects(const QList<Token> &objects)
{
    QList<Token> result;
    for (const Token &object : objects) {
        if (object.kind == Token::Kind::token) {
            result.append(object);
            continue;
        }
        const QString text =
            m_delegate ? m_delegate->replacingTokenTitles(object.text) : object.text;
        result.append(tokens(text, m_supportedTokens));
    }
    return result;
}

void WildcardTokensFieldManager::controlTextDidEndEditing()
{
    if (!m_tokenField)
        return;
    m_tokenField->setHint(std::nullopt);
    if (m_completionsCount >= 1 && m_delegate) {
        const QList<Token> pieces =
            tokens(m_delegate->replacingTokenTitles(text()), m_supportedTokens);
        if (pieces != m_tokenField->objectValue())
            m_tokenField->replaceObjectValue(pieces, m_tokenField->caretPosition());
    }
    m_completionsCount = -1;
}

} // namespace tarnwick
