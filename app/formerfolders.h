#pragma once

namespace tarnwick {

/// Brings what earlier versions kept under other names into the program's one folder in each of
/// the user's data, settings and cache folders ("Tarnwick"): "Brevandor/Tarnwick" in each, and
/// "tarnwick" among the data. What cannot be moved stays where it was, and is said on the
/// console. Called once the application has its name, before anything reads a folder.
void gatherFormerFolders();

} // namespace tarnwick
