/*
 * Makes the controls the editor panels are laid out from, and converts between box text and stored
 * values. The helpers keep no state: a control belongs to the parent passed in and carries an
 * object name to find it by. The address functions are the two directions of one box, with an
 * empty box standing for an address that is not valid.
 */
#include "ui/dialogs/editor_panel_parts.h"

#include "common/text.h"
#include "config/dvs168_config.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

namespace tempesta::ui {

namespace rl = config::recipients;

namespace editor_parts {

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setMinimumWidth(90);
    return b;
}

QLabel* makeTitle(const char* objectName, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    // A changed copy of the label's own font, so family and size stay.
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

QLineEdit* makeEdit(const char* objectName, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    // Also cuts text set by code, so a longer stored value reads back shortened.
    e->setMaxLength(maxLength);
    return e;
}

QSpinBox* makeSpin(const char* objectName, int lo, int hi, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(objectName));
    s->setRange(lo, hi);
    return s;
}

QCheckBox* makeCheck(const char* objectName, const char* caption, QWidget* parent)
{
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(QString::fromLatin1(objectName));
    return c;
}

// The row has no parent yet; the layout it is added to takes ownership.
QHBoxLayout* buttonRow(QPushButton* accept, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    accept->setDefault(true);
    row->addWidget(accept);
    row->addWidget(cancel);
    return row;
}

void takeTitle(QLabel* label, const QString& title)
{
    // Titles of up to two characters leave the label alone; one of three replaces its text.
    if (title.size() > 2)
        label->setText(title);
}

// Characters outside Latin-1 are lost here.
std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

// The explicit size keeps a zero byte from ending the text early.
QString fromLatin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

uint32_t portOr(uint32_t stored, uint32_t fallback) { return rl::validPort(stored) ? stored : fallback; }

void say(QWidget* parent, const std::function<void(const QString&)>& handler, const QString& text)
{
    if (handler) {
        handler(text);
        return;
    }
    // Blocks the caller until the operator closes the box.
    QMessageBox box(parent);
    box.setWindowTitle("Encoder/Decoder Configuration");
    box.setIcon(QMessageBox::Information);
    box.setText(text);
    box.exec();
}

}  // namespace editor_parts

uint32_t DialogAddress(const QLineEdit* box) { return text::ipv4FromText(editor_parts::latin1(box->text().trimmed())); }

QString AddressBoxText(uint32_t address)
{
    return rl::validAddress(address) ? editor_parts::fromLatin1(text::ipv4ToText(address)) : QString();
}

}  // namespace tempesta::ui
