#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace tarnwick {

/// The program's help window: the pages of the bundled help book, with back, forward and the
/// way to the start page. Links to the web open in the user's browser.
class HelpWindow final : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    /// Shows the page at \a address, scrolled to its anchor when it has one.
    void showPage(const QUrl &address);
    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};

} // namespace tarnwick
