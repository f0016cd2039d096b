#pragma once
#include "link/operator_host.h"

class QWidget;

namespace tempesta::ui {

// The operator host of the window: real message boxes and file dialogs.
class WidgetHost : public link::OperatorHost {
public:
    explicit WidgetHost(QWidget* parent) : parent_(parent) {}
    Answer message(const QString& title, const QString& text, Buttons buttons, Icon icon) override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;

private:
    QWidget* parent_;
};

}  // namespace tempesta::ui
