#pragma once
// Qt's own Russian translations (the toolkit's and the browser engine's), so that the standard
// dialogs, the print dialogs and the context menus speak the language of the program's own texts.

namespace ostrel::ui {

// Installs the Russian translations of Qt's own texts (qtbase_ru and qtwebengine_ru from Qt's
// translations folder) into the running application, once. True when the toolkit's were found;
// without them the standard dialogs keep their English texts. Needs a QCoreApplication.
bool installQtTranslations();

}  // namespace ostrel::ui
