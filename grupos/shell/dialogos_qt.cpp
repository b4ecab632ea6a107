/*
 * Implements the Dialogos questions and notices as modal Qt boxes. Each method builds its box on
 * the stack, parents it to the window ventana() picks, runs it with exec and turns the button
 * pressed into its return value. Only aviso and error show an icon. The message boxes other than
 * mensaje and error are titled "Atención", while pideTexto takes the title it is given.
 */
#include "grupos/shell/dialogos_qt.h"

#include "widgets/cajas.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vorazo {

namespace {
const QString kAtencion = QStringLiteral("Atención");
}

QWidget* DialogosQt::ventana() const {
    // A modal dialog open at the moment is the natural parent of the question.
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    // With no modal dialog open, the active window is the parent; padre_ is the last choice, and
    // when it is null the box has no parent.
    if (QWidget* w = QApplication::activeWindow()) return w;
    return padre_;
}

bool DialogosQt::confirma(const std::string& texto) {
    QMessageBox caja(QMessageBox::NoIcon, kAtencion, QString::fromStdString(texto),
                     QMessageBox::Ok | QMessageBox::Cancel, ventana());
    // Enter answers OK; Escape or closing the box gives Cancel, so any answer but OK is false.
    caja.setDefaultButton(QMessageBox::Ok);
    widgets::AnchoParaTitulo(caja);
    return caja.exec() == QMessageBox::Ok;
}

Dialogos::SiNoCancelar DialogosQt::preguntaSiNoCancelar(const std::string& texto) {
    QMessageBox caja(QMessageBox::NoIcon, kAtencion, QString::fromStdString(texto),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, ventana());
    // The buttons are captioned in Spanish instead of with Qt's own texts.
    caja.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    caja.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    caja.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    caja.setDefaultButton(QMessageBox::Yes);
    // Escape and the close button answer Cancel; the default case below also maps any other result
    // to Cancelar.
    caja.setEscapeButton(QMessageBox::Cancel);
    switch (caja.exec()) {
    case QMessageBox::Yes: return SiNoCancelar::Si;
    case QMessageBox::No: return SiNoCancelar::No;
    default: return SiNoCancelar::Cancelar;
    }
}

void DialogosQt::atencion(const std::string& texto) {
    QMessageBox caja(QMessageBox::NoIcon, kAtencion, QString::fromStdString(texto), QMessageBox::Ok, ventana());
    widgets::AnchoParaTitulo(caja);
    caja.exec();
}

void DialogosQt::aviso(const std::string& texto) {
    // A warning icon, but the same "Atención" title as atencion.
    QMessageBox caja(QMessageBox::Warning, kAtencion, QString::fromStdString(texto), QMessageBox::Ok, ventana());
    caja.exec();
}

void DialogosQt::mensaje(const std::string& texto) {
    // Titled with the application name, not "Atención".
    QMessageBox caja(QMessageBox::NoIcon, QApplication::applicationName(), QString::fromStdString(texto),
                     QMessageBox::Ok, ventana());
    widgets::AnchoParaTitulo(caja);
    caja.exec();
}

std::optional<std::string> DialogosQt::pideTexto(const std::string& titulo, const std::string& etiqueta,
                                                 const std::string& inicial) {
    QInputDialog caja(ventana());
    caja.setInputMode(QInputDialog::TextInput);
    caja.setWindowTitle(QString::fromStdString(titulo));
    caja.setLabelText(QString::fromStdString(etiqueta));
    caja.setTextValue(QString::fromStdString(inicial));
    widgets::AnchoParaTitulo(caja);
    // A cancelled box gives no value, which tells it apart from an accepted empty text.
    if (caja.exec() != QDialog::Accepted) return std::nullopt;
    return caja.textValue().toStdString();
}

void DialogosQt::error(const std::string& texto) {
    // A critical icon under the application name.
    QMessageBox caja(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(texto),
                     QMessageBox::Ok, ventana());
    widgets::AnchoParaTitulo(caja);
    caja.exec();
}

}  // namespace vorazo
