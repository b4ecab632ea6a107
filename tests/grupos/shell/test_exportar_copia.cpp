// The byte copy of the export and of "Salvar datos como".
#include "escuela_prueba.h"

#include "grupos/servicios/copia_fichero.h"

namespace {

using namespace prueba_intercambio;

using prueba::escribeFichero;

// CopiaFichero takes the destination first and the source second; 300000 pseudo-random bytes from
// seed 5 give a repeatable payload in which any altered, dropped or extra byte shows up.
TEST(CopiaFichero, CopiaExactaQueReemplaza) {
    CarpetaTemporal t;
    std::string datos;
    demo::Azar azar(5);
    for (int i = 0; i < 300000; ++i) datos.push_back(static_cast<char>(azar.siguiente() & 0xFF));
    escribeFichero(t.ruta() / "origen.dbf", datos);
    escribeFichero(t.ruta() / "destino.dbf", std::string(400000, 'x'));  // longer: must end up exactly as long
    EXPECT_TRUE(vorazo::CopiaFichero(t.ruta() / "destino.dbf", t.ruta() / "origen.dbf"));
    EXPECT_EQ(bytes(t.ruta() / "destino.dbf"), datos);

    // An empty source must still count as a successful copy and yield an empty file.
    escribeFichero(t.ruta() / "vacio.dbf", "");
    EXPECT_TRUE(vorazo::CopiaFichero(t.ruta() / "copia_vacia.dbf", t.ruta() / "vacio.dbf"));
    EXPECT_EQ(fs::file_size(t.ruta() / "copia_vacia.dbf"), 0u);
}

TEST(CopiaFichero, SiFallaNoDejaNada) {
    CarpetaTemporal t;
    escribeFichero(t.ruta() / "destino.dbf", "antes");
    // A missing source makes the copy return false and leaves the existing destination with its
    // five bytes.
    EXPECT_FALSE(vorazo::CopiaFichero(t.ruta() / "destino.dbf", t.ruta() / "no-existe.dbf"));
    EXPECT_EQ(bytes(t.ruta() / "destino.dbf"), "antes");

    escribeFichero(t.ruta() / "origen.dbf", "datos");
    // The destination folder does not exist, so the copy cannot be written and must return false.
    EXPECT_FALSE(vorazo::CopiaFichero(t.ruta() / "no-existe" / "destino.dbf", t.ruta() / "origen.dbf"));
    std::size_t n = 0;
    // Only regular files are counted, so the expected two are origen.dbf and destino.dbf.
    for (const auto& e : fs::directory_iterator(t.ruta())) n += e.is_regular_file();
    EXPECT_EQ(n, 2u);  // no temporary file left behind
}

}  // namespace
