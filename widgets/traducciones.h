// Qt's own texts (the buttons of message boxes, the print, preview and file
// dialogs, the context menus of text fields) in Spanish, like the rest of both
// programs. The translations come from the system (Debian's
// qt6-translations-l10n); without them Qt speaks English and nothing else
// changes.
#pragma once

class QCoreApplication;

namespace widgets {

// Loads Qt's Spanish translations into the application. True when they were
// found. Called once at start, right after the application object is made.
bool CargaTraduccionesQt(QCoreApplication& app);

}  // namespace widgets
