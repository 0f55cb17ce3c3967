/*
 * Joins a control to the displayer that holds its hint. Calls for the hint and for the mouse are
 * passed on, and each goes through `errorDisplayer()`, which creates the displayer when first
 * needed.
 */
#include "errordisplayable.h"

#include "viewerrordisplayer.h"

#include <utility>

namespace tarnwick {

// Only stores the pointers: controls pass themselves in while their `BackgroundColorSettable` base
// is not yet constructed.
ErrorDisplayable::ErrorDisplayable(QWidget *control, BackgroundColorSettable *settable)
    : m_control(control)
    , m_settable(settable)
{}

// Defined here, where `ViewErrorDisplayer` is a complete type, as the `unique_ptr` needs to delete
// it.
ErrorDisplayable::~ErrorDisplayable() = default;

std::optional<Hint> ErrorDisplayable::hint() const
{
    return errorDisplayer().hint();
}

void ErrorDisplayable::setHint(std::optional<Hint> hint)
{
    errorDisplayer().setHint(std::move(hint));
}

ViewErrorDisplayer &ErrorDisplayable::errorDisplayer() const
{
    if (!m_errorDisplayer)
        m_errorDisplayer = std::make_unique<ViewErrorDisplayer>(m_control, m_settable);
    return *m_errorDisplayer;
}

void ErrorDisplayable::controlEntered()
{
    errorDisplayer().mouseEntered();
}

void ErrorDisplayable::controlExited()
{
    errorDisplayer().mouseExited();
}

} // namespace tarnwick
