/*
 * Shows the operator's questions as modal Qt message boxes and file dialogs over one parent
 * widget, and turns the button pressed into the host's Answer. Each call blocks until the operator
 * has answered.
 */
#include "ui/widget_host.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tempesta::ui {

WidgetHost::Answer WidgetHost::message(const QString& title, const QString& text, Buttons buttons, Icon icon)
{
    QMessageBox box(parent_);
    box.setWindowTitle(title);
    box.setText(text);
    // An icon other than these three is shown as a question mark.
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Warning   ? QMessageBox::Warning
                : icon == Icon::Error     ? QMessageBox::Critical
                                          : QMessageBox::Question);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Escape or the title bar's close must not be taken for Yes or No.
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return Answer::Cancel;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Ok lands here, as does any result not named above. For a three-way question that has to
        // count as Cancel, so nothing is decided by accident.
        if (buttons == Buttons::YesNoCancel)
            return Answer::Cancel;
        // An Ok/Cancel box gets here through Ok, since Cancel has already returned above. A Yes/No
        // box falls back to No, the answer that starts nothing.
        return buttons == Buttons::OkCancel ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Ok);
    }
}

QString WidgetHost::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    // Qt takes the folder before the filter, the reverse of this method's order. A cancelled
    // dialog gives a null string.
    return QFileDialog::getOpenFileName(parent_, title, folder, filter);
}

QString WidgetHost::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getSaveFileName(parent_, title, folder, filter);
}

}  // namespace tempesta::ui
