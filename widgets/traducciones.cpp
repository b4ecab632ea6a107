/*
 * Loads the "qt" catalogue for Spanish (Spain) from Qt's translations folder and installs it in
 * the application, which owns the translator; if loading fails, the translator is deleted and
 * false is returned.
 */
#include "widgets/traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace widgets {

bool CargaTraduccionesQt(QCoreApplication& app) {
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_es" gathers the modules' catalogues (qtbase_es for the dialogs).
    auto* traductor = new QTranslator(&app);
    if (!traductor->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qt"), QStringLiteral("_"),
                         carpeta)) {
        delete traductor;
        return false;
    }
    QCoreApplication::installTranslator(traductor);
    return true;
}

}  // namespace widgets
