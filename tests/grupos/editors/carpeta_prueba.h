// A small data folder in a temporary directory for the editor tests.
#pragma once

#include "comun/carpeta_temporal.h"
#include "dbase/dbase.h"
#include "grupos/servicios/catalogo.h"
#include "grupos/servicios/estado.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace prueba {

using Valor = std::variant<std::string, int, double, bool>;
using Fila = std::map<std::string, Valor>;

inline void pon(dbase::Cursor& c, const std::string& campo, const Valor& v) {
    if (auto s = std::get_if<std::string>(&v)) c.setString(campo, *s);
    else if (auto i = std::get_if<int>(&v)) c.setInt(campo, *i);
    else if (auto d = std::get_if<double>(&v)) c.setDouble(campo, *d);
    else c.setBool(campo, std::get<bool>(v));
}

class CarpetaDatos : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "vtemp");
        ::setenv("VORAZO_VTEMP", (dir / "vtemp").c_str(), 1);
        vorazo::CreaTablas(dir);
        estado.DirDatos = dir;
        estado.RutaDatos = dir.string();
    }
    // The folder is emptied, so that a table of cases may start afresh with
    // TearDown() and SetUp() between cases.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void anade(const std::string& tabla, const std::vector<Fila>& filas) {
        dbase::Cursor c(dir, tabla);
        for (const auto& f : filas) {
            c.append();
            for (const auto& [campo, v] : f) pon(c, campo, v);
            c.post();
        }
    }

    // A student of `tnc` with the given subjects in slots 1, 2, ...
    Fila alumno(const std::string& nombre, const std::string& tnc, const std::vector<std::string>& asigs,
                bool anular = false) {
        Fila f{{"NOMBRE", nombre}, {"TNC", tnc}, {"ANULAR", anular}};
        for (std::size_t i = 0; i < asigs.size(); ++i) f["ASIG" + std::to_string(i + 1)] = asigs[i];
        return f;
    }

    // Values of `campo` over the rows of `tabla` passing `filtro`, in the order of `tag`.
    std::vector<std::string> columna(const std::string& tabla, const std::string& campo, const std::string& tag,
                                     dbase::Filter filtro = {}) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag(tag);
        if (!filtro.empty()) c.setFilter(filtro);
        std::vector<std::string> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) r.push_back(c.getString(campo));
        return r;
    }

    std::vector<bool> columnaBool(const std::string& tabla, const std::string& campo, const std::string& tag,
                                  dbase::Filter filtro = {}) {
        dbase::Cursor c(dir, tabla, dbase::OpenMode::ReadOnly);
        c.setTag(tag);
        if (!filtro.empty()) c.setFilter(filtro);
        std::vector<bool> r;
        for (c.first(); !c.isEmpty() && !c.eof(); c.next()) r.push_back(c.getBool(campo));
        return r;
    }

    CarpetaTemporal carpeta{"vorazo-editores"};
    std::filesystem::path dir = carpeta.ruta();
    vorazo::EstadoAsistente estado;
};

}  // namespace prueba
