#pragma once

namespace tarnwick {

/// Registers the windows of a document with the scene table: the main window, the payment-orders
/// window, the debit-account set-up and list, templates, tags, layout presets, the payment
/// windows, the QR input and the CSV import. Called by `registerAppScenes()`.
void registerDocumentScenes();

} // namespace tarnwick
