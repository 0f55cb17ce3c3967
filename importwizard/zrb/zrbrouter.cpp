#include "zrbrouter.h"

#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>

#include <QFileInfo>

namespace tarnwick {

ZRBRouter::ZRBRouter(NavigationViewController *navigation,
                     std::shared_ptr<ZRBAccountsReview> review,
                     ZRBPaymentSerialization::TemplateMatcher hasMatchingTemplate)
    : ImportRouter(navigation)
    , m_review(std::move(review))
    , m_hasMatchingTemplate(std::move(hasMatchingTemplate))
{}

ZRBRouter::~ZRBRouter() = default;

QString ZRBRouter::windowPrefix() const
{
    return LocalizedStrings::loadOldWindowTitleZrb();
}

std::optional<QString> ZRBRouter::validateOldFile(const QUrl &url)
{
    if (!QFileInfo::exists(url.toLocalFile()))
        return LocalizedStrings::loadOldConvertErrorZrbFile();
    if (!ZRBDirectory::make(url))
        return LocalizedStrings::loadOldConvertErrorInvalidZrbDir();
    return std::nullopt;
}

void ZRBRouter::loadOldFilesViewController(LoadOldFilesViewController *, const QUrl &oldFile,
                                           const QUrl &newFile)
{
    setImporter(std::make_shared<ZRBImporter>(Importer::Files{oldFile, newFile}, m_review,
                                              m_hasMatchingTemplate));
}

} // namespace tarnwick
