#include "grupos/servicios/menu_lineas.h"

#include "dbase/dbase.h"
#include "widgets/eventos_tabla.h"
#include "widgets/rejilla_datos.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace vorazo {

namespace {

constexpr const char* NombreDeposito = "Deposito";

// N of the current row, 0 when the table is empty.
int lineaActual(dbase::Cursor& t) {
    if (t.isEmpty() || !t.hasField("N")) return 0;
    return static_cast<int>(t.getInt("N"));
}

// One value of the current row of `de` into the row being written in `a`.
// Date fields cannot be written and are left blank (no list has one).
void copiaCampo(const dbase::Cursor& de, const std::string& campoDe, dbase::Cursor& a, const std::string& campoA,
                const dbase::FieldDef& f) {
    switch (f.type) {
    case dbase::FieldType::Character:
    case dbase::FieldType::Memo:
        a.setString(campoA, de.getString(campoDe));
        break;
    case dbase::FieldType::Numeric:
    case dbase::FieldType::Float:
        if (de.isBlank(campoDe))
            a.setBlank(campoA);
        else if (f.decimals == 0)
            a.setInt(campoA, de.getInt(campoDe));
        else
            a.setDouble(campoA, de.getDouble(campoDe));
        break;
    case dbase::FieldType::Logical:
        a.setBool(campoA, de.getBool(campoDe));
        break;
    case dbase::FieldType::Date:
        break;
    }
}

// Copies the current row of `de` into the row being written in `a`, field by
// field in position order (each table's fields in the order its window lists
// them).
void copiaFila(const dbase::Cursor& de, dbase::Cursor& a) {
    const auto origen = widgets::camposEnOrden(de);
    const auto destino = widgets::camposEnOrden(a);
    for (std::size_t i = 0; i < origen.size() && i < destino.size(); ++i)
        copiaCampo(de, origen[i].name, a, destino[i].name, origen[i]);
}

std::filesystem::path carpetaDe(const dbase::Cursor& t) { return t.path().parent_path(); }

bool mismaCarpeta(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code e1, e2;
    const auto ca = std::filesystem::weakly_canonical(a, e1);
    const auto cb = std::filesystem::weakly_canonical(b, e2);
    if (e1 || e2) return a == b;
    return ca == cb;
}

// Finishes the row being edited in TablaActual. False when there is no
// table or the post was refused.
bool preparaTabla(EstadoAsistente& estado) {
    if (!estado.TablaActual) return false;
    return widgets::terminaEdicion(*estado.TablaActual);
}

}  // namespace

bool DepositoDistinto(const dbase::Cursor& tabla, const dbase::Cursor& deposito) {
    const auto a = widgets::camposEnOrden(tabla);
    const auto& b = deposito.fields();
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].type != b[i].type || a[i].width != b[i].width || a[i].decimals != b[i].decimals) return true;
    }
    return false;
}

void PreparaDeposito(EstadoAsistente& estado) {
    if (!estado.TablaActual) return;
    const auto carpeta = carpetaDe(*estado.TablaActual);
    // The deposit is re-made, so it must be closed first.
    estado.TablaDeposito.reset();
    // createTable replaces the deposit's files whatever their letter case.
    dbase::TableDef def;
    for (const auto& f : widgets::camposEnOrden(*estado.TablaActual)) {
        switch (f.type) {
        case dbase::FieldType::Character:
            def.fields.push_back(dbase::charField(f.name, f.width));
            break;
        case dbase::FieldType::Logical:
            def.fields.push_back(dbase::logicalField(f.name));
            break;
        case dbase::FieldType::Memo:
            def.fields.push_back(dbase::memoField(f.name));
            break;
        default:
            // Numbers keep their exact definition, so every value fits.
            def.fields.push_back(f);
            break;
        }
    }
    dbase::createTable(carpeta, NombreDeposito, def);
    estado.TablaDeposito = std::make_unique<dbase::Cursor>(carpeta, NombreDeposito);
}

void InsertarLinea(EstadoAsistente& estado) {
    if (!preparaTabla(estado)) return;
    dbase::Cursor& t = *estado.TablaActual;
    estado.NGuardado = lineaActual(t);
    widgets::insertaFila(t);
}

ResultadoSupresion SuprimirLinea(EstadoAsistente& estado) {
    if (!estado.TablaActual) return ResultadoSupresion::SinTabla;
    dbase::Cursor& t = *estado.TablaActual;
    if (t.state() == dbase::Cursor::State::Insert) {
        // The line being inserted is not in the table yet: dropping it is the
        // whole deletion, and the line under it stays.
        widgets::cancelaEdicion(t);
        return ResultadoSupresion::NuevaDescartada;
    }
    if (!preparaTabla(estado)) return ResultadoSupresion::SinTabla;
    if (t.isEmpty()) return ResultadoSupresion::TablaVacia;
    PreparaDeposito(estado);
    dbase::Cursor& d = *estado.TablaDeposito;
    // The line is safe in the deposit before it leaves the list.
    d.append();
    copiaFila(t, d);
    d.post();
    t.remove();
    return ResultadoSupresion::Suprimida;
}

