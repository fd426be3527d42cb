#pragma once
// The engine's work folder: where the check and the viewer write the work files of the
// documents they read. No operation throws.

#include <string>

namespace ostrel {

class clsXMLViewer;

// The engine's own work folder (created and emptied of files); false after the message
// "Ошибка при создании каталога " + path.
[[nodiscard]] bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir) noexcept;
// Removes the engine's work folder with anything in it (a folder that a batch of checks kept
// included).
void removeWorkDir(const clsXMLViewer& engine) noexcept;

}  // namespace ostrel
