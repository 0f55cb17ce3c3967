#include "qz1router.h"

#include "qz1importer.h"

#include <model/documentfiletypes.h>
#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>

#include <QDebug>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QZ1Router::FileChoicePresenter &sharedFileChoicePresenter()
{
    static QZ1Router::FileChoicePresenter presenter;
    return presenter;
}

} // namespace

QZ1Router::QZ1Router(NavigationViewController *navigation)
    : ImportRouter(navigation)
    , m_fileChoicePresenter(sharedFileChoicePresenter())
{}

void QZ1Router::setSharedFileChoicePresenter(FileChoicePresenter presenter)
{
    sharedFileChoicePresenter() = std::move(presenter);
}

QString QZ1Router::windowPrefix() const
{
    return LocalizedStrings::loadOldWindowTitleQz();
}

QZ1Router::FileChoice QZ1Router::fileChoice()
{
    return FileChoice{{DocumentFileTypes::formerEditionExtension()},
                      LocalizedStrings::loadOldConvertTitle(),
                      LocalizedStrings::loadOldConvertOldFile(),
                      LocalizedStrings::loadOldConvertNewFile()};
}

void QZ1Router::start()
{
    if (!m_fileChoicePresenter) {
        qWarning() << "Former-edition import: no file choice to show";
        return;
    }
    m_fileChoicePresenter(*this, fileChoice());
}

std::optional<QString> QZ1Router::validateOldFile(const QUrl &url)
{
    // Any kind of item counts, a link whose target is gone too: the reader then says what is
    // wrong with it.
    const QFileInfo item(url.toLocalFile());
    if (item.exists() || item.isSymLink())
        return std::nullopt;
    return LocalizedStrings::loadOldConvertErrorOldFile();
}

void QZ1Router::loadOldFilesViewController(LoadOldFilesViewController *, const QUrl &oldFile,
                                           const QUrl &newFile)
{
    setImporter(std::make_shared<QZ1Importer>(oldFile, newFile));
}

} // namespace tarnwick
