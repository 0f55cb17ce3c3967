/*
 * Keeps a mix of text and tokens in the text document itself, where a token is one object
 * replacement character whose format carries its text and title. Pieces go in through insertTokens
 * and are read back by objectValue, so no second copy has to be kept in step. The optional filter
 * reworks pasted text before it goes in, and the whole content after a closing brace or bracket is
 * typed or the focus is really lost. Caret positions count a token as one character while text
 * offsets count its full text; two helpers convert between them when the filter replaces the
 * content.
 */
#include "errortokenfield.h"

#include "fieldpalette.h"
#include "viewerrordisplayer.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Ties three places together: the format of an inserted token, the handler registered for drawing,
// and the check that tells tokens from text when reading.
constexpr int tokenObjectType = QTextFormat::UserObject + 17;
constexpr int tokenTextProperty = QTextFormat::UserProperty + 17;
constexpr int tokenTitleProperty = QTextFormat::UserProperty + 18;
constexpr qreal tokenPadding = 4;

/// Draws a token as a rounded bubble with its title; as one character it is never split.
class TokenObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit TokenObject(QWidget *field)
        : QObject(field)
        , m_field(field)
    {}

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        // Measured with the same font that drawObject paints with, so the title fits: a title 40
        // wide takes 48 with the padding on both sides.
        const QFontMetricsF metrics(m_field->font());
        return {metrics.horizontalAdvance(format.stringProperty(tokenTitleProperty)) +
                    2 * tokenPadding,
                metrics.height()};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                    const QTextFormat &format) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Inset by one so that the outline stays inside the space the layout gave; a height of 20
        // leaves a bubble of 18 with a corner radius of 9.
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

QTextCharFormat tokenFormat(const WildcardToken &token)
{
    QTextCharFormat format;
    format.setObjectType(tokenObjectType);
    format.setProperty(tokenTextProperty, token.stringValue);
    format.setProperty(tokenTitleProperty, token.title);
    return format;
}

void insertTokens(QTextCursor &cursor, const QList<ErrorTokenField::Token> &tokens)
{
    // Text gets a blank format explicitly, or it would take over the format of a token before it.
    // Empty text pieces are skipped.
    for (const ErrorTokenField::Token &piece : tokens) {
        if (piece.kind == ErrorTokenField::Token::Kind::token)
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), tokenFormat(piece.token));
        else if (!piece.text.isEmpty())
            cursor.insertText(piece.text, QTextCharFormat());
    }
    cursor.setCharFormat(QTextCharFormat());
}

QString oneLine(QString text)
{
    // A pasted replacement character would look like a token's placeholder without being one, so
    // it goes. Each line break character becomes its own space: "a\r\nb" ends up with two spaces
    // between the letters.
    text.remove(QChar::ObjectReplacementCharacter);
    for (QChar &character : text) {
        if (character == u'\r' || character == u'\n' || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

/// How many characters of the content's text lie before caret position \a caret.
qsizetype textOffset(const QList<ErrorTokenField::Token> &tokens, int caret)
{
    qsizetype offset = 0;
    for (const ErrorTokenField::Token &piece : tokens) {
        if (caret <= 0)
            break;
        // A token uses up one caret step but adds its whole text. With "ab", a token of 3
        // characters and "cd", caret 4 gives 2 + 3 + 1 = 6.
        const int length = piece.kind == ErrorTokenField::Token::Kind::token
                               ? 1
                               : int(std::min<qsizetype>(piece.text.size(), caret));
        offset += piece.kind == ErrorTokenField::Token::Kind::token ? piece.text.size() : length;
        caret -= length;
    }
    return offset;
}

/// The caret position at \a offset characters of the content's text; inside a token, after it.
int caretAt(const QList<ErrorTokenField::Token> &tokens, qsizetype offset)
{
    int caret = 0;
    for (const ErrorTokenField::Token &piece : tokens) {
        if (offset <= 0)
            break;
        // The reverse of textOffset: offset 6 in that example gives 2 + 1 + 1 = 4. Offset 3 lies
        // inside the token, drives the rest below zero and yields 3, just after it.
        if (piece.kind == ErrorTokenField::Token::Kind::token) {
            caret += 1;
            offset -= piece.text.size();
        } else {
            const qsizetype taken = std::min(piece.text.size(), offset);
            caret += int(taken);
            offset -= taken;
        }
    }
    return caret;
}

} // namespace

ErrorTokenField::ErrorTokenField(QWidget *parent)
    : QTextEdit(parent)
    , ErrorDisplayable(this, this)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    errorDisplayer().addTrackingArea();
    // The field owns the handler as its parent. The registration belongs to this document's
    // layout, so a field given another document would need it again.
    document()->documentLayout()->registerHandler(tokenObjectType, new TokenObject(this));
    // Text typed right after a token would take the token's format and become a token itself.
    connect(this, &QTextEdit::currentCharFormatChanged, this,
            [this](const QTextCharFormat &format) {
                // Setting the plain format can emit this signal again, but the type no longer
                // matches then, so it ends there.
                if (format.objectType() == tokenObjectType)
                    setCurrentCharFormat(QTextCharFormat());
            });
}

std::optional<QColor> ErrorTokenField::fieldBackgroundColor() const
{
    return fieldBase(*this);
}

void ErrorTokenField::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    // No colour leaves the palette as it is; it does not bring back an earlier colour.
    if (color)
        setFieldBase(*this, *color);
}

