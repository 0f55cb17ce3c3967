#pragma once

namespace tarnwick {

/// Registers the windows a document opens from its main window with the scene table: the main
/// window, the payment-orders window, the debit-account set-up and list, templates, tags, layout
/// presets, the payment windows and the QR input. Called by `registerDocumentScenes()`.
void registerMainWindowScenes();

} // namespace tarnwick
