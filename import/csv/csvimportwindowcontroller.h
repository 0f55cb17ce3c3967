#pragma once

#include <app/documentwindow.h>

namespace tarnwick {

/// The window that brings payments from a CSV file into a document; a new one opens every time.
/// Until its steps are built, it shows only its title.
class CSVImportWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit CSVImportWindowController(QWidget *parent = nullptr);
};

} // namespace tarnwick
