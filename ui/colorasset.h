#pragma once

#include <QColor>
#include <QString>

#include <mutex>

namespace tarnwick {

/// One named colour that comes with the program; the shared objects below are made on first use
/// and look their colour up once per run.
class ColorAsset {
public:
    explicit ColorAsset(QString name);
    ColorAsset(const ColorAsset &) = delete;
    ColorAsset &operator=(const ColorAsset &) = delete;

    QString name() const { return m_name; }
    /// The colour, looked up on the first read; a missing colour stops the program.
    const QColor &color() const;

    static ColorAsset &errorColor();
    static ColorAsset &warningColor();
    static ColorAsset &waitingBackgroundColor();
    static ColorAsset &welcomeChooseTitle();
    static ColorAsset &welcomeChooseTitleSelected();
    static ColorAsset &welcomeChooseSubtitle();
    static ColorAsset &welcomeChooseSubtitleSelected();
    static ColorAsset &welcomeHeaderTitle();
    static ColorAsset &welcomeHeaderVersion();
    static ColorAsset &welcomeListBackground();
    static ColorAsset &windowBackground();

private:
    QString m_name;
    mutable std::once_flag m_once;
    mutable QColor m_color;
};

} // namespace tarnwick
