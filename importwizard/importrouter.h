#pragma once

#include "importerdelegate.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace tarnwick {

class Importer;

/// The base of the routers of the import wizard: it owns the importer of its source and puts
/// the wizard's screens into the wizard's frame.
class ImportRouter : public ImporterDelegate {
public:
    explicit ImportRouter(NavigationViewController *navigation);
    ~ImportRouter() override;

    NavigationViewController *navigation() const override { return m_navigation; }
    void setNavigation(NavigationViewController *navigation) { m_navigation = navigation; }

    const std::shared_ptr<Importer> &importer() const { return m_importer; }
    /// Stores the importer, becomes its delegate and starts the import with the opening text.
    void setImporter(std::shared_ptr<Importer> importer);

    /// The first part of every wizard window title this router shows; empty for the base.
    virtual QString windowPrefix() const;

    /// Shows the screen with this router's title prefix; pushing during a transition only
    /// logs that it cannot.
    void show(std::unique_ptr<LoadOldBaseViewController> screen, Replacing replacing);
    void show(std::unique_ptr<LoadOldBaseViewController> screen, Replacing replacing,
              std::function<void()> completion) override;

protected:
    /// The progress text with which the import starts.
    virtual QString openingStatusText() const;

private:
    QPointer<NavigationViewController> m_navigation;
    std::shared_ptr<Importer> m_importer;
};

} // namespace tarnwick
