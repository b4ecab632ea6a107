// The one window of SelvarDep: a department's subjects, its teachers, the
// subjects of the teacher under the cursor with the groups taken, and that
// teacher's weekly preference grid.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "selvardep/preferencias.h"
#include "selvardep/tablas.h"

class QLabel;
class QPushButton;
class QSplitter;

namespace widgets {
class RejillaDatos;
}

namespace selvardep {

class GridPreferencias;

// The filter that shows one teacher's subjects; with no teacher (an empty
// teachers table), the rows that name no teacher, so that a row added there
// stays in sight.
dbase::Filter filtroProfesor(const std::string& abrev);

class TFormSelvarDep : public QWidget {
    Q_OBJECT
public:
    // Opens the four tables of `dir`; a missing table throws dbase::Error and
    // no window is left behind.
    explicit TFormSelvarDep(const std::filesystem::path& dir, QWidget* parent = nullptr);
    ~TFormSelvarDep() override;

    // The reason the preference grid is out of use (a department beyond its
    // limits); empty when it is in use.
    QString avisoPreferencias() const;

    // ---- handlers ---------------------------------------------------------
    void FormCreate();
    void DataSourceProfesDataChange();
    void wwDBGridProfesRowChanged();
    void wwDBGridAsigdeProfFieldChanged();
    // `alCerrar`: the window is closing, so a row refused before is tried
    // again (and its error shown again) rather than left pending.
    void RecalculaTotales(bool alCerrar = false);
    // Colours of a cell of the teacher's subjects: the column the user types
    // in is black on white; invalid colours keep the grid's.
    static void wwDBGridAsigdeProfCalcCellColors(const std::string& campo, QColor& fondo, QColor& texto);
    void PreparaGridPref();
    int IndiceCelda(int h, int k) const { return selvardep::IndiceCelda(h, k, pref_.dimensiones().nHoras); }
    void OvcTCFieldKeyPress(Preferencias::Tecla tecla);
    void FormActivate();

    // ---- for the tests ----------------------------------------------------
    dbase::Cursor& TablaDepart() { return *tablas_.depart; }
    dbase::Cursor& TablaProfes() { return *tablas_.profes; }
    dbase::Cursor& TablaAsigdeProf() { return *tablas_.asigDeProf; }
    dbase::Cursor& TablaAsigDepart() { return *tablas_.asigDepart; }
    const Preferencias& preferencias() const { return pref_; }
    GridPreferencias* gridPref() const { return gridPref_; }
    widgets::RejillaDatos* wwDBGridProfes() const { return wwDBGridProfes_; }
    widgets::RejillaDatos* wwDBGridAsigdeProf() const { return wwDBGridAsigdeProf_; }
    widgets::RejillaDatos* wwDBGridAsigDepart() const { return wwDBGridAsigDepart_; }
    // How errors of the database layer during work are shown (replaceable
    // for tests); by default a warning box.
    // Sizes the window to show a typical department whole within `libre`
    // (the screen's free area less the window's frame); done at creation.
    void ponTamanoInicial(const QSize& libre);
    void setMuestraError(std::function<void(const QString&)> f) { muestraError_ = std::move(f); }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void construye();
    void tamanoInicial();
    void sueltaTablas();
    void muestraProfesor();
    void aLaColumnaVorazo();
    bool filaNuevaSinTocar() const;
    void error(const std::exception& e);

    TablasDepartamento tablas_;
    Preferencias pref_;
    int escuchaProfes_ = -1;
    int escuchaAsigDeProf_ = -1;
    std::string filtroAbrev_;
    bool filtroPuesto_ = false;
    bool recuentoPendiente_ = false;
    bool recontando_ = false;
    bool rechazada_ = false;  // the pending teacher row was refused and not changed since
    std::function<void(const QString&)> muestraError_;

    QSplitter* divisorVertical_ = nullptr;
    QSplitter* divisorHorizontal_ = nullptr;
    QWidget* Panel1_ = nullptr;
    QWidget* PanelInfo_ = nullptr;
    QWidget* PanelDat_ = nullptr;
    QWidget* PanelSol_ = nullptr;
    QLabel* LDepartSelvarDep_ = nullptr;
    QWidget* CajaProfesores_ = nullptr;
    QLabel* LabProfesores_ = nullptr;
    QLabel* LabNombreProfesor_ = nullptr;
    QLabel* LabAvisoPref_ = nullptr;
    widgets::RejillaDatos* wwDBGridAsigDepart_ = nullptr;
    widgets::RejillaDatos* wwDBGridProfes_ = nullptr;
    widgets::RejillaDatos* wwDBGridAsigdeProf_ = nullptr;
    GridPreferencias* gridPref_ = nullptr;
    QPushButton* BSalir_ = nullptr;
};

// The global pointer of the window, set while it exists.
extern TFormSelvarDep* FormSelvarDep;

// Creates the window on `dir`. When a table cannot be opened, shows the error
// through `muestraError` and returns nullptr: the program then ends without
// showing a window.
std::unique_ptr<TFormSelvarDep> creaVentana(const std::filesystem::path& dir,
                                            const std::function<void(const QString&)>& muestraError);

}  // namespace selvardep
