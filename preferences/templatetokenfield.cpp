/*
 * Edits a template as text mixed with wildcard tokens, each held in the document as one object
 * replacement character whose format carries the token's text and title. TokenObject draws that
 * character as a bubble. tokens() cuts plain text into pieces, setPieces() writes pieces into the
 * document, and pieces() reads them back for templateText(). Wildcards typed by hand stay text
 * until the field loses focus, while pasted ones are converted at once. Copying turns tokens back
 * into their wildcard text, so they survive a trip through the clipboard.
 */
#include "templatetokenfield.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Qt leaves object types and properties from these bases upwards to programs. The values must stay
// distinct from other custom ones used in the same document.
constexpr int tokenObjectType = QTextFormat::UserObject + 17;
constexpr int tokenTextProperty = QTextFormat::UserProperty + 17;
constexpr int tokenTitleProperty = QTextFormat::UserProperty + 18;
// Added on both sides of the title, so a title 50 wide gives a bubble 58 wide.
constexpr qreal tokenPadding = 4;

/// Draws a token as a rounded bubble with its title; as one character it is never split.
class TokenObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The field is the parent as well as the source of font and palette, so the pointer stays
    // valid as long as this object is in use.
    explicit TokenObject(QWidget *field)
        : QObject(field)
        , m_field(field)
    {}

    // Measures with the field's font, the same one drawObject() sets, so that the title fits the
    // space the layout reserves.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QFontMetricsF metrics(m_field->font());
        return {metrics.horizontalAdvance(format.stringProperty(tokenTitleProperty)) +
                    2 * tokenPadding,
                metrics.height()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        // The painter is shared with the rest of the document, so its state is restored after the
        // bubble is drawn.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Drawn one unit inside the reserved space, which keeps the outline within it and leaves a
        // gap between neighbouring tokens.
        const QRectF bubble = rect.adjusted(1, 1, -1, -1);
        const QColor colour = m_field->palette().color(QPalette::Highlight);
        painter->setPen(colour);
        painter->setBrush(colour.lighter(180));
        painter->drawRoundedRect(bubble, bubble.height() / 2, bubble.height() / 2);
        painter->setPen(m_field->palette().color(QPalette::Text));
        painter->setFont(m_field->font());
        painter->drawText(bubble, Qt::AlignCenter, format.stringProperty(tokenTitleProperty));
        painter->restore();
    }

private:
    QWidget *m_field;
};

// The format is the sole place where a token's data is kept; pieces(), copying and drawing all
// read it from there.
QTextCharFormat tokenFormat(const WildcardToken &token)
{
    QTextCharFormat format;
    format.setObjectType(tokenObjectType);
    format.setProperty(tokenTextProperty, token.stringValue);
    format.setProperty(tokenTitleProperty, token.title);
    return format;
}

} // namespace

TemplateTokenField::TemplateTokenField(QWidget *parent)
    : ErrorTokenField(parent)
{
    // Registered with the layout of the present document; another document or layout would need
    // its own registration before tokens could be drawn.
    document()->documentLayout()->registerHandler(tokenObjectType, new TokenObject(this));
    // Text typed right after a token would take the token's format and become a token itself.
    connect(this, &QTextEdit::currentCharFormatChanged, this,
            [this](const QTextCharFormat &format) {
                if (format.objectType() == tokenObjectType)
                    setCurrentCharFormat(QTextCharFormat());
            });
}

// Splits the text at the first wildcard, puts a token between the parts and searches each part for
// the remaining wildcards. With <a> and <b> supported, "<a>-<b>" splits into "" and "-<b>" and
// ends as token, "-", token. Earlier entries win: where one wildcard's text contains another's,
// the longer must come first to be found whole. Joining the texts of the pieces gives the input
// again, and two string pieces never stand side by side.
QList<TemplateTokenField::Piece> TemplateTokenField::tokens(const QString &text,
                                                            const QList<WildcardToken> &supported)
{
    if (text.isEmpty())
        return {};
    if (supported.isEmpty())
        return {Piece{Piece::Kind::string, text, {}}};
    const WildcardToken &first = supported.first();
    const QList<WildcardToken> rest = supported.mid(1);
    const QStringList parts = text.split(first.stringValue);
    QList<Piece> pieces;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pieces.append(Piece{Piece::Kind::token, first.stringValue, first});
        pieces.append(tokens(parts.at(i), rest));
    }
    return pieces;
}

