#pragma once

#include <platform/timer.h>

#include <QObject>

#include <chrono>

namespace tarnwick {

class Document;

/// Writes a document's changes into its own file without the user asking: once its context has
/// been left alone for a moment, and at once when the document closes. A write that fails has
/// been handled by the document (the user told, the document closed); it is not tried again.
/// Only a write the document held back, its file not writable for now, is tried again.
class DocumentAutosave final : public QObject {
public:
    /// How long the context must stay unchanged before its changes are written.
    static constexpr std::chrono::milliseconds defaultDelay{3000};

    /// Watches `document`, whose store must be open, and goes with it.
    explicit DocumentAutosave(Document &document, std::chrono::milliseconds delay = defaultDelay);

    /// Writes the changes now, when there are any.
    void saveNow();
    /// Whether a write is waiting for the context to stay unchanged.
    bool isScheduled() const { return m_timer.isActive(); }
    /// Whether a write failed, after which nothing more is written.
    bool hasFailed() const { return m_failed; }

private:
    void contextChanged();

    Document &m_document;
    platform::Timer m_timer;
    bool m_writing = false;
    bool m_failed = false;
};

} // namespace tarnwick
