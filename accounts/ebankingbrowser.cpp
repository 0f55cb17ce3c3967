#include "ebankingbrowser.h"

#include <platform/userdefaults.h>

#include <QFileInfo>
#include <QStringList>

namespace tarnwick {

namespace {

QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

void EbankingBrowser::rememberChosen(const QString &path)
{
    const QString program = canonical(path);
    if (program.isEmpty())
        return;
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    QStringList chosen = defaults.value<QStringList>(chosenKey).value_or(QStringList());
    if (chosen.contains(program))
        return;
    chosen.append(program);
    defaults.setValue(chosenKey, chosen);
}

QString EbankingBrowser::programFor(const QString &named)
{
    if (named.isEmpty())
        return {};
    const QString program = canonical(named);
    const QFileInfo info(program);
    if (program.isEmpty() || !info.isFile() || !info.isExecutable())
        return {};
    const QStringList chosen =
        platform::UserDefaults::standard().value<QStringList>(chosenKey).value_or(QStringList());
    return chosen.contains(program) ? program : QString();
}

} // namespace tarnwick