// Neighbouring strings are merged, even across text blocks, so that the result has the same shape
// as that of tokens() and focusOutEvent() can compare the two.
QList<TemplateTokenField::Piece> TemplateTokenField::pieces() const
{
    QList<Piece> result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != tokenObjectType) {
                if (!result.isEmpty() && result.last().kind == Piece::Kind::string)
                    result.last().text += fragment.text();
                else
                    result.append(Piece{Piece::Kind::string, fragment.text(), {}});
                continue;
            }
            // Tokens in a row with the same format share one fragment, one character each.
            const WildcardToken token{format.stringProperty(tokenTitleProperty),
                                      format.stringProperty(tokenTextProperty)};
            for (qsizetype i = 0; i < fragment.length(); ++i)
                result.append(Piece{Piece::Kind::token, token.stringValue, token});
        }
    }
    return result;
}

// Replaces the whole content and leaves the cursor at the end. Strings get an explicit plain
// format, as they would otherwise take on that of a token before them.
void TemplateTokenField::setPieces(const QList<Piece> &pieces)
{
    document()->clear();
    QTextCursor cursor(document());
    for (const Piece &piece : pieces) {
        if (piece.kind == Piece::Kind::token)
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(piece.token));
        else
            cursor.insertText(piece.text, QTextCharFormat());
    }
    cursor.movePosition(QTextCursor::End);
    cursor.setCharFormat(QTextCharFormat());
    setTextCursor(cursor);
}

QString TemplateTokenField::templateText() const
{
    QString text;
    for (const Piece &piece : pieces())
        text += piece.text;
    return text;
}

void TemplateTokenField::insert(const WildcardToken &token)
{
    QTextCursor cursor = textCursor();
    // Drops the selection but not the selected text: the token is added at the cursor and replaces
    // nothing.
    cursor.clearSelection();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(token));
    // What is typed next starts with a plain format instead of the token's.
    cursor.setCharFormat(QTextCharFormat());
    setTextCursor(cursor);
    setHint(std::nullopt);
    Q_EMIT tokenInserted();
}

void TemplateTokenField::focusOutEvent(QFocusEvent *event)
{
    ErrorTokenField::focusOutEvent(event);
    // Wildcard texts typed by hand become tokens once the editing ends.
    const QList<Piece> current = pieces();
    // Goes by the joined text, so existing tokens are recognised anew along with typed ones; a
    // token whose wildcard is not supported becomes plain text. When nothing differs, the document
    // and the cursor are left alone.
    const QList<Piece> tokenized = tokens(templateText(), m_supportedTokens);
    if (tokenized != current) {
        const int position = textCursor().position();
        setPieces(tokenized);
        QTextCursor cursor = textCursor();
        // A typed wildcard shrinks to one character, so the old position may lie past the end. The
        // count includes the final paragraph separator: after a lone six-character wildcard the
        // position goes from 6 to min(6, 2 - 1) = 1.
        cursor.setPosition(std::min(position, int(document()->characterCount() - 1)));
        setTextCursor(cursor);
    }
    Q_EMIT editingFinished();
}

QMimeData *TemplateTokenField::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    QString text;
    QTextCursor probe(document());
    for (int position = selection.selectionStart(); position < selection.selectionEnd();
         ++position) {
        const QChar character = document()->characterAt(position);
        if (character == QChar::ObjectReplacementCharacter) {
            // A cursor reports the format of the character before it, so the probe has to stand
            // just behind the character in question.
            probe.setPosition(position + 1);
            if (probe.charFormat().objectType() == tokenObjectType)
                text += probe.charFormat().stringProperty(tokenTextProperty);
            continue;
        }
        // Paragraph breaks are left out, as they are in templateText().
        if (character != QChar::ParagraphSeparator)
            text += character;
    }
    auto *copied = new QMimeData;
    copied->setText(text);
    return copied;
}

void TemplateTokenField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    // This character stands for a token in the document, so a pasted one without token data must
    // not get in.
    text.remove(QChar::ObjectReplacementCharacter);
    // Line breaks become spaces one by one, which keeps pasted text in a single paragraph; a
    // carriage return with a line feed gives two spaces.
    for (QChar &character : text) {
        if (character == u'\r' || character == u'\n' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    }
    QTextCursor cursor = textCursor();
    // Removing the selection and inserting all pieces form one step for undo.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (const Piece &piece : tokens(text, m_supportedTokens)) {
        if (piece.kind == Piece::Kind::token)
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(piece.token));
        else
            cursor.insertText(piece.text, QTextCharFormat());
    }
    cursor.endEditBlock();
    cursor.setCharFormat(QTextCharFormat());
    setTextCursor(cursor);
}

} // namespace tarnwick

#include "templatetokenfield.moc"
