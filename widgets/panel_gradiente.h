// A panel painted with a vertical colour gradient, used as the background of
// the main windows of both programs.
#pragma once

#include <QColor>
#include <QWidget>

namespace widgets {

class PanelGradiente : public QWidget {
    Q_OBJECT
public:
    explicit PanelGradiente(QWidget* parent = nullptr);
    void setColores(const QColor& inicio, const QColor& fin);
    QColor inicio() const { return inicio_; }
    QColor fin() const { return fin_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor inicio_{Qt::white};
    QColor fin_{Qt::blue};
};

}  // namespace widgets
