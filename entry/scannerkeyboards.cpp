#include "scannerkeyboards.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

ScannerKeyboards::ScannerKeyboards()
    : m_devices(std::make_shared<platform::KeyboardDevices>())
{}

ScannerKeyboards::ScannerKeyboards(std::shared_ptr<platform::KeyboardDevices> devices)
    : m_devices(devices ? std::move(devices) : std::make_shared<platform::KeyboardDevices>())
{}

std::shared_ptr<ScannerKeyboards> ScannerKeyboards::ofThisDisplay()
{
    // A Wayland compositor does not tell a client which keyboard a key came from.
    if (QGuiApplication::platformName() == u"xcb"_s)
        if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return std::make_shared<ScannerKeyboards>(
                platform::KeyboardDevices::forX11(x11->connection()));
    return std::make_shared<ScannerKeyboards>();
}

std::optional<int> ScannerKeyboards::deviceOf(const QKeyEvent &key) const
{
    return m_devices->deviceOfKey(key.timestamp(), key.nativeScanCode());
}

std::shared_ptr<void> ScannerKeyboards::watchKeys()
{
    return m_devices->watchKeys();
}

bool ScannerKeyboards::holds(std::optional<int> device, const std::optional<Map> &map)
{
    if (m_proof && (device != m_proof->device || map != m_proof->map ||
                    m_devices->changes() != m_proof->changes))
        m_proof.reset();
    return m_proof.has_value();
}

void ScannerKeyboards::take(std::optional<int> device, const std::optional<Map> &map,
                            ScannerText::Evidence evidence)
{
    switch (evidence) {
    case ScannerText::Evidence::typedWithTheMap:
        if (device && map)
            m_proof = Proof{*device, *map, m_devices->changes()};
        else
            m_proof.reset();
        return;
    case ScannerText::Evidence::notTypedWithTheMap:
        m_proof.reset();
        return;
    case ScannerText::Evidence::none:
        return;
    }
}

} // namespace tarnwick
