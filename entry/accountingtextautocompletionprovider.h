#pragma once

#include <model/wildcardtoken.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Completes an accounting text being typed from the accounting texts of earlier payments.
/// Variables show in the completions by their titles in brackets ("[Month]"), since the list
/// shows plain text; a chosen completion gets its variable texts back.
class AccountingTextAutocompletionProvider {
public:
    platform::ObjectContext *context() const { return m_context; }
    void setContext(platform::ObjectContext *context) { m_context = context; }
    /// When set, a typed text that contains it gets no completions.
    std::optional<QString> prevSubstring() const { return m_prevSubstring; }
    void setPrevSubstring(const std::optional<QString> &text) { m_prevSubstring = text; }
    QList<WildcardToken> supportedTokens() const { return m_supportedTokens; }
    void setSupportedTokens(const QList<WildcardToken> &tokens) { m_supportedTokens = tokens; }

    /// The completions of \a substring: the typed text first, then each earlier accounting text
    /// that begins with it (ignoring case and diacritics) once, in case-insensitive order; empty
    /// when no earlier text fits or there is no context.
    QStringList completions(const QString &substring) const;
    /// \a text with each "[title]" of a supported token replaced by the token's variable text.
    QString replacingTokenTitles(const QString &text) const;

private:
    QPointer<platform::ObjectContext> m_context;
    std::optional<QString> m_prevSubstring;
    QList<WildcardToken> m_supportedTokens;
};

} // namespace tarnwick
