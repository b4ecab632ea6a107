// The student listings rendered to PDF and read back with pdftotext: titles,
// order, pages per group, the row filter, the subjects column; and step 24's
// dialog, empty data sets and freeing.
#include "carpeta_prueba.h"
#include "comun/aplicacion_prueba.h"

#include "grupos/editors/informe_listados.h"
#include "grupos/editors/listado_simple.h"
#include "grupos/editors/listados.h"
#include "grupos/editors/listasb.h"
#include "grupos/editors/selec_listado.h"
#include "grupos/servicios/aplicacion.h"
#include "grupos/shell/dialogos_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

using prueba::CarpetaDatos;
using prueba::Fila;
using vorazo::OpcionesListado;

namespace {

// A student of MESO1 in `grupo` with subjects (and divisions) in slots 1, 2, ...
Fila alumnoDe(const std::string& nombre, const std::string& grupo, const std::vector<std::string>& asigs,
            const std::vector<std::string>& divs = {}, const std::string& tnc = "MESO1") {
    // Slot fields get 1-based suffixes, so asigs {"MAT", "REL"} becomes ASIG1=MAT and ASIG2=REL.
    // An empty string is still stored, which is how Íñiguez gets a blank first slot.
    Fila f{{"NOMBRE", nombre}, {"TNC", tnc}, {"GRUPO", grupo}};
    for (std::size_t i = 0; i < asigs.size(); ++i) f["ASIG" + std::to_string(i + 1)] = asigs[i];
    for (std::size_t i = 0; i < divs.size(); ++i) f["DIV" + std::to_string(i + 1)] = divs[i];
    return f;
}

// Text of each page, with every run of blanks and line ends made one blank.
std::vector<std::string> paginas(const std::string& texto) {
    std::vector<std::string> r;
    std::string actual;
    for (char c : texto) {
        // pdftotext ends each page with a form feed, so each '\f' closes one page of text.
        if (c == '\f') {
            r.push_back(actual);
            actual.clear();
        } else {
            actual += c;
        }
    }
    // The text after the last form feed is kept only if it has a non-blank character. This stops
    // the tool's final feed, plus a trailing newline, from counting as an extra empty page.
    if (!std::regex_search(actual, std::regex("\\S"))) actual.clear();
    if (!actual.empty()) r.push_back(actual);
    for (auto& p : r) {
        // Collapsing every whitespace run to one blank lets the tests match strings such as "1 B
        // Abad Ruiz, Ana MAT, FRA" whatever column spacing -layout produced. Only a leading blank
        // is removed afterwards; a trailing one can remain.
        p = std::regex_replace(p, std::regex("\\s+"), " ");
        if (!p.empty() && p.front() == ' ') p.erase(0, 1);
    }
    return r;
}

// Positions of the names in `texto`, in the order they appear; names absent are left out.
std::vector<std::string> ordenDe(const std::string& texto, const std::vector<std::string>& nombres) {
    // Each name is paired with the offset of its first occurrence. Sorting the pairs orders them
    // by offset, so a name printed twice counts once, at its first place.
    std::vector<std::pair<std::size_t, std::string>> vistos;
    for (const auto& n : nombres)
        if (auto p = texto.find(n); p != std::string::npos) vistos.emplace_back(p, n);
    std::sort(vistos.begin(), vistos.end());
    std::vector<std::string> r;
    for (auto& v : vistos) r.push_back(v.second);
    return r;
}

bool contiene(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

}  // namespace

// The fixture sets MESO1 as the selected course. MESO1 has group A (Zapata, Íñiguez, Martín) and
// group B (Abad, plus Baja, who is marked ANULAR). Juan belongs to MESO2 and must never appear.
class Listados : public CarpetaDatos {
protected:
    void SetUp() override {
        CarpetaDatos::SetUp();
        estado.TNCSel = "MESO1";
        std::vector<std::string> veinte = {"A"};
        // Builds twenty codes: "A", then B002 to B020. Numbers below 10 get "B00" and the rest
        // "B0", so n=9 gives B009 and n=10 gives B010. Every code after the first is six
        // characters with its ", " separator.
        for (int n = 2; n <= 20; ++n) veinte.push_back((n < 10 ? "B00" : "B0") + std::to_string(n));
        anade("alum", {alumnoDe("Zapata Gil, Luis", "A", {"MAT", "REL"}, {"b", ""}),
                       alumnoDe("Abad Ruiz, Ana", "B", {"MAT", "FRA"}, {"a", "b"}),
                       alumnoDe("Íñiguez Sol, Pepa", "A", {"", "ING"}),
                       alumnoDe("Martín Paz, Eva", "A", veinte),
                       alumnoDe("Otro Curso, Juan", "A", {"MAT"}, {"b"}, "MESO2")});
        // Built by hand because alumnoDe sets no ANULAR field. The listings expect this row
        // alongside the five earlier ones.
        anade("alum", {{{"NOMBRE", std::string("Baja Excluida, Rosa")}, {"TNC", std::string("MESO1")},
                        {"GRUPO", std::string("B")}, {"ANULAR", true}, {"ASIG1", std::string("MAT")}}});
    }

