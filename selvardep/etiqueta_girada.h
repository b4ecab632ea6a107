// A label whose lines are turned by 90 degrees, read from bottom to top.
#pragma once

#include <QStringList>
#include <QWidget>

namespace selvardep {

class EtiquetaGirada : public QWidget {
    Q_OBJECT
public:
    explicit EtiquetaGirada(QStringList lineas, QWidget* parent = nullptr);
    const QStringList& lineas() const { return lineas_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lineas_;
};

}  // namespace selvardep
