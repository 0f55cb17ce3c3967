#include "errortokenfield.h"

#include "fieldpalette.h"
#include "viewerrordisplayer.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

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
}

std::optional<QColor> ErrorTokenField::fieldBackgroundColor() const
{
    return fieldBase(*this);
}

void ErrorTokenField::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    if (color)
        setFieldBase(*this, *color);
}

QSize ErrorTokenField::sizeHint() const
{
    const int margins = 2 * (frameWidth() + qRound(document()->documentMargin()));
    return {QTextEdit::sizeHint().width(), fontMetrics().height() + margins};
}

QSize ErrorTokenField::minimumSizeHint() const
{
    return {QTextEdit::minimumSizeHint().width(), sizeHint().height()};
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
        event->ignore();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void ErrorTokenField::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText())
        return;
    static const QRegularExpression lineBreaks(u"[\\r\\n\\x{2028}\\x{2029}]+"_s);
    insertPlainText(source->text().replace(lineBreaks, u" "_s));
}

} // namespace tarnwick