    vorazo::DatosListado datos(const OpcionesListado& o) {
        // The same course and options go to both the reader and the builder. Tests of the empty
        // case inspect this result directly; the others turn it into a report.
        return vorazo::ConstruyeListado(estado.TNCSel, o, vorazo::LeeAlumnosListado(dir, estado.TNCSel, o));
    }

    // Renders the report to PDF and returns the text of its pages.
    std::vector<std::string> pdf(const informe::Informe& inf) {
        const auto ruta = dir / "listado.pdf";
        const auto txt = dir / "listado.txt";
        // The old text file is removed first, so a failed pdftotext run cannot leave the previous
        // listing's pages to be read.
        std::filesystem::remove(txt);
        EXPECT_TRUE(inf.guardaPdf(QString::fromStdString(ruta.string())));
        // The paths are single-quoted for the shell. -layout keeps each row on one line, so after
        // paginas joins the blanks a row's number, group, name and subjects read as one string.
        const std::string orden = "/usr/bin/pdftotext -layout -enc UTF-8 '" + ruta.string() + "' '" + txt.string() + "'";
        // EXPECT rather than ASSERT, so on failure the function still returns whatever text
        // exists, possibly no pages at all.
        EXPECT_EQ(std::system(orden.c_str()), 0);
        std::ifstream f(txt);
        std::stringstream s;
        s << f.rdbuf();
        return paginas(s.str());
    }
    std::vector<std::string> pdf(const OpcionesListado& o) { return pdf(vorazo::InformeListado(datos(o))); }

    // A single listing over the whole course instead of one page per group; every other option
    // keeps its default.
    static OpcionesListado plano() {
        OpcionesListado o;
        o.separarGrupos = false;
        return o;
    }

