// Opening the department's tables: whatever the letter case on disk, and a
// Spanish message naming the file when one cannot be opened.
#include <gtest/gtest.h>

#include <cctype>
#include <vector>

#include "carpeta.h"
#include "selvardep/tablas.h"

using namespace selvardep;
using prueba::Carpeta;
using prueba::Departamento;

// Each of the four tables is deleted in turn, and opening must fail with a message that quotes
// that table's file name.
TEST(Tablas, FaltaUnaTablaNombraElFichero) {
    // Each table name is paired with the file name the message is expected to spell out, extension
    // case included.
    const std::pair<const char*, const char*> casos[] = {{"Depart", kFicheroDepart},
                                                         {"Profe", kFicheroProfes},
                                                         {"AsigDeProf", kFicheroAsigDeProf},
                                                         {"asigdepart", kFicheroAsigDepart}};
    for (auto [tabla, fichero] : casos) {
        // A fresh folder per case, so only the table deleted below is missing.
        Carpeta c;
        c.crea(Departamento{});
        dbase::deleteTable(c.dir(), tabla);
        try {
            abreTablas(c.dir());
            ADD_FAILURE() << "se abrió sin " << fichero;
        } catch (const dbase::Error& e) {
            // The name must appear between double quotes, not just anywhere in the text.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + fichero + "\""), std::string::npos)
                << e.what();
        }
    }
}

TEST(Tablas, FaltaElIndiceOUnCampo) {
    Carpeta c;
    c.crea(Departamento{});
    // Teachers without the ABREV tag.
    dbase::TableDef sinIndice = defProfes();
    // With the tags cleared, the rewritten teachers table has no ABREV index, and the error must
    // name both the file and the tag.
    sinIndice.tags.clear();
    dbase::createTable(c.dir(), "Profe", sinIndice);
    try {
        abreTablas(c.dir());
        ADD_FAILURE() << "se abrió sin el índice ABREV";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Profe.DBF"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("ABREV"), std::string::npos) << e.what();
    }
    // A department without USARMH.
    c.crea(Departamento{});
    // Depart is rewritten with only three fields, so USARMH is absent; the message names the file
    // as Depart.dbf.
    dbase::createTable(c.dir(), "Depart", {{dbase::charField("DEPART", 30), dbase::smallIntField("NDIAS"),
                                            dbase::smallIntField("NHORAS")}, {}});
    try {
        abreTablas(c.dir());
        ADD_FAILURE() << "se abrió sin el campo USARMH";
    } catch (const dbase::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Depart.dbf"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("USARMH"), std::string::npos) << e.what();
    }
}

TEST(Tablas, SeEncuentranConCualquierMayuscula) {
    Carpeta c;
    Departamento d;
    d.profes = {{"ANA", "Ana", std::string(70, '.'), ""}};
    c.crea(d);
    // Every file under another spelling than the one the program asks for.
    int i = 0;
    // The entries are collected into a vector first, so the renames below do not disturb the
    // directory iteration.
    for (const auto& e : std::vector<std::filesystem::directory_entry>(
             std::filesystem::directory_iterator(c.dir()), std::filesystem::directory_iterator())) {
        std::string nombre = e.path().filename().string();
        // Files alternate between all upper case and all lower case.
        for (char& ch : nombre)
            ch = static_cast<char>(i % 2 ? std::tolower(static_cast<unsigned char>(ch))
                                         : std::toupper(static_cast<unsigned char>(ch)));
        // Going through a temporary name makes the change of case take effect even where the file
        // system treats both spellings as one file.
        std::filesystem::rename(e.path(), c.dir() / (nombre + ".tmp"));
        std::filesystem::rename(c.dir() / (nombre + ".tmp"), c.dir() / nombre);
        ++i;
    }
    TablasDepartamento t = abreTablas(c.dir());
    // The name found for the teachers table must match a file on disk with either spelling of the
    // extension.
    EXPECT_TRUE(std::filesystem::exists(c.dir() / (t.nombres.profes + ".dbf")) ||
                std::filesystem::exists(c.dir() / (t.nombres.profes + ".DBF")));
    EXPECT_EQ(t.profes->getString("ABREV"), "ANA");
    EXPECT_EQ(t.depart->getInt("NHORAS"), 7);
}
