#pragma once
// The folders ostrel-view gives the component: the schema folder and the templates folder, each
// the one given on the command line (then kept for the next start), else the one kept. For the
// schema folder $OSTREL_SCHEMES_DIR comes between the two.

#include <QString>

namespace ostrel {
class clsRegistry;
}

namespace ostrel::view {

struct Folders {
  QString schemesDir;    // absolute, with "/"; "" when none is known
  QString templatesDir;  // the same
};

// A folder path as the component takes it: absolute (from the current folder), with a final "/";
// "" for "".
QString absoluteFolder(const QString& folder);

// The folders for a start, from the command line's (may be ""), the environment's schema folder
// (may be "") and those kept in the registry. Folders given are kept; notKept is set when one of
// them could not be written.
Folders resolveFolders(const QString& givenSchemes, const QString& givenTemplates,
                       const QString& environmentSchemes, clsRegistry& registry, bool& notKept);

// Keeps both folders (an empty one is kept as none); false when one could not be written.
bool keepFolders(const Folders& folders, clsRegistry& registry);

}  // namespace ostrel::view
