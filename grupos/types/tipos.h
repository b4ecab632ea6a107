// Step 5: the types window. The course's students as types and groups, with
// the connections, the two summary grids and the student list at the foot.
// The work lives in tipos::LogicaTipos; this window shows its tables and runs
// its routines after each event, in a fixed order.
#pragma once

#include "grupos/types/tipos_logica.h"
#include "widgets/eventos_tabla.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace widgets {
class ComboVistas;
class VistaInforme;
}  // namespace widgets

namespace vorazo {

struct EstadoAsistente;
class Dialogos;

class TTiposForm : public QWidget {
    Q_OBJECT
public:
    // Loads the working copies under the wait window "Clasificando los tipos".
    TTiposForm(QWidget* owner, EstadoAsistente& estado, Dialogos& dialogos);
    ~TTiposForm() override;

    tipos::LogicaTipos& logica() { return *logica_; }

    // The window's own tables (nullptr while closed for a rewrite).
    dbase::Cursor* TTipos() const { return tTipos_.get(); }
    dbase::Cursor* TTipGrup() const { return tTipGrup_.get(); }
    dbase::Cursor* TConex() const { return tConex_.get(); }

    // The organiser's entry; answers whether a run took place. Until it is
    // set, "&Org. Automática" stays disabled.
    void ponOrganizador(std::function<bool()> organizar);

    // ---- components --------------------------------------------------------
    widgets::VistaInforme* ODBRVTipos = nullptr;
    widgets::VistaInforme* ODBRVTipGrup = nullptr;
    widgets::VistaInforme* ODBRVConex = nullptr;
    widgets::ComboVistas* OvcViewComboBox1 = nullptr;  // "Vistas de tipos:"
    widgets::ComboVistas* OvcViewComboBox2 = nullptr;  // "Vistas de grupos:"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BCalcularTipos = nullptr;
    QPushButton* BTrasladarAbajo = nullptr;
    QPushButton* BTrasladarArriba = nullptr;
    QPushButton* BEditarTipos = nullptr;
    QPushButton* BEditarTipGrup = nullptr;
    QPushButton* BOrgAuto = nullptr;
    QCheckBox* CBMostrarComunes = nullptr;
    QCheckBox* CBOpcion = nullptr;
    QCheckBox* CBRepite = nullptr;
    QTableWidget* SGTipos = nullptr;
    QTableWidget* SGTipGrup = nullptr;
    QListWidget* ListBoxAlum = nullptr;
    QWidget* Panel7 = nullptr;
    QSplitter* Splitter1 = nullptr;  // upper area | lower area
    QSplitter* Splitter2 = nullptr;  // groups | student list

    // ---- handlers ----------------------------------------------------------
    void FormCreate();
    void FormActivate() {}
    bool FormClose();  // false when the merge failed
    void CargarTiposCurso();
    void GuardarTiposCurso();
    void BRecontarClick();
    void BAbajoClick();
    void BArribaClick();
    void ODBRVTiposDblClick();
    void ODBRVTipGrupDblClick();
    void BOrgAutoClick();
    void CBMostrarComunesClick();
    void ODBRVTiposMouseUp();
    void ODBRVTiposKeyUp();
    void ODBRVTipGrupMouseUp();
    void ODBRVTipGrupKeyUp();
    void ODBRVTiposEnter();
    void ODBRVTipGrupEnter();
    void ODBRVTiposEnumerate(dbase::Cursor& fila);
    void TTiposBeforePost(dbase::Cursor& fila);
    void TTiposNewRecord(dbase::Cursor& fila);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void creaComponentes();
    void creaVistas();
    // The window's tables closed (the views let go of them) and opened again.
    void cierraTablas();
    void abreTablas();
    template <class F>
    void conTablasCerradas(F&& trabajo);
    void habilitaArriba(const std::optional<std::string>& grupo);
    void muestraRejillas();
    void muestraSGTipGrup();
    void muestraAlumnos(const std::vector<std::string>& lineas);
    std::optional<std::string> grupoSeleccionado() const;
    std::optional<tipos::LineaVista> lineaActual(widgets::VistaInforme* v) const;
    tipos::Casillas casillas() const;
    void ajustaColumnasLista();

    EstadoAsistente& estado_;
    std::unique_ptr<Dialogos> dialogos_;
    std::unique_ptr<tipos::LogicaTipos> logica_;
    std::unique_ptr<dbase::Cursor> tTipos_, tTipGrup_, tConex_;
    widgets::EventosTabla eventosTipos_;
    std::unique_ptr<widgets::EnlaceEventos> enlaceTipos_;
    std::function<bool()> organizar_;
};

extern TTiposForm* TiposForm;

}  // namespace vorazo