bool RecuperarLinea(EstadoAsistente& estado) {
    if (!estado.TablaActual || !estado.TablaDeposito) return false;
    dbase::Cursor& d = *estado.TablaDeposito;
    dbase::Cursor& t = *estado.TablaActual;
    // A deposit of another data folder stands for one closed with the old
    // connection: nothing to bring back here.
    if (!mismaCarpeta(carpetaDe(d), carpetaDe(t))) return false;
    if (DepositoDistinto(t, d)) return false;
    if (d.isEmpty()) return false;
    if (!preparaTabla(estado)) return false;
    estado.NGuardado = lineaActual(t);
    d.first();
    d.edit();
    if (d.hasField("N")) d.setInt("N", estado.NGuardado);
    d.post();
    if (t.isEmpty()) {
        widgets::nuevaFila(t);
        try {
            copiaFila(d, t);
            widgets::grabaFila(t);
        } catch (...) {
            if (t.state() != dbase::Cursor::State::Browse) t.cancel();
            throw;
        }
        return true;
    }
    // The line goes before the one under the cursor, which has the same
    // number; rows of equal number follow the order of the file. So the line
    // under the cursor moves to a new row of its own first, and the recovered
    // line then takes its place in the file.
    const dbase::Cursor::Bookmark sitio = t.bookmark();
    dbase::Cursor viejo(carpetaDe(t), t.tableName());
    if (!viejo.gotoBookmark(sitio)) throw dbase::Error("No se encuentra la línea " + std::to_string(estado.NGuardado));
    widgets::nuevaFila(t);
    try {
        for (const auto& f : t.fields()) copiaCampo(viejo, f.name, t, f.name, f);
        widgets::grabaFila(t);
    } catch (...) {
        if (t.state() != dbase::Cursor::State::Browse) t.cancel();
        t.gotoBookmark(sitio);
        throw;
    }
    const dbase::Cursor::Bookmark copia = t.bookmark();
    try {
        if (!t.gotoBookmark(sitio)) throw dbase::Error("No se encuentra la línea " + std::to_string(estado.NGuardado));
        t.edit();
        copiaFila(d, t);
        widgets::grabaFila(t);
    } catch (...) {
        // The line under the cursor is still whole in its place: its copy goes.
        if (t.state() != dbase::Cursor::State::Browse) t.cancel();
        if (t.gotoBookmark(copia)) t.remove();
        t.gotoBookmark(sitio);
        throw;
    }
    return true;
}

void SueltaTablaActual(EstadoAsistente& estado, const dbase::Cursor* tabla) {
    if (tabla && estado.TablaActual == tabla) estado.TablaActual = nullptr;
}

void EnlazaRejillaLista(widgets::RejillaDatos* rejilla, EstadoAsistente& estado, QMenu* menu) {
    if (!rejilla) return;
    rejilla->setMenuContextual(menu);
    QObject::connect(rejilla, &widgets::RejillaDatos::entrada, rejilla,
                     [rejilla, &estado] { estado.TablaActual = rejilla->cursorTabla(); });
    // The grid may lose its cursor before it goes: remember the last one it showed.
    auto ultimo = std::make_shared<const dbase::Cursor*>(rejilla->cursorTabla());
    QObject::connect(rejilla, &widgets::RejillaDatos::entrada, rejilla,
                     [rejilla, ultimo] { *ultimo = rejilla->cursorTabla(); });
    QObject::connect(rejilla, &QObject::destroyed, [&estado, ultimo] { SueltaTablaActual(estado, *ultimo); });
}

QMenu* CreaMenuLineas(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos) {
    auto* menu = new QMenu(owner);
    menu->setObjectName("PopupMenu1");
    auto* inserta = menu->addAction(QString::fromUtf8("&Insertar línea"));
    inserta->setObjectName("Inserta");
    inserta->setShortcut(QKeySequence(Qt::Key_Insert));
    auto* suprime = menu->addAction(QString::fromUtf8("&Suprimir línea"));
    suprime->setObjectName("Suprime");
    suprime->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    auto* recupera = menu->addAction(QString::fromUtf8("&Recuperar línea"));
    recupera->setObjectName("Recupera");
    recupera->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The shortcuts belong to the list grid that has the focus.
    for (QAction* a : {inserta, suprime, recupera}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // Errors of the engine are shown, as the application's default handler would.
    const auto protegido = [&dialogos](auto&& trabajo) {
        try {
            trabajo();
        } catch (const std::exception& e) {
            dialogos.error(e.what());
        }
    };
    QObject::connect(inserta, &QAction::triggered, menu, [&estado, protegido] { protegido([&] { InsertarLinea(estado); }); });
    QObject::connect(suprime, &QAction::triggered, menu, [&estado, recupera, protegido] {
        protegido([&] {
            switch (SuprimirLinea(estado)) {
            case ResultadoSupresion::TablaVacia:
                recupera->setEnabled(false);
                break;
            case ResultadoSupresion::Suprimida:
                recupera->setEnabled(true);
                break;
            case ResultadoSupresion::SinTabla:
            case ResultadoSupresion::NuevaDescartada:
                break;
            }
        });
    });
    QObject::connect(recupera, &QAction::triggered, menu, [&estado, protegido] { protegido([&] { RecuperarLinea(estado); }); });
    return menu;
}

}  // namespace vorazo
