// The main window of Vorazo: the assistant state, the step machine and the
// line menu. One instance for the whole run, in the global ControlaForm.
#pragma once

#include "grupos/shell/dialogos.h"
#include "grupos/shell/estado.h"

#include <QWidget>

class QMenu;

namespace vorazo {

class TControlaForm : public QWidget {
    Q_OBJECT
public:
    explicit TControlaForm(QWidget* parent = nullptr);
    ~TControlaForm() override;

    EstadoAsistente& estado() { return estado_; }
    Dialogos& dialogos();
    QMenu* PopupMenu1 = nullptr;  // the line menu, context menu of every list grid

    // "MEMORIA INSUFICIENTE " + place, captioned "Atención".
    int MemInsuf(const char* lugar);

private:
    EstadoAsistente estado_;
};

extern TControlaForm* ControlaForm;

}  // namespace vorazo
