#include "colorasset.h"

#include <resources/bundletoken.h>

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QHash<QString, QColor> &colorTable()
{
    static const QHash<QString, QColor> table = [] {
        QHash<QString, QColor> colors;
        QFile file(BundleToken::resourcePath(u"assets/colors.json"_s));
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const QColor color = QColor::fromString(it.value().toString());
                if (color.isValid())
                    colors.insert(it.key(), color);
            }
        }
        return colors;
    }();
    return table;
}

} // namespace

ColorAsset::ColorAsset(QString name)
    : m_name(std::move(name))
{}

const QColor &ColorAsset::color() const
{
    std::call_once(m_once, [this] {
        const auto found = colorTable().constFind(m_name);
        if (found == colorTable().constEnd())
            qFatal("Unable to load color named %s.", qUtf8Printable(m_name));
        m_color = *found;
    });
    return m_color;
}

#define TARNWICK_COLOR_ASSET(accessor, name)                                                       \
    ColorAsset &ColorAsset::accessor()                                                             \
    {                                                                                              \
        static ColorAsset asset(QStringLiteral(name));                                             \
        return asset;                                                                              \
    }

TARNWICK_COLOR_ASSET(errorColor, "ErrorColor")
TARNWICK_COLOR_ASSET(warningColor, "WarningColor")
TARNWICK_COLOR_ASSET(waitingBackgroundColor, "WaitingBackgroundColor")
TARNWICK_COLOR_ASSET(welcomeChooseTitle, "WelcomeChooseTitle")
TARNWICK_COLOR_ASSET(welcomeChooseTitleSelected, "WelcomeChooseTitleSelected")
TARNWICK_COLOR_ASSET(welcomeChooseSubtitle, "WelcomeChooseSubtitle")
TARNWICK_COLOR_ASSET(welcomeChooseSubtitleSelected, "WelcomeChooseSubtitleSelected")
TARNWICK_COLOR_ASSET(welcomeHeaderTitle, "WelcomeHeaderTitle")
TARNWICK_COLOR_ASSET(welcomeHeaderVersion, "WelcomeHeaderVersion")
TARNWICK_COLOR_ASSET(welcomeListBackground, "WelcomeListBackground")
TARNWICK_COLOR_ASSET(windowBackground, "WindowBackground")

#undef TARNWICK_COLOR_ASSET

} // namespace tarnwick
