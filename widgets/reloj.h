// A clock face that shows the time elapsed since it was started, as a
// stopwatch does: the hands start at twelve and go round once an hour (the
// minute hand) and once a minute (the second hand); the hour hand goes round
// once in twelve hours. It repaints only when the second shown changes.
//
// Typical use: reloj = new widgets::RelojTranscurrido(this); reloj->inicia();
// ... reloj->para();
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

namespace widgets {

class RelojTranscurrido : public QWidget {
    Q_OBJECT
public:
    explicit RelojTranscurrido(QWidget* parent = nullptr);

    void inicia();  // from zero
    void para();    // the hands stay where they are
    bool enMarcha() const { return timer_.isActive(); }
    std::int64_t transcurrido() const;  // milliseconds

    // Angles of the hands in degrees, clockwise from twelve, for an elapsed time.
    struct Agujas {
        double horas = 0, minutos = 0, segundos = 0;
    };
    static Agujas agujasPara(std::int64_t milisegundos);

    QSize sizeHint() const override { return {100, 100}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void tic();

    QElapsedTimer reloj_;
    QTimer timer_;
    std::int64_t parado_ = 0;      // the time shown once stopped
    std::int64_t ultimoSegundo_ = -1;
};

}  // namespace widgets
