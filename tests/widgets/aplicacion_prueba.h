// One QApplication for the whole test program, made on first use.
#pragma once

#include <QApplication>

namespace prueba {

inline QApplication& aplicacion() {
    static int argc = 1;
    static char nombre[] = "test_widgets";
    static char* argv[] = {nombre, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    return *static_cast<QApplication*>(QApplication::instance());
}

}  // namespace prueba
