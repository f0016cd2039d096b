#pragma once
// A command button of the window's own pages (Main, Debug, About). Captions
// keep their CR LF line breaks in our texts; Qt breaks on LF alone.
#include <QLatin1String>
#include <QPushButton>
#include <QString>

namespace tempesta::ui {

inline QPushButton* MakeWindowButton(const char* objectName, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

}  // namespace tempesta::ui
