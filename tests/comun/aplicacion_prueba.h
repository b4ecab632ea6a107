// One application object for the whole test program, made on first use and
// kept to the end. App is QApplication, or a program's own application class
// where a test needs its behaviour (Vorazo's shows an error that escapes an
// event handler); one test program asks for one class only.
#pragma once

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace prueba {

template <class App = QApplication>
App& aplicacion(const char* nombreAplicacion = nullptr) {
    static int argc = 1;
    static char nombre[] = "prueba";
    static char* argv[] = {nombre, nullptr};
    if (!QCoreApplication::instance()) {
        new App(argc, argv);
        if (nombreAplicacion) QCoreApplication::setApplicationName(QString::fromUtf8(nombreAplicacion));
    }
    auto* app = dynamic_cast<App*>(QCoreApplication::instance());
    if (!app) {
        std::fprintf(stderr, "La aplicación de las pruebas ya existe y es de otra clase\n");
        std::abort();
    }
    return *app;
}

}  // namespace prueba
