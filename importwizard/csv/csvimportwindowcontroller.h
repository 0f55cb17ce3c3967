#pragma once

#include <ui/documentwindow.h>

namespace tarnwick {

class CSVOptionsViewController;
class NavigationViewController;

/// The window that brings payments from a CSV file into a document; a new one opens every time.
/// Its screens follow one another in a navigation frame, the options first.
class CSVImportWindowController final : public DocumentWindowController {
    Q_OBJECT

public:
    explicit CSVImportWindowController(QWidget *parent = nullptr);

    NavigationViewController *navigation() const { return m_navigation; }
    /// The screen shown first; none once the frame has let it go.
    CSVOptionsViewController *optionsViewController() const;

    /// Cancels the import from one of its screens: the window of \a screen closes, and with it
    /// the import store. Nothing is written into the document.
    static void closeWindowOf(QWidget *screen);

private:
    NavigationViewController *m_navigation;
};

} // namespace tarnwick
