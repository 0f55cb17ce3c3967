/*
 * A date field that shows its tint in one of two ways, depending on the palette. Each new tint and
 * each outside palette change runs through `applyFieldBackgroundColor()`, which sets the field's
 * base colour and repaints the overlay; the overlay asks `overlayColor()` at every paint. Enter
 * and leave events go on to the error displayer.
 */
#include "errordatepicker.h"

#include "fieldpalette.h"
#include "viewerrordisplayer.h"

#include <ui/dateeditformat.h>
#include <ui/datefieldtyping.h>

#include <QEvent>
#include <QPainter>

namespace tarnwick {

namespace {

// Paints over the picker and its editor; clicks go through to the picker.
class TintOverlay final : public QWidget {
public:
    explicit TintOverlay(ErrorDatePicker *picker)
        : QWidget(picker)
        , m_picker(picker)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (const auto color = m_picker->overlayColor()) {
            QPainter painter(this);
            painter.fillRect(rect(), *color);
        }
    }

private:
    ErrorDatePicker *m_picker;
};

} // namespace

ErrorDatePicker::ErrorDatePicker(QWidget *parent)
    : QDateEdit(parent)
    , ErrorDisplayable(this, this)
{
    // The date reads as everywhere else, not in the editor's own short form.
    setDisplayFormat(mediumDateEditFormat());
    DateFieldTyping::attach(this);
    setUp();
}

void ErrorDatePicker::setUp()
{
    // Read before any tint is applied, since this is the colour the field returns to. Starting
    // with the tint equal to it means an unmarked field paints no overlay.
    m_initialBackgroundColor = fieldBase(*this);
    errorDisplayer().addTrackingArea();
    m_fieldBackgroundColor = m_initialBackgroundColor;
    m_overlay = new TintOverlay(this);
    m_overlay->setGeometry(rect());
    // Raised above the editor inside the picker, which the tint has to cover as well.
    m_overlay->raise();
}

bool ErrorDatePicker::isLightAppearance() const
{
    // Lightness runs from 0 to 255, so 128 and above counts as light.
    return palette().color(QPalette::Window).lightness() > 127;
}

std::optional<QColor> ErrorDatePicker::overlayColor() const
{
    if (!m_fieldBackgroundColor || !isLightAppearance() ||
        m_fieldBackgroundColor == m_initialBackgroundColor)
        return std::nullopt;
    QColor color = *m_fieldBackgroundColor;
    color.setAlphaF(0.4f);
    return color;
}

void ErrorDatePicker::setFieldBackgroundColor(const std::optional<QColor> &color)
{
    applyFieldBackgroundColor(color);
}

void ErrorDatePicker::applyFieldBackgroundColor(const std::optional<QColor> &color)
{
    m_fieldBackgroundColor = color;
    // A light palette keeps the initial colour here, as the overlay carries the tint; a dark one
    // takes the tint itself. No tint means the initial colour in both.
    const std::optional<QColor> background =
        isLightAppearance() || !color ? m_initialBackgroundColor : color;
    if (background && fieldBase(*this) != *background) {
        // Setting the palette sends a palette change of our own, which must not apply again.
        m_applying = true;
        setFieldBase(*this, *background);
        m_applying = false;
    }
    m_overlay->update();
    update();
}

void ErrorDatePicker::changeEvent(QEvent *event)
{
    QDateEdit::changeEvent(event);
    // `m_overlay` is null until `setUp()` has made it, and applying a colour uses it. The stored
    // tint is applied again because the new palette may call for the other way of showing it.
    if (event->type() == QEvent::PaletteChange && !m_applying && m_overlay)
        applyFieldBackgroundColor(m_fieldBackgroundColor);
}

void ErrorDatePicker::resizeEvent(QResizeEvent *event)
{
    QDateEdit::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void ErrorDatePicker::enterEvent(QEnterEvent *event)
{
    QDateEdit::enterEvent(event);
    controlEntered();
}

void ErrorDatePicker::leaveEvent(QEvent *event)
{
    QDateEdit::leaveEvent(event);
    controlExited();
}

} // namespace tarnwick
