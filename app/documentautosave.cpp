#include "documentautosave.h"

#include "document.h"

#include <platform/store/objectcontext.h>

#include <QPointer>

namespace tarnwick {

DocumentAutosave::DocumentAutosave(Document &document, std::chrono::milliseconds delay)
    : QObject(&document)
    , m_document(document)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &platform::Timer::timeout, this, &DocumentAutosave::saveNow);
    if (platform::ObjectContext *context = document.managedObjectContext())
        connect(context, &platform::ObjectContext::objectsDidChange, this,
                &DocumentAutosave::contextChanged);
    connect(&document, &Document::aboutToClose, this, &DocumentAutosave::saveNow);
    connect(&document, &Document::closed, &m_timer, &platform::Timer::stop);
}

void DocumentAutosave::contextChanged()
{
    // Each change starts the wait again, so that typing is not interrupted by writes. Changes
    // held while the file cannot be written are tried again by the document itself: a try
    // stamps what it writes, and that change is no reason for another.
    if (!m_failed && !m_writing && !m_document.isWritingPaused())
        m_timer.start();
}

void DocumentAutosave::saveNow()
{
    m_timer.stop();
    // A failing write closes the document, which asks for a write again: that one is skipped.
    if (m_writing || m_failed)
        return;
    platform::ObjectContext *context = m_document.managedObjectContext();
    if (!context || !context->hasChanges())
        return;
    m_writing = true;
    const QPointer<DocumentAutosave> self(this);
    const bool written = m_document.write(m_document.filePath()).has_value();
    if (!self)
        return;
    m_writing = false;
    // A document whose file could not be written for now keeps its changes, open, and is
    // written again later; every other failed write has closed it.
    if (!written && !m_document.isWritingPaused()) {
        m_failed = true;
        m_timer.stop();
    }
}

} // namespace tarnwick
