// What every window of the course data editors shares: a modeless window
// owned by the main window, placed below its toolbar, whose list grids act
// with the line menu and set TablaActual when they get the focus.
#pragma once

#include "widgets/rejilla_datos.h"

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

class QMenu;
class QSplitter;
class QTextEdit;

namespace vorazo {

struct EstadoAsistente;

namespace editores {

// Colours of the list grids (Windows colour values).
inline constexpr int kColorCeldas = 10813439;
inline constexpr int kColorTitulos = 14537653;
inline constexpr int kColorAlterno = 12713983;
inline constexpr int kColorPanelTitulo = 16744576;

// A grid column: field, width in characters, title (lines split at "~").
widgets::ColumnaRejilla columna(std::string campo, int ancho, QString titulo, QString grupo = {},
                                bool soloLectura = false);

class VentanaLista : public QWidget {
    Q_OBJECT
public:
    ~VentanaLista() override;

    EstadoAsistente& estado() { return estado_; }
    int contextoAyuda() const { return contextoAyuda_; }
    // Why the rows are shown without changes ("" when they can be changed).
    const std::string& soloLectura() const { return soloLectura_; }

protected:
    VentanaLista(QWidget* owner, EstadoAsistente& estado, QMenu* menuLineas, int contextoAyuda);

    // A grid with the colours of the lists, the line menu as context menu and
    // the focus handler that makes its table TablaActual.
    widgets::RejillaDatos* nuevaRejilla(QWidget* padre, const char* nombre);
    // Ties a grid to its table and the table's handlers.
    void enlaza(widgets::RejillaDatos* rejilla, dbase::Cursor& tabla, const widgets::EventosTabla& eventos);

    // The splitter "SplitNomAsg" with `izquierda` on the left and an empty
    // section on the right, in the titles' colour.
    QSplitter* divisor(QWidget* izquierda, int posicion, QWidget* derecha = nullptr);
    // A read-only text with the given lines.
    static QTextEdit* textoAyuda(QWidget* padre, const QStringList& lineas);

    // Top 60, left 0; height = screen height - 85 unless `alturaDiseno`;
    // full screen width when `anchoPantalla`.
    void coloca(bool alturaDiseno, bool anchoPantalla);

    // Takes the tables away from the grids and from TablaActual. Every window
    // calls it in its destructor, before its tables go.
    void sueltaRejillas();

    // Ends the editing of every grid (posts, or cancels an untouched new row).
    void terminaEdiciones();

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // Each activation of the window, and its closing.
    virtual void FormActivate() {}
    virtual void FormClose() {}

    // The first one takes the keyboard when the window first shows.
    std::vector<widgets::RejillaDatos*> rejillas_;
    std::string soloLectura_;

private:
    EstadoAsistente& estado_;
    QMenu* menu_;
    int contextoAyuda_;
    bool mostrada_ = false;
};

}  // namespace editores
}  // namespace vorazo
