#pragma once

#include <paymentfiles/wildcardtoken.h>
#include <ui/errortokenfield.h>

#include <QList>
#include <QString>

namespace tarnwick {

/// A one-line field for a file-name template in which each supported date wildcard shows as one
/// token with its title, and everything else as plain text (so a typed comma stays a comma).
/// Wildcard texts typed or pasted become tokens too, typed ones when the editing ends.
class TemplateTokenField final : public ErrorTokenField {
    Q_OBJECT
public:
    /// One piece of the field: plain text, or a wildcard.
    struct Piece {
        enum class Kind { string, token };
        Kind kind = Kind::string;
        QString text;
        WildcardToken token;

        friend bool operator==(const Piece &, const Piece &) = default;
    };

    explicit TemplateTokenField(QWidget *parent = nullptr);

    QList<WildcardToken> supportedTokens() const { return m_supportedTokens; }
    void setSupportedTokens(const QList<WildcardToken> &tokens) { m_supportedTokens = tokens; }

    /// \a text split into plain pieces and the tokens of \a supported; a wildcard outside them
    /// stays plain text, and two wildcards in a row give two tokens with nothing between.
    static QList<Piece> tokens(const QString &text, const QList<WildcardToken> &supported);

    QList<Piece> pieces() const;
    void setPieces(const QList<Piece> &pieces);
    /// The content as one text: plain pieces as they are, tokens as their wildcard text.
    QString templateText() const;

    /// Inserts \a token at the caret (at the end when the field was never edited) and tells
    /// `tokenInserted`.
    void insert(const WildcardToken &token);

Q_SIGNALS:
    void tokenInserted();
    /// The field lost the focus: the user went elsewhere or the window was left.
    void editingFinished();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    /// Copies tokens as their wildcard texts, so that a copied template pastes back the same.
    QMimeData *createMimeDataFromSelection() const override;
    /// Pasted text turns its wildcards into tokens.
    void insertFromMimeData(const QMimeData *source) override;

private:
    QList<WildcardToken> m_supportedTokens;
};

} // namespace tarnwick
