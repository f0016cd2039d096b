#pragma once
// What the alert, audio and test pages share: the tool, the link, the
// operator's dialogs, the password box, the one set of toggle states and the
// values every control holds. The window fills it in once; each page keeps
// a copy.
#include "alerts/ops/alert_ops.h"
#include "alerts/ops/audio_controls.h"

#include <QFont>
#include <QList>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <functional>

class QWidget;

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class DeviceLink;
class OperatorHost;
}  // namespace tempesta::link

namespace tempesta::ui {

struct AlertContext {
    app::Tool& tool;
    // The window builds its link after its pages.
    std::function<link::DeviceLink&()> link;
    link::OperatorHost& host;
    // The communications password box.
    std::function<QString()> password;
    // Takes the connection fields into the link before an operation.
    std::function<void()> beforeOperation;
    // The window's one record of what the toggle buttons started.
    alerts::AudioControls& controls;
    // What all the controls hold now (the window gathers them from the pages).
    std::function<alerts::ControlValues()> values;
};

// Captions keep their CR LF line breaks in our texts; Qt breaks on LF alone.
inline QString CaptionText(const char* text)
{
    return QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

inline QPushButton* MakeButton(const char* objectName, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(CaptionText(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

// A toggle shows what the controls say: pressed, bold and blue while its
// operation runs, so the operator sees at a glance what still plays.
inline void ShowToggle(QPushButton* b, const alerts::AudioControls& controls, alerts::AudioControls::Toggle t)
{
    const bool on = controls.running(t);
    b->setCheckable(true);
    b->setChecked(on);
    b->setText(controls.caption(t));
    b->setEnabled(controls.enabled(t));
    if (!on) {
        // Default-made font and palette resolve nothing: the button inherits again.
        b->setFont(QFont());
        b->setPalette(QPalette());
        return;
    }
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(Qt::blue));
    b->setPalette(p);
}

// The test panels' output check list: ten TTL outputs and four contact
// closures, bit n of the mask for item n.
inline void AddOutputItems(QListWidget* list)
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("TTL %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 4; ++i)
        names << QStringLiteral("C.C. %1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString& n : names) {
        auto* item = new QListWidgetItem(n, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

inline uint32_t CheckedMask(const QListWidget* list)
{
    QList<bool> checked;
    for (int i = 0; i < list->count(); ++i)
        checked << (list->item(i)->checkState() == Qt::Checked);
    return alerts::CheckListMask(std::span<const bool>(checked.constData(), size_t(checked.size())));
}

}  // namespace tempesta::ui
