#include "importopener.h"

#include "documentcontroller.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

ImportOpener::ImportOpener(DocumentController &controller)
    : m_controller(controller)
{}

void ImportOpener::openDocument(const QString &path, Display display, Completion completion)
{
    m_controller.openDocument(
        path, display == Display::Yes,
        [completion](Document *, bool, const std::optional<platform::Error> &error) {
            if (!completion)
                return;
            if (!error) {
                completion(std::nullopt);
                return;
            }
            completion(ImportError{error->info.value(u"description"_s).toString(), QString()});
        });
}

} // namespace tarnwick
