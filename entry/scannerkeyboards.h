#pragma once

#include <qrreading/scannertext.h>

#include <platform/keyboarddevices.h>
#include <platform/keyboardmapreader.h>

#include <QtGlobal>

#include <memory>
#include <optional>

class QKeyEvent;

namespace tarnwick {

/// What the scanner fields keep of the keyboards that type into them while the program runs:
/// which keyboard device sent each key, where the display server tells it, and the device that
/// proved by hard evidence that it types with the layout of the keyboard map in use. Such a
/// device's texts are read as typed while they leave that possible (`ScannerText`), a town that
/// the postal directory does not list under its code still named: a text that shows one proves
/// nothing and leaves the proof as it was. The proof holds for that device on that map's layout
/// and group only; it is dropped by a text from another device (or one whose keys came from more
/// than one, or from none the server named), a text read on another map or group, a keyboard
/// that came or went since, or a text of the device's own that shows it did not type with the
/// map, by hard evidence or by signs that make another layout's reading the likelier. A device
/// set to another layout meanwhile is the same device to the server: its proof holds until one
/// of its texts shows the change, and that text is read as an unproven one. Nothing of it
/// outlives the run.
class ScannerKeyboards {
public:
    /// The keyboard map a proof holds on: its layout and group as read.
    using Map = platform::KeyboardMapReader::Layout;

    /// Tells no device, so that no proof is kept.
    ScannerKeyboards();
    explicit ScannerKeyboards(std::shared_ptr<platform::KeyboardDevices> devices);

    /// The keyboards of the display the program runs on: those of the X server, through XInput 2
    /// on Qt's own connection; none elsewhere.
    static std::shared_ptr<ScannerKeyboards> ofThisDisplay();

    /// The device that sent \a key; nothing where the server did not tell.
    std::optional<int> deviceOf(const QKeyEvent &key) const;
    /// The server tells of the keys pressed while the returned object lives; a field holds one
    /// while it is open.
    [[nodiscard]] std::shared_ptr<void> watchKeys();

    /// Whether \a device proved that it types with \a map; a proof that does not hold for them,
    /// or one from before a keyboard came or went, is dropped.
    bool holds(std::optional<int> device, const std::optional<Map> &map);
    /// Takes what a text that \a device typed on \a map showed (a map only where it was read):
    /// a proof, or the end of the one held.
    void take(std::optional<int> device, const std::optional<Map> &map,
              ScannerText::Evidence evidence);

private:
    struct Proof {
        int device = -1;
        Map map;
        quint64 changes = 0;
    };
    std::shared_ptr<platform::KeyboardDevices> m_devices;
    std::optional<Proof> m_proof;
};

} // namespace tarnwick
