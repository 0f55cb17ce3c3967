#include <resources/localizedstrings.h>

#include "bundletoken.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Table = QHash<QString, QString>;

QString tablePath(const QString &language)
{
    return BundleToken::resourcePath(u"strings/Localizable.%1.json"_s.arg(language));
}

Table readTable(const QString &language)
{
    Table table;
    QFile file(tablePath(language));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

// The tables are read once per language and then kept for the run.
QString textOf(const QString &key)
{
    static QMutex mutex;
    static QHash<QString, Table> tables;
    const QString language = LocalizedStrings::tableLanguage(QLocale().uiLanguages());
    QMutexLocker locker(&mutex);
    auto table = tables.find(language);
    if (table == tables.end())
        table = tables.insert(language, readTable(language));
    return table->value(key, key);
}

} // namespace

QString LocalizedStrings::tableLanguage(const QStringList &uiLanguages)
{
    for (const QString &tag : uiLanguages) {
        const QString language = tag.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (!language.isEmpty() && QFile::exists(tablePath(language)))
            return language;
    }
    return u"en"_s;
}

QString LocalizedStrings::format(const QString &key, const QList<FormatArgument> &arguments)
{
    return formatLocalized(textOf(key), arguments, QLocale());
}

QString LocalizedStrings::lookup(const QString &key)
{
    return format(key, {});
}

QString LocalizedStrings::formatInt(const QString &key, qint64 value)
{
    return format(key, {FormatArgument{value}});
}

QString LocalizedStrings::formatValue(const QString &key, const QString &value)
{
    return format(key, {FormatArgument{value}});
}

QString LocalizedStrings::formatTwoValues(const QString &key, const QString &first,
                                          const QString &second)
{
    return format(key, {FormatArgument{first}, FormatArgument{second}});
}

} // namespace tarnwick
