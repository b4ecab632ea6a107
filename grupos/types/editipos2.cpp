/*
 * Builds the modal subtype editor over the working TIPOS2 table, which shows one description
 * (ASIGS) at a time. A read-only ASIGCUR cursor, filtered to the course, supplies the choices for
 * each of the twenty subject columns. The combo box switches the description, and new rows receive
 * the course code and the current description. FormDestroy, called by the destructor, detaches the
 * grid before it frees both cursors.
 */
#include "grupos/types/editipos2.h"

#include "grupos/types/traslados.h"

namespace vorazo {

TEdiTiposForm2* EdiTiposForm2 = nullptr;

TEdiTiposForm2::TEdiTiposForm2(QWidget* owner, const std::filesystem::path& dirDatos, const std::string& tnc,
                               const std::string& descripcion)
    : EditorTipos(owner, 2007, "Mostrar Tipo:", 483), dir_(dirDatos), tnc_(tnc) {
    CBBloques = combo_;
    CBBloques->setObjectName(QStringLiteral("CBBloques"));

    // The subjects that can be chosen: the course's, in the order of the file.
    asigcur_ = std::make_unique<dbase::Cursor>(dirDatos, "asigcur", dbase::OpenMode::ReadOnly);
    asigcur_->setTag("");
    asigcur_->setFilter({{"TNC", tnc}});
    std::vector<widgets::ColumnaRejilla> cols = {
        {"NALUM", 5, QStringLiteral("Alum.")},
        {"OPCION", 2, QStringLiteral("Op")},
        {"REPITE", 3, QStringLiteral("Rep")},
    };
    for (int k = 1; k <= 20; ++k) {
        cols.push_back({"ASIG" + std::to_string(k), 6, QString::number(k), QStringLiteral("ASIGNATURAS")});
        // The list is rebuilt each time the grid asks for it, by walking the whole filtered
        // ASIGCUR. The isEmpty test stops the walk at once when the course has no subjects.
        cols.back().valores = [this] {
            QStringList r;
            for (asigcur_->first(); !asigcur_->isEmpty() && !asigcur_->eof(); asigcur_->next())
                r << QString::fromStdString(asigcur_->getString("ASIG"));
            return r;
        };
    }
    wwDBGridTipGrup->setColumnas(cols);
    wwDBGridTipGrup->setPermiteInsertar(true);
    wwDBGridTipGrup->setPermiteBorrar(true);
    wwDBGridTipGrup->setNuevoRegistro([this](dbase::Cursor& c) { wwTableTiposNewRecord(c); });

    tipos_ = abreTabla(dirDatos, "tipos2", "ASIGS", descripcion);
    // When no row matches, the description passed in is kept, so rows added to an empty view still
    // get it. Otherwise the first matching row's ASIGS is used.
    descripcion_ = tipos_->isEmpty() ? descripcion : tipos_->getString("ASIGS");
    wwDBGridTipGrup->setCursor(tipos_.get());

    connect(CBBloques, &QComboBox::currentTextChanged, this, [this](const QString& t) { CBBloquesChange(t); });
    EdiTiposForm2 = this;
}

TEdiTiposForm2::~TEdiTiposForm2() {
    FormDestroy();
    if (EdiTiposForm2 == this) EdiTiposForm2 = nullptr;
}

void TEdiTiposForm2::CBBloquesChange(const QString& texto) {
    if (!wwDBGridTipGrup->terminaEdicion()) return;
    tipos_->setFilter(tipos::FiltroEditor("ASIGS", texto.toStdString()));
    tipos_->first();
    // An empty result leaves descripcion_ at the previous description, so new rows then take that
    // description rather than the text typed.
    if (!tipos_->isEmpty()) descripcion_ = tipos_->getString("ASIGS");
    wwDBGridTipGrup->refresca();
}

void TEdiTiposForm2::wwTableTiposNewRecord(dbase::Cursor& fila) { tipos::NuevaFilaTipos(fila, tnc_, descripcion_); }

void TEdiTiposForm2::FormDestroy() {
    // Detaching comes first so that the grid never holds a pointer to a freed cursor.
    wwDBGridTipGrup->setCursor(nullptr);
    tipos_.reset();
    asigcur_.reset();
}

}  // namespace vorazo
