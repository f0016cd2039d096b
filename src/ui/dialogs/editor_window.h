#pragma once
// The frame both editor windows share: a stack of panels of which one is in
// front, sized to that panel, shown without being modal. A caller shows a
// panel, waits for the operator's answer with the event loop running, reads
// the panel back on Accept and hides the window. The window never touches a
// record itself.
#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>

class QPushButton;
class QStackedWidget;

namespace tempesta::ui {

// What the operator answered. Pending while still deciding; Cancel is also
// Escape and closing the window; Test is the station message editor's own.
enum class EditorAnswer { Pending, Accept, Cancel, Test };

class EditorWindow : public QDialog {
    Q_OBJECT
public:
    EditorAnswer answer() const { return answer_; }
    void setAnswer(EditorAnswer a) { answer_ = a; }
    // Keeps the tool responsive until the operator answered or the window
    // went away; returns the answer.
    EditorAnswer waitForAnswer();

    // The panel in front.
    QWidget* currentPanel() const;

    // Shows a message of the window's own (title, text); a message box
    // unless the owner routes it elsewhere.
    std::function<void(const QString& title, const QString& text)> message;

public slots:
    void reject() override;

protected:
    // `centred`: every showing puts the window in the middle of its screen.
    EditorWindow(QWidget* parent, Qt::WindowFlags flags, bool centred);

    // Adds `panel` to the stack; its `accept` (when given) and `cancel`
    // answer for it.
    void answerWith(QWidget* panel, QPushButton* accept, QPushButton* cancel);
    void addPanel(QWidget* panel);
    // Brings `panel` to the front without a new question (an over-panel and back).
    void bringToFront(QWidget* panel);
    bool holds(const QWidget* panel) const;
    // Asks anew: the answer back to Pending, `panel` in front at `size`,
    // the window shown and raised.
    void showPanel(QWidget* panel, QSize size);

    QStackedWidget* panels() const { return panels_; }

    // `text` under the window's title, through `message` when it is set.
    enum class Tone { Information, Warning };
    void say(const QString& text, Tone tone);

private:
    QStackedWidget* panels_;
    bool centred_;
    EditorAnswer answer_ = EditorAnswer::Pending;
};

}  // namespace tempesta::ui
