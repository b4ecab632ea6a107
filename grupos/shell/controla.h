// The main window of Vorazo: the assistant state, the step machine and the
// line menu. One instance for the whole run, in the global ControlaForm.
#pragma once

#include "grupos/servicios/dialogos.h"
#include "grupos/servicios/estado.h"
#include "grupos/shell/maquina_pasos.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;

namespace widgets {
class PanelGradiente;
}

namespace vorazo {

// The types window could not merge its working copies into the masters (its
// message was shown) and the program is to end, or the data to be saved
// elsewhere: that work would be lost.
inline constexpr const char* kSalirSinGuardarTipos =
    "Los cambios en los tipos del curso no se han podido guardar. ¿Salir de todas formas, perdiéndolos?";
inline constexpr const char* kSalvarConTiposSinGuardar =
    "No se han salvado los datos: los cambios en los tipos del curso no se han podido guardar. "
    "Cierre la ventana de los tipos cuando se puedan guardar y vuelva a intentarlo.";

class TControlaForm : public QWidget {
    Q_OBJECT
public:
    explicit TControlaForm(QWidget* parent = nullptr);
    ~TControlaForm() override;

    EstadoAsistente& estado() { return estado_; }
    Dialogos& dialogos();
    void ponDialogos(std::unique_ptr<Dialogos> d);  // the tests answer the questions
    QMenu* PopupMenu1 = nullptr;  // the line menu, context menu of every list grid

    // "MEMORIA INSUFICIENTE " + place, captioned "Atención".
    int MemInsuf(const char* lugar);

    // The window of the current modeless step (an editor's window or a
    // stand-in), or none.
    QWidget* ventanaPaso() const { return ventanaPaso_; }
    bool bienvenida() const { return bienvenida_; }
    const std::filesystem::path& ficheroAyuda() const { return ficheroAyuda_; }

    // Handlers.
    void BSiguienteClick();
    void BAnteriorClick();
    void BIrAClick();
    void BAyudaClick();
    void Salir1Click();
    void MIDatosClick();
    void MISelecCursoClick();
    void MIAlumnosClick();
    void MIAsiCurClick();
    void MITiposClick();
    void MIExportarClick();
    void MINomAsgClick();
    void MIProfesClick();
    void MIGruposClick();
    void MIAulasClick();
    void MIListadosClick();
    void Salvardatoscomo1Click();

    // Components.
    widgets::PanelGradiente* Draw3D1 = nullptr;
    QLabel* Titulo = nullptr;
    QLabel* LabVersion = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QPushButton* BAnterior = nullptr;
    QPushButton* BSiguiente = nullptr;
    QPushButton* BIrA = nullptr;
    QPushButton* BAyuda = nullptr;
    QPushButton* BSalir = nullptr;
    QMenu* PopupMenuControla = nullptr;
    QAction* MIDatos = nullptr;
    QAction* MISelecCurso = nullptr;
    QAction* MIAlumnos = nullptr;
    QAction* MIAsiCur = nullptr;
    QAction* MITipos = nullptr;
    QAction* MIExportar = nullptr;
    QAction* Nombresdelasasignaturas1 = nullptr;
    QAction* Profesores1 = nullptr;
    QAction* Grupos1 = nullptr;
    QAction* Aulas1 = nullptr;
    QAction* ListadosAlumnos = nullptr;
    QAction* Salvardatoscomo1 = nullptr;
    QAction* Salir1 = nullptr;

signals:
    void cerrada();  // the main window closed: the program ends

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void FormActivate();
    void creaComponentes();
    void creaMenuPasos();

    // One move of the step machine. The closing of a modal step asks for the
    // next move; it runs in the same loop, so that a data dialog shown again
    // and again does not nest one modal loop in another.
    void Mueve(const Movimiento& m);
    void Recorre(std::optional<Movimiento> mov, bool datosCancelados);
    void MuestraPasoYSigue();
    void ponTitulo();  // the caption names the open folder (TituloPrincipal)
    // Leaves the current step, running its window's closing handler; false
    // when the window refused to close and stays open with its step.
    bool CierraPaso();
    std::optional<Movimiento> MuestraPaso(bool* datosCancelados = nullptr);
    QWidget* CreaVentana(int paso);
    void PonBienvenida();
    void PonBarra();
    void ponAlturaExterior(int alto);

    class Reenvio;
    EstadoAsistente estado_;
    std::unique_ptr<Reenvio> dialogos_;
    QPointer<QWidget> ventanaPaso_;
    std::filesystem::path ficheroAyuda_;
    bool bienvenida_ = true;
};

extern TControlaForm* ControlaForm;

}  // namespace vorazo
