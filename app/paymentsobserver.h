#pragma once

#include <QObject>

#include <memory>

namespace tarnwick {

class Document;

/// What keeps an open document's notifications and reminders in step with its open payments.
std::unique_ptr<QObject> makePaymentsObserver(Document &document);

} // namespace tarnwick
