// The organiser window "Generador de grupos": the options, the start buttons,
// the counters, the running clock and "&Parar". A run goes on a worker thread
// that the window observes: the user-interface thread only shows what the run
// last reported, a few times a second, and is never held by the search.
#pragma once

#include "grupos/organiser/carga_organizar.h"

#include <QDialog>
#include <QGroupBox>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QLabel;
class QPushButton;
class QTimer;

namespace widgets {
class RelojTranscurrido;
}

namespace vorazo {

struct EstadoAsistente;
class Dialogos;
class TTiposForm;

// A radio group of three items in three columns: "A,B,C ...", "1,2,3 ...",
// "a,b,c ..." (indices 0, 1, 2).
class GrupoRadio : public QGroupBox {
    Q_OBJECT
public:
    GrupoRadio(const QString& titulo, QWidget* padre);
    int ItemIndex() const;
    void setItemIndex(int i);
    QRadioButton* item(int i) const;

private:
    QButtonGroup* botones_;
};

class TFormOrganizar : public QDialog {
    Q_OBJECT
public:
    TFormOrganizar(QWidget* owner, const EstadoAsistente& estado, organizador::Organizador& org, bool ofrecerTodos,
                   Dialogos& dialogos);
    ~TFormOrganizar() override;

    // Where the run's notices go (from the worker thread).
    organizador::Observador* observador();
    bool enMarcha() const { return enMarcha_; }

    // For the benchmark: the observer's calls from the runs (read once a run
    // has ended), and the refreshes of the labels during the runs.
    struct Medidas {
        long long llamadas = 0;
        long long refrescos = 0;
    };
    Medidas medidas() const;
    // Called on the run's thread at the start of each batch (tests and the
    // benchmark); the run waits for it.
    std::function<void(int lote)> alEmpezarLote;

    // ---- components -----------------------------------------------------------
    QLabel* LabTextoGen = nullptr;
    QLabel* Label1 = nullptr;  // "Memoria ocupada:"
    QLabel* LabMemDisp = nullptr;
    QLabel* Label2 = nullptr;  // "ALUMNOS:"
    QLabel* Label3 = nullptr;  // "Total:"
    QLabel* LabTotAlum = nullptr;
    QLabel* Label4 = nullptr;  // "Actual:"
    QLabel* LabActAlum = nullptr;
    QLabel* Label5 = nullptr;  // "Sin colocar:"
    QLabel* LabSinColAlum = nullptr;
    QLabel* Label6 = nullptr;  // "ORGANIZAR"
    QPushButton* BOrganizarTodos = nullptr;   // Tag 1
    QPushButton* BOrganizarNoCol = nullptr;   // Tag 2
    QPushButton* BOrganizarActual = nullptr;  // Tag 3
    QPushButton* BParar = nullptr;
    QPushButton* BSalir = nullptr;
    widgets::RelojTranscurrido* OvcClockTotal = nullptr;
    QCheckBox* CBOptimos = nullptr;
    QCheckBox* CBOpciones = nullptr;
    GrupoRadio* RGGru = nullptr;
    GrupoRadio* RGDiv = nullptr;
    GrupoRadio* RGCon = nullptr;

    // ---- handlers ----------------------------------------------------------------
    void FormCreate();
    void FormClose();
    void BOrganizarTodosClick(QPushButton* sender);
    void BPararClick();
    void BSalirClick();
    void LeeOpciones();
    void MuestraFin(int sinColocar);
    void MuestraMemoria(long memoriaLibre);

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    void reject() override;

private:
    class Observa;
    void creaComponentes();
    void EjecutaModo(int n);
    void aplicaPendiente();
    void alTerminar(std::exception_ptr error);
    bool ponTexto(QLabel* l, const QString& t);

    const EstadoAsistente& estado_;
    organizador::Organizador& org_;
    Dialogos& dialogos_;
    bool ofrecerTodos_;
    std::unique_ptr<Observa> observa_;
    QTimer* refresco_ = nullptr;

    // The run.
    std::thread hilo_;
    bool enMarcha_ = false;
    bool cerrarAlTerminar_ = false;
    int modo_ = 0;
    std::atomic<bool> pararPedido_{false};
    std::atomic<long> memoria_{0};
    long memoriaMostrada_ = -1;
    // What the run reported last, taken by the refresh.
    mutable std::mutex mutex_;
    struct Progreso {
        bool nuevo = false;
        std::string texto;
        int actual = 0;
        int sinColocar = 0;
    } progreso_;
    long long llamadas_ = 0;  // written by the run's thread only
    long long refrescos_ = 0;
};

extern TFormOrganizar* FormOrganizar;

// "&Org. Automática" of the types window: loads the course, refuses it or
// shows the organiser window, and writes the result of a run. True when a
// run's result replaced the stored rows (the types window then loads again).
bool OrganizarGrupos(TTiposForm& tipos, const EstadoAsistente& estado, Dialogos& dialogos, QWidget* owner);

}  // namespace vorazo
