#pragma once

#include <functional>
#include <memory>

namespace tarnwick {

class LoadOldBaseViewController;
class NavigationViewController;

/// Whether a wizard screen takes the place of the top screen or goes on top of it.
enum class Replacing { No, Yes };

/// What an importer needs of its router: the wizard's frame, and a way to show a screen there.
class ImporterDelegate {
public:
    ImporterDelegate()
        : m_anchor(std::make_shared<ImporterDelegate *>(this))
    {}
    virtual ~ImporterDelegate() = default;
    ImporterDelegate(const ImporterDelegate &) = delete;
    ImporterDelegate &operator=(const ImporterDelegate &) = delete;

    /// A reference that does not keep the delegate and goes empty when it is destroyed.
    std::weak_ptr<ImporterDelegate *> weakReference() const { return m_anchor; }

    /// The wizard's frame; none once the wizard has gone.
    virtual NavigationViewController *navigation() const = 0;
    /// Shows the screen in the wizard's frame; the completion runs once it is on screen.
    virtual void show(std::unique_ptr<LoadOldBaseViewController> screen, Replacing replacing,
                      std::function<void()> completion) = 0;

private:
    std::shared_ptr<ImporterDelegate *> m_anchor;
};

} // namespace tarnwick
