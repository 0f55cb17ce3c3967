#pragma once

#include <qrreading/scannertext.h>

#include <platform/keyboardmapreader.h>

#include <QLocale>

#include <functional>
#include <optional>

namespace tarnwick {

/// The keyboard layout the computer reads a scanner's keys with, as the scanner text's reader
/// knows layouts. It comes from the keyboard map that the display server holds; the input
/// language, which says nothing of the map, stands in only where no map can be read. A map whose
/// layout the reader does not know gives an unknown layout, never the language's guess.
class ComputerKeyboardLayout {
public:
    /// The layout of the map's active group as it is now; nothing where no map can be read.
    using MapSource = std::function<std::optional<platform::KeyboardMapReader::Layout>()>;

    ComputerKeyboardLayout(MapSource map, const QLocale &inputLanguage);

    /// The map of the display the program runs on (X11, or a Wayland compositor), and the input
    /// language of the input method.
    static ComputerKeyboardLayout ofThisComputer();

    /// The layout now: the user may have switched the map's layout since the last time.
    ScannerText::Layout current() const { return now().layout; }

    /// The layout now, and whether it was read from the keyboard map rather than guessed from
    /// the language: only a map read rules mix-ups onto other maps out.
    struct Now {
        ScannerText::Layout layout = ScannerText::Layout::unknown;
        bool isKeyboardMap = false;
        /// The map's layout in use and its group, as read; nothing where no map was read.
        std::optional<platform::KeyboardMapReader::Layout> map;
    };
    Now now() const;

    /// \a map (nothing where no map can be read) as the scanner text's reader knows layouts:
    /// Swiss German for "ch", Swiss French for "ch" with variant "fr", US for "us", each in that
    /// variant only; every other layout is unknown. Only without a map, as \a inputLanguage
    /// tells it.
    static ScannerText::Layout
    layoutOf(const std::optional<platform::KeyboardMapReader::Layout> &map,
             const QLocale &inputLanguage);

private:
    MapSource m_map;
    QLocale m_inputLanguage;
};

} // namespace tarnwick
