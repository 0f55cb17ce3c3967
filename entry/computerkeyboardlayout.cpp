#include "computerkeyboardlayout.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::unique_ptr<platform::KeyboardMapReader> readerOfThisDisplay()
{
    const QString platformName = QGuiApplication::platformName();
    if (platformName == u"xcb"_s) {
        if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return platform::KeyboardMapReader::forX11(x11->connection());
    } else if (platformName == u"wayland"_s) {
        return platform::KeyboardMapReader::forWayland();
    }
    return std::make_unique<platform::KeyboardMapReader>();
}

} // namespace

ComputerKeyboardLayout::ComputerKeyboardLayout(MapSource map, const QLocale &inputLanguage)
    : m_map(std::move(map))
    , m_inputLanguage(inputLanguage)
{}

ComputerKeyboardLayout ComputerKeyboardLayout::ofThisComputer()
{
    // Shared by the copies of the source, which each ask the one reader.
    std::shared_ptr<platform::KeyboardMapReader> reader = readerOfThisDisplay();
    return ComputerKeyboardLayout([reader] { return reader->activeLayout(); },
                                  QGuiApplication::inputMethod()
                                      ? QGuiApplication::inputMethod()->locale()
                                      : QLocale::system());
}

ComputerKeyboardLayout::Now ComputerKeyboardLayout::now() const
{
    const auto map = m_map ? m_map() : std::nullopt;
    return {layoutOf(map, m_inputLanguage), map.has_value(), map};
}

ScannerText::Layout
ComputerKeyboardLayout::layoutOf(const std::optional<platform::KeyboardMapReader::Layout> &map,
                                 const QLocale &inputLanguage)
{
    if (!map)
        return ScannerText::layoutOf(inputLanguage);
    // The reader knows these layouts key by key; their variants put other characters on some
    // keys (no dead keys, "¦" for "|", Mac and international arrangements), which it does not
    // weigh.
    if (map->name == u"ch"_s && map->variant.isEmpty())
        return ScannerText::Layout::swissGerman;
    if (map->name == u"ch"_s && map->variant == u"fr"_s)
        return ScannerText::Layout::swissFrench;
    if (map->name == u"us"_s && map->variant.isEmpty())
        return ScannerText::Layout::us;
    return ScannerText::Layout::unknown;
}

} // namespace tarnwick