QSize ErrorTokenField::sizeHint() const
{
    // Frame and document margin count at top and bottom: 1 and 4 give 10, so a font 16 high makes
    // a field 26 high.
    const int margins = 2 * (frameWidth() + qRound(document()->documentMargin()));
    return {QTextEdit::sizeHint().width(), fontMetrics().height() + margins};
}

QSize ErrorTokenField::minimumSizeHint() const
{
    return {QTextEdit::minimumSizeHint().width(), sizeHint().height()};
}

QList<ErrorTokenField::Token> ErrorTokenField::objectValue() const
{
    QList<Token> result;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.objectType() != tokenObjectType) {
                // Neighbouring text fragments are joined, also across blocks, so that the split
                // into fragments does not show in the list that filterContent compares.
                if (!result.isEmpty() && result.last().kind == Token::Kind::string)
                    result.last().text += fragment.text();
                else
                    result.append(Token::string(fragment.text()));
                continue;
            }
            // Tokens in a row with the same format share one fragment, one character each.
            const WildcardToken token{format.stringProperty(tokenTitleProperty),
                                      format.stringProperty(tokenTextProperty)};
            for (qsizetype i = 0; i < fragment.length(); ++i)
                result.append(Token::wildcard(token));
        }
    }
    return result;
}

void ErrorTokenField::setObjectValue(const QList<Token> &tokens)
{
    document()->clear();
    QTextCursor cursor(document());
    insertTokens(cursor, tokens);
    // The insertion above was recorded as undoable, so the history is cleared after it, not
    // before.
    document()->clearUndoRedoStacks();
    setTextCursor(cursor);
}

void ErrorTokenField::replaceObjectValue(const QList<Token> &tokens, int caret)
{
    QTextCursor cursor(document());
    // The edit block makes removal and insertion one undo step; without it, undoing could stop at
    // an empty field.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    insertTokens(cursor, tokens);
    cursor.endEditBlock();
    // The count includes the closing paragraph separator, so the last valid position is one less:
    // "ab" and a token count 4 and allow 0 to 3, an empty field only 0.
    cursor.setPosition(std::clamp(caret, 0, int(document()->characterCount() - 1)));
    setTextCursor(cursor);
}

void ErrorTokenField::insertObjects(const QList<Token> &tokens)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertTokens(cursor, tokens);
    cursor.endEditBlock();
    // textCursor returns a copy, so the caret moves behind the inserted pieces only once the
    // cursor is set back.
    setTextCursor(cursor);
}

int ErrorTokenField::caretPosition() const
{
    return textCursor().position();
}

void ErrorTokenField::setCaretPosition(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, int(document()->characterCount() - 1)));
    setTextCursor(cursor);
}

void ErrorTokenField::enterEvent(QEnterEvent *event)
{
    QTextEdit::enterEvent(event);
    controlEntered();
}

void ErrorTokenField::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    controlExited();
}

void ErrorTokenField::keyPressEvent(QKeyEvent *event)
{
    // One line only: Return ends editing in the window rather than breaking the line.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // An ignored key event travels on to the parent widget, where a dialog can press its
        // default button.
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
    // A wildcard typed by hand becomes its token as soon as it is complete.
    if (event->text() == u"}"_s || event->text() == u"]"_s)
        filterContent();
}

void ErrorTokenField::focusInEvent(QFocusEvent *event)
{
    m_lentFocus = false;
    QTextEdit::focusInEvent(event);
}

void ErrorTokenField::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    // A popup opened from the field (the wildcards, the completions) does not end the editing.
    m_lentFocus = event->reason() == Qt::PopupFocusReason;
    // While a popup has the focus, the content and caret stay put and no end of editing is
    // announced.
    if (m_lentFocus)
        return;
    // Filtered before the signal, so that its receivers read the finished content.
    filterContent();
    Q_EMIT editingEnded();
}

void ErrorTokenField::filterContent()
{
    if (!m_objectsFilter)
        return;
    const QList<Token> current = objectValue();
    const QList<Token> filtered = m_objectsFilter(current);
    // An unchanged result must not be written back: it would add an undo step and drop the
    // selection.
    if (filtered == current)
        return;
    // The caret is carried over by text offset because positions shrink when text becomes a token:
    // "ab{x}" with the caret at 5 turns into "ab" and a token with the caret at 3. This relies on
    // the filter keeping the length of the text before the caret.
    replaceObjectValue(filtered, caretAt(filtered, textOffset(current, caretPosition())));
}

QMimeData *ErrorTokenField::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    QString text;
    QTextCursor probe(document());
    for (int position = selection.selectionStart(); position < selection.selectionEnd();
         ++position) {
        const QChar character = document()->characterAt(position);
        if (character == QChar::ObjectReplacementCharacter) {
            // A cursor's charFormat describes the character before it, hence the position one
            // further on. A replacement character without the token format is left out of the
            // copy.
            probe.setPosition(position + 1);
            if (probe.charFormat().objectType() == tokenObjectType)
                text += probe.charFormat().stringProperty(tokenTextProperty);
            continue;
        }
        if (character != QChar::ParagraphSeparator)
            text += character;
    }
    auto *copied = new QMimeData;
    copied->setText(text);
    return copied;
}

void ErrorTokenField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    // The paste reaches the filter as a single text piece; without a filter it stays plain text,
    // even where it spells a token.
    const QList<Token> pasted{Token::string(oneLine(source->text()))};
    insertObjects(m_objectsFilter ? m_objectsFilter(pasted) : pasted);
}

} // namespace tarnwick

#include "errortokenfield.moc"
