#include "importrouter.h"

#include "importer.h"
#include "loadoldbaseviewcontroller.h"

#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>

#include <QDebug>

using namespace Qt::StringLiterals;

namespace tarnwick {

ImportRouter::ImportRouter(NavigationViewController *navigation)
    : m_navigation(navigation)
{}

ImportRouter::~ImportRouter() = default;

void ImportRouter::setImporter(std::shared_ptr<Importer> importer)
{
    m_importer = std::move(importer);
    if (!m_importer)
        return;
    m_importer->setDelegate(this);
    m_importer->start(openingStatusText(), Replacing::No);
}

QString ImportRouter::windowPrefix() const
{
    return QString();
}

QString ImportRouter::openingStatusText() const
{
    return LocalizedStrings::loadOldConvertStatusOpeningFile();
}

void ImportRouter::show(std::unique_ptr<LoadOldBaseViewController> screen, Replacing replacing)
{
    show(std::move(screen), replacing, {});
}

void ImportRouter::show(std::unique_ptr<LoadOldBaseViewController> screen, Replacing replacing,
                        std::function<void()> completion)
{
    if (!screen)
        return;
    screen->setWindowPrefix(windowPrefix());
    if (!m_navigation)
        return;
    using Navigation = NavigationViewController;
    if (replacing == Replacing::Yes) {
        m_navigation->replaceTopController(std::move(screen), Navigation::WindowResize::ToFit,
                                           Navigation::Animation::Animated, std::move(completion));
        return;
    }
    if (m_navigation->isTransitioning()) {
        qWarning().noquote()
            << u"Cannot display controller because it's on transition state right now"_s;
        return;
    }
    m_navigation->push(std::move(screen), Navigation::WindowResize::ToFit,
                       Navigation::Animation::Animated, std::move(completion));
}

} // namespace tarnwick