    const std::vector<std::string> todos = {"Zapata Gil, Luis", "Abad Ruiz, Ana", "Íñiguez Sol, Pepa",
                                            "Martín Paz, Eva", "Otro Curso, Juan", "Baja Excluida, Rosa"};
    // Holding the application reference makes sure a QApplication exists before any report is
    // rendered.
    QApplication& app = prueba::aplicacion();
};

TEST_F(Listados, PlanoTodoElCursoPorNombreEnUnaPagina) {
    const auto p = pdf(plano());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(contiene(p[0], "Listado de alumnos de MESO1 Nº Grupo Nombre Asignaturas")) << p[0];
    // Excluded students are listed too; the other course is not.
    EXPECT_EQ(ordenDe(p[0], todos), (std::vector<std::string>{"Abad Ruiz, Ana", "Baja Excluida, Rosa",
                                                              "Íñiguez Sol, Pepa", "Martín Paz, Eva",
                                                              "Zapata Gil, Luis"}));
    // Rows are numbered in name order across groups: Abad 1, Baja 2, Íñiguez 3, Martín 4, Zapata
    // 5. Only the plain listing prints the group column.
    EXPECT_TRUE(contiene(p[0], "1 B Abad Ruiz, Ana MAT, FRA")) << p[0];
    EXPECT_TRUE(contiene(p[0], "5 A Zapata Gil, Luis MAT, REL")) << p[0];
}

TEST_F(Listados, PorGruposUnaPaginaPorGrupoYNumeracionSeguida) {
    const auto p = pdf(OpcionesListado{});
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(contiene(p[0], "Listado de alumnos de MESO1 Grupo: A Nº Nombre Asignaturas")) << p[0];
    EXPECT_EQ(ordenDe(p[0], todos),
              (std::vector<std::string>{"Íñiguez Sol, Pepa", "Martín Paz, Eva", "Zapata Gil, Luis"}));
    // Group A's page numbers its three students 1 to 3 in name order, so Zapata is 3.
    EXPECT_TRUE(contiene(p[0], "3 Zapata Gil, Luis")) << p[0];
    // The title is printed once; the running number goes on across groups.
    EXPECT_FALSE(contiene(p[1], "Listado de alumnos")) << p[1];
    EXPECT_TRUE(contiene(p[1], "Grupo: B Nº Nombre Asignaturas")) << p[1];
    EXPECT_TRUE(contiene(p[1], "4 Abad Ruiz, Ana")) << p[1];
    EXPECT_TRUE(contiene(p[1], "5 Baja Excluida, Rosa")) << p[1];
}

TEST_F(Listados, ElFiltroDeFilasYElTitulo) {
    struct Caso {
        std::string grupo, asig, div;
        std::string titulo;
        std::vector<std::string> filas;
    };
    // MAT with division b matches Zapata only: Baja has no division and Abad's MAT is in division
    // a. Abad's b is on FRA, so a division counts only in the slot of the chosen subject. A
    // division alone matches nobody, even Abad with "a".
    const std::vector<Caso> casos = {
        {"A", "", "", "Listado de alumnos de MESO1 del grupo A",
         {"Íñiguez Sol, Pepa", "Martín Paz, Eva", "Zapata Gil, Luis"}},
        {"", "MAT", "", "Listado de alumnos de MESO1 con la asignatura MAT",
         {"Abad Ruiz, Ana", "Baja Excluida, Rosa", "Zapata Gil, Luis"}},
        {"", "MAT", "b", "Listado de alumnos de MESO1 con la asignatura MAT división b", {"Zapata Gil, Luis"}},
        {"B", "FRA", "b", "Listado de alumnos de MESO1 del grupo B con la asignatura FRA división b",
         {"Abad Ruiz, Ana"}},
        // A division without a subject: an empty listing whose title names no division.
        {"", "", "a", "Listado de alumnos de MESO1 Nº", {}},
        // Exact comparisons: lower case and trailing blanks match nothing.
        {"", "mat", "", "Listado de alumnos de MESO1 con la asignatura mat", {}},
        {"A ", "", "", "Listado de alumnos de MESO1 del grupo A ", {}},
    };
    for (const auto& c : casos) {
        // Labels each failure with the title that case expects.
        SCOPED_TRACE(c.titulo);
        OpcionesListado o = plano();
        o.grupo = c.grupo;
        o.asignatura = c.asig;
        o.division = c.div;
        const auto p = pdf(o);
        // Even a filter that keeps no rows still gives one page, carrying the title and column
        // header.
        ASSERT_EQ(p.size(), 1u);
        EXPECT_TRUE(contiene(p[0], c.titulo)) << p[0];
        EXPECT_EQ(ordenDe(p[0], todos), c.filas);
    }
}

TEST_F(Listados, ColumnaDeAsignaturas) {
    auto p = pdf(plano());
    ASSERT_EQ(p.size(), 1u);
    // An empty first slot leaves the leading ", ".
    EXPECT_TRUE(contiene(p[0], "Íñiguez Sol, Pepa , ING")) << p[0];
    // Twenty slots: cut at 100 characters, inside the 18th code.
    EXPECT_TRUE(contiene(p[0], "A, B002, B003")) << p[0];
    // The cut falls after 100 characters: "A" is 1, B002 to B017 add 16×6=96, and ", B" adds 3.
    // The next row, 5 A Zapata, follows straight after.
    EXPECT_TRUE(contiene(p[0], "B016, B017, B 5 A Zapata")) << p[0];
    EXPECT_FALSE(contiene(p[0], "B018")) << p[0];

    vorazo::AlumnoListado a;
    a.asig[0] = "A";
    for (int n = 2; n <= 20; ++n) a.asig[static_cast<std::size_t>(n - 1)] = "B0" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    // TextoAsigs on the same twenty codes, with true as its second argument, returns exactly those
    // 100 characters.
    EXPECT_EQ(vorazo::TextoAsigs(a, true).size(), 100u);

    OpcionesListado o = plano();
    // Without the subjects column, Abad's row runs straight into row 2. Since no subject filter is
    // in the title either, "MAT" appears nowhere on the page.
    o.mostrarAsig = false;
    p = pdf(o);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(contiene(p[0], "1 B Abad Ruiz, Ana 2 B Baja")) << p[0];
    EXPECT_FALSE(contiene(p[0], "MAT")) << p[0];
}

TEST_F(Listados, PorGruposConGrupoYFiltroDeAsignatura) {
    OpcionesListado o;
    o.grupo = "B";
    auto p = pdf(o);
    ASSERT_EQ(p.size(), 1u);
    // With a group filter the title names the group, and the group header follows it on the single
    // page.
    EXPECT_TRUE(contiene(p[0], "Listado de alumnos de MESO1 del grupo B Grupo: B")) << p[0];
    EXPECT_EQ(ordenDe(p[0], todos), (std::vector<std::string>{"Abad Ruiz, Ana", "Baja Excluida, Rosa"}));

    // The subject filter acts on the rows only: a group left without rows keeps its page.
    o = OpcionesListado{};
    o.asignatura = "FRA";
    p = pdf(o);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(ordenDe(p[0], todos), std::vector<std::string>{});
    EXPECT_TRUE(contiene(p[0], "Grupo: A")) << p[0];
    // Numbering starts at 1 on B's page because A's page has no rows.
    EXPECT_TRUE(contiene(p[1], "Grupo: B Nº Nombre Asignaturas 1 Abad Ruiz, Ana")) << p[1];

    // A group with no students gives no report at all.
    o = OpcionesListado{};
    o.grupo = "C";
    // Group C has no rows, so sinDatos is set. The warning text is built from the course and the
    // options.
    const auto d = datos(o);
    EXPECT_TRUE(d.sinDatos);
    EXPECT_EQ(vorazo::AvisoListadoVacio(estado.TNCSel, o),
              "El grupo C del curso MESO1 no tiene alumnos: no hay nada que listar.");
}

TEST_F(Listados, UnGrupoLargoSigueEnOtraPaginaConSuCabecera) {
    std::vector<Fila> muchos;
    // Names run "Largo 100" to "Largo 169"; starting at 100 keeps them all the same width. After
    // A's three and B's two students, C's numbering starts at 6.
    for (int i = 0; i < 70; ++i) muchos.push_back(alumnoDe("Largo " + std::to_string(100 + i), "C", {"MAT"}));
    anade("alum", muchos);
    const auto p = pdf(OpcionesListado{});
    // 70 rows of group C fill more than one page. Its second page repeats the "Grupo: C" header,
    // and Largo 169, the last by name, lands there.
    ASSERT_EQ(p.size(), 4u);  // A, B, and C over two pages
    EXPECT_TRUE(contiene(p[2], "Grupo: C Nº Nombre Asignaturas 6 Largo 100")) << p[2];
    EXPECT_TRUE(contiene(p[3], "Grupo: C Nº Nombre Asignaturas")) << p[3];
    EXPECT_TRUE(contiene(p[3], "Largo 169")) << p[3];
    EXPECT_FALSE(contiene(p[3], "Largo 100")) << p[3];

    // The plain listing runs on without repeating its column titles.
    const auto q = pdf(plano());
    // The plain listing holds 75 rows over two pages. No student name contains "Nombre", so its
    // absence shows the second page has no column titles.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FALSE(contiene(q[1], "Nombre")) << q[1];
    EXPECT_TRUE(contiene(q[1], "Zapata Gil, Luis")) << q[1];
}

// ---- Step 24 ---------------------------------------------------------------

class Paso24 : public Listados {
protected:
    void TearDown() override {
        // Each test's executor captures that test's locals by reference. Resetting it here keeps a
        // stale lambda from running in a later test.
        vorazo::PonEjecutorModal({});
        Listados::TearDown();
    }
    // Collects the warnings MuestraListados gives, so tests can read them from avisos.
    prueba::DialogosPrueba dialogos;
};

TEST_F(Paso24, CancelarNoMuestraNadaYElDialogoEmpiezaLimpio) {
    int llamadas = 0;
    // The executor stands in for running each modal dialog: it inspects the dialog and returns a
    // result code without showing anything.
    vorazo::PonEjecutorModal([&](QDialog& d) {
        ++llamadas;
        auto* s = qobject_cast<vorazo::TSelecListadosForm*>(&d);
        EXPECT_NE(s, nullptr);
        if (!s) return int(QDialog::Rejected);
        EXPECT_EQ(s->windowTitle(), "Configurar listado");
        // While the options dialog runs, the global SelecListadosForm points at it.
        EXPECT_EQ(vorazo::SelecListadosForm, s);
        EXPECT_TRUE(s->EditGrup->text().isEmpty() && s->EditAsig->text().isEmpty() && s->EditDiv->text().isEmpty());
        EXPECT_TRUE(s->CBMostrarAsig->isChecked());
        EXPECT_TRUE(s->CBSepararGrupos->isChecked());
        // The second call checks the edits are empty again, so text typed before cancelling must
        // not carry over.
        s->EditGrup->setText("A");  // typed, then the close box
        return int(QDialog::Rejected);
    });
    vorazo::MuestraListados(nullptr, estado, dialogos);
    vorazo::MuestraListados(nullptr, estado, dialogos);  // fresh again
    EXPECT_EQ(llamadas, 2);
    EXPECT_TRUE(dialogos.avisos.empty());
    // After each call all three global window pointers are back to null.
    EXPECT_EQ(vorazo::SelecListadosForm, nullptr);
    EXPECT_EQ(vorazo::ListadosForm, nullptr);
    EXPECT_EQ(vorazo::ListadosbForm, nullptr);
}

TEST_F(Paso24, AceptarAbreLaVistaPreviaDelListadoElegido) {
    // The plain listing goes to ListadosForm and the per-group listing to ListadosbForm. Each pass
    // checks that only the matching one exists.
    for (bool separar : {false, true}) {
        SCOPED_TRACE(separar);
        std::vector<std::string> vistos;
        std::vector<std::string> textoPdf;
        vorazo::PonEjecutorModal([&](QDialog& d) {
            // The first modal is the options dialog: it is filled with MAT and division a, then
            // accepted.
            if (auto* s = qobject_cast<vorazo::TSelecListadosForm*>(&d)) {
                vistos.push_back("opciones");
                s->EditAsig->setText("MAT");
                s->EditDiv->setText("a");
                s->CBSepararGrupos->setChecked(separar);
                return int(QDialog::Accepted);
            }
            EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(&d), nullptr);
            vistos.push_back("vista");
            // The dialog and exactly one listing window live during the preview.
            EXPECT_NE(vorazo::SelecListadosForm, nullptr);
            vorazo::editores::VentanaListado* l = separar ? static_cast<vorazo::editores::VentanaListado*>(vorazo::ListadosbForm)
                                                         : vorazo::ListadosForm;
            EXPECT_EQ(separar ? static_cast<void*>(vorazo::ListadosForm) : static_cast<void*>(vorazo::ListadosbForm),
                      nullptr);
            // The report is read while the window is still alive; once MuestraListados returns,
            // all the pointers are null.
            if (l) textoPdf = pdf(l->QR);
            return int(QDialog::Rejected);
        });
        vorazo::MuestraListados(nullptr, estado, dialogos);
        EXPECT_EQ(vistos, (std::vector<std::string>{"opciones", "vista"}));
        // Split by groups there are two pages, A empty and B holding Abad; the title is on the
        // first. Abad is the only MAT student in division a.
        ASSERT_EQ(textoPdf.size(), separar ? 2u : 1u);
        EXPECT_TRUE(contiene(textoPdf[0], "Listado de alumnos de MESO1 con la asignatura MAT división a")) << textoPdf[0];
        EXPECT_EQ(ordenDe(textoPdf.back(), todos), std::vector<std::string>{"Abad Ruiz, Ana"});
        EXPECT_EQ(vorazo::SelecListadosForm, nullptr);
        EXPECT_EQ(vorazo::ListadosForm, nullptr);
        EXPECT_EQ(vorazo::ListadosbForm, nullptr);
    }
    EXPECT_TRUE(dialogos.avisos.empty());
}

TEST_F(Paso24, SinAlumnosAvisaEnLugarDeAbrirLaVista) {
    struct Caso {
        std::string tnc;
        std::string aviso;
    };
    const std::vector<Caso> casos = {
        {"MESO3", "El curso MESO3 no tiene alumnos: no hay nada que listar."},
        {"", "No hay ningún curso seleccionado. Seleccione un curso antes de pedir un listado de alumnos."},
    };
    // Both cases accept the options dialog. Any later modal would be the preview, so vistas must
    // stay 0, and exactly one warning must be given.
    for (const auto& c : casos) {
        estado.TNCSel = c.tnc;
        dialogos.avisos.clear();
        int vistas = 0;
        vorazo::PonEjecutorModal([&](QDialog& d) {
            if (qobject_cast<vorazo::TSelecListadosForm*>(&d)) return int(QDialog::Accepted);
            ++vistas;
            return int(QDialog::Rejected);
        });
        vorazo::MuestraListados(nullptr, estado, dialogos);
        EXPECT_EQ(vistas, 0);
        EXPECT_EQ(dialogos.avisos, std::vector<std::string>{c.aviso});
        EXPECT_EQ(vorazo::ListadosbForm, nullptr);
    }
}
