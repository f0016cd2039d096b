/*
 * Runs the question-and-answer cycle of a non-modal window over a stack of panels. Showing a panel
 * resets the answer, the buttons only record a new one, and the waiting caller sees it and goes
 * on. Nothing here hides the window after a button's answer; that is left to the caller.
 */
#include "ui/dialogs/editor_window.h"

#include "common/wait.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tempesta::ui {

EditorWindow::EditorWindow(QWidget* parent, Qt::WindowFlags flags, bool centred)
    : QDialog(parent, flags), centred_(centred)
{
    setWindowTitle("Encoder/Decoder Configuration");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panels_ = new QStackedWidget(this);
    layout->addWidget(panels_);
}

void EditorWindow::answerWith(QWidget* panel, QPushButton* accept, QPushButton* cancel)
{
    panels_->addWidget(panel);
    // Without an `accept` button the owner must call setAnswer() itself, or only CANCEL and
    // closing end the wait.
    if (accept)
        connect(accept, &QPushButton::clicked, this, [this] { answer_ = EditorAnswer::Accept; });
    connect(cancel, &QPushButton::clicked, this, [this] { answer_ = EditorAnswer::Cancel; });
}

void EditorWindow::addPanel(QWidget* panel)
{
    if (panel && panels_->indexOf(panel) < 0)
        panels_->addWidget(panel);
}

void EditorWindow::bringToFront(QWidget* panel) { panels_->setCurrentWidget(panel); }

bool EditorWindow::holds(const QWidget* panel) const { return panel && panels_->indexOf(panel) >= 0; }

QWidget* EditorWindow::currentPanel() const { return panels_->currentWidget(); }

void EditorWindow::showPanel(QWidget* panel, QSize size)
{
    // A leftover Accept from the previous question would end the next wait at once.
    answer_ = EditorAnswer::Pending;
    panels_->setCurrentWidget(panel);
    setFixedSize(size);
    // Half the size is taken off the screen's centre: 230 and 190 for a window of 460 by 380.
    if (centred_)
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    show();
    raise();
    activateWindow();
}

void EditorWindow::say(const QString& text, Tone tone)
{
    if (message)
        message(windowTitle(), text);
    else if (tone == Tone::Warning)
        QMessageBox::warning(this, windowTitle(), text);
    else
        QMessageBox::information(this, windowTitle(), text);
}

EditorAnswer EditorWindow::waitForAnswer()
{
    // A window hidden without an answer also ends the wait and returns Pending, so callers should
    // test for Accept and not for "not Cancel".
    waitUntil([this] { return answer_ != EditorAnswer::Pending || !isVisible(); });
    return answer_;
}

void EditorWindow::reject()
{
    // Escape and the window's close box answer like CANCEL, so a waiting
    // caller never reads a panel the operator walked away from.
    answer_ = EditorAnswer::Cancel;
    QDialog::reject();
}

}  // namespace tempesta::ui
