#include "querytokenizer.h"

#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

} // namespace

TokensGenerator::TokensGenerator(Group brackets, Group phrases)
    : m_brackets(std::move(brackets))
    , m_phrases(std::move(phrases))
{}

QList<TokensGenerator::Token> TokensGenerator::tokens(const QString &text) const
{
    const QStringList chars = graphemes(text);
    const QString space = u" "_s;
    QList<Token> tokens;
    QList<qsizetype> openPositions;
    QString word;
    QString previous;
    bool hasPrevious = false;

    auto flushWord = [&] {
        tokens.append({word, Token::Kind::defaultKind});
        word.clear();
    };

    for (qsizetype p = 0; p < chars.size(); ++p) {
        const QString &ch = chars.at(p);
        const bool afterSpaceOrBracket =
            p == 0 || (hasPrevious && (previous == space || previous == m_brackets.opening));
        const bool isLast = p + 1 == chars.size();

        if (ch == space) {
            flushWord();
        } else if (ch == m_phrases.opening && afterSpaceOrBracket && [&] {
                       for (qsizetype j = p + 1; j < chars.size(); ++j) {
                           if (chars.at(j) != m_phrases.closing)
                               continue;
                           if (j + 1 == chars.size() || chars.at(j + 1) == space ||
                               chars.at(j + 1) == m_brackets.closing) {
                               flushWord();
                               tokens.append({chars.mid(p + 1, j - p - 1).join(QString()),
                                              Token::Kind::phrase});
                               p = j;
                               return true;
                           }
                       }
                       return false;
                   }()) {
            // The phrase is taken; `p` stands on its closing character.
        } else if (ch == m_brackets.opening && afterSpaceOrBracket) {
            openPositions.append(tokens.size() + 1);
            flushWord();
            tokens.append({QString(), Token::Kind::defaultKind});
        } else if (ch == m_brackets.closing && !openPositions.isEmpty() &&
                   (isLast || chars.at(p + 1) == space || chars.at(p + 1) == m_brackets.closing)) {
            const qsizetype k = openPositions.takeLast();
            tokens[k] = {m_brackets.opening, Token::Kind::validOpeningBrackets};
            flushWord();
            tokens.append({m_brackets.closing, Token::Kind::validClosingBrackets});
        } else {
            word += ch;
        }
        previous = chars.at(p);
        hasPrevious = true;
    }
    flushWord();
    for (const qsizetype k : std::as_const(openPositions)) {
        if (k + 1 < tokens.size())
            tokens[k + 1] = {m_brackets.opening + tokens.at(k + 1).value, Token::Kind::defaultKind};
    }
    tokens.removeIf([](const Token &token) { return token.value.isEmpty(); });
    return tokens;
}

} // namespace tarnwick
