#pragma once

#include <model/wildcardtoken.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

class ErrorTokenField;

/// What a token field's manager asks of its owner: completions of a typed text, and the way back
/// from token titles written in brackets ("[Year]") to the wildcards they stand for.
class WildcardTokensFieldManagerDelegate {
public:
    virtual ~WildcardTokensFieldManagerDelegate() = default;
    virtual std::optional<QStringList> completions(const QString &substring) = 0;
    virtual QString replacingTokenTitles(const QString &text) = 0;
};

/// Makes a token field edit a text with date wildcards: each supported wildcard shows as a
/// bubble with its title, everything else as plain text. The owner keeps one manager per field.
class WildcardTokensFieldManager final : public QObject {
    Q_OBJECT
public:
    /// One piece of the field's content: plain text, or a wildcard.
    struct Token {
        enum class Kind { string, token };
        Kind kind = Kind::string;
        QString text;
        WildcardToken token;

        static Token string(const QString &text) { return {Kind::string, text, {}}; }
        static Token wildcard(const WildcardToken &token)
        {
            return {Kind::token, token.stringValue, token};
        }
        friend bool operator==(const Token &, const Token &) = default;
    };

    explicit WildcardTokensFieldManager(QObject *parent = nullptr);
    ~WildcardTokensFieldManager() override;

    WildcardTokensFieldManagerDelegate *delegate() const { return m_delegate; }
    /// Not owned; the owner keeps the delegate as long as the manager.
    void setDelegate(WildcardTokensFieldManagerDelegate *delegate) { m_delegate = delegate; }
    ErrorTokenField *tokenField() const;
    void setTokenField(ErrorTokenField *field);
    bool couldBeEmpty() const { return m_couldBeEmpty; }
    void setCouldBeEmpty(bool couldBeEmpty) { m_couldBeEmpty = couldBeEmpty; }
    QList<WildcardToken> supportedTokens() const { return m_supportedTokens; }
    void setSupportedTokens(const QList<WildcardToken> &tokens) { m_supportedTokens = tokens; }
    /// Runs after a wildcard chosen from the popover went into the field.
    void setDidInsertToken(std::function<void()> handler) { m_didInsertToken = std::move(handler); }
    /// How many completions the last request offered; -1 when there was none.
    int completionsCount() const { return m_completionsCount; }

    /// The field's content as one text, wildcards as their texts ("${YEAR}").
    QString text() const;
    /// Fills the field from a stored text, as a fresh start (nothing to undo).
    void setText(const QString &text);
    /// \a text split into plain pieces and the tokens of \a supportedTokens; a wildcard outside
    /// them stays plain text, and two wildcards in a row give two tokens with nothing between.
    static QList<Token> tokens(const QString &text, const QList<WildcardToken> &supportedTokens);

    /// Offers the supported wildcards in a popover beside \a sender; the one picked goes in at
    /// the caret.
    void tokensAction(QWidget *sender);
    /// Puts \a token in at the caret of a field being edited, else at the end.
    void insert(const WildcardToken &token);

    /// The owner's completions of \a substring, remembered in `completionsCount()`.
    std::optional<QStringList> completionsForSubstring(const QString &substring);
    /// What the field shows of a piece: the text, or the wildcard's title.
    static QString displayString(const Token &token);
    /// \a text may stand in the field: any text when it may be empty, else a non-empty one.
    bool isValidObject(const QString &text) const;
    /// Pieces about to go into the field, with bracketed titles and wildcard texts in their plain
    /// pieces turned into tokens.
    QList<Token> shouldAddObjects(const QList<Token> &objects);
    /// Ends the editing: clears the hint and makes an accepted completion tokens again.
    void controlTextDidEndEditing();

Q_SIGNALS:
    /// The editing of the field ended (it lost the focus); its text is final.
    void editingEnded();

private:
    WildcardTokensFieldManagerDelegate *m_delegate = nullptr;
    QPointer<ErrorTokenField> m_tokenField;
    bool m_couldBeEmpty = true;
    QList<WildcardToken> m_supportedTokens;
    std::function<void()> m_didInsertToken = [] {};
    int m_completionsCount = -1;
};

} // namespace tarnwick
